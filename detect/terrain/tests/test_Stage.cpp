// The whole terrain stage on its own inputs: three detector results built from
// a plane seabed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "detect/terrain/TerrainStage.h"
#include "TerrainTestSupport.h"

namespace {
// Allocations made through operator new while `g_counting` is set.
bool g_counting = false;
// Counts operator new calls made while counting is switched on; each measured run resets it to
// zero first.
int g_allocations = 0;
}  // namespace

// Replaces the global operator new for the whole test binary, so every plain new in the process
// passes through here and the stage's heap use can be counted.
void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    // A zero-byte request still gets a non-null pointer, as operator new requires, because
    // malloc(0) may return null.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    // Failure throws, as the standard operator new does, instead of returning null.
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form is replaced as well, so every delete of memory from the operator new above ends
// in free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace sondrek {
namespace {

// Shared by the input builder and the stage call, so the stage converts samples to depth with the
// same geometry the inputs were built from.
constexpr float kSoundSpeed = 1500.0f;
constexpr float kSampleRate = 10000.0f;

// Everything one stage call reads and writes; a, b and c are the three detector sets, which the
// stage refines in place.
struct stage_io {
    float angles[kBeamCount];
    float g0[kBeamCount];
    float g1[kBeamCount];
    detect_debug_block debug;
    TOA_ccccc a, b, c;
    float truth[kBeamCount];    // true seabed sample per beam
    float theta[kBeamCount];
    uint8_t flags[kBeamCount];
};

// All three sets on the plane, sample numbers quantised to eighths like the
// detectors' positions; gates from 0.6 to 1.6 times the seabed time.
std::unique_ptr<stage_io> plane_inputs(double depth, double slope)
{
    auto io = std::make_unique<stage_io>();
    // Zeroes every field, so any value not written below, such as the other debug candidates,
    // starts at zero.
    std::memset(io.get(), 0, sizeof *io);
    test::even_beam_angles(io->angles, 60.0);
    terrain_geometry geometry;
    compute_terrain_geometry(io->angles, kSoundSpeed, kSampleRate, geometry);
    for (int i = 0; i < kBeamCount; ++i) {
        const double d = test::plane_depth(geometry.theta[i], depth, slope);
        // For example, a beam at 1234.06 samples gives 9872.48 eighths, which rounds to 9872 and
        // so to 1234.0 samples.
        const float samples = static_cast<float>(std::round(-d / geometry.rc[i] * 8.0) / 8.0);
        io->truth[i] = samples;
        // Gates are floored; a seabed at 1000 samples gives gates of 600 and 1600.
        io->g0[i] = std::floor(0.6f * samples);
        io->g1[i] = std::floor(1.6f * samples);
        for (TOA_ccccc* t : {&io->a, &io->b, &io->c}) {
            t->sample_num[i] = samples;
            t->snr[i] = 40.0f;
            t->max[i] = 1000;
        }
        // Gives each beam a single detector candidate at the true sample, so set-3 reselection has
        // only that one to consider.
        io->debug.count[i] = 1;
        io->debug.position[0][i] = samples;
    }
    return io;
}

// Returns the stage's seabed depth estimate; the level and sample rate default to the values most
// tests use.
float run_stage(stage_io& io, int level = 2, float fs = kSampleRate)
{
    return multibeam_detection_terrain_base_beam(io.angles, io.g0, io.g1, kSoundSpeed, fs, level,
                                                 io.debug, io.a, io.b, io.c, io.theta, io.flags);
}

TEST(TerrainStage, CleanFlatSeabedPassesThrough)
{
    auto io = plane_inputs(40.0, 0.0);
    const float estimate = run_stage(*io);
    EXPECT_NEAR(estimate, 40.0f, 0.01f);
    for (int i = 0; i < kBeamCount; ++i) {
        EXPECT_FLOAT_EQ(io->theta[i], io->angles[i] / 180.0f * 3.1415927f);
        EXPECT_NEAR(io->a.sample_num[i], io->truth[i], 0.5f) << "A' beam " << i;
        EXPECT_NEAR(io->b.sample_num[i], io->truth[i], 0.5f) << "B' beam " << i;
        const double off = std::fabs(io->angles[i]);
        // Beams within 0.2 degrees of the 20 and 30 degree band limits are not judged; elsewhere
        // the expected flag is 2 inside 20 degrees, 1 between 20 and 30, and 0 beyond 30.
        if (off < 19.8 || (off > 20.2 && off < 29.8) || off > 30.2) {
            EXPECT_EQ(io->flags[i], (off < 30.0) + (off < 20.0)) << "beam " << i;
        }
    }
    // B' carries its horizontal distance.
    EXPECT_NEAR(io->b.horizontal[100], 40.0 * std::tan(io->theta[100]), 0.01);
    EXPECT_NEAR(io->b.horizontal[500], 40.0 * std::tan(io->theta[500]), 0.01);
    // Set 3 keeps its coverage away from the swath ends.
    for (int i = 5; i < kBeamCount - 5; ++i)
        EXPECT_NEAR(io->c.sample_num[i], io->truth[i], 0.5f) << "C beam " << i;
}

TEST(TerrainStage, OutliersAreRemovedAndRefilled)
{
    auto io = plane_inputs(60.0, 8.0);
    const int outliers[] = {50, 200, 201, 333, 480, 600};
    for (const int beam : outliers) {
        // Each set gets a different distortion at the same beams: A is 30 % too deep, B 25 % too
        // shallow, C 20 % too deep.
        io->a.sample_num[beam] *= 1.3f;
        io->b.sample_num[beam] *= 0.75f;
        io->c.sample_num[beam] *= 1.2f;
    }
    for (int beam = 400; beam <= 403; ++beam) {
        clear_beam(io->a, beam);
        clear_beam(io->b, beam);
        clear_beam(io->c, beam);
    }
    run_stage(*io);
    for (const int beam : outliers) {
        EXPECT_NEAR(io->a.sample_num[beam], io->truth[beam], 1.0f) << "A' beam " << beam;
        EXPECT_NEAR(io->b.sample_num[beam], io->truth[beam], 1.0f) << "B' beam " << beam;
    }
    for (int beam = 400; beam <= 403; ++beam) {
        EXPECT_NEAR(io->a.sample_num[beam], io->truth[beam], 1.0f) << "A' beam " << beam;
        EXPECT_NEAR(io->b.sample_num[beam], io->truth[beam], 1.0f) << "B' beam " << beam;
    }
    // In set 3 the gap is a starboard edge: beams 404..407 go as well, and the
    // gap of eight is too wide to fill.
    for (int beam = 400; beam <= 407; ++beam)
        EXPECT_EQ(io->c.sample_num[beam], 0.0f) << "C beam " << beam;
    EXPECT_NEAR(io->c.sample_num[408], io->truth[408], 1.0f);
    // No set keeps a value far from the seabed.
    for (int i = 0; i < kBeamCount; ++i) {
        for (const TOA_ccccc* t : {&io->a, &io->b, &io->c}) {
            if (t->sample_num[i] != 0.0f) {
                EXPECT_NEAR(t->sample_num[i], io->truth[i], 1.0f) << "beam " << i;
            }
        }
    }
}

TEST(TerrainStage, BeamsLeftWithoutDepthCarryNoScore)
{
    // A beam far outside the depth window is cleared whole: sample, snr, max.
    auto io = plane_inputs(40.0, 0.0);
    io->c.sample_num[300] = io->truth[300] * 5.0f;
    io->c.snr[300] = 120.0f;
    io->c.max[300] = 60000;
    // Level 0 collapses the depth window to the estimate itself, so many beams are cleared, and
    // every cleared beam is checked below.
    run_stage(*io, 0);
    for (int i = 0; i < kBeamCount; ++i) {
        for (const TOA_ccccc* t : {&io->a, &io->b, &io->c}) {
            if (t->sample_num[i] == 0.0f) {
                EXPECT_EQ(t->snr[i], 0.0f) << "beam " << i;
                EXPECT_EQ(t->max[i], 0) << "beam " << i;
            }
        }
    }
}

TEST(TerrainStage, UnusableSampleRateGivesAnEmptyPing)
{
    // Zero, negative, NaN and infinite rates must all be rejected before any processing.
    for (const float fs : {0.0f, -10000.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(fs);
        auto io = plane_inputs(40.0, 0.0);
        // A flag set before the call must come back as zero, so flags are cleared even when the
        // ping is empty.
        io->flags[10] = 7;
        EXPECT_EQ(run_stage(*io, 2, fs), 0.0f);
        for (int i = 0; i < kBeamCount; ++i) {
            ASSERT_EQ(io->a.sample_num[i], 0.0f);
            ASSERT_EQ(io->b.sample_num[i], 0.0f);
            ASSERT_EQ(io->c.sample_num[i], 0.0f);
            ASSERT_EQ(io->flags[i], 0);
        }
    }
}

TEST(TerrainStage, AllocatesNothing)
{
    auto io = plane_inputs(60.0, 8.0);
    io->a.sample_num[200] *= 1.3f;
    clear_beam(io->b, 300);
    // Counting is switched on only around the stage call, so the make_unique in plane_inputs and
    // gtest's own allocations are not counted.
    g_allocations = 0;
    g_counting = true;
    run_stage(*io);
    g_counting = false;
    EXPECT_EQ(g_allocations, 0);
}

}  // namespace
}  // namespace sondrek
