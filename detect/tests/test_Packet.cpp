// The detection-packet parser on small hand-built packets.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "detect/DetectPacket.h"
#include "tools/survey_gen/SeabedPings.h"

using namespace sondrek;

namespace {

constexpr uint32_t kWords = 600;

candidate_tables g_tables;  // static, as in the library
candidate_table& g_set1 = g_tables.set[0];
candidate_table& g_set2 = g_tables.set[1];
candidate_table& g_set3 = g_tables.set[2];

// Entry words of sets 1 and 2.
std::vector<uint16_t> entry12(uint16_t mantissa, int snr, int offset9, int beam, int exponent = 0, int type = 0)
{
    return {mantissa, static_cast<uint16_t>((snr << 9) | (offset9 & 0x1FF)),
            static_cast<uint16_t>((beam & 0x3FF) | (exponent << 10) | (type << 13))};
}

// Entry words of set 3.
std::vector<uint16_t> entry3(uint16_t mantissa, int snr, int offset10, int beam, int f, int g, int h = 0,
                             int exponent = 0, int type = 0)
{
    const unsigned off = static_cast<unsigned>(offset10) & 0x3FF;
    return {mantissa, static_cast<uint16_t>((snr << 9) | (off >> 1)),
            static_cast<uint16_t>((beam & 0x3FF) | (exponent << 10) | (type << 13) | ((off & 1u) << 15)),
            static_cast<uint16_t>((f << 12) | (g << 8) | (h << 5))};
}

struct Record {
    uint16_t sample;
    std::vector<std::vector<uint16_t>> set1, set2, set3;
};

// Writes a record at word `at`; returns the index after it.
std::size_t put_record(std::vector<uint16_t>& words, std::size_t at, const Record& r)
{
    std::vector<uint16_t> w = {0xFFFF, r.sample,
                               static_cast<uint16_t>((r.set1.size() << 10) | (r.set2.size() << 5) | r.set3.size())};
    for (const auto* set : {&r.set1, &r.set2, &r.set3})
        for (const auto& e : *set) w.insert(w.end(), e.begin(), e.end());
    std::copy(w.begin(), w.end(), words.begin() + static_cast<std::ptrdiff_t>(at));
    return at + w.size();
}

void parse(const std::vector<uint16_t>& words, uint8_t mode = 0, uint16_t pulse = 300)
{
    detect_point_extract(words.data(), static_cast<uint32_t>(words.size()), mode_constants_for(mode, pulse),
                         g_tables);
}

// Field `field` of candidate `slot` of a beam.
template <typename T>
float at(const candidate_table& t, T candidate::*field, int slot, int beam)
{
    EXPECT_LT(slot, t.count[beam]);
    return static_cast<float>(t.pool[t.first[beam] + slot].*field);
}
constexpr auto kPosition = &candidate::position;
constexpr auto kAmplitude = &candidate::amplitude;
constexpr auto kSnr = &candidate::snr;

}  // namespace

TEST(DetectPacket, ModeConstants)
{
    struct Case {
        uint8_t mode;
        uint16_t pulse;
        float factor;
        int b1, b2, b3;
    } cases[] = {
        {0, 9000, 0.5f, 16, 1, 44},   {1, 100, 0.5f, 16, 1, 44},    {2, 4000, 0.25f, 18, 3, 44},
        {2, 4001, 0.125f, 16, 1, 42}, {2, 8000, 0.125f, 16, 1, 42}, {2, 8001, 0.125f, 16, 1, 40},
    };
    for (const Case& c : cases) {
        const mode_constants m = mode_constants_for(c.mode, c.pulse);
        EXPECT_EQ(m.sample_rate_factor, c.factor) << int(c.mode) << " " << c.pulse;
        EXPECT_EQ(m.bias[0], c.b1);
        EXPECT_EQ(m.bias[1], c.b2);
        EXPECT_EQ(m.bias[2], c.b3);
        // The generator encodes with the same constants.
        EXPECT_EQ(survey_gen::PacketSampleFactor(c.mode, c.pulse), c.factor);
        for (int s = 1; s <= 3; ++s) EXPECT_EQ(survey_gen::PacketSampleBias(c.mode, c.pulse, s), m.bias[s - 1]);
    }
}

