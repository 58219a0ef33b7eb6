// The straight-line fit against the closed-form least-squares solution.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "detect/terrain/LineFit.h"

namespace sondrek {
namespace {

// Reference answer from the normal equations, with the sums kept in double: slope = (N Σxy − Σx
// Σy) / (N Σxx − (Σx)²), intercept = (Σy − slope Σx) / N. The denominator is zero when every x is
// equal, so this form serves only point sets whose x values differ.
template <int N>
line_fit_result closed_form(const float (&x)[N], const float (&y)[N])
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < N; ++i) {
        sx += x[i];
        sy += y[i];
        // Casting before multiplying keeps each product in double, as in fit_line's double design
        // matrix.
        sxx += double(x[i]) * x[i];
        sxy += double(x[i]) * y[i];
    }
    const double slope = (N * sxy - sx * sy) / (N * sxx - sx * sx);
    return {slope, (sy - slope * sx) / N};
}

template <int N>
void check_random_sets(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xs(-120.0f, 120.0f);
    std::uniform_real_distribution<float> ys(-300.0f, -1.0f);
    for (int trial = 0; trial < 200; ++trial) {
        float x[N];
        float y[N];
        for (int i = 0; i < N; ++i) {
            x[i] = xs(rng);
            y[i] = ys(rng);
        }
        const line_fit_result got = fit_line(x, y);
        const line_fit_result want = closed_form(x, y);
        // Each tolerance scales with the expected value's size and has an absolute floor, so
        // results near zero are still checked.
        EXPECT_NEAR(got.slope, want.slope, 1e-9 * (1.0 + std::fabs(want.slope)));
        EXPECT_NEAR(got.intercept, want.intercept, 1e-8 * (1.0 + std::fabs(want.intercept)));
    }
}

TEST(LineFit, MatchesClosedFormOnRandomPointSets)
{
    check_random_sets<6>(1);
    check_random_sets<17>(2);
}

TEST(LineFit, ExactLineIsRecovered)
{
    float x[6], y[6];
    for (int i = 0; i < 6; ++i) {
        x[i] = -40.0f + 3.0f * i;
        y[i] = -50.0f + 0.25f * x[i];
    }
    const line_fit_result line = fit_line(x, y);
    EXPECT_NEAR(line.slope, 0.25, 1e-12);
    EXPECT_NEAR(line.intercept, -50.0, 1e-10);
    // at(10) = 0.25 × 10 − 50 = −47.5.
    EXPECT_NEAR(line.at(10.0), -47.5, 1e-10);
}

TEST(LineFit, PointsSharingOneXGiveTheirMeanThere)
{
    // Rank-deficient: the pivoted QR still gives a finite line through the mean.
    const float x[6] = {2, 2, 2, 2, 2, 2};
    const float y[6] = {-10, -11, -12, -13, -14, -15};
    const line_fit_result line = fit_line(x, y);
    ASSERT_TRUE(std::isfinite(line.slope));
    ASSERT_TRUE(std::isfinite(line.intercept));
    // The mean of −10..−15 is −12.5. Only the value at x = 2 is checked, because slope and
    // intercept are not each fixed by these points.
    EXPECT_NEAR(line.at(2.0), -12.5, 1e-9);
}

}  // namespace
}  // namespace sondrek
