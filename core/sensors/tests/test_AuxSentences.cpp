// Sensor sentences: classification of the text in front of a "$MARKTIME"
// line, the parsers and fixed-width readers, the "$MARKTIME" line, the GGK to
// GGA re-encoding, and random damage to valid sentences.

#include "core/sensors/AuxSentences.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/sensors/SentenceFields.h"

namespace {

// ---- classification ----

TEST(AuxClassify, EveryKindAndEveryCutRule) {
    // Both colon lines are 27 characters including CR LF; counting from zero, character 24 is the
    // final '6' of 0456, and the table below expects AUX_TSS1 for this line but AUX_BAD for
    // lengths 26 and 28.
    const std::string tss1 = ":1AFFF0 -0012F-0123  0456\r\n";  // 27 characters, character 24 a digit
    // Same length, but zero-based character 24 is the blank just before CR, which the table
    // expects to classify as AUX_TSS2.
    const std::string tss2 = ":12345 -0012 00150 -0020 \r\n";  // character 24 a space
    // Each row gives an input chunk, the kind ClassifyAuxSentence must return and the text it must
    // leave in g_curAuxLine; together the rows pin the cut rules: text before the last '$', the
    // ':' or the leading blank is dropped, only the first line is kept, and a '$', ':' or blank
    // line without a line feed, or a colon line of the wrong length, is AUX_BAD.
    const struct {
        const char* name;
        std::string text;
        AuxSentenceKind kind;
        std::string stored;  // g_curAuxLine afterwards
    } kCases[] = {
        {"zda", "$GPZDA,123456.789,14,12,2026,00,00*57\r\n", AUX_ZDA, "$GPZDA,123456.789,14,12,2026,00,00*57\r\n"},
        {"gga", "$GPGGA,1,2*00\r\n", AUX_GGA, "$GPGGA,1,2*00\r\n"},
        {"hdt", "$HEHDT,123.4,T*2B\r\n", AUX_HDT, "$HEHDT,123.4,T*2B\r\n"},
        {"heapp", "$HEAPP,1*00\r\n", AUX_HEAPP, "$HEAPP,1*00\r\n"},
        {"pashr", "$PASHR,1*00\r\n", AUX_PASHR, "$PASHR,1*00\r\n"},
        {"svs text", "$ 1500.12 15.3\r\n", AUX_SVS_TEXT, "$ 1500.12 15.3\r\n"},
        {"pps", "$GPPPS,1*00\r\n", AUX_PPS, "$GPPPS,1*00\r\n"},
        {"ggk two-letter talker", "$GPGGK,1*00\r\n", AUX_GGK, "$GPGGK,1*00\r\n"},
        {"phoct", "$PHOCT,1*00\r\n", AUX_PHOCT, "$PHOCT,1*00\r\n"},
        {"text before the dollar is cut", "xx$GPGGA,1*00\r\n", AUX_GGA, "$GPGGA,1*00\r\n"},
        {"the last dollar of the line counts", "$GPGGA,1$HEHDT,2*00\r\n", AUX_HDT, "$HEHDT,2*00\r\n"},
        {"only the first line", "$HEHDT,1*00\r\n$GPGGA,2*00\r\n", AUX_HDT, "$HEHDT,1*00\r\n"},
        {"ggk with a three-letter prefix", "$GPSGGK,1*00\r\n", AUX_NONE, "$GPSGGK,1*00\r\n"},
        {"unknown dollar sentence", "$GPXYZ,1*00\r\n", AUX_NONE, "$GPXYZ,1*00\r\n"},
        {"dollar without a line feed", "$GPGGA,1*00", AUX_BAD, "previous"},
        {"tss1", tss1, AUX_TSS1, tss1},
        {"tss2", tss2, AUX_TSS2, tss2},
        {"text before the colon is cut", "ab" + tss1, AUX_TSS1, tss1},
        {"colon line of 26", ":1AFFF0 -0012F-0123  045\r\n", AUX_BAD, "previous"},
        {"colon line of 28", ":1AFFF0 -0012F-0123  04567\r\n", AUX_BAD, "previous"},
        {"colon line without a line feed", ":1AFFF0", AUX_BAD, "previous"},
        {"colon of an unknown dollar line", "$XX:" + tss1.substr(4), AUX_BAD, "previous"},
        {"dollar only after the first line feed", tss1 + "$GPGGA,1*00", AUX_TSS1, tss1},
        {"dollar only after a plain first line", "ABC\r\n$GP", AUX_NONE, "ABC\r\n"},
        {"no dollar, colon or space", "ABCDEF", AUX_NONE, "ABCDEF"},
        {"fixed sound speed", " 1500123\r\n", AUX_SVS_FIXED, " 1500123\r\n"},
        {"fixed sound speed after text", "xy 1500123\r\n", AUX_SVS_FIXED, " 1500123\r\n"},
        {"fixed line of 9", " 150012\r\n", AUX_BAD, "previous"},
        {"space without a line feed", "a b", AUX_BAD, "previous"},
        {"empty text", "", AUX_NONE, ""},
    };
    for (const auto& c : kCases) {
        // The sentinel shows which outcomes write the global: every AUX_BAD row expects 'previous'
        // untouched, and every other row expects its cut text in its place, the raw text where
        // nothing was cut.
        g_curAuxLine = "previous";
        EXPECT_EQ(ClassifyAuxSentence(c.text), c.kind) << c.name;
        EXPECT_EQ(g_curAuxLine, c.stored) << c.name;
    }
}

// Classifies a line that must be of `kind`, so the parsers read it.
void Load(const std::string& line, AuxSentenceKind kind) {
    // ASSERT_EQ in a void helper returns only from Load, so a misclassified line records a failure
    // but the caller still runs its parser on whatever the classifier left in g_curAuxLine.
    ASSERT_EQ(ClassifyAuxSentence(line), kind) << line;
}

// ---- ZDA ----

TEST(AuxParse, ZdaFractionScalingAndRequiredFields) {
    // Every passing row decodes to the same calendar and clock fields and differs only in the
    // fraction; the failing rows cover too few commas, an empty time or year, a misplaced point
    // and junk in a numeric field.
    const struct {
        const char* line;
        bool ok;
        uint32_t microseconds;
    } kCases[] = {
        {"$GPZDA,123456.789,14,12,2026,00,00*57\r\n", true, 789000},
        {"$GPZDA,123456,14,12,2026,00,00*00\r\n", true, 0},
        {"$GPZDA,123456.78,14,12,2026,00,00*00\r\n", true, 78000},
        {"$GPZDA,123456.789,14,12,2026*00\r\n", false, 0},         // four commas
        {"$GPZDA,,14,12,2026,00,00*00\r\n", false, 0},             // empty time
        {"$GPZDA,123456.789,14,12,,00,00*00\r\n", false, 789000},   // empty year
        {"$GPZDA,123456.7x9,14,12,2026,00,00*00\r\n", false, 0},   // garbage in the fraction
        {"$GPZDA,1234567.8,14,12,2026,00,00*00\r\n", false, 0},    // no point after the seconds
        {"$GPZDA,123456.789,14,12,2026x,00,00*00\r\n", false, 789000},
    };
    for (const auto& c : kCases) {
        Load(c.line, AUX_ZDA);
        AuxTimeStamp t;
        EXPECT_EQ(ParseZda(t), c.ok) << c.line;
        // Microsecond values on failing rows are never compared, because a false result skips
        // every field check.
        if (!c.ok) continue;
        EXPECT_EQ(t.year, 2026) << c.line;
        EXPECT_EQ(t.month, 12);
        EXPECT_EQ(t.day, 14);
        EXPECT_EQ(t.hour, 12);
        EXPECT_EQ(t.minute, 34);
        EXPECT_EQ(t.second, 56);
        EXPECT_EQ(t.microseconds, c.microseconds) << c.line;
    }
}

// Fourteen fraction digits overflow a uint32_t once scaled; the parser clamps to UINT32_MAX and
// still reports success instead of wrapping or failing.
TEST(AuxParse, ZdaFractionBeyondTheIntegerRangeSaturates) {
    Load("$GPZDA,123456.99999999999999,14,12,2026,00,00*00\r\n", AUX_ZDA);
    AuxTimeStamp t;
    ASSERT_TRUE(ParseZda(t));
    EXPECT_EQ(t.microseconds, UINT32_MAX);
}

// ---- GGA and GGK ----

constexpr const char* kGga = "$GPGGA,123519.50,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*6C\r\n";

TEST(AuxParse, GgaCompleteFix) {
    Load(kGga, AUX_GGA);
    GnssFix fix;
    fix.time.year = 1234;  // not written by the GGA parser
    ASSERT_EQ(ParseGga(fix), kFixComplete);
    EXPECT_EQ(fix.time.year, 1234);
    // GGA carries only a time of day, which lands in the sentence fields: 123519.50 splits into
    // 12, 35 and 19.5 seconds.
    EXPECT_EQ(fix.sentenceHour, 12);
    EXPECT_EQ(fix.sentenceMinute, 35);
    EXPECT_DOUBLE_EQ(fix.sentenceSeconds, 19.5);
    // Latitude ddmm.mmm is turned into degrees, 48 + 7.038 / 60 = 48.1173; longitude dddmm.mmm
    // likewise gives 11 + 31.000 / 60.
    EXPECT_NEAR(fix.latitude, 48.1173, 1e-9);
    EXPECT_NEAR(fix.longitude, 11.0 + 31.0 / 60.0, 1e-9);
    EXPECT_EQ(fix.latHemisphere, 'N');
    EXPECT_EQ(fix.lonHemisphere, 'E');
    EXPECT_EQ(fix.quality, 1);
    EXPECT_EQ(fix.satellites, 8);
    EXPECT_DOUBLE_EQ(fix.dop, 0.9);
    EXPECT_DOUBLE_EQ(fix.height, 545.4);
    EXPECT_DOUBLE_EQ(fix.geoidSeparation, 46.9);
}

// Rows separate the three results: a wrong comma count or junk inside a number is kFixUnusable; an
// unknown hemisphere letter or an empty longitude is kFixIncomplete with the other coordinate
// still written, and an empty time leaves both at 0; empty quality, satellite, DOP, height and
// geoid fields still give kFixComplete, and 'S' and 'W' negate.
TEST(AuxParse, GgaResultsAndHemispheres) {
    const struct {
        const char* line;
        int result;
        double latitude;
        double longitude;
    } kCases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,*00\r\n", kFixUnusable, 0, 0},  // 13 commas
        {"$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", kFixIncomplete, 0, 0},
        {"$GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", kFixIncomplete, 0.0,
         11.0 + 31.0 / 60.0},
        {"$GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*00\r\n", kFixComplete, -48.1173,
         -(11.0 + 31.0 / 60.0)},
        {"$GPGGA,123519,4807.038,N,01131.000,Q,1,08,0.9,545.4,M,46.9,M,,*00\r\n", kFixIncomplete, 48.1173, 0.0},
        {"$GPGGA,123519,4807.038,N,,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", kFixIncomplete, 48.1173, 0},
        {"$GPGGA,123519,4807.038,N,01131.000,E,,,,,M,,M,,*00\r\n", kFixComplete, 48.1173, 11.0 + 31.0 / 60.0},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4m,M,46.9,M,,*00\r\n", kFixUnusable, 0, 0},
        {"$GPGGA,123519,48o7.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n", kFixUnusable, 0, 0},
    };
    for (const auto& c : kCases) {
        Load(c.line, AUX_GGA);
        GnssFix fix;
        EXPECT_EQ(ParseGga(fix), c.result) << c.line;
        // Unusable rows carry no coordinate expectations, so their 0 columns are placeholders.
        if (c.result == kFixUnusable) continue;
        EXPECT_NEAR(fix.latitude, c.latitude, 1e-9) << c.line;
        EXPECT_NEAR(fix.longitude, c.longitude, 1e-9) << c.line;
    }
}