TEST(DetectPacket, DecodesEveryFieldOfTheThreeSets)
{
    std::vector<uint16_t> words(kWords, 0);
    put_record(words, 0,
               {100,
                {entry12(1000, 20, 12, 5, 3, 2)},          // +1.5 samples, 1000 x 2^3
                {entry12(700, 33, -12 & 0x1FF, 6, 7, 1)},  // -1.5 samples, 700 x 2^7
                {entry3(1234, 40, -3, 7, 9, 5, 6, 1, 3)}});
    parse(words);

    ASSERT_EQ(g_set1.count[5], 1);
    EXPECT_EQ(at(g_set1, kAmplitude, 0, 5), 8000.0f);
    EXPECT_EQ(at(g_set1, kSnr, 0, 5), 20.0f);
    EXPECT_EQ(at(g_set1, kPosition, 0, 5), 100.0f - 16.0f + 1.5f);

    ASSERT_EQ(g_set2.count[6], 1);
    EXPECT_EQ(at(g_set2, kAmplitude, 0, 6), 700.0f * 128.0f);
    EXPECT_EQ(at(g_set2, kSnr, 0, 6), 33.0f);
    EXPECT_EQ(at(g_set2, kPosition, 0, 6), 100.0f - 1.0f - 1.5f);

    ASSERT_EQ(g_set3.count[7], 1);
    EXPECT_EQ(at(g_set3, kAmplitude, 0, 7), 2468.0f);
    EXPECT_EQ(at(g_set3, kSnr, 0, 7), 40.0f);
    EXPECT_EQ(at(g_set3, kPosition, 0, 7), 100.0f - 44.0f - 0.375f);

    // The fields the detectors do not use, from the entry decoder.
    const packet_entry e1 = decode_entry(&words[3], 1, 100, 16);
    EXPECT_EQ(e1.beam, 5);
    EXPECT_EQ(e1.type, 2);
    const packet_entry e2 = decode_entry(&words[6], 2, 100, 1);
    EXPECT_EQ(e2.beam, 6);
    EXPECT_EQ(e2.type, 1);
    const packet_entry e3 = decode_entry(&words[9], 3, 100, 44);
    EXPECT_EQ(e3.beam, 7);
    EXPECT_EQ(e3.type, 3);
    EXPECT_EQ(e3.f, 9);
    EXPECT_EQ(e3.g, 5);
    EXPECT_EQ(e3.h, 6);
    EXPECT_EQ(e3.position, 100.0f - 44.0f - 0.375f);
}

TEST(DetectPacket, FineOffsetSignsAndTheFloorAtOneSample)
{
    struct Case {
        int set;
        uint16_t sample;
        int offset;      // raw 9- or 10-bit field value
        float position;  // expected (mode 0 biases 16, 1, 44)
    } cases[] = {
        {1, 200, 255, 184.0f + 255.0f / 8.0f},   // largest positive 9-bit
        {1, 200, 256, 184.0f - 32.0f},           // 256 reads as -256
        {1, 16, 256, 1.0f},                      // -32 samples: stored as 1
        {1, 16, 0, 1.0f},                        // exactly 0: stored as 1
        {2, 300, 511, 299.0f - 1.0f / 8.0f},     // 511 reads as -1
        {3, 300, 511, 256.0f + 511.0f / 8.0f},   // largest positive 10-bit
        {3, 300, 512, 256.0f - 64.0f},           // 512 reads as -512
        {3, 300, 1, 256.0f + 1.0f / 8.0f},       // only the bit in E2
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> words(kWords, 0);
        Record r{c.sample, {}, {}, {}};
        if (c.set == 1) r.set1.push_back(entry12(10, 30, c.offset, 1));
        if (c.set == 2) r.set2.push_back(entry12(10, 30, c.offset, 1));
        if (c.set == 3) r.set3.push_back(entry3(10, 30, c.offset, 1, 8, 8));
        put_record(words, 0, r);
        parse(words);
        const candidate_table& t = g_tables.set[c.set - 1];
        ASSERT_EQ(t.count[1], 1) << "set " << c.set << " offset " << c.offset;
        EXPECT_EQ(at(t, kPosition, 0, 1), c.position) << "set " << c.set << " offset " << c.offset;
    }
}

