// The three amplitude detectors on hand-filled candidate tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "detect/AmplitudeDetectors.h"
#include "detect/DetectPacket.h"

using namespace sondrek;

namespace {

candidate_table g_table;  // static, as in the library
TOA_ccccc g_result;
detect_debug_block g_debug;

struct Cand {
    float position;
    float snr;
    float amplitude;
};

constexpr int kBeam = 77;

// Fills beam kBeam's slots in order; `counted` of them are counted.
void fill(const std::vector<Cand>& cands, int counted = -1)
{
    g_table.first[kBeam] = 100;
    for (std::size_t s = 0; s < cands.size(); ++s) {
        const std::size_t i = 100 + s;
        g_table.pool[i] = {cands[s].position, cands[s].amplitude, static_cast<uint8_t>(cands[s].snr)};
    }
    g_table.count[kBeam] = counted < 0 ? static_cast<int>(cands.size()) : counted;
    std::memset(&g_result, 0, sizeof g_result);
    std::memset(&g_debug, 0, sizeof g_debug);
}

enum class Det { wmt, set2, set3 };

void run(Det d, float g0, float g1)
{
    if (d == Det::wmt)
        detect_point_am_method_wmt(kBeam, g_table, g0, g1, g_result, g_debug);
    else
        detect_point_am_method(kBeam, g_table, g0, g1, d == Det::set2 ? kSet2Factor : kSet3Factor, g_result,
                               g_debug);
}

}  // namespace

TEST(Detectors, ChoiceByThreshold)
{
    struct Case {
        const char* what;
        Det det;
        std::vector<Cand> cands;
        float chosenPosition;
    } cases[] = {
        // SNR 20, 30, 19: threshold 0.9 x 30 = 27; the first key above it is the second.
        {"set 1 takes the first above 0.9 x max", Det::wmt, {{100, 20, 1}, {110, 30, 1}, {120, 19, 1}}, 110},
        // Keys 100, 90, 95 with factor 0.5: threshold 50; the first is taken.
        {"set 2 takes the first above 0.5 x max", Det::set2, {{100, 10, 10}, {110, 9, 10}, {120, 19, 5}}, 100},
        // Keys 5, 5: threshold 4.5 rounds to 5; none is above it, so the last collected wins.
        {"none above the threshold: the last", Det::wmt, {{100, 5, 1}, {110, 5, 1}}, 110},
        // Keys 10, 10 with factor 0.7: threshold 7; the first.
        {"set 3 with factor 0.7", Det::set3, {{100, 1, 10}, {110, 2, 5}}, 100},
        // Set 3 key is SNR x amplitude: 40 x 100 beats 50 x 10.
        {"set 3 key uses the amplitude", Det::set3, {{100, 50, 10}, {110, 40, 100}}, 110},
        // A candidate outside the gate does not count for the largest key.
        {"keys from the gate only", Det::wmt, {{10, 90, 1}, {100, 20, 1}, {110, 21, 1}}, 100},
    };
    for (const Case& c : cases) {
        fill(c.cands);
        run(c.det, 50, 200);
        EXPECT_EQ(g_result.sample_num[kBeam], c.chosenPosition) << c.what;
        EXPECT_EQ(g_result.depth[kBeam], 0.0f) << c.what;
    }
}

TEST(Detectors, GateEndsAreIncludedAndEmptyGatesLeaveTheBeam)
{
    fill({{49.875f, 90, 1}, {50.0f, 10, 1}, {200.0f, 11, 1}, {200.125f, 90, 1}});
    run(Det::wmt, 50, 200);
    EXPECT_EQ(g_debug.count[kBeam], 2.0);  // only the two on the gate ends
    EXPECT_EQ(g_result.sample_num[kBeam], 200.0f);

    fill({{10, 30, 1}, {300, 30, 1}});
    g_result.sample_num[kBeam] = 42.0f;  // left as it is when nothing lies in the gate
    run(Det::set2, 50, 200);
    EXPECT_EQ(g_result.sample_num[kBeam], 42.0f);
    EXPECT_EQ(g_debug.count[kBeam], 0.0);

    // Stored but uncounted slots are not candidates.
    fill({{100, 30, 1}, {120, 60, 1}}, 1);
    run(Det::wmt, 50, 200);
    EXPECT_EQ(g_result.sample_num[kBeam], 100.0f);
    EXPECT_EQ(g_debug.count[kBeam], 1.0);
}

TEST(Detectors, AGateWithANaNEndTakesNoCandidate)
{
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float g0, g1;
    } cases[] = {{"NaN start", nan, 200}, {"NaN end", 50, nan}, {"both NaN", nan, nan}};
    for (const Det det : {Det::wmt, Det::set2, Det::set3}) {
        for (const Case& c : cases) {
            fill({{60, 30, 100}, {120, 40, 200}, {180, 50, 300}});
            g_result.sample_num[kBeam] = 42.0f;
            run(det, c.g0, c.g1);
            EXPECT_EQ(g_result.sample_num[kBeam], 42.0f) << c.what;
            EXPECT_EQ(g_debug.count[kBeam], 0.0) << c.what;
        }
    }
}

TEST(Detectors, ResultFieldsAndAmplitudeSaturation)
{
    struct Case {
        float amplitude;
        uint16_t max;
    } cases[] = {{1.5f, 2}, {2.49f, 2}, {65534.5f, 65535}, {65535.0f, 65535}, {65536.0f, 65535}, {8388480.0f, 65535}};
    for (const Case& c : cases) {
        fill({{120.5f, 17, c.amplitude}});
        run(Det::set2, 50, 200);
        EXPECT_EQ(g_result.max[kBeam], c.max) << c.amplitude;
        EXPECT_EQ(g_result.snr[kBeam], 17.0f);
        EXPECT_EQ(g_result.sample_num[kBeam], 120.5f);
    }
}

TEST(Detectors, DebugBlockHoldsTheTenBestInKeyOrder)
{
    // Twelve candidates; SNRs 1..12 with two equal keys to show the stable order.
    std::vector<Cand> cands;
    for (int k = 0; k < 12; ++k) cands.push_back({100.0f + k, static_cast<float>(k + 1), 3.0f});
    cands[3].snr = 12;  // ties with the last one, comes first in slot order
    fill(cands);
    run(Det::wmt, 0, 1000);
    ASSERT_EQ(g_debug.count[kBeam], 10.0);
    EXPECT_EQ(g_debug.position[0][kBeam], 103.0);
    EXPECT_EQ(g_debug.position[1][kBeam], 111.0);
    EXPECT_EQ(g_debug.position[2][kBeam], 110.0);
    EXPECT_EQ(g_debug.snr[2][kBeam], 11.0);
    EXPECT_EQ(g_debug.amplitude[2][kBeam], 3.0);
    EXPECT_EQ(g_debug.position[9][kBeam], 102.0);  // SNR 3; SNRs 1 and 2 fall off
    // Threshold round(0.9 x 12) = 11: the first key above it is slot 3.
    EXPECT_EQ(g_result.sample_num[kBeam], 103.0f);
}