// GGK adds a date field after the time, reads its height from an 'EHT'-prefixed field and remaps
// quality codes: 1, 2, 3, 4, 5 become 1, 5, 4, 2, 6, while 7 or an empty field becomes 0.
TEST(AuxParse, GgkFixQualityHeightAndTimeStamp) {
    const std::string head = "$GPGGK,123519.50,031526,4807.038,N,01131.000,W,";
    const struct {
        std::string tail;  // fields 7 to 11
        int result;
        int32_t quality;
        double height;
    } kCases[] = {
        {"3,08,0.9,EHT-12.5,M*43\r\n", kFixComplete, 4, -12.5},
        {"7,08,0.9,EHT-12.5,M*00\r\n", kFixComplete, 0, -12.5},
        {",08,0.9,EHT,M*00\r\n", kFixComplete, 0, 0.0},
        {"1,08,0.9,EHT45.25,M*00\r\n", kFixComplete, 1, 45.25},
        {"2,08,0.9,EHT1,M*00\r\n", kFixComplete, 5, 1.0},
        {"4,08,0.9,EHT1,M*00\r\n", kFixComplete, 2, 1.0},
        {"5,08,0.9,EHT1,M*00\r\n", kFixComplete, 6, 1.0},
        {"3,08,0.9,EHT1*00\r\n", kFixUnusable, 0, 0},            // 10 commas
        {"3,08,0.9x,EHT1,M*00\r\n", kFixUnusable, 0, 0},
    };
    for (const auto& c : kCases) {
        const std::string line = head + c.tail;
        Load(line, AUX_GGK);
        GnssFix fix;
        // Preset to 99 so the check below proves ParseGgk writes 0 itself; the height is read
        // after stripping 'EHT', and a bare 'EHT' gives 0.
        fix.geoidSeparation = 99.0;
        EXPECT_EQ(ParseGgk(fix), c.result) << line;
        if (c.result != kFixComplete) continue;
        EXPECT_EQ(fix.quality, c.quality) << line;
        EXPECT_DOUBLE_EQ(fix.height, c.height) << line;
        EXPECT_DOUBLE_EQ(fix.geoidSeparation, 0.0);
        EXPECT_LT(fix.longitude, 0.0);
        // The six-digit date field is read as two-digit month, day and year, the year offset by
        // 2000: 031526 gives 3, 15 and 2026.
        EXPECT_EQ(fix.time.year, 2026);
        EXPECT_EQ(fix.time.month, 3);
        EXPECT_EQ(fix.time.day, 15);
        EXPECT_EQ(fix.time.hour, 12);
        EXPECT_EQ(fix.time.minute, 35);
        EXPECT_EQ(fix.time.second, 19);
        // The time fraction .50 becomes 500000 microseconds.
        EXPECT_EQ(fix.time.microseconds, 500000u);
    }
}