TEST(DetectPacket, BeamIndicesBeyondTheFanAreIgnored)
{
    std::vector<uint16_t> words(kWords, 0);
    put_record(words, 0, {50, {entry12(1, 9, 0, 639), entry12(1, 9, 0, 640), entry12(1, 9, 0, 1023)}, {}, {}});
    parse(words);
    EXPECT_EQ(g_set1.count[639], 1);
    int total = 0;
    for (int b = 0; b < kBeamCount; ++b) total += g_set1.count[b];
    EXPECT_EQ(total, 1);
}

TEST(DetectPacket, CountingRules)
{
    // Sets 1 and 2 count an entry with SNR 4 or more; an uncounted entry is
    // overwritten by the beam's next one.
    std::vector<uint16_t> words(kWords, 0);
    put_record(words, 0,
               {60,
                {entry12(11, 3, 0, 2), entry12(22, 4, 0, 2)},
                {entry12(33, 3, 0, 2)},
                {// set 3: (F < 4 and G < 4) or SNR < 3 is not counted
                 entry3(1, 10, 0, 10, 3, 3), entry3(1, 3, 0, 11, 4, 0), entry3(1, 2, 0, 12, 15, 15),
                 entry3(1, 3, 0, 13, 0, 4), entry3(1, 127, 0, 14, 3, 3)}});
    parse(words);
    EXPECT_EQ(g_set1.count[2], 1);
    EXPECT_EQ(at(g_set1, kAmplitude, 0, 2), 22.0f);  // the SNR-3 entry is no candidate
    EXPECT_EQ(g_set2.count[2], 0);
    EXPECT_EQ(g_set3.count[10], 0);
    EXPECT_EQ(g_set3.count[11], 1);
    EXPECT_EQ(g_set3.count[12], 0);
    EXPECT_EQ(g_set3.count[13], 1);
    EXPECT_EQ(g_set3.count[14], 0);
}

TEST(DetectPacket, AtMost999CandidatesPerBeamAreCounted)
{
    // 1005 counted entries for beam 3, in records of 31.
    std::vector<uint16_t> words(1005 / 31 * (3 + 31 * 3) + 200, 0);
    std::size_t p = 0;
    int made = 0;
    for (uint16_t s = 100; made < 1005; ++s) {
        Record r{s, {}, {}, {}};
        for (int k = 0; k < 31 && made < 1005; ++k, ++made)
            r.set1.push_back(entry12(static_cast<uint16_t>(made), 10, 0, 3));
        p = put_record(words, p, r);
    }
    parse(words);
    ASSERT_EQ(g_set1.count[3], 999);
    // The first 999 in packet order; the ones after them are no candidates.
    for (int k = 0; k < 999; ++k) ASSERT_EQ(at(g_set1, kAmplitude, k, 3), static_cast<float>(k));
}

