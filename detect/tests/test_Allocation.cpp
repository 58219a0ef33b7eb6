// A ping allocates nothing: with the clock held still (no report due, no
// configuration read due) a call makes no heap allocation at all.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "detect/MultibeamSondrek.h"
#include "detect/tests/DetectTestSupport.h"
#include "platform/Clock.h"
#include "tools/survey_gen/SeabedPings.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Out of line, so the compiler never pairs an inlined free() with new.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(Allocation, APingAllocatesNothing)
{
    detect_test::ScopedWorkFolder folder;
    folder.InstallShippedConfig();
    platform::ManualClock clock(5'000'000'000);
    platform::InstallClock(&clock);
    sondrek::library_load({0, 0});

    for (const double slope : {0.0, 7.0}) {
        survey_gen::SeabedModel m;
        m.slopeDeg = slope;
        m.falseCandidates = 6;
        detect_test::BoundPing ping(survey_gen::SeabedPingGenerator(m).MakePing(0));
        detect_test::OutputArrays arrays;
        DetectInput in = ping.Bind();
        DetectOutput out = arrays.Bind();
        sondrek::multi_beam_sondrek(&in, &out);  // reports and reads the configuration

        const long before = g_allocations.load();
        for (int k = 0; k < 3; ++k) {
            in = ping.Bind();
            out = arrays.Bind();
            sondrek::multi_beam_sondrek(&in, &out);
        }
        EXPECT_EQ(g_allocations.load() - before, 0) << "slope " << slope;
        EXPECT_GT(arrays.beamTime[320], 0.0f);
    }
    platform::InstallClock(nullptr);
}
