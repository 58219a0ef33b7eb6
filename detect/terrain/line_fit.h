#pragma once
// Least-squares straight line y = slope * x + intercept over a fixed number of
// points, solved by QR with column pivoting so that points sharing one x (a
// rank-deficient system) still give a defined line. Fixed-size matrices: no
// allocation.

#include <Eigen/Dense>

namespace sondrek {

struct line_fit_result {
    double slope;
    double intercept;

    double at(double x) const { return slope * x + intercept; }
};

template <int N>
line_fit_result fit_line(const float (&x)[N], const float (&y)[N])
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

}  // namespace sondrek