TEST(DetectPacket, EmptyRecordsAndMarkRuns)
{
    {
        // A record without entries is skipped; the next one is read.
        std::vector<uint16_t> words(kWords, 0);
        std::size_t p = put_record(words, 0, {40, {}, {}, {}});
        EXPECT_EQ(p, 3u);
        put_record(words, p, {41, {entry12(5, 9, 0, 1)}, {}, {}});
        parse(words);
        EXPECT_EQ(g_set1.count[1], 1);
        EXPECT_EQ(at(g_set1, kPosition, 0, 1), 41.0f - 16.0f);
    }
    {
        // Three 0xFFFF words after a position end the parse.
        std::vector<uint16_t> words(kWords, 0);
        words[0] = 0x1234;
        words[1] = words[2] = words[3] = 0xFFFF;
        put_record(words, 4, {41, {entry12(5, 9, 0, 1)}, {}, {}});
        parse(words);
        EXPECT_EQ(g_set1.count[1], 0);
    }
    {
        // Two marks before a record: a mark followed by 0xFFFF is no record,
        // but the scan goes on and finds the record.
        std::vector<uint16_t> words(kWords, 0);
        words[0] = words[1] = 0xFFFF;
        put_record(words, 2, {41, {entry12(5, 9, 0, 1)}, {}, {}});
        parse(words);
        EXPECT_EQ(g_set1.count[1], 1);
    }
    {
        // Words outside records are skipped one at a time; the second of two
        // marks followed by a non-mark starts a record (an empty one here).
        std::vector<uint16_t> words(kWords, 0);
        words[0] = 7;
        words[1] = 0xFFFF;
        words[2] = 0xFFFF;
        words[3] = 9;
        put_record(words, 5, {41, {entry12(5, 9, 0, 1)}, {}, {}});
        parse(words);
        EXPECT_EQ(g_set1.count[1], 1);
    }
}

TEST(DetectPacket, RecordsReachingTheLastElevenWordsEndTheParse)
{
    // One set-1 entry: a record of six words ending at index start + 5.
    for (const auto& [lastWord, parsed] : {std::pair{kWords - 12, true}, std::pair{kWords - 11, false}}) {
        std::vector<uint16_t> words(kWords, 0);
        put_record(words, lastWord - 5, {41, {entry12(5, 9, 0, 1)}, {}, {}});
        parse(words);
        EXPECT_EQ(g_set1.count[1], parsed ? 1 : 0) << "record ending at " << lastWord;
    }
    // A record whose counts claim more entries than the packet holds is never read.
    std::vector<uint16_t> words(kWords, 0);
    words[kWords - 40] = 0xFFFF;
    words[kWords - 39] = 41;
    words[kWords - 38] = 0x7FFF;  // 31, 31, 31 entries
    parse(words);
    int total = 0;
    for (int b = 0; b < kBeamCount; ++b)
        total += g_set1.count[b] + g_set2.count[b] + g_set3.count[b];
    EXPECT_EQ(total, 0);
}

TEST(DetectPacket, GeneratorPacketsParseBack)
{
    // More than 31 entries at one sample are split over several records.
    std::vector<survey_gen::PacketEntry> entries;
    for (int b = 0; b < 40; ++b) {
        for (int set = 1; set <= 3; ++set) {
            survey_gen::PacketEntry e;
            e.set = set;
            e.beam = b;
            e.position = 500.0 + b * 0.125;
            e.snr = 20 + b;
            e.amplitude = 70000.0 + b;  // needs an exponent
            e.qualityF = 9;
            e.qualityG = 9;
            entries.push_back(e);
        }
    }
    for (const auto& [mode, pulse] : {std::pair<uint8_t, uint16_t>{0, 300}, {2, 6000}}) {
        const std::vector<uint16_t> words = survey_gen::EncodeDetectionPacket(entries, mode, pulse);
        ASSERT_GE(words.size(), kWords);
        parse(words, mode, pulse);
        for (int b = 0; b < 40; ++b) {
            for (const candidate_table& t : g_tables.set) {
                ASSERT_EQ(t.count[b], 1) << "beam " << b;
                EXPECT_EQ(at(t, kPosition, 0, b), 500.0f + b * 0.125f);
                EXPECT_EQ(at(t, kSnr, 0, b), 20.0f + b);
                EXPECT_NEAR(at(t, kAmplitude, 0, b), 70000.0f + b, 1.0f);
            }
        }
    }
}