TEST(AuxParse, GgkIncompleteFixLeavesTheTimeOfDayUnwritten) {
    Load("$GPGGK,123519.50,031526,4807.038,N,01131.000,X,3,08,0.9,EHT1,M*00\r\n", AUX_GGK);
    GnssFix fix;
    EXPECT_EQ(ParseGgk(fix), kFixIncomplete);
    // The unknown hemisphere 'X' makes the fix incomplete with the longitude left at 0, as in the
    // GGA rows, and the hour is not written.
    EXPECT_EQ(fix.longitude, 0.0);
    EXPECT_EQ(fix.time.hour, 0);
    EXPECT_EQ(fix.time.year, 2026);  // the date is read on the way
}

// ---- attitude and heading sentences ----

TEST(AuxParse, HdtHeading) {
    const struct {
        const char* line;
        bool ok;
        float heading;
    } kCases[] = {
        {"$HEHDT,123.4,T*2B\r\n", true, 123.4f},
        {"$HEHDT,359.99*00\r\n", true, 359.99f},   // the checksum delimiter ends the number
        {"$HEHDT*00\r\n", false, 0},               // no comma
        {"$HEHDT,,T*00\r\n", false, 0},
        {"$HEHDT,12a.4,T*00\r\n", false, 0},
        {"$HEHDT,1e999,T*00\r\n", true, 3.4028235e38f},  // saturates at the float range
    };
    for (const auto& c : kCases) {
        Load(c.line, AUX_HDT);
        // Preset to -1; the value is compared only when ParseHdt reports success.
        float heading = -1.0f;
        EXPECT_EQ(ParseHdt(heading), c.ok) << c.line;
        if (c.ok) {
            EXPECT_FLOAT_EQ(heading, c.heading) << c.line;
        }
    }
}

