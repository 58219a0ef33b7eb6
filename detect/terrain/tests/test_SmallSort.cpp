// The small sorts of the beam windows give what std::sort gives: the same
// order (bit for bit, signed zeros and ties included) and, for one rank, the
// same value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "detect/terrain/SmallSort.h"

namespace sondrek {
namespace {

// Values from a small set, so that ties and both zeros are common.
void random_values(uint32_t seed, float values[], int count)
{
    static constexpr float kPool[] = {-3.5f, -1.0f, -0.0f, 0.0f, 0.0f, 2.25f, 7.0f, -1.0f, 1e-20f, 40.0f};
    uint64_t state = seed * 2654435761u + 3u;
    for (int i = 0; i < count; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        values[i] = kPool[(state >> 33) % std::size(kPool)];
    }
}

template <typename Less>
void check_against_std_sort(Less less)
{
    for (uint32_t seed = 1; seed <= 2000; ++seed) {
        const int count = 1 + static_cast<int>(seed % 12);
        float values[12];
        random_values(seed, values, count);
        float expected[12];
        std::copy(values, values + count, expected);
        std::sort(expected, expected + count, less);
        for (int k = 1; k <= std::min(count, 5); ++k) {
            const float kth = kth_in_order<5>(values, count, k, less);
            ASSERT_EQ(std::memcmp(&kth, &expected[k - 1], sizeof kth), 0) << "seed " << seed << " k " << k;
        }
        sort_few(values, count, less);
        ASSERT_EQ(std::memcmp(values, expected, count * sizeof(float)), 0) << "seed " << seed;
    }
}

TEST(SmallSort, AscendingAsStdSort) { check_against_std_sort(std::less<float>()); }

TEST(SmallSort, DescendingAsStdSort) { check_against_std_sort(std::greater<float>()); }

}  // namespace
}  // namespace sondrek
