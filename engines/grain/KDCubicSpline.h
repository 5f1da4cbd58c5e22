#pragma once
// A clamped cubic spline in double precision: through knots with strictly increasing x,
// with given first derivatives at both ends. The second derivatives come from the usual
// tridiagonal system and evaluation finds the knot interval by bisection, exactly as the
// classic spline/splint pair does; the look-up tables depend on that exact arithmetic.

#include <vector>

namespace qv::filter::processor::kd {

struct KDKnot {
    double x;
    double y;
};

class KDCubicSpline {
public:
    // At least two knots.
    KDCubicSpline(std::vector<KDKnot> knots, double startSlope, double endSlope);

    // The curve at x; outside the knots it extends the first or last piece.
    double operator()(double x) const;

private:
    std::vector<KDKnot> knots_;
    std::vector<double> secondDerivatives_;
};

}  // namespace qv::filter::processor::kd
