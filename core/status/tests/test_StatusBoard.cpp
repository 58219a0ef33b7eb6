/*
 * Checks CStatusBoard and CStatusItem through table-driven cases: each pane getter's text and icon
 * for a given state and alarm level, the paired network panes, the change flag that reporting
 * setters raise, the status-log lines they write, GNSS fix and depth evaluation, start-up values,
 * and the item watchdog on an injected clock. Most cases build a fresh board, so no earlier write
 * or pending change leaks into them. Log tests open the log with LogRun, close it with LogClose,
 * and then read the file back without the line stamps. Reporting follows one pattern throughout:
 * an entry's pending change becomes a single board-wide report, which TakeChanged hands out once.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/status/StatusBoard.h"
#include "platform/Clock.h"
#include "shared/StringTable.h"

namespace fs = std::filesystem;

namespace {

// Copies the string-table text for id, asked for with the flag false; the language test asks with
// true for the English text. The pane getters are expected to give this text while the table is
// not switched to English.
std::string Zh(uint32_t id) { return std::string(LoadStringText(id, false)); }

// ---- pane getters ----

using Getter = StatusIcon (CStatusBoard::*)(std::string&) const;

// One row of the pane table: the entry to write, the state and optional alarm level to give it,
// and the text and icon the getter must then return. The pane field only labels failure messages.
struct PaneCase {
    const char* pane;
    Getter getter;
    StatusEntry entry;
    int32_t state;
    int32_t level;  // -1: leave the start-up level
    std::string text;
    StatusIcon icon;
};

// The rows show each pane's rules. Level 2 empties the text and gives ICON_NONE for the depth,
// SVS, PPS, UTC, heading, attitude and GNSS panes, but the NDF and sonar panes ignore it. State 5
// gives ICON_NO_DATA. For GNSS the fix state is judged against the level: state 8 is fine at level
// 7 but alarms at 9, and state 10 alarms at 11 but not at 7.
TEST(StatusBoard, PaneGetterTable) {
    const std::string off;  // alarm switched off: empty text
    const std::vector<PaneCase> cases = {
        {"ndf", &CStatusBoard::GetNdfSaveText, SE_NDF_SAVE, 2, -1, "ndf", ICON_SAVE_ON},
        {"ndf", &CStatusBoard::GetNdfSaveText, SE_NDF_SAVE, 3, -1, "ndf", ICON_SAVE_OFF},
        {"ndf", &CStatusBoard::GetNdfSaveText, SE_NDF_SAVE, 1, -1, "ndf", ICON_ALARM},
        {"ndf level 2 has no effect", &CStatusBoard::GetNdfSaveText, SE_NDF_SAVE, 2, 2, "ndf", ICON_SAVE_ON},
        {"water column", &CStatusBoard::GetWaterColumnSaveText, SE_WATER_COLUMN_SAVE, 2, -1, Zh(179), ICON_SAVE_ON},
        {"water column", &CStatusBoard::GetWaterColumnSaveText, SE_WATER_COLUMN_SAVE, 1, -1, Zh(179), ICON_ALARM},
        {"image", &CStatusBoard::GetImageSaveText, SE_IMAGE_SAVE, 3, -1, "Image", ICON_SAVE_OFF},
        {"image", &CStatusBoard::GetImageSaveText, SE_IMAGE_SAVE, 7, -1, "Image", ICON_ALARM},

        {"depth clear", &CStatusBoard::GetDepthText, SE_DEPTH, 2, 1, Zh(141), ICON_OK},
        {"depth alarm", &CStatusBoard::GetDepthText, SE_DEPTH, 1, 1, Zh(141), ICON_ALARM},
        {"depth level 0", &CStatusBoard::GetDepthText, SE_DEPTH, 1, 0, Zh(141), ICON_ALARM},
        {"depth off", &CStatusBoard::GetDepthText, SE_DEPTH, 1, 2, off, ICON_NONE},

        {"svs", &CStatusBoard::GetSvsText, SE_SVS, 2, 4, Zh(150), ICON_OK},
        {"svs", &CStatusBoard::GetSvsText, SE_SVS, 4, 4, Zh(150), ICON_ALARM},
        {"svs replay", &CStatusBoard::GetSvsText, SE_SVS, 5, 4, Zh(150), ICON_NO_DATA},
        {"svs unknown", &CStatusBoard::GetSvsText, SE_SVS, 99, 0, Zh(150), ICON_NO_DATA},
        {"svs off", &CStatusBoard::GetSvsText, SE_SVS, 4, 2, off, ICON_NONE},
        {"svs off", &CStatusBoard::GetSvsText, SE_SVS, 2, 2, off, ICON_NONE},
        {"pps", &CStatusBoard::GetPpsText, SE_PPS, 2, 4, Zh(133), ICON_OK},
        {"pps off", &CStatusBoard::GetPpsText, SE_PPS, 4, 2, off, ICON_NONE},
        {"utc", &CStatusBoard::GetUtcText, SE_UTC, 4, 0, Zh(134), ICON_ALARM},
        {"utc off", &CStatusBoard::GetUtcText, SE_UTC, 4, 2, off, ICON_NONE},
        {"heading", &CStatusBoard::GetHeadingText, SE_HEADING, 5, 4, Zh(135), ICON_NO_DATA},
        {"heading off", &CStatusBoard::GetHeadingText, SE_HEADING, 2, 2, off, ICON_NONE},

        {"att", &CStatusBoard::GetAttText, SE_ATT, 2, 4, Zh(142), ICON_OK},
        {"att", &CStatusBoard::GetAttText, SE_ATT, 4, 4, Zh(142), ICON_ALARM},
        {"att status bits", &CStatusBoard::GetAttText, SE_ATT, 6, 4, Zh(143), ICON_ALARM},
        {"att replay", &CStatusBoard::GetAttText, SE_ATT, 5, 4, Zh(142), ICON_NO_DATA},
        {"att off", &CStatusBoard::GetAttText, SE_ATT, 6, 2, off, ICON_NONE},

        {"gnss normal", &CStatusBoard::GetGnssText, SE_GNSS, 2, 4, Zh(144), ICON_OK},
        {"gnss no data", &CStatusBoard::GetGnssText, SE_GNSS, 4, 4, Zh(144), ICON_ALARM},
        {"gnss not located, level 7", &CStatusBoard::GetGnssText, SE_GNSS, 7, 7, Zh(145), ICON_OK},
        {"gnss not located, level 9", &CStatusBoard::GetGnssText, SE_GNSS, 7, 9, Zh(145), ICON_ALARM},
        {"gnss not located, level 11", &CStatusBoard::GetGnssText, SE_GNSS, 7, 11, Zh(145), ICON_ALARM},
        {"gnss not located, level 4", &CStatusBoard::GetGnssText, SE_GNSS, 7, 4, Zh(145), ICON_OK},
        {"gnss single, level 7", &CStatusBoard::GetGnssText, SE_GNSS, 8, 7, Zh(146), ICON_OK},
        {"gnss single, level 9", &CStatusBoard::GetGnssText, SE_GNSS, 8, 9, Zh(146), ICON_ALARM},
        {"gnss differential, level 9", &CStatusBoard::GetGnssText, SE_GNSS, 9, 9, Zh(147), ICON_OK},
        {"gnss differential, level 11", &CStatusBoard::GetGnssText, SE_GNSS, 9, 11, Zh(147), ICON_ALARM},
        {"gnss float, level 11", &CStatusBoard::GetGnssText, SE_GNSS, 10, 11, Zh(148), ICON_ALARM},
        {"gnss float, level 7", &CStatusBoard::GetGnssText, SE_GNSS, 10, 7, Zh(148), ICON_OK},
        {"gnss fixed, level 11", &CStatusBoard::GetGnssText, SE_GNSS, 11, 11, Zh(149), ICON_OK},
        {"gnss unknown quality", &CStatusBoard::GetGnssText, SE_GNSS, 12, 4, Zh(144), ICON_NO_DATA},
        {"gnss replay", &CStatusBoard::GetGnssText, SE_GNSS, 5, 9, Zh(144), ICON_NO_DATA},
        {"gnss off", &CStatusBoard::GetGnssText, SE_GNSS, 4, 2, off, ICON_NONE},

        {"sonar normal", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 2, -1, Zh(152), ICON_OK},
        {"sonar no data", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 4, -1, Zh(152), ICON_ALARM},
        {"sonar invalid 14", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 14, -1, Zh(153), ICON_ALARM},
        {"sonar invalid 15", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 15, -1, Zh(154), ICON_ALARM},
        {"sonar timeout", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 16, -1, Zh(180), ICON_ALARM},
        {"sonar model error", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 17, -1, Zh(181), ICON_ALARM},
        {"sonar replay", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 5, -1, Zh(152), ICON_NO_DATA},
        {"sonar level 2 has no effect", &CStatusBoard::GetSonarDataText, SE_SONAR_DATA, 4, 2, Zh(152), ICON_ALARM},
    };
    for (const auto& c : cases) {
        CStatusBoard b;
        b.Item(c.entry).SetState(c.state);
        // Rows with -1 keep the start-up level, which StartUpStatesAndLevels shows is 4 for
        // SE_GNSS and 0 for every other entry.
        if (c.level >= 0) b.Item(c.entry).SetAlarmLevel(c.level);
        // Seeded with a non-empty value, so a getter that leaves the text untouched fails; the off
        // rows prove the text is cleared to empty.
        std::string text = "stale";
        // Calls the getter through the member pointer: the icon comes back as the result, the text
        // through the reference.
        EXPECT_EQ((b.*c.getter)(text), c.icon) << c.pane << " state " << c.state << " level " << c.level;
        EXPECT_EQ(text, c.text) << c.pane << " state " << c.state << " level " << c.level;
    }
}

// The topside pane follows the adapter, the aux link and the sonar link's simulation value; the
// subsea pane follows the adapter, the sonar link and the command link. With card 2, aux 1 alarms
// only the topside, while sonar 1 or cmd 1 alarms only the subsea. A sonar link of 24 selects the
// topside simulation text, and a command link of 24 selects the subsea one. Adapter states 21 and
// 22 show their speed texts in the rows with every link up, and the plain texts where a link is
// down.
TEST(StatusBoard, NetworkPaneTable) {
    const struct {
        int32_t card, sonarNet, auxNet, cmdNet;
        std::string topText;
        StatusIcon topIcon;
        std::string subText;
        StatusIcon subIcon;
    } kCases[] = {
        // Simulation mode (debug mode sets both links to 24).
        {2, 24, 2, 24, "模拟网络", ICON_OK, "模拟模式", ICON_NO_DATA},
        {2, 24, 1, 24, "模拟网络", ICON_ALARM, "模拟模式", ICON_NO_DATA},
        // 1000 Mbit/s adapter: the links decide.
        {2, 2, 2, 2, Zh(151), ICON_OK, Zh(138), ICON_OK},
        {2, 2, 1, 2, Zh(151), ICON_ALARM, Zh(138), ICON_OK},
        {2, 1, 2, 2, Zh(151), ICON_OK, Zh(138), ICON_ALARM},
        {2, 2, 2, 1, Zh(151), ICON_OK, Zh(138), ICON_ALARM},
        // Unusable adapters.
        {18, 2, 2, 2, Zh(151), ICON_ALARM, Zh(138), ICON_ALARM},
        {19, 2, 2, 2, Zh(151), ICON_ALARM, Zh(138), ICON_ALARM},
        {20, 2, 2, 2, Zh(151), ICON_ALARM, Zh(138), ICON_ALARM},
        {23, 2, 2, 2, Zh(151), ICON_ALARM, Zh(138), ICON_ALARM},
        // Slow adapters name their speed while the link is up.
        {21, 2, 2, 2, Zh(136), ICON_ALARM, Zh(139), ICON_ALARM},
        {22, 2, 2, 2, Zh(137), ICON_ALARM, Zh(140), ICON_ALARM},
        {21, 1, 1, 1, Zh(151), ICON_ALARM, Zh(138), ICON_ALARM},
        {22, 2, 1, 1, Zh(151), ICON_ALARM, Zh(138), ICON_ALARM},
        // Only one side in simulation.
        {2, 24, 2, 2, "模拟网络", ICON_OK, Zh(138), ICON_ALARM},
        {2, 2, 2, 24, Zh(151), ICON_OK, "模拟模式", ICON_NO_DATA},
    };
    for (const auto& c : kCases) {
        CStatusBoard b;
        b.Item(SE_NET_CARD).SetState(c.card);
        b.Item(SE_SONAR_NET).SetState(c.sonarNet);
        b.Item(SE_AUX_NET).SetState(c.auxNet);
        b.Item(SE_CMD_NET).SetState(c.cmdNet);
        std::string top, sub;
        const std::string where = "card " + std::to_string(c.card) + " sonar " + std::to_string(c.sonarNet) +
                                  " aux " + std::to_string(c.auxNet) + " cmd " + std::to_string(c.cmdNet);
        EXPECT_EQ(b.GetTopsideNetText(top), c.topIcon) << where;
        EXPECT_EQ(top, c.topText) << where;
        EXPECT_EQ(b.GetSubseaNetText(sub), c.subIcon) << where;
        EXPECT_EQ(sub, c.subText) << where;
    }
}

// The getter reads the table's language at call time, and the string it fills keeps that text
// after the language changes back.
TEST(StatusBoard, PaneTextsFollowTheStringTableLanguage) {
    CStatusBoard b;
    b.Item(SE_SVS).SetState(2);
    std::string text;
    SetStringTableEnglish(true);
    b.GetSvsText(text);
    SetStringTableEnglish(false);
    EXPECT_EQ(text, LoadStringText(150, true));
    b.GetSvsText(text);
    EXPECT_EQ(text, "声速仪");
}

// ---- change reporting and the status log ----

class StatusLogTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name, so concurrent runs never
    // share a log file; remove_all first clears anything an aborted earlier run left behind.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("h8_board_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "QMV.vpj").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The texts of the status log's lines, without their stamps.
    std::vector<std::string> LoggedTexts() const {
        // Binary mode keeps the CR LF pairs that the split below relies on.
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string all = ss.str();
        std::vector<std::string> texts;
        std::size_t pos = 0;
        while (pos < all.size()) {
            // A tail without a closing CR LF is dropped, so only finished lines count.
            const std::size_t end = all.find("\r\n", pos);
            if (end == std::string::npos) break;
            const std::string line = all.substr(pos, end - pos);
            // Strips the stamp by taking what directly follows the 7 characters of "] INFO:", so a
            // line ending in "] INFO:RUN!" yields "RUN!"; a line without the marker is kept whole.
            const std::size_t info = line.find("] INFO:");
            texts.push_back(info == std::string::npos ? line : line.substr(info + 7));
            pos = end + 2;
        }
        return texts;
    }

    fs::path dir_;
    std::string path_;
};

// Traces the per-entry pending change. Construction leaves one on each entry without raising the
// board flag, so the first report goes through. A silent SetState also leaves one pending, so
// after writing 2 then 1 the same-value report logs again. A repeat with nothing pending neither
// reports nor logs.
TEST_F(StatusLogTest, FirstReportLogsSecondDoesNotSilentWriteInBetweenLogsAgain) {
    CStatusBoard b;
    b.LogRun(path_);
    EXPECT_FALSE(b.TakeChanged()) << "construction leaves only the entries' changes pending";

    b.LogSonarNetAbnormal();  // the entry already holds 1, but construction left the change pending
    EXPECT_TRUE(b.TakeChanged());
    b.LogSonarNetAbnormal();
    EXPECT_FALSE(b.TakeChanged());

    b.Item(SE_SONAR_NET).SetState(2);  // silent write (mode switch, replay)
    b.Item(SE_SONAR_NET).SetState(1);
    b.LogSonarNetAbnormal();           // same value as before, but a change is pending
    EXPECT_TRUE(b.TakeChanged());
    EXPECT_FALSE(b.TakeChanged()) << "the exchange clears the flag";

    b.LogSonarNetNormal();
    b.LogSonarNetNormal();
    b.LogClose();
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"RUN!", "Sonar Data Net Abnormal", "Sonar Data Net Abnormal",
                                                       "Sonar Data Net Normal", "CLOSE!"}));
}

// For each reporting setter, the first call writes its code and reports even if the code matches
// the start-up state, because construction left a change pending. An immediate repeat reports
// nothing. Only the Log setters add a line to the status log.
TEST_F(StatusLogTest, EveryReportingSetterWritesItsCodeAndLine) {
    const struct {
        const char* name;
        std::function<void(CStatusBoard&)> call;
        StatusEntry entry;
        int32_t code;
        const char* line;  // nullptr: no line
    } kCases[] = {
        {"SetRollStabOff", &CStatusBoard::SetRollStabOff, SE_ROLL_STAB, 3, nullptr},
        {"SetRollStabOn", &CStatusBoard::SetRollStabOn, SE_ROLL_STAB, 2, nullptr},
        {"SetNdfSaveOn", &CStatusBoard::SetNdfSaveOn, SE_NDF_SAVE, 2, nullptr},
        {"SetNdfSaveOff", &CStatusBoard::SetNdfSaveOff, SE_NDF_SAVE, 3, nullptr},
        {"SetNdfSaveError", &CStatusBoard::SetNdfSaveError, SE_NDF_SAVE, 1, nullptr},
        {"SetWaterColumnSaveOn", &CStatusBoard::SetWaterColumnSaveOn, SE_WATER_COLUMN_SAVE, 2, nullptr},
        {"SetWaterColumnSaveOff", &CStatusBoard::SetWaterColumnSaveOff, SE_WATER_COLUMN_SAVE, 3, nullptr},
        {"SetImageSaveOn", &CStatusBoard::SetImageSaveOn, SE_IMAGE_SAVE, 2, nullptr},
        {"SetImageSaveOff", &CStatusBoard::SetImageSaveOff, SE_IMAGE_SAVE, 3, nullptr},
        {"SetDepthAlarm", &CStatusBoard::SetDepthAlarm, SE_DEPTH, 1, nullptr},
        {"SetSvsNormal", &CStatusBoard::SetSvsNormal, SE_SVS, 2, nullptr},
        {"SetSvsNoData", &CStatusBoard::SetSvsNoData, SE_SVS, 4, nullptr},
        {"SetPpsNormal", &CStatusBoard::SetPpsNormal, SE_PPS, 2, nullptr},
        {"SetPpsNoData", &CStatusBoard::SetPpsNoData, SE_PPS, 4, nullptr},
        {"SetUtcNormal", &CStatusBoard::SetUtcNormal, SE_UTC, 2, nullptr},
        {"SetUtcNoData", &CStatusBoard::SetUtcNoData, SE_UTC, 4, nullptr},
        {"SetHeadingNoData", &CStatusBoard::SetHeadingNoData, SE_HEADING, 4, nullptr},
        {"SetAttNoData", &CStatusBoard::SetAttNoData, SE_ATT, 4, nullptr},
        {"SetGnssNoData", &CStatusBoard::SetGnssNoData, SE_GNSS, 4, nullptr},
        {"SetGnssNotLocated", &CStatusBoard::SetGnssNotLocated, SE_GNSS, 7, nullptr},
        {"SetSonarNoData", &CStatusBoard::SetSonarNoData, SE_SONAR_DATA, 4, nullptr},
        {"LogSonarNetNormal", &CStatusBoard::LogSonarNetNormal, SE_SONAR_NET, 2, "Sonar Data Net Normal"},
        {"LogSonarNetAbnormal", &CStatusBoard::LogSonarNetAbnormal, SE_SONAR_NET, 1, "Sonar Data Net Abnormal"},
        {"LogAuxNetNormal", &CStatusBoard::LogAuxNetNormal, SE_AUX_NET, 2, "Aux Data Net Normal"},
        {"LogAuxNetAbnormal", &CStatusBoard::LogAuxNetAbnormal, SE_AUX_NET, 1, "Aux Data Net Abnormal"},
        {"LogCmdNetNormal", &CStatusBoard::LogCmdNetNormal, SE_CMD_NET, 2, "Cmd Data Net Normal"},
        {"LogCmdNetAbnormal", &CStatusBoard::LogCmdNetAbnormal, SE_CMD_NET, 1, "Cmd Data Net Abnormal"},
        {"LogExtCallNetNormal", &CStatusBoard::LogExtCallNetNormal, SE_EXT_CALL_NET, 2,
         "Rec External Call Net Normal"},
        {"LogExtCallNetAbnormal", &CStatusBoard::LogExtCallNetAbnormal, SE_EXT_CALL_NET, 1,
         "Rec External Call Net Abnormal"},
        {"LogSimCmdNetAbnormal", &CStatusBoard::LogSimCmdNetAbnormal, SE_SIM_CMD_NET, 1,
         "SimulationCmd Data Net Abnormal"},
    };
    for (const auto& c : kCases) {
        // The file is removed and a new board is built per row, so each row's log holds only RUN!,
        // its own line if any, and CLOSE!.
        fs::remove(path_);
        CStatusBoard b;
        b.LogRun(path_);
        // The std::function wraps a member pointer, so it is invoked with the board as its
        // argument.
        c.call(b);
        EXPECT_EQ(b.Item(c.entry).GetState(), c.code) << c.name;
        EXPECT_TRUE(b.TakeChanged()) << c.name;
        c.call(b);
        EXPECT_FALSE(b.TakeChanged()) << c.name << ": a repeat reports nothing";
        b.LogClose();
        std::vector<std::string> expected = {"RUN!"};
        if (c.line) expected.push_back(c.line);
        expected.push_back("CLOSE!");
        EXPECT_EQ(LoggedTexts(), expected) << c.name;
    }
}

// The debug-mode writes set both links to 24 and then to 1, and log each switch once, but leave no
// change pending. The command link, consumed beforehand, stays silent at 1 after going from 24 to
// 1. MarkAuxNetUp writes 2 with no line and no flag, yet leaves a change pending that a same-value
// LogAuxNetNormal then reports. MarkAuxNetDown adds no line.
TEST_F(StatusLogTest, DebugModeAndAuxLinkMarks) {
    CStatusBoard b;
    b.LogRun(path_);
    b.Item(SE_CMD_NET).ConsumeChanged();  // as if reported since start-up

    b.EnterDebugMode();
    EXPECT_EQ(b.Item(SE_SONAR_NET).GetState(), 24);
    EXPECT_EQ(b.Item(SE_CMD_NET).GetState(), 24);
    EXPECT_FALSE(b.TakeChanged()) << "the board flag is not touched";
    b.EnterDebugMode();  // no change: no line
    b.LeaveDebugMode();
    EXPECT_EQ(b.Item(SE_SONAR_NET).GetState(), 1);
    EXPECT_EQ(b.Item(SE_CMD_NET).GetState(), 1);
    EXPECT_FALSE(b.TakeChanged());
    // Only the command link's change was consumed: the sonar link still reports.
    b.LogSonarNetAbnormal();
    EXPECT_TRUE(b.TakeChanged());
    b.LogCmdNetAbnormal();
    EXPECT_FALSE(b.TakeChanged());

    b.Item(SE_AUX_NET).ConsumeChanged();
    b.MarkAuxNetUp();
    EXPECT_EQ(b.Item(SE_AUX_NET).GetState(), 2);
    EXPECT_FALSE(b.TakeChanged());
    b.LogAuxNetNormal();  // same value, change left pending by the mark
    EXPECT_TRUE(b.TakeChanged());
    b.MarkAuxNetDown();
    EXPECT_EQ(b.Item(SE_AUX_NET).GetState(), 1);
    b.LogClose();

    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"RUN!", "DebugMode Enabled", "DebugMode Disabled",
                                                       "Sonar Data Net Abnormal", "Aux Data Net Normal",
                                                       "CLOSE!"}));
}

// Eight threads make 2000 identical reports each, and only one of the 16000 consumes the pending
// change. So the flag is raised once and one line is written, which holds only if consuming the
// change is atomic across threads.
TEST_F(StatusLogTest, ManyThreadsReportingOneChangeLogItOnce) {
    CStatusBoard b;
    b.LogRun(path_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&b] {
            for (int i = 0; i < 2000; ++i) b.LogAuxNetNormal();
        });
    for (auto& th : threads) th.join();
    EXPECT_TRUE(b.TakeChanged());
    EXPECT_FALSE(b.TakeChanged());
    b.LogClose();
    EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"RUN!", "Aux Data Net Normal", "CLOSE!"}));
}

// ---- other board operations ----

TEST(StatusBoard, GnssFixQualityTable) {
    // Fix quality maps to GNSS state as 1→8, 2 and 9→9, 5→10, 4→11, and every other value tried,
    // including -1 and 100, →12. The first SetGnssFix reports; an identical repeat does not.
    const struct {
        int32_t quality, state;
    } kCases[] = {{1, 8}, {2, 9}, {9, 9}, {5, 10}, {4, 11}, {0, 12}, {3, 12}, {6, 12}, {-1, 12}, {100, 12}};
    for (const auto& c : kCases) {
        CStatusBoard b;
        b.SetGnssFix(c.quality);
        EXPECT_EQ(b.Item(SE_GNSS).GetState(), c.state) << c.quality;
        EXPECT_TRUE(b.TakeChanged()) << c.quality;
        b.SetGnssFix(c.quality);
        EXPECT_FALSE(b.TakeChanged()) << c.quality;
    }
}

TEST(StatusBoard, DepthAlarmAgainstTheLimit) {
    // Depth at or under the limit gives state 1, above it 2. With limit 2.0, depths 2.0 and 1.5
    // give 1 and 2.01 gives 2; limit 0 with depth 0 still gives 1.
    const struct {
        float limit, depth;
        int32_t state;
    } kCases[] = {{2.0f, 2.0f, 1}, {2.0f, 1.5f, 1}, {2.0f, 2.01f, 2}, {0.0f, 0.1f, 2}, {0.0f, 0.0f, 1}, {5.0f, 100.0f, 2}};
    for (const auto& c : kCases) {
        // Either order of the two writes gives the same verdict.
        CStatusBoard a;
        a.SetDepthLimit(c.limit);
        a.SetCurrentDepth(c.depth);
        EXPECT_EQ(a.Item(SE_DEPTH).GetState(), c.state) << c.limit << " vs " << c.depth;
        CStatusBoard b;
        b.SetCurrentDepth(c.depth);
        b.SetDepthLimit(c.limit);
        EXPECT_EQ(b.Item(SE_DEPTH).GetState(), c.state) << c.limit << " vs " << c.depth;
        EXPECT_FALSE(b.TakeChanged()) << "depth evaluation is a silent write";
    }
}

TEST(StatusBoard, StartUpStatesAndLevels) {
    CStatusBoard b;
    const int32_t states[SE_COUNT] = {3, 3, 3, 3, 1, 4, 4, 4, 4, 4, 4, 4, 18, 1, 1, 1, 1, 1};
    for (int e = 0; e < SE_COUNT; ++e) {
        EXPECT_EQ(b.Item(static_cast<StatusEntry>(e)).GetState(), states[e]) << e;
        // Only SE_GNSS starts at alarm level 4; every other entry starts at 0.
        EXPECT_EQ(b.Item(static_cast<StatusEntry>(e)).GetAlarmLevel(), e == SE_GNSS ? 4 : 0) << e;
    }
}

TEST(StatusBoard, WatchdogOnAnInjectedClock) {
    // The manual clock moves only when advanced, so the 3 s boundary can be hit exactly.
    platform::ManualClock clock(1'000'000'000'000);
    // Installed process-wide and removed with nullptr at the end; failing EXPECTs do not stop the
    // test before that removal.
    platform::InstallClock(&clock);
    CStatusItem item(4, 0);
    EXPECT_TRUE(item.IsTimedOut()) << "never started counts as expired";

    item.ResetWatchdog();
    EXPECT_FALSE(item.IsTimedOut());
    // 2.999 s after the reset the item is still live, and one more millisecond, reaching 3.000 s,
    // expires it, so expiry happens at exactly 3 s.
    clock.AdvanceNs(2'999'000'000);
    EXPECT_FALSE(item.IsTimedOut());
    clock.AdvanceNs(1'000'000);  // 3.000 s
    EXPECT_TRUE(item.IsTimedOut());
    clock.AdvanceMs(60'000);
    EXPECT_TRUE(item.IsTimedOut()) << "expiry is not cleared by asking";

    item.ResetWatchdog();
    EXPECT_FALSE(item.IsTimedOut());
    platform::InstallClock(nullptr);
}

}  // namespace
