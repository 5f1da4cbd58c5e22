#pragma once
// Outlines for the canvas: figures of lines, cubic Bezier pieces, elliptic arcs, ellipses and
// rectangles, in the canvas's world coordinates. Angles are in degrees, measured clockwise
// from the positive x axis because y grows downwards. Copies are independent.

#include <memory>

namespace qv::platform {

class CanvasPath {
public:
    CanvasPath();
    ~CanvasPath();
    CanvasPath(const CanvasPath& other);
    CanvasPath& operator=(const CanvasPath& other);

    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // The arc of the ellipse inscribed in the box, from startAngle over sweepAngle; a line
    // joins the current point to the start of the arc, as a figure being built continues.
    void ArcTo(float x, float y, float width, float height, float startAngle, float sweepAngle);
    // Closes the current figure with a line back to its first point.
    void Close();
    // Separate closed figures.
    void AddEllipse(float x, float y, float width, float height);
    void AddRect(float x, float y, float width, float height);

    // The area of this path outside other (both taken with the non-zero fill rule).
    CanvasPath Subtracted(const CanvasPath& other) const;
    CanvasPath Translated(float dx, float dy) const;
    bool IsEmpty() const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