// HEAPP takes heading, roll and pitch from fields 4 to 6 and heave from field 8, negates pitch and
// zeroes vertAccel; the letters fill fields the parser skips, and nine commas pass while eight
// fail.
TEST(AuxParse, HeappPashrPhoct) {
    {
        Load("$HEAPP,a,b,c,271.5,1.25,2.5,x,-0.3,y*00\r\n", AUX_HEAPP);
        AttSample s;
        // Preset so the zero checked below proves ParseHeapp writes vertAccel.
        s.vertAccel = 9.0f;
        ASSERT_TRUE(ParseHeapp(s));
        EXPECT_FLOAT_EQ(s.heading, 271.5f);
        EXPECT_FLOAT_EQ(s.roll, 1.25f);
        // Field 6 holds 2.5; the stored pitch has the opposite sign.
        EXPECT_FLOAT_EQ(s.pitch, -2.5f);
        EXPECT_FLOAT_EQ(s.heave, -0.3f);
        EXPECT_EQ(s.vertAccel, 0.0f);
        Load("$HEAPP,a,b,c,271.5,1.25,2.5,x,-0.3*00\r\n", AUX_HEAPP);  // 8 commas
        EXPECT_FALSE(ParseHeapp(s));
    }
    {
        // PASHR fields run time, heading, a 'T' flag, roll, pitch and heave; here pitch keeps its
        // sign, unlike HEAPP and PHOCT.
        Load("$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1*00\r\n", AUX_PASHR);
        AttSample s;
        // The preset year shows that ParsePashr writes only the time of day.
        s.time.year = 1999;
        ASSERT_TRUE(ParsePashr(s));
        EXPECT_FLOAT_EQ(s.heading, 180.5f);
        EXPECT_FLOAT_EQ(s.roll, 1.25f);
        EXPECT_FLOAT_EQ(s.pitch, -2.5f);
        EXPECT_FLOAT_EQ(s.heave, 0.1f);
        EXPECT_EQ(s.time.hour, 12);
        EXPECT_EQ(s.time.minute, 34);
        EXPECT_EQ(s.time.second, 56);
        EXPECT_NEAR(static_cast<double>(s.time.microseconds), 789000.0, 10.0);  // seconds in single precision
        EXPECT_EQ(s.time.year, 1999);
        for (const char* bad : {
                 "$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1\r\n",  // no "*"
                 "$PASHR,1234,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1*00\r\n",     // short time
                 "$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1*00\r\n",  // 10 commas
             }) {
            Load(bad, AUX_PASHR);
            AttSample t;
            EXPECT_FALSE(ParsePashr(t)) << bad;
        }
    }
    {
        // Builds a PHOCT line whose field 3 is the time-validity flag under test; the adjacent
        // literals join at compile time before the std::string concatenation, and heading, roll,
        // pitch and heave sit in fields 5, 7, 9 and 11.
        auto phoct = [](const std::string& validity) {
            return "$PHOCT,01," "123456.500," + validity + ",x,90.5,y,1.5,z,2.5,w,0.25,a,b,c,d,e,f,g,h*00\r\n";
        };
        const struct {
            std::string validity;
            int result;
        } kCases[] = {{"T", kPhoctTimeValid}, {"F", kPhoctTimeNotValid}, {"", kPhoctFailed}, {"TT", kPhoctFailed}};
        for (const auto& c : kCases) {
            Load(phoct(c.validity), AUX_PHOCT);
            AttSample s;
            EXPECT_EQ(ParsePhoct(s), c.result) << c.validity;
            // Both 'T' and 'F' fill the sample and differ only in the result code; an empty or
            // doubled flag fails outright.
            if (c.result == kPhoctFailed) continue;
            EXPECT_FLOAT_EQ(s.heading, 90.5f);
            EXPECT_FLOAT_EQ(s.roll, 1.5f);
            // Field 9 holds 2.5, stored negated as for HEAPP.
            EXPECT_FLOAT_EQ(s.pitch, -2.5f);
            EXPECT_FLOAT_EQ(s.heave, 0.25f);
            EXPECT_EQ(s.time.second, 56);
            EXPECT_EQ(s.time.microseconds, 500000u);
        }
    }
}

