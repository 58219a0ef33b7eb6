// The "$PHOCT" sentence with its "$GPZDA" companion, and the sentences passed
// through unchanged. Checksums in the expected texts were computed apart from
// the code under test.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/output/SentenceEncoders.h"

namespace {

// Builds an attitude sample dated 2024-03-01 12:34 with the given second and millisecond. The 999
// extra microseconds check that the encoder truncates rather than rounds: ms 789 gives 789999 µs,
// and the expected text still reads .789.
AttSample Sample(uint8_t second, uint32_t ms, float roll, float pitch, float heave, float heading) {
    AttSample s;
    s.time.year = 2024;
    s.time.month = 3;
    s.time.day = 1;
    s.time.hour = 12;
    s.time.minute = 34;
    s.time.second = second;
    s.time.microseconds = ms * 1000 + 999;  // the microseconds below the millisecond are cut off
    s.roll = roll;
    s.pitch = pitch;
    s.heave = heave;
    s.heading = heading;
    return s;
}

// The encoded text, or "<none>" when the encoder refused.
std::string Phoct(const AttSample& s, PhoctState& state, uint32_t size = 256) {
    // The array is larger than any size the tests pass, so the encoder's size argument, not the
    // array, limits what may be written.
    uint8_t out[600];
    uint32_t len = 0;
    // The length is read only when the encoder succeeds.
    if (!EncodePhoct(s, out, size, len, state)) return "<none>";
    return std::string(reinterpret_cast<const char*>(out), len);
}

// The fixed remainder of every expected $PHOCT sentence. It ends at '*', so each test appends its
// own two checksum digits and CRLF.
const std::string kTail = ",T,+00.000,+00.000,+00.000,+00.000,+00.000,+00.000,+0000.00*";

TEST(Phoct, TheExampleSentence) {
    PhoctState state;
    EXPECT_EQ(Phoct(Sample(56, 789, -1.5f, -2.25f, 0.1f, -10.0f), state),
              "$PHOCT,01,123456.789,T,00,350.000,T,-001.500,T,+02.250,T,+00.100" + kTail + "08\r\n");
}

// The first call has no earlier millisecond, so no ZDA follows it. At 57.100 the millisecond falls
// from 900 to 100, so a ZDA with the same time, the day, month and year, and two empty zone fields
// follows the $PHOCT.
TEST(Phoct, ANewSecondAppendsTheZdaSentence) {
    PhoctState state;
    EXPECT_EQ(Phoct(Sample(56, 900, 0.25f, 1.0f, -0.5f, 10.5f), state),
              "$PHOCT,01,123456.900,T,00,010.500,T,+000.250,T,-01.000,T,-00.500" + kTail + "00\r\n");
    EXPECT_EQ(Phoct(Sample(57, 100, 0.25f, 1.0f, -0.5f, 10.5f), state),
              "$PHOCT,01,123457.100,T,00,010.500,T,+000.250,T,-01.000,T,-00.500" + kTail +
                  "09\r\n$GPZDA,123457.100,01,03,2024,,*57\r\n");
}

// The second stays at 1, so only the millisecond drives the ZDA. Against the previous value: 0 is
// first (none), 500 rises, 499 falls (ZDA), 999 rises, 0 falls (ZDA), 0 is equal (none), and 1
// rises.
TEST(Phoct, ZdaFollowsWheneverTheMillisecondFalls) {
    const struct {
        uint32_t ms;
        bool zda;
    } sequence[] = {{0, false}, {500, false}, {499, true}, {999, false}, {0, true}, {0, false}, {1, false}};
    PhoctState state;
    for (const auto& step : sequence) {
        const std::string text = Phoct(Sample(1, step.ms, 0, 0, 0, 0), state);
        EXPECT_EQ(text.find("$GPZDA") != std::string::npos, step.zda) << step.ms;
    }
    // A sample that does not fit still counts: the next one sees its millisecond.
    PhoctState s2;
    // 50 bytes is too small for the sentence, so the call is refused but still stores 900 in the
    // state. The next call's 100 is lower than 900 and brings the ZDA.
    EXPECT_EQ(Phoct(Sample(1, 900, 0, 0, 0, 0), s2, 50), "<none>");
    EXPECT_NE(Phoct(Sample(2, 100, 0, 0, 0, 0), s2).find("$GPZDA"), std::string::npos);
}

// Heading wraps into 0..360 (-0.5 becomes 359.500). Roll has three integer digits and keeps its
// sign. Pitch has two integer digits and its sign inverted. Heave keeps its sign.
TEST(Phoct, FieldSignsAndWidths) {
    const struct {
        float roll, pitch, heave, heading;
        const char* fields;  // heading .. heave
    } cases[] = {
        {12.345f, 3.5f, -1.25f, 359.5f, "359.500,T,+012.345,T,-03.500,T,-01.250"},
        {-123.456f, -0.125f, 2.0f, -0.5f, "359.500,T,-123.456,T,+00.125,T,+02.000"},
        {0.0f, 0.0f, 0.0f, 0.0f, "000.000,T,+000.000,T,-00.000,T,+00.000"},  // pitch 0 goes out as "-"
    };
    for (const auto& c : cases) {
        PhoctState state;
        const std::string text = Phoct(Sample(1, 0, c.roll, c.pitch, c.heave, c.heading), state);
        // Offset 26 is just past "$PHOCT,01,hhmmss.sss,T,00,", so this cuts out the
        // heading-to-heave fields up to the fixed tail.
        EXPECT_EQ(text.substr(26, text.find(kTail) - 26), c.fields);
    }
}

TEST(Phoct, NumbersIgnoreTheProcessLocale) {
    // In this locale the decimal separator is a comma, so a text with dots proves the encoder
    // ignores the locale. The test is skipped where the locale cannot be set.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    PhoctState state;
    const std::string text = Phoct(Sample(56, 789, -1.5f, -2.25f, 0.1f, -10.0f), state);
    // The locale is restored before the check, so a failing expectation does not leave later tests
    // running in the German locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "$PHOCT,01,123456.789,T,00,350.000,T,-001.500,T,+02.250,T,+00.100" + kTail + "08\r\n");
}

// The buffer must be strictly larger than the text. A size equal to the length is refused and one
// byte more succeeds. The same millisecond is repeated each time, so none of the texts gains a
// ZDA.
TEST(Phoct, ATextNotShorterThanTheBufferIsRefused) {
    PhoctState state;
    const std::string whole = Phoct(Sample(1, 5, 1, 1, 1, 1), state);
    EXPECT_EQ(Phoct(Sample(1, 5, 1, 1, 1, 1), state, static_cast<uint32_t>(whole.size())), "<none>");
    EXPECT_EQ(Phoct(Sample(1, 5, 1, 1, 1, 1), state, static_cast<uint32_t>(whole.size() + 1)), whole);
}

// The checksum is an XOR of the body between '$' and '*'. Empty gives 0, equal bytes cancel ("AA"
// gives 0), and the ZDA body gives 0x57, the digits expected in the ZDA test above.
TEST(SentenceChecksum, XorOfTheBody) {
    EXPECT_EQ(SentenceChecksum(""), 0);
    EXPECT_EQ(SentenceChecksum("GPZDA,123457.100,01,03,2024,,"), 0x57);
    EXPECT_EQ(SentenceChecksum("AA"), 0);
}

// The ZDA channel needs "ZDA" somewhere after the first character and a text shorter than 128
// bytes. The talker and the checksum "*00" are not rejected. The position channel takes any
// non-empty text shorter than 256 bytes, even one without '$'.
TEST(PassThrough, SentencesGoOutUnchangedWhenTheyQualify) {
    const std::string zda = "$GPZDA,123456.00,01,03,2024,00,00*6A\r\n";
    const struct {
        const char* name;
        bool zdaChannel;
        std::string text;
        bool passes;
    } cases[] = {
        {"ZDA sentence", true, zda, true},
        {"other talker", true, "$INZDA,1*00\r\n", true},
        {"ZDA at the first character", true, "ZDA,123456", false},
        {"no ZDA", true, "$GPGGA,123456*00\r\n", false},
        {"empty", true, "", false},
        {"127 bytes", true, "$GPZDA" + std::string(121, 'x'), true},
        {"128 bytes", true, "$GPZDA" + std::string(122, 'x'), false},
        {"position", false, "$GPGGA,123456.00,2230.000,N*00\r\n", true},
        {"255 bytes", false, std::string(255, 'p'), true},
        {"256 bytes", false, std::string(256, 'p'), false},
    };
    for (const auto& c : cases) {
        uint8_t out[300];
        uint32_t len = 0;
        // The buffer sizes match the two channel limits the cases probe: 127 passes and 128 fails,
        // 255 passes and 256 fails.
        const uint32_t size = c.zdaChannel ? 128 : 256;
        const bool ok = c.zdaChannel ? CopyZdaSentence(c.text, out, size, len) : CopyPositionSentence(c.text, out, size, len);
        EXPECT_EQ(ok, c.passes) << c.name;
        if (ok) EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), len), c.text) << c.name;
    }
}

}  // namespace
