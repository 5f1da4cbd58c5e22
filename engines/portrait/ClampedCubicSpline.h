#pragma once
// A cubic spline through knots x1 < x2 < ... < xn with given first derivatives at both
// ends, in double precision: the second derivatives are solved once, then the spline is
// evaluated anywhere (outside the knots it continues the end pieces). The colour-tone mask
// uses it with both end slopes 0.

#include <vector>

namespace vl {

class ClampedCubicSpline {
public:
    // Knots need at least two points with strictly increasing x; otherwise (coincident or
    // unordered knots) the spline is not valid and Evaluate answers nothing useful.
    ClampedCubicSpline(std::vector<double> x, std::vector<double> y, double firstSlope,
                       double lastSlope);

    bool IsValid() const { return valid_; }
    // The spline's value at X; 0 for a spline that is not valid.
    double Evaluate(double X) const;

private:
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> m_;  // second derivatives
    bool valid_ = false;
};

}  // namespace vl
