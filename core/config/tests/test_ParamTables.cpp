// The parameter lookup tables: every pair, every inverse, missing keys.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "core/config/ParamTables.h"

namespace {

// Copies a table's entries into an ordered map with keys widened to int64_t and values to double,
// so tables of any key and value types compare with == against one expected std::map; if Entries()
// yielded a key twice, only its last value would survive.
template <typename Table>
std::map<int64_t, double> AsMap(const Table& t) {
    std::map<int64_t, double> m;
    for (const auto& [k, v] : t.Entries()) m[static_cast<int64_t>(k)] = static_cast<double>(v);
    return m;
}

// Checks that the backward table undoes the forward one. The sizes must match, and each forward
// value must be a key of the backward table that leads back to its forward key. Together these
// force the forward values to be distinct, because two keys sharing a value could not both be
// returned by the single backward lookup.
template <typename Forward, typename Backward>
void ExpectInverse(const Forward& fwd, const Backward& back, const char* name) {
    ASSERT_EQ(fwd.Size(), back.Size()) << name;
    for (const auto& [k, v] : fwd.Entries()) {
        // The unary + promotes 8-bit values to int, so the message prints a number rather than a
        // character.
        EXPECT_TRUE(back.Contains(static_cast<typename Backward::Key>(v))) << name << " value " << +v;
        EXPECT_EQ(static_cast<int64_t>(k), static_cast<int64_t>(back.Lookup(static_cast<typename Backward::Key>(v))))
            << name << " value " << +v;
    }
}

}  // namespace

