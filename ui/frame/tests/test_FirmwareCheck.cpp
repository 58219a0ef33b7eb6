// The firmware version comparison and the check's effect on work: the
// warning, stopping or blocking work, withdrawing the warning, and the hidden
// mode's stop and resend.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/frame/FirmwareCheck.h"

namespace {

using ui::IsVersionAtLeast;

TEST(FirmwareVersion, ComparesAsPackedNumbers) {
    struct Case {
        const char* version;
        bool passes;
    };
    const Case cases[] = {
        {"V1.2.14.9", true},    {"V1.2.14.8", false}, {"V1.2.13.99", false}, {"V2.0.0.0", true},
        {"V1.2.15", true},      // the text after the last dot is the fourth number too
        {"V1.2.300.0", true},   // 300 carries into the second number
        {"", false},            {"garbage", false},   {"V1.2.14.9abc", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsVersionAtLeast(c.version, "V1.2.14.9"), c.passes) << c.version;
    EXPECT_EQ(ui::VersionValue("V1.2.14.9"), 16911881u);
    EXPECT_EQ(ui::VersionValue("V1.2.300.0"), ui::VersionValue("V1.3.44.0"));
    EXPECT_TRUE(IsVersionAtLeast("V1.2.300.0", "V1.3.0.0"));
}

class FirmwareCheckTest : public ::testing::Test {
protected:
    ui::FirmwareCheckActions Actions() {
        return {
            [this](int kind) { m_log.push_back("show " + std::to_string(kind)); },
            [this] { m_log.push_back("close"); },
            [this] { m_log.push_back("stop work"); },
            [this] { m_log.push_back("stop batch"); },
            [this] { m_log.push_back("param batch"); },
        };
    }
    ui::FirmwareCheckState m_state;
    std::vector<std::string> m_log;
    ui::CFirmwareCheck m_check{m_state, Actions()};
};

TEST_F(FirmwareCheckTest, FailingChecksStopWorkAndAPassingCheckAllowsItAgain) {
    const ui::FirmwareCheckContext working{true, true, 0};
    m_check.Check("", working);
    EXPECT_EQ(m_state.warnKind, ui::kWarnVersionMissing);
    m_check.Check("V1.2.14.8", working);  // a second failing check while the warning is up
    EXPECT_EQ(m_state.warnKind, ui::kWarnVersionTooOld);
    EXPECT_EQ(m_state.ok, 0);
    EXPECT_EQ(m_state.warnShown, 1);
    m_check.Check("V1.2.14.9", {true, false, 0});
    EXPECT_EQ(m_state.ok, 1);
    EXPECT_EQ(m_state.warnShown, 0);
    m_check.Check("V1.2.14.9", {true, false, 0});  // no warning up: nothing happens
    EXPECT_EQ(m_log, std::vector<std::string>({"show 1", "stop work", "show 2", "stop work", "close"}));
}

TEST_F(FirmwareCheckTest, ClosedBoxIsNotClosedAgainAndOtherSourcesAreNotBlocked) {
    m_check.Check("V1.0.0.0", {true, false, 2});  // simulation: warned, work stays allowed
    EXPECT_EQ(m_state.ok, 1);
    m_check.Check("V1.0.0.0", {true, false, 0});  // device, idle: work blocked
    EXPECT_EQ(m_state.ok, 0);
    m_state.warnClosed = 1;  // the user closed the box
    m_check.Check("V1.2.14.9", {true, false, 0});
    EXPECT_EQ(m_state.ok, 1);
    EXPECT_EQ(m_log, std::vector<std::string>({"show 2", "show 2"}));
}

TEST_F(FirmwareCheckTest, HiddenModeStopsThePingAndResendsTheParameters) {
    m_check.Check("V1.2.0.0", {false, true, 0});
    EXPECT_TRUE(m_state.stopPending);
    EXPECT_EQ(m_state.ok, 1);
    m_check.Check("V1.2.14.9", {false, true, 0});
    EXPECT_FALSE(m_state.stopPending);
    m_check.Check("V1.2.0.0", {false, false, 0});  // not working: blocks, nothing sent
    m_check.Check("V1.2.14.9", {false, false, 0});
    EXPECT_EQ(m_log, std::vector<std::string>({"show 2", "stop batch", "close", "param batch", "show 2", "close"}));
}

}  // namespace
