// The sensor information dialog's texts without a window: positions as
// degrees, minutes and seconds, the attitude texts,
// the sensors listed beside each port, the trace's port selection and one
// trace pass over a queue of chunks.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "ui/info/AuxInfoTexts.h"

namespace {

using namespace ui;

// Each value is checked in both languages; only the label differs, because the same DegMinSec
// parts produce both texts.
TEST(AuxInfoTexts, LatitudeAndLongitudeTexts) {
    struct Case {
        double value;
        bool latitude;
        const char* english;
        const char* chinese;
    };
    // Negative angles have negative parts: -48.1173 splits into -48, -7 and -2.28, which %02d
    // prints as -7 and %07.4f prints as -2.2800.
    const Case cases[] = {
        {30.5, true, "Lat:  30°30′00.0000″", "纬度 :  30°30′00.0000″"},
        // The sign of a small negative angle shows only in the minutes.
        {-0.5, true, "Lat:   0°-30′00.0000″", "纬度 :   0°-30′00.0000″"},
        {48.1173, true, "Lat:  48°07′02.2800″", "纬度 :  48°07′02.2800″"},
        {-48.1173, true, "Lat: -48°-7′-2.2800″", "纬度 : -48°-7′-2.2800″"},
        {0.0, true, "Lat:   0°00′00.0000″", "纬度 :   0°00′00.0000″"},
        {30.999, true, "Lat:  30°59′56.4000″", "纬度 :  30°59′56.4000″"},
        {120.25, false, "Lon: 120°15′00.0000″", "经度 : 120°15′00.0000″"},
        {-122.5, false, "Lon: -122°-30′00.0000″", "经度 : -122°-30′00.0000″"},
        // Seconds that would print as 60.0000 carry into the minutes, and 60
        // minutes into the degrees.
        {30.01666666, true, "Lat:  30°01′00.0000″", "纬度 :  30°01′00.0000″"},
        {30.99999999, true, "Lat:  31°00′00.0000″", "纬度 :  31°00′00.0000″"},
        {179.99999999, false, "Lon: 180°00′00.0000″", "经度 : 180°00′00.0000″"},
        {-30.99999999, true, "Lat: -31°00′00.0000″", "纬度 : -31°00′00.0000″"},
        {-0.01666666, true, "Lat:   0°-1′00.0000″", "纬度 :   0°-1′00.0000″"},
    };
    // The value is streamed after each check so that a failure names its case.
    for (const Case& c : cases) {
        const std::string en = c.latitude ? LatitudeText(c.value, true) : LongitudeText(c.value, true);
        const std::string zh = c.latitude ? LatitudeText(c.value, false) : LongitudeText(c.value, false);
        EXPECT_EQ(en, c.english) << c.value;
        EXPECT_EQ(zh, c.chinese) << c.value;
    }
}

TEST(AuxInfoTexts, SplitDegreesParts) {
    const DegMinSec a = SplitDegrees(30.5);
    EXPECT_EQ(a.degrees, 30);
    EXPECT_EQ(a.minutes, 30);
    EXPECT_DOUBLE_EQ(a.seconds, 0.0);
    const DegMinSec b = SplitDegrees(-0.5);
    // -0.5 truncates to 0 degrees, so the sign appears only in the minutes.
    EXPECT_EQ(b.degrees, 0);
    EXPECT_EQ(b.minutes, -30);
    const DegMinSec c = SplitDegrees(30.999);
    EXPECT_EQ(c.minutes, 59);
    EXPECT_NEAR(c.seconds, 56.4, 1e-6);
}

TEST(AuxInfoTexts, ValueTextsInBothLanguages) {
    struct Case {
        std::string english, chinese;
        std::string (*format)(float, bool);
        float value;
    };
    // Values are rounded to two decimals, so 1.234 gives 1.23 and 0.126 gives 0.13.
    const Case cases[] = {
        {"Roll: 1.23°", "横摇 : 1.23°", RollText, 1.234f},
        {"Pitch: -0.50°", "纵摇 : -0.50°", PitchText, -0.5f},
        {"Heave: 0.13m", "升沉 : 0.13m", HeaveText, 0.126f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.format(c.value, true), c.english);
        EXPECT_EQ(c.format(c.value, false), c.chinese);
    }
    const AuxValueTexts en = BareValueTexts(true);
    // Compared through the defaulted operator== in field order: heading, heave, latitude,
    // longitude, pitch, roll, sound speed.
    EXPECT_EQ(en, (AuxValueTexts{"Heading: ", "Heave: ", "Lat: ", "Lon: ", "Pitch: ", "Roll: ", "SoundSpeed: "}));
    const AuxValueTexts zh = BareValueTexts(false);
    EXPECT_EQ(zh, (AuxValueTexts{"艏向 : ", "升沉 : ", "纬度 : ", "经度 : ", "纵摇 : ", "横摇 : ", "声速 : "}));
}

TEST(AuxInfoTexts, NumbersDoNotFollowTheProcessLocale) {
    // Switches LC_NUMERIC to a comma-decimal locale and still expects dot decimals; the test is
    // skipped where neither locale name is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns can be overwritten by the next call, so it is copied before
    // switching.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(LatitudeText(48.1173, true), "Lat:  48°07′02.2800″");
    EXPECT_EQ(RollText(-1.25f, true), "Roll: -1.25°");
    // Restores the saved locale for later tests; the EXPECT checks above are non-fatal, so a
    // failure still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Sets only the port and the protocol; protocol defaults to 0, the first label in each table.
PortEntry On(int32_t port, uint16_t protocol = 0) {
    PortEntry e;
    e.comPort = port;
    e.protocol = protocol;
    return e;
}

// Source texts in the dialog's port order: COM10, COM11, COM1 .. COM6.
using Sources = std::array<std::string, kAuxPorts>;

TEST(AuxInfoTexts, PortSourceTexts) {
    struct Case {
        const char* name;
        PortPara ports;
        Sources english, chinese;
    };
    // Applies an edit to a default PortPara, so each case names only the entries it sets.
    auto with = [](auto edit) {
        PortPara p;
        edit(p);
        return p;
    };
    // Expected arrays give the texts in place order and leave the rest empty; COM1 is the third
    // element because places 0 and 1 are COM10 and COM11.
    const std::vector<Case> cases = {
        {"nothing connected", PortPara{}, {}, {}},
        {"time and position internal", with([](PortPara& p) {
             p.SyncTime = On(10);
             p.Gnss = On(10);
         }),
         {"TimeSYNC; Position; "},
         {"时间同步;  位置;  "}},
        {"attitude and heading internal", with([](PortPara& p) {
             p.Att = On(11, 0);
             p.Gyro = On(11, 0);
         }),
         {"", "ATT(TSS1); Heading(HDT); "},
         {"", "姿态(TSS1);  罗经(HDT);  "}},
        {"everything on COM1", with([](PortPara& p) {
             p.SyncTime = On(1);
             p.Gnss = On(1, 1);
             p.Att = On(1, 1);
             p.Gyro = On(1, 1);
             p.Svs = On(1, 1);
         }),
         {"", "", "TimeSYNC; Position; ATT(TSS2); Heading(TSS2); SoundSpeed; "},
         {"", "", "时间同步;  位置;  姿态(TSS2);  罗经(TSS2);  表面声速;  "}},
        {"protocols 2-4 spread over ports", with([](PortPara& p) {
             p.Att = On(3, 4);
             p.Gyro = On(3, 2);
             p.Svs = On(6);
             p.Gnss = On(5);
         }),
         {"", "", "", "", "ATT(IXSEA TAH); Heading(HEAPP); ", "", "Position; ", "SoundSpeed; "},
         {"", "", "", "", "姿态(IXSEA TAH); 罗经(HEAPP);  ", "", "位置;  ", "表面声速;  "}},
        {"PASHR on COM2", with([](PortPara& p) {
             p.Att = On(2, 3);
             p.Gyro = On(2, 4);
         }),
         {"", "", "", "ATT(PASHR); Heading(IXSEA TAH); "},
         {"", "", "", "姿态(PASHR);  罗经(IXSEA TAH); "}},
        {"attitude protocol 7 and heading protocol 5 are left out", with([](PortPara& p) {
             p.Att = On(2, 7);
             p.Gyro = On(2, 5);
         }),
         {},
         {}},
        {"position and time on COM11 are not shown", with([](PortPara& p) {
             p.Gnss = On(11);
             p.SyncTime = On(11);
         }),
         {},
         {}},
        {"sound speed internal is not shown", with([](PortPara& p) { p.Svs = On(10); }), {}, {}},
        {"sound speed on COM11 is not shown", with([](PortPara& p) { p.Svs = On(11); }), {}, {}},
        {"attitude and heading on COM10 are not shown", with([](PortPara& p) {
             p.Att = On(10);
             p.Gyro = On(10);
         }),
         {},
         {}},
        {"the differential port is never shown", with([](PortPara& p) { p.Rtk = On(4); }), {}, {}},
        {"ports outside the list", with([](PortPara& p) {
             p.SyncTime = On(7);
             p.Gnss = On(101);
             p.Att = On(-1);
             p.Svs = On(12);
         }),
         {},
         {}},
    };
    // Both languages are checked against the same ports, so each case tests the two label tables
    // together.
    for (const Case& c : cases) {
        EXPECT_EQ(PortSourceTexts(c.ports, true), c.english) << c.name;
        EXPECT_EQ(PortSourceTexts(c.ports, false), c.chinese) << c.name;
    }
}

TEST(AuxInfoTexts, PortSelection) {
    AuxPortSwitches all;
    // The default switches are all on: the eight listed codes and the pulse codes 200 and 201
    // show, while any other code, including 0 and 7, does not.
    for (uint32_t code : {10u, 11u, 1u, 2u, 3u, 4u, 5u, 6u, 200u, 201u}) EXPECT_TRUE(IsPortSelected(all, code)) << code;
    for (uint32_t code : {0u, 7u, 12u, 101u, 202u, 1000u}) EXPECT_FALSE(IsPortSelected(all, code)) << code;

    struct Case {
        void (*off)(AuxPortSwitches&);
        uint32_t code;
    };
    // Each case turns off one switch: ports[0] is COM10, ports[1] COM11, ports[2] COM1 and
    // ports[7] COM6.
    const Case cases[] = {
        {[](AuxPortSwitches& s) { s.ports[0] = false; }, 10},
        {[](AuxPortSwitches& s) { s.ports[1] = false; }, 11},
        {[](AuxPortSwitches& s) { s.ports[2] = false; }, 1},
        {[](AuxPortSwitches& s) { s.ports[7] = false; }, 6},
        {[](AuxPortSwitches& s) { s.ppsi = false; }, 200},
        {[](AuxPortSwitches& s) { s.ppso = false; }, 201},
    };
    for (const Case& c : cases) {
        AuxPortSwitches s;
        c.off(s);
        // Only the code whose switch went off may change, which also shows that no two places are
        // mixed up.
        for (uint32_t code : {10u, 11u, 1u, 2u, 3u, 4u, 5u, 6u, 200u, 201u})
            EXPECT_EQ(IsPortSelected(s, code), code != c.code) << "off " << c.code << ", asked " << code;
    }

    AuxPortSwitches s;
    s.selectAll = false;
    // SelectAllPorts copies selectAll, so setting it to false first clears every port and both
    // pulse inputs.
    SelectAllPorts(s);
    for (uint32_t code : {10u, 11u, 1u, 6u, 200u, 201u}) EXPECT_FALSE(IsPortSelected(s, code)) << code;
    s.selectAll = true;
    SelectAllPorts(s);
    // Setting selectAll back and calling again restores exactly the default state.
    EXPECT_EQ(s, AuxPortSwitches{});
}

// One trace pass over a queue of chunks taken by the test.
TEST(AuxInfoTexts, TracePass) {
    // 10000-character chunks let three of them land exactly on the 30000 bound.
    const std::string big(10000, 'x');
    AuxPortSwitches noCom3;
    // Place 4 is COM3, in the order 10, 11, 1, 2, 3.
    noCom3.ports[4] = false;
    AuxPortSwitches none;
    none.selectAll = false;
    // Cleared through SelectAllPorts rather than field by field.
    SelectAllPorts(none);
    struct Case {
        const char* name;
        std::vector<AuxInfoEntry> queue;
        AuxPortSwitches switches;
        bool paused;
        std::size_t editLines;
        AuxTraceStep step;
    };
    // 10000 + 10000 + 9999 = 29999 stays below the bound and is kept. A third 10000-character
    // chunk reaches 30000 and clears everything before z. An unselected COM3 chunk adds nothing,
    // leaving 20000 characters plus z. A paused pass expects write to be false, an empty queue
    // still writes with no text, and 5000 edit lines set clearEdit.
    const std::vector<Case> cases = {
        {"chunks in their order", {{1, "a\r\n"}, {10, "b\r\n"}, {201, "c\r\n"}}, {}, false, 0,
         {true, false, "a\r\nb\r\nc\r\n"}},
        {"an unselected port is left out", {{3, "three"}, {4, "four"}}, noCom3, false, 0, {true, false, "four"}},
        {"codes the dialog does not list never show", {{1000, "other"}, {7, "seven"}, {2, "two"}}, {}, false, 0,
         {true, false, "two"}},
        {"nothing selected", {{1, "a"}, {200, "p"}}, none, false, 0, {true, false, ""}},
        {"paused: the chunks are dropped", {{1, "a"}, {2, "b"}}, {}, true, 0, {false, false, ""}},
        {"an empty queue", {}, {}, false, 3, {true, false, ""}},
        {"4999 lines stay", {{1, "a"}}, {}, false, 4999, {true, false, "a"}},
        {"5000 lines are emptied first", {{1, "a"}}, {}, false, 5000, {true, true, "a"}},
        {"29,999 characters are kept", {{1, big}, {1, big}, {1, std::string(9999, 'y')}}, {}, false, 0,
         {true, false, big + big + std::string(9999, 'y')}},
        {"30,000 characters are discarded, later chunks kept", {{1, big}, {1, big}, {1, big}, {2, "z"}}, {}, false,
         0, {true, false, "z"}},
        {"an unselected chunk does not count", {{1, big}, {1, big}, {3, big}, {2, "z"}}, noCom3, false, 0,
         {true, false, big + big + "z"}},
    };
    // Each step is compared whole through the defaulted operator==, so write, clearEdit and append
    // are all checked.
    for (const Case& c : cases) EXPECT_EQ(PumpAuxTrace(c.queue, c.switches, c.paused, c.editLines), c.step) << c.name;
}

}  // namespace