// ---- fixed-width lines ----

TEST(AuxFixedWidth, Tss1AndTss2) {
    // TSS1 holds two hex acceleration fields, then signed decimal heave, roll and pitch in
    // hundredths: 1A is 26 times 0.0383, and FFF0 read as a signed 16-bit value is -16, times
    // 0.000625.
    AttSample s;
    ASSERT_TRUE(ReadTss1(":1AFFF0 -0012F-0123  0456\r\n", s));
    EXPECT_FLOAT_EQ(s.horzAccel, static_cast<float>(26 * 0.0383));
    EXPECT_FLOAT_EQ(s.vertAccel, static_cast<float>(-16 * 0.000625));
    EXPECT_FLOAT_EQ(s.heave, -0.12f);
    EXPECT_FLOAT_EQ(s.roll, -1.23f);
    EXPECT_FLOAT_EQ(s.pitch, 4.56f);
    EXPECT_FALSE(ReadTss1(":1GFFF0 -0012F-0123  0456\r\n", s));  // not hexadecimal
    // Junk inside the heave field also fails the whole line.
    EXPECT_FALSE(ReadTss1(":1AFFF0 -0x12F-0123  0456\r\n", s));

    AttSample t;
    // Preset to show ReadTss2 zeroes the horizontal acceleration, which a TSS2 line does not
    // carry.
    t.horzAccel = 5.0f;
    // TSS2 holds heading, heave, roll and pitch, each in hundredths: 12345 is 123.45 and 00150 is
    // 1.5.
    ASSERT_TRUE(ReadTss2(":12345 -0012 00150 -0020 \r\n", t));
    EXPECT_FLOAT_EQ(t.heading, 123.45f);
    EXPECT_FLOAT_EQ(t.heave, -0.12f);
    EXPECT_FLOAT_EQ(t.roll, 1.5f);
    EXPECT_FLOAT_EQ(t.pitch, -0.2f);
    EXPECT_EQ(t.horzAccel, 0.0f);
}