TEST(ParamTables, ContentsOfEveryTable) {
    using M = std::map<int64_t, double>;
    struct Case {
        const char* name;
        M actual;
        M expected;
    };
    M freq, range, rangeF, cw, chirp;
    const int ladder[23] = {5, 8, 10, 15, 20, 25, 30, 35, 40, 50, 60, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400, 500, 750};
    // Indices 0 to 20 give 200000 + 10000·i Hz, 21 entries in all; for example index 5 is 250000
    // and index 20 is 400000.
    for (int i = 0; i <= 20; ++i) freq[i] = 200000 + 10000 * i;
    // RangeLevel2Range and RangeLevel2RangeF both map level i to ladder[i], while the CW delay
    // table is keyed by the range in metres instead of by level.
    for (int i = 0; i < 23; ++i) {
        range[i] = ladder[i];
        rangeF[i] = ladder[i];
        const int m = ladder[i];
        // A range of 25 m or less gives 5000, 30 to 50 m gives 10000, 60 m gives 12500, and 75 m
        // and above give 15000; for example 20 gives 5000 and 75 gives 15000.
        cw[m] = m <= 25 ? 5000 : m <= 50 ? 10000 : m == 60 ? 12500 : 15000;
    }
    const double chirpByLevel[18] = {18000, 26000, 32000, 45000, 58000, 72000, 90000, 103000, 117000,
                                     143000, 179000, 215000, 282000, 348000, 415000, 482000, 548000, 682000};
    // Levels 0 to 17 take chirpByLevel[i], so 250 m (level 17) gives 682000, and the five ranges
    // 300 to 750 m all give 815000.
    for (int i = 0; i < 23; ++i) chirp[ladder[i]] = i < 18 ? chirpByLevel[i] : 815000;
    const M openArc = {{0, 28}, {1, 53}, {2, 90}, {3, 113}, {4, 128}, {5, 143}, {6, 152}, {7, 157}, {8, 160}, {9, 164}};

    const std::vector<Case> cases = {
        {"SignalShape", AsMap(g_mapSignalShape), {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        {"ShapeCode2SigPara", AsMap(g_mapShapeCode2SigPara), {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {"SigParaCode2Val", AsMap(g_mapSigParaCode2Val),
         {{1, 500}, {2, 1000}, {3, 2000}, {4, 5000}, {5, 10000}, {6, 20000}, {7, 30000}, {8, 40000}, {9, 50000}}},
        {"FreqIdx2Hz", AsMap(g_mapFreqIdx2Hz), freq},
        {"BeamModeIdx2Code", AsMap(g_mapBeamModeIdx2Code),
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 10}, {5, 11}, {6, 12}, {7, 13}}},
        {"OpenArcIdx2Deg_KX310A", AsMap(g_mapOpenArcIdx2Deg_KX310A), openArc},
        {"OpenArcIdx2Deg_KX7700", AsMap(g_mapOpenArcIdx2Deg_KX7700), openArc},
        {"OpenArcIdx2Deg_KX310B", AsMap(g_mapOpenArcIdx2Deg_KX310B), openArc},
        {"RangeLevel2Range", AsMap(g_mapRangeLevel2Range), range},
        {"RangeLevel2RangeF", AsMap(g_mapRangeLevel2RangeF), rangeF},
        {"ChirpCode2Us", AsMap(g_mapChirpCode2Us), {{1000, 1000}, {1001, 2000}, {1002, 4000}, {1003, 8000}, {1004, 16000}}},
        {"Range2DelayCw", AsMap(g_mapRange2DelayCw), cw},
        {"Range2DelayChirp", AsMap(g_mapRange2DelayChirp), chirp},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual) << c.name;

    // The CW and chirp delay tables repeat values such as 5000 and 815000, so they have no inverse
    // to check here.
    ExpectInverse(g_mapSigParaCode2Val, g_mapSigParaVal2Code, "SigParaVal2Code");
    ExpectInverse(g_mapFreqIdx2Hz, g_mapFreqHz2Idx, "FreqHz2Idx");
    ExpectInverse(g_mapBeamModeIdx2Code, g_mapBeamModeCode2Idx, "BeamModeCode2Idx");
    ExpectInverse(g_mapOpenArcIdx2Deg_KX310A, g_mapOpenArcDeg2Idx_KX310A, "OpenArcDeg2Idx_KX310A");
    ExpectInverse(g_mapOpenArcIdx2Deg_KX7700, g_mapOpenArcDeg2Idx_KX7700, "OpenArcDeg2Idx_KX7700");
    ExpectInverse(g_mapOpenArcIdx2Deg_KX310B, g_mapOpenArcDeg2Idx_KX310B, "OpenArcDeg2Idx_KX310B");
    ExpectInverse(g_mapRangeLevel2Range, g_mapRange2RangeLevel, "Range2RangeLevel");
    ExpectInverse(g_mapChirpCode2Us, g_mapChirpUs2Code, "ChirpUs2Code");
}

TEST(ParamTables, MissingKeysYieldZeroAndLeaveTablesUnchanged) {
    const auto rangeBefore = g_mapRange2RangeLevel.Entries();
    const auto arcBefore = g_mapOpenArcIdx2Deg_KX310A.Entries();
    const auto freqBefore = g_mapFreqIdx2Hz.Entries();

    EXPECT_EQ(0, g_mapRange2RangeLevel.Lookup(12));     // not a ladder range
    // Level 0 is the 5 m range, so a zero result cannot tell 5 m from a missing key; only Contains
    // separates the two.
    EXPECT_EQ(0, g_mapRange2RangeLevel.Lookup(5));      // the level of 5 m is also 0
    EXPECT_EQ(0, g_mapOpenArcIdx2Deg_KX310A.Lookup(10));
    EXPECT_EQ(0, g_mapFreqIdx2Hz.Lookup(21));
    EXPECT_EQ(0, g_mapFreqIdx2Hz.Lookup(-1));
    // 405000 Hz lies between the 400000 and 410000 entries and is not rounded to either.
    EXPECT_EQ(0, g_mapFreqHz2Idx.Lookup(405000));
    EXPECT_EQ(0, g_mapSignalShape.Lookup(0));
    EXPECT_EQ(0, g_mapChirpCode2Us.Lookup(1005));
    EXPECT_EQ(0.0f, g_mapRange2DelayCw.Lookup(12));
    EXPECT_EQ(0.0f, g_mapRangeLevel2RangeF.Lookup(23));

    EXPECT_EQ(23u, g_mapRange2RangeLevel.Size());
    EXPECT_FALSE(g_mapRange2RangeLevel.Contains(12));
    // The raw bytes of each Entries() result are compared before and after the failed lookups.
    EXPECT_EQ(0, std::memcmp(&rangeBefore, &g_mapRange2RangeLevel.Entries(), sizeof rangeBefore));
    EXPECT_EQ(0, std::memcmp(&arcBefore, &g_mapOpenArcIdx2Deg_KX310A.Entries(), sizeof arcBefore));
    EXPECT_EQ(0, std::memcmp(&freqBefore, &g_mapFreqIdx2Hz.Entries(), sizeof freqBefore));

    // Every range past level 17 shares the same chirp delay.
    for (int m : {300, 350, 400, 500, 750}) EXPECT_EQ(815000.0f, g_mapRange2DelayChirp.Lookup(m)) << m;
}

TEST(ParamTables, KeyWidthsAndModelAndModeChoice) {
    // 8-bit keys: a wider caller value is cut to its low byte first.
    EXPECT_EQ(53, g_mapOpenArcIdx2Deg_KX310A.Lookup(static_cast<uint8_t>(257)));
    // The beam mode codes jump from 3 to 10, so code 10 is index 4.
    EXPECT_EQ(4, g_mapBeamModeCode2Idx.Lookup(10));

    // Model 12 selects the KX7700 tables and 16 the KX310B tables; 10, 11 and 0 all get the KX310A
    // tables.
    EXPECT_EQ(&g_mapOpenArcIdx2Deg_KX7700, &OpenArcIdx2DegTable(12));
    EXPECT_EQ(&g_mapOpenArcIdx2Deg_KX310B, &OpenArcIdx2DegTable(16));
    EXPECT_EQ(&g_mapOpenArcIdx2Deg_KX310A, &OpenArcIdx2DegTable(10));
    EXPECT_EQ(&g_mapOpenArcIdx2Deg_KX310A, &OpenArcIdx2DegTable(11));
    EXPECT_EQ(&g_mapOpenArcDeg2Idx_KX7700, &OpenArcDeg2IdxTable(12));
    EXPECT_EQ(&g_mapOpenArcDeg2Idx_KX310B, &OpenArcDeg2IdxTable(16));
    EXPECT_EQ(&g_mapOpenArcDeg2Idx_KX310A, &OpenArcDeg2IdxTable(0));

    // Mode 0 is CW and 1 is chirp; any other mode yields nullptr, which callers must check before
    // use.
    EXPECT_EQ(&g_mapRange2DelayCw, Range2DelayTable(0));
    EXPECT_EQ(&g_mapRange2DelayChirp, Range2DelayTable(1));
    EXPECT_EQ(nullptr, Range2DelayTable(2));
    EXPECT_EQ(nullptr, Range2DelayTable(-1));

    // The static_assert only compiles if Lookup is usable at compile time; level 22 is the last
    // ladder entry, 750.
    static_assert(g_mapRangeLevel2Range.Lookup(22) == 750, "tables are usable in constant expressions");
}
