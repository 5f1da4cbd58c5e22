/*
 * Solves the second derivatives of a clamped cubic spline once in the constructor, by one forward
 * and one backward sweep over a tridiagonal system, and then evaluates single pieces found by
 * bisection. Evaluate relies on strictly increasing knots, which the constructor checks before it
 * sets valid_.
 */
#include "engines/portrait/ClampedCubicSpline.h"

#include <cstddef>
#include <utility>

namespace vl {

ClampedCubicSpline::ClampedCubicSpline(std::vector<double> x, std::vector<double> y,
                                       double firstSlope, double lastSlope)
    : x_(std::move(x)), y_(std::move(y)) {
    const size_t n = x_.size();
    if (n < 2 || y_.size() != n) {
        return;
    }
    // The comparison is negated so that a NaN knot is refused along with equal or falling ones;
    // this also keeps the divisions below from meeting a zero interval.
    for (size_t i = 1; i < n; ++i) {
        if (!(x_[i] > x_[i - 1])) {
            return;
        }
    }
    m_.assign(n, 0.0);
    std::vector<double> u(n, 0.0);
    const double d0 = x_[1] - x_[0];
    m_[0] = -0.5;
    u[0] = (3.0 / d0) * ((y_[1] - y_[0]) / d0 - firstSlope);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sig = (x_[i] - x_[i - 1]) / (x_[i + 1] - x_[i - 1]);
        const double p = sig * m_[i - 1] + 2.0;
        m_[i] = (sig - 1.0) / p;
        u[i] = (6.0 *
                    ((y_[i + 1] - y_[i]) / (x_[i + 1] - x_[i]) -
                     (y_[i] - y_[i - 1]) / (x_[i] - x_[i - 1])) /
                    (x_[i + 1] - x_[i - 1]) -
                sig * u[i - 1]) /
               p;
    }
    const double dn = x_[n - 1] - x_[n - 2];
    const double un = (3.0 / dn) * (lastSlope - (y_[n - 1] - y_[n - 2]) / dn);
    m_[n - 1] = (un - 0.5 * u[n - 2]) / (0.5 * m_[n - 2] + 1.0);
    // Back substitution from the last knot: m_[i + 1] must already be final, while m_[i] still
    // holds the factor left by the forward sweep.
    for (size_t i = n - 1; i-- > 0;) {
        m_[i] = m_[i] * m_[i + 1] + u[i];
    }
    valid_ = true;
}

double ClampedCubicSpline::Evaluate(double X) const {
    if (!valid_) {
        return 0.0;
    }
    size_t lo = 0;
    size_t hi = x_.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (x_[mid] > X) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    const double d = x_[hi] - x_[lo];
    const double a = (x_[hi] - X) / d;
    const double b = (X - x_[lo]) / d;
    // The linear part as y_lo + b (y_hi - y_lo), so that a flat piece (equal values, second
    // derivatives 0) gives its value exactly instead of an ulp below it.
    return y_[lo] + b * (y_[hi] - y_[lo]) +
           ((a * a * a - a) * m_[lo] + (b * b * b - b) * m_[hi]) * (d * d) / 6.0;
}

}  // namespace vl