TEST(AuxFixedWidth, SoundSpeedLinesAndPulseState) {
    // The text form gives speed and temperature as decimal numbers after '$ ', and one bad
    // character fails the whole read.
    float speed = 0, temperature = 0;
    ASSERT_TRUE(ReadSvsText("$ 1500.12 15.3\r\n", speed, temperature));
    EXPECT_FLOAT_EQ(speed, 1500.12f);
    EXPECT_FLOAT_EQ(temperature, 15.3f);
    EXPECT_FALSE(ReadSvsText("$ 1500.1x 15.3\r\n", speed, temperature));

    // The fixed form is a blank, seven digits in thousandths beginning with '1', then CR LF in
    // that order: 1500123 reads as 1500.123.
    const struct {
        const char* line;
        bool ok;
        float speed;
    } kFixed[] = {
        {" 1500123\r\n", true, 1500.123f},
        {" 2500123\r\n", false, 0},   // must start with "1"
        {" 15001a3\r\n", false, 0},
        {" 1500123\n\r", false, 0},
        {" 150012\r\n", false, 0},
    };
    for (const auto& c : kFixed) {
        float v = 0;
        EXPECT_EQ(ReadSvsFixed(c.line, v), c.ok) << c.line;
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.speed);
        }
    }

    // ReadPpsState reads the integer after the first comma and ignores later fields; a missing
    // comma or a non-numeric value fails.
    int32_t state = -1;
    EXPECT_TRUE(ReadPpsState("$GPPPS,1*00\r\n", state));
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(ReadPpsState("$GPPPS,0,x*00\r\n", state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(ReadPpsState("$GPPPS*00\r\n", state));
    EXPECT_FALSE(ReadPpsState("$GPPPS,one*00\r\n", state));
}

// ---- "$MARKTIME" ----

TEST(AuxMarkTime, FieldsAndMissingFields) {
    // MARKTIME carries an input name, then year, month, day, hour, minute, second and
    // microseconds; eight commas and a '*' are required, seven or nine fail, and so does any empty
    // or non-numeric field.
    MarkTimeLine m;
    ASSERT_TRUE(ParseMarkTime("$MARKTIME,COM10,2026,3,1,0,0,1,250000*75\r\n", m));
    EXPECT_EQ(m.input, "COM10");
    EXPECT_EQ(m.year, 2026);
    EXPECT_EQ(m.month, 3);
    EXPECT_EQ(m.day, 1);
    EXPECT_EQ(m.hour, 0);
    EXPECT_EQ(m.minute, 0);
    EXPECT_EQ(m.second, 1);
    EXPECT_EQ(m.microseconds, 250000);
    for (const char* bad : {
             "$MARKTIME,COM1,2026,3,1,0,0,1*75\r\n",         // seven commas
             "$MARKTIME,COM1,2026,3,1,0,0,1,250000\r\n",     // no "*"
             "$MARKTIME,COM1,2026,,1,0,0,1,250000*75\r\n",   // empty month
             "$MARKTIME,COM1,2026,3,1,0,0,1,*75\r\n",        // empty microseconds
             "$MARKTIME,COM1,20x6,3,1,0,0,1,250000*75\r\n",
             "$MARKTIME,COM1,2026,3,1,0,0,1,25,0000*75\r\n",  // a comma inside field 8
         }) {
        MarkTimeLine t;
        EXPECT_FALSE(ParseMarkTime(bad, t)) << bad;
    }
}

// ---- GGK to GGA ----

TEST(AuxGgkToGga, ExactSentences) {
    // Result 1 means a GGA was written, 2 an empty date field, 0 a wrong comma count or a sentence
    // that is not GGK; on success the talker becomes GP, the date is dropped, the height is copied
    // as text with its 'EHT', and a geoid separation of 0.000000 M and two empty fields precede a
    // fresh checksum.
    const struct {
        const char* ggk;
        int result;
        const char* gga;  // checksums computed outside this code
    } kCases[] = {
        {"$GPGGK,123519.50,031526,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M*43\r\n", 1,
         "$GPGGA,123519.50,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M,0.000000,M,,*35\r\n"},
        {"$GPGGK,123519.50,031526,4807.038,N,01131.000,W,3,,,,M*00\r\n", 1,
         "$GPGGA,123519.50,4807.038,N,01131.000,W,3,0,0.000000,0.000000,M,0.000000,M,,*46\r\n"},
        {"$GNGGK,235958.50,010126,3000.000,S,12000.000,E,4,12,1.2,EHT45.0,M*00\r\n", 1,
         "$GPGGA,235958.50,3000.000,S,12000.000,E,4,12,1.2,EHT45.0,M,0.000000,M,,*19\r\n"},
        {"$GPGGK,123519.50,,4807.038,N,01131.000,W,3,08,0.9,EHT1,M*00\r\n", 2, "unchanged"},
        {"$GPGGK,123519.50,031526,4807.038,N,01131.000,W,3,08,0.9,EHT1*00\r\n", 0, "unchanged"},
        {"$GPGGA,123519.50,031526,4807.038,N,01131.000,W,3,08,0.9,EHT1,M*00\r\n", 0, "unchanged"},
    };
    // Empty satellite, DOP and height fields come out as 0, 0.000000 and 0.000000, as the second
    // row shows; out is preset so that results 0 and 2 can prove they leave it untouched.
    for (const auto& c : kCases) {
        std::string out = "unchanged";
        EXPECT_EQ(GgkToGga(c.ggk, out), c.result) << c.ggk;
        EXPECT_EQ(out, c.gga) << c.ggk;
    }
}

TEST(AuxGgkToGga, ChecksumIsTheXorOfTheBody) {
    std::string out;
    // Talker PT and bare numbers are enough to convert, so the checksum is checked by recomputing
    // it instead of comparing against a fixed string.
    ASSERT_EQ(GgkToGga("$PTGGK,1,2,3,N,4,E,5,6,7,8,9*00\r\n", out), 1);
    const std::size_t star = out.find('*');
    ASSERT_NE(star, std::string::npos);
    unsigned x = 0;
    // The checksum covers every character between '$' and '*', both excluded.
    for (std::size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(out[i]);
    char hex[3];
    // Two uppercase hex digits followed by CR LF must end the sentence.
    std::snprintf(hex, sizeof hex, "%02X", x);
    EXPECT_EQ(out.substr(star + 1), std::string(hex) + "\r\n");
}

// ---- numbers ----

TEST(AuxNumbers, StrictLocaleFreeSaturating) {
    // The current LC_NUMERIC is saved and restored at the end so the comma locale does not leak
    // into later tests; the checks use only EXPECT_*, so the restore is always reached, and
    // without that locale they still run under the saved one.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!comma) GTEST_LOG_(INFO) << "no comma-decimal locale installed; the case runs under " << saved;

    double v = 0;
    EXPECT_TRUE(ReadReal("1500.25", v));
    EXPECT_EQ(v, 1500.25);
    // A comma is never a decimal point here, even under a comma-decimal locale.
    EXPECT_FALSE(ReadReal("1500,25", v));
    // Leading blanks are skipped, and the number may end at the checksum delimiter.
    EXPECT_TRUE(ReadReal(" -1.5e2*hh\r\n", v));
    EXPECT_EQ(v, -150.0);
    // An empty field is accepted and reads as 0.
    EXPECT_TRUE(ReadReal("", v));
    EXPECT_EQ(v, 0.0);
    // Anything beyond plain decimal notation, such as inf, nan or hex, is rejected, as are
    // incomplete exponents, lone signs or points, and embedded blanks.
    for (const char* bad : {"1.2.3", "abc", "inf", "nan", "0x10", "1e", ".", "-", "12 3"}) EXPECT_FALSE(ReadReal(bad, v)) << bad;

    int32_t i = 0;
    // Integers clamp to the int32_t range instead of failing: fourteen nines give INT32_MAX, and
    // their negative gives INT32_MIN.
    EXPECT_TRUE(ReadInt("99999999999999", i));
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_TRUE(ReadInt("-99999999999999", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(ReadInt("12.5", i));
    EXPECT_FALSE(ReadInt("1-", i));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// ---- damage ----

// Classification and every parser on truncated and bit-flipped copies of
// valid chunks: nothing may read outside the text (the sanitizer builds
// check), and every result stays within its range.
TEST(AuxDamage, TruncationsAndByteFlipsOfValidSentences) {
    const std::vector<std::string> valid = {
        "$GPZDA,123456.789,14,12,2026,00,00*57\r\n",
        kGga,
        "$GPGGK,123519.50,031526,4807.038,N,01131.000,W,3,08,0.9,EHT-12.5,M*43\r\n",
        "$HEHDT,123.4,T*2B\r\n",
        "$HEAPP,a,b,c,271.5,1.25,2.5,x,-0.3,y*00\r\n",
        "$PASHR,123456.789,180.50,T,1.25,-2.50,0.10,0.01,0.02,0.03,1,1*00\r\n",
        "$PHOCT,01,123456.500,T,x,90.5,y,1.5,z,2.5,w,0.25,a,b,c,d,e,f,g,h*00\r\n",
        ":1AFFF0 -0012F-0123  0456\r\n",
        ":12345 -0012 00150 -0020 \r\n",
        "$ 1500.12 15.3\r\n",
        " 1500123\r\n",
        "$GPPPS,1*00\r\n",
    };
    // A fixed seed makes every run damage the sentences the same way, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    // Classifies the chunk and then runs every parser whatever kind came back, so each parser also
    // meets lines of other kinds; the parsers without a text argument read g_curAuxLine, which the
    // classifier just set or, for AUX_BAD, left from the previous chunk.
    auto exercise = [](const std::string& text) {
        const AuxSentenceKind kind = ClassifyAuxSentence(text);
        // AUX_BAD and AUX_PHOCT are taken as the two ends of the kind range.
        EXPECT_GE(kind, AUX_BAD);
        EXPECT_LE(kind, AUX_PHOCT);
        AuxTimeStamp t;
        GnssFix fix;
        AttSample s;
        float f = 0, g = 0;
        int32_t state = 0;
        ParseZda(t);
        EXPECT_LE(ParseGga(fix), 2);
        EXPECT_LE(ParseGgk(fix), 2);
        ParseHdt(f);
        ParseHeapp(s);
        ParsePashr(s);
        EXPECT_LE(ParsePhoct(s), 2);
        // The fixed-width readers get g_curAuxLine, the cut text, not the raw chunk.
        ReadTss1(g_curAuxLine, s);
        ReadTss2(g_curAuxLine, s);
        ReadSvsText(g_curAuxLine, f, g);
        ReadSvsFixed(g_curAuxLine, f);
        ReadPpsState(g_curAuxLine, state);
        std::string gga;
        EXPECT_LE(GgkToGga(text, gga), 2);
        MarkTimeLine m;
        // GgkToGga and ParseMarkTime get the raw, uncut chunk.
        ParseMarkTime(text, m);
    };
    for (const std::string& line : valid) {
        // Every prefix, from empty to full, tests each possible end of input.
        for (std::size_t n = 0; n <= line.size(); ++n) exercise(line.substr(0, n));
        for (int round = 0; round < 300; ++round) {
            std::string damaged = line;
            // One to three bytes get arbitrary values, NUL and high bytes included; no valid line
            // is empty, so the modulo never divides by zero.
            const int flips = 1 + static_cast<int>(rng() % 3);
            for (int k = 0; k < flips; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
            exercise(damaged);
            // A random prefix of the damaged copy combines both kinds of damage.
            exercise(damaged.substr(0, rng() % (damaged.size() + 1)));
        }
    }
}

}  // namespace
