// Regression guard for the whole terrain stage: for a fixed set of noisy
// profiles (plane seabeds with scatter, false detections, gaps, lone set-3
// beams and re-selection candidates, on fans of every beam-spacing factor) a
// checksum over everything the stage hands back (all fields of A', B' and C,
// the angles, the terrain flags and the depth estimate) must stay as recorded
// from the stage as it stood before any speed work.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "detect/terrain/TerrainStage.h"
#include "TerrainTestSupport.h"

namespace sondrek {
namespace {

constexpr float kSoundSpeed = 1500.0f;
constexpr float kSampleRate = 48000.0f;

// FNV-1a, 64 bits.
class checksum {
public:
    void add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001B3ull;
        }
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

// A small deterministic generator, independent of the standard library's
// distributions.
class lcg {
public:
    explicit lcg(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    double uniform(double lo, double hi)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }
    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    uint64_t state_;
};

struct golden_case {
    const char* name;
    double edge_deg;   // outermost beam of the equidistant fan
    double depth;      // nadir depth, m
    double slope;      // degrees
    int level;         // terrain level
    double noise;      // relative scatter of the detections
    double gaps;       // scales how often runs of empty beams start
    uint32_t seed;
    uint64_t expected;
};

void PrintTo(const golden_case& c, std::ostream* os) { *os << c.name; }

struct stage_io {
    float angles[kBeamCount];
    float g0[kBeamCount];
    float g1[kBeamCount];
    detect_debug_block debug;
    TOA_ccccc sets[3];
    float theta[kBeamCount];
    uint8_t flags[kBeamCount];
};

// One detector's profile: scatter around the truth, a few false detections
// far off it, and runs of empty beams.
void noisy_set(const float truth[kBeamCount], const golden_case& c, double gap_rate, lcg& rng, TOA_ccccc& t)
{
    int gap_left = 0;
    for (int i = 0; i < kBeamCount; ++i) {
        if (gap_left == 0 && rng.chance(gap_rate))
            gap_left = 1 + static_cast<int>(rng.uniform(0.0, 8.0));
        if (gap_left > 0) {
            --gap_left;
            continue;
        }
        double s = truth[i] * (1.0 + rng.uniform(-c.noise, c.noise));
        if (rng.chance(0.04))
            s *= rng.chance(0.5) ? rng.uniform(0.6, 0.9) : rng.uniform(1.15, 1.5);
        t.sample_num[i] = static_cast<float>(std::round(s * 8.0) / 8.0);
        t.snr[i] = static_cast<float>(std::round(rng.uniform(5.0, 80.0)));
        t.max[i] = static_cast<uint16_t>(rng.uniform(200.0, 30000.0));
    }
}

std::unique_ptr<stage_io> golden_inputs(const golden_case& c)
{
    auto io = std::make_unique<stage_io>();
    std::memset(io.get(), 0, sizeof *io);
    lcg rng(c.seed);
    const double edge = std::tan(c.edge_deg * test::kDegree);
    for (int i = 0; i < kBeamCount; ++i)
        io->angles[i] = static_cast<float>(std::atan(edge * (2.0 * i - 639.0) / 639.0) / test::kDegree);
    terrain_geometry geometry;
    compute_terrain_geometry(io->angles, kSoundSpeed, kSampleRate, geometry);

    float truth[kBeamCount];
    for (int i = 0; i < kBeamCount; ++i) {
        truth[i] = static_cast<float>(-test::plane_depth(geometry.theta[i], c.depth, c.slope) / geometry.rc[i]);
        io->g0[i] = std::floor(truth[i] * static_cast<float>(rng.uniform(0.5, 0.7)));
        io->g1[i] = std::floor(truth[i] * static_cast<float>(rng.uniform(1.4, 1.8)));
    }
    noisy_set(truth, c, 0.01 * c.gaps, rng, io->sets[0]);
    noisy_set(truth, c, 0.02 * c.gaps, rng, io->sets[1]);
    noisy_set(truth, c, 0.05 * c.gaps, rng, io->sets[2]);
    // Set-3 candidates for the re-selection: some near the seabed, some off it.
    for (int i = 0; i < kBeamCount; ++i) {
        const int count = static_cast<int>(rng.uniform(0.0, 14.0));
        io->debug.count[i] = count;
        for (int r = 0; r < std::min(count, kDebugRanks); ++r) {
            const double off = rng.chance(0.3) ? rng.uniform(-0.003, 0.003) : rng.uniform(-0.3, 0.3);
            io->debug.position[r][i] = std::round(truth[i] * (1.0 + off) * 8.0) / 8.0;
            io->debug.snr[r][i] = std::round(rng.uniform(3.0, 90.0));
            io->debug.amplitude[r][i] = rng.uniform(100.0, 70000.0);
        }
    }
    return io;
}

uint64_t run_case(const golden_case& c)
{
    std::unique_ptr<stage_io> io = golden_inputs(c);
    const float estimate = multibeam_detection_terrain_base_beam(
        io->angles, io->g0, io->g1, kSoundSpeed, kSampleRate, c.level, io->debug, io->sets[0], io->sets[1],
        io->sets[2], io->theta, io->flags);
    checksum sum;
    for (const TOA_ccccc& t : io->sets) {
        sum.add(t.sample_num, sizeof t.sample_num);
        sum.add(t.snr, sizeof t.snr);
        sum.add(t.max, sizeof t.max);
        sum.add(t.depth, sizeof t.depth);
        sum.add(t.horizontal, sizeof t.horizontal);
    }
    sum.add(io->theta, sizeof io->theta);
    sum.add(io->flags, sizeof io->flags);
    sum.add(&estimate, sizeof estimate);
    return sum.value();
}

std::string hex(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64 "ull", v);
    return text;
}

// Fan edges 75, 62, 45 and 20 degrees give centre spacings for the factors
// 1, 2, 4 and 8.
const golden_case kCases[] = {
    {"flatF1", 75.0, 50.0, 0.0, 2, 0.002, 1.0, 1,
     0x2B1C15F5A4498892ull},
    {"slopeF1", 75.0, 40.0, 9.0, 1, 0.004, 1.0, 2,
     0x77B3FDC69D5488F7ull},
    {"flatF2", 62.0, 50.0, 0.0, 2, 0.002, 1.0, 3,
     0x2D2CA30594C655BEull},
    {"slopeF2", 62.0, 80.0, -7.0, 3, 0.003, 1.0, 4,
     0x336FD7990AB5176Eull},
    {"shallowF2", 62.0, 6.0, 2.0, 2, 0.004, 1.0, 5,
     0xFD264FBADC13650Full},
    {"noisyF2", 62.0, 30.0, 4.0, 2, 0.02, 1.0, 6,
     0x14AB588C6B0C7E15ull},
    {"flatF4", 45.0, 120.0, 0.0, 2, 0.002, 1.0, 7,
     0x226CCA585510E5BCull},
    {"slopeF4", 45.0, 25.0, 12.0, 2, 0.005, 1.0, 8,
     0xFB4147D7A5AEF184ull},
    {"flatF8", 20.0, 60.0, 0.0, 1, 0.002, 1.0, 9,
     0xCDDA64A22981F797ull},
    {"slopeF8", 20.0, 60.0, -10.0, 2, 0.004, 1.0, 10,
     0x89605E3314DB529Aull},
    {"level0", 62.0, 50.0, 3.0, 0, 0.002, 1.0, 11,
     0x34672F87D88A7B35ull},
    {"steep", 62.0, 45.0, 25.0, 3, 0.003, 1.0, 12,
     0xD2B665C8E5026E5Full},
    {"sparse", 62.0, 50.0, 5.0, 2, 0.003, 12.0, 13,
     0x5569316E4B659378ull},
    {"sparseF8", 20.0, 30.0, 0.0, 2, 0.003, 8.0, 14,
     0x7C151BC81FD7BD1Cull},
};

class StageGolden : public ::testing::TestWithParam<golden_case> {};

TEST_P(StageGolden, EveryOutputAsRecorded)
{
    EXPECT_EQ(hex(run_case(GetParam())), hex(GetParam().expected)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, StageGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sondrek
