// The alarm configuration <-> dialog values conversions, without a window.
#include "settingsdlg/AlertValues.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

using namespace settingsdlg;

namespace {

AlertConfig SampleRecord() {
    AlertConfig r;
    r.Gnss = 3;
    r.Att = 2;
    r.Gyro = 1;
    r.PPS = 0;
    r.UTC = 1;
    r.SvsPresent = 1;
    r.Svs = 1;
    r.DepthOn = 1;
    r.DepthLimit = 12.5f;
    return r;
}

TEST(AlertValues, DepthShownWithPercentGAndWrittenBackSoRounded) {
    const struct {
        float depth;
        const char* shown;
        float back;
    } cases[] = {
        {5.0f, "5", 5.0f},
        {2.5f, "2.5", 2.5f},
        {0.1f, "0.1", 0.1f},
        {123456.7f, "123457", 123457.0f},
        {1234567.0f, "1.23457e+06", 1234570.0f},
        {0.00001f, "1e-05", 0.00001f},
        {-3.0f, "-3", -3.0f},
    };
    for (const auto& c : cases) {
        AlertConfig r = SampleRecord();
        r.DepthLimit = c.depth;
        const AlertDialogValues v = RecordToAlertValues(r);
        EXPECT_EQ(v.depthText, c.shown) << c.depth;
        AlertValuesToRecord(v, r);
        EXPECT_EQ(r.DepthLimit, c.back) << c.depth;
    }
}

// Parsing stops at the first character that cannot continue a decimal number, so 1,5 gives 1; text
// without a leading number, inf, nan and hex forms all give 0.
TEST(AlertValues, DepthTextTakesItsLeadingDecimalNumber) {
    const struct {
        const char* text;
        float depth;
    } cases[] = {
        {"12.5", 12.5f}, {"  7m", 7.0f}, {".5", 0.5f},  {"-2", -2.0f}, {"1e3", 1000.0f}, {"1,5", 1.0f},
        {"", 0.0f},      {"abc", 0.0f},  {"m12", 0.0f}, {"inf", 0.0f}, {"nan", 0.0f},   {"0x10", 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDepthText(c.text), c.depth) << c.text;
}

TEST(AlertValues, CommaDecimalLocaleChangesNothing) {
    // Skipped where the locale is missing; the C locale is restored at the end so later tests
    // format with a dot.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(FormatDepthText(2.5f), "2.5");
    EXPECT_EQ(ParseDepthText("2.5"), 2.5f);
    EXPECT_EQ(ParseDepthText("2,5"), 2.0f);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(AlertValues, LevelsAndSwitchGoBackButSvsPresentNever) {
    AlertConfig r = SampleRecord();
    AlertDialogValues v = RecordToAlertValues(r);
    EXPECT_EQ(v.gnss, 3);
    EXPECT_EQ(v.att, 2);
    EXPECT_EQ(v.svsPresent, 1);
    EXPECT_EQ(v.depthOn, 1);
    v.gnss = -1;  // a group left without a selection
    v.att = 0;
    v.gyro = 0;
    v.pps = 1;
    v.utc = 0;
    v.svs = 0;
    v.svsPresent = 0;
    v.depthOn = 0;
    v.depthText = "abc";
    AlertValuesToRecord(v, r);
    EXPECT_EQ(r.Gnss, -1);
    EXPECT_EQ(r.Att, 0);
    EXPECT_EQ(r.Gyro, 0);
    EXPECT_EQ(r.PPS, 1);
    EXPECT_EQ(r.UTC, 0);
    EXPECT_EQ(r.Svs, 0);
    // SvsPresent keeps the record's 1 although the values say 0, because the conversion never
    // writes it back.
    EXPECT_EQ(r.SvsPresent, 1);
    EXPECT_EQ(r.DepthOn, 0);
    // abc has no leading number, so the limit becomes 0.
    EXPECT_EQ(r.DepthLimit, 0.0f);
}

}  // namespace
