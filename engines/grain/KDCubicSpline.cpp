/*
 * Solves for the second derivative at every knot once, in the constructor, by a forward
 * elimination and a backward substitution. Each evaluation then needs only a bisection for the
 * interval around x and the cubic through its two knots.
 */
#include "engines/grain/KDCubicSpline.h"

#include <cstddef>

namespace qv::filter::processor::kd {

KDCubicSpline::KDCubicSpline(std::vector<KDKnot> knots, double startSlope, double endSlope)
    : knots_(std::move(knots)), secondDerivatives_(knots_.size()) {
    const std::vector<KDKnot>& k = knots_;
    std::vector<double>& y2 = secondDerivatives_;
    const size_t n = k.size();
    std::vector<double> u(n);

    // Until the backward pass, y2[i] is the factor on the next knot's second derivative and u[i]
    // the constant term; the clamped start slope gives -0.5 here.
    y2[0] = -0.5;
    u[0] = (3.0 / (k[1].x - k[0].x)) * ((k[1].y - k[0].y) / (k[1].x - k[0].x) - startSlope);
    for (size_t i = 1; i + 1 < n; ++i) {
        const double sig = (k[i].x - k[i - 1].x) / (k[i + 1].x - k[i - 1].x);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (k[i + 1].y - k[i].y) / (k[i + 1].x - k[i].x) -
               (k[i].y - k[i - 1].y) / (k[i].x - k[i - 1].x);
        u[i] = (6.0 * u[i] / (k[i + 1].x - k[i - 1].x) - sig * u[i - 1]) / p;
    }
    const double qn = 0.5;
    const double un = (3.0 / (k[n - 1].x - k[n - 2].x)) *
                      (endSlope - (k[n - 1].y - k[n - 2].y) / (k[n - 1].x - k[n - 2].x));
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    // The first i is n - 2, as y2[n - 1] is already final; each step needs the finished value to
    // its right.
    for (size_t i = n - 1; i-- > 0;)
        y2[i] = y2[i] * y2[i + 1] + u[i];
}

double KDCubicSpline::operator()(double x) const {
    size_t lo = 0;
    size_t hi = knots_.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (hi + lo) >> 1;
        // An x on an inner knot takes the piece to its right: with knots at 0, 1 and 2, x = 1 ends
        // with lo = 1, hi = 2.
        if (knots_[mid].x > x)
            hi = mid;
        else
            lo = mid;
    }
    const double h = knots_[hi].x - knots_[lo].x;
    const double a = (knots_[hi].x - x) / h;
    const double b = (x - knots_[lo].x) / h;
    return a * knots_[lo].y + b * knots_[hi].y +
           ((a * a * a - a) * secondDerivatives_[lo] + (b * b * b - b) * secondDerivatives_[hi]) *
               (h * h) / 6.0;
}

}  // namespace qv::filter::processor::kd
