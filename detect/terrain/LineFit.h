#pragma once
// Least-squares straight line y = slope * x + intercept over a fixed number of
// points, solved by QR with column pivoting so that points sharing one x (a
// rank-deficient system) still give a defined line. Fixed-size matrices: no
// allocation.

#include <bit>
#include <cstdint>
#include <cstring>

#include <Eigen/Dense>

#include "detect/terrain/ToaCcccc.h"

namespace sondrek {

struct line_fit_result {
    double slope;
    double intercept;

    double at(double x) const { return slope * x + intercept; }
};

// Flattened: every Eigen step of so small a QR is inlined into the fit. The
// steps are tiny and their calls cost more than their arithmetic; inlining
// changes no operation and so no result.
template <int N>
__attribute__((flatten)) line_fit_result fit_line(const float (&x)[N], const float (&y)[N])
{
    using Design = Eigen::Matrix<double, N, 2>;
    Design design;
    Eigen::Matrix<double, N, 1> rhs;
    for (int i = 0; i < N; ++i) {
        design(i, 0) = x[i];
        design(i, 1) = 1.0;
        rhs(i) = y[i];
    }
    const Eigen::ColPivHouseholderQR<Design> qr(design);
    const Eigen::Vector2d p = qr.solve(rhs);
    return {p(0), p(1)};
}

// The lines that a fit test drew through each beam's six neighbours, kept for
// the next fit test of the same profile. A fit depends on nothing but its
// points, so a beam whose six neighbours are bit for bit the same points as
// last time gets the stored line, exactly the one a new fit would give.
class neighbour_fit_memo {
public:
    static constexpr int kPoints = 6;

    line_fit_result fit(int beam, const float (&x)[kPoints], const float (&y)[kPoints])
    {
        entry& e = entries_[beam];
        if (e.known && same_bits(e.x, x) && same_bits(e.y, y))
            return e.line;
        e.known = true;
        std::memcpy(e.x, x, sizeof x);
        std::memcpy(e.y, y, sizeof y);
        e.line = fit_line(x, y);
        return e.line;
    }

private:
    // Value by value: the points were just written one by one, and reading
    // them back in the same widths lets the processor forward the stores.
    static bool same_bits(const float (&a)[kPoints], const float (&b)[kPoints])
    {
        for (int i = 0; i < kPoints; ++i)
            if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
                return false;
        return true;
    }

    struct entry {
        bool known = false;
        float x[kPoints];
        float y[kPoints];
        line_fit_result line;
    };
    entry entries_[kBeamCount];
};

}  // namespace sondrek
