/*
 * Builds outlines in a QPainterPath and tracks beside it whether a figure is under construction.
 * Each drawing call updates that flag, and ArcTo reads it to decide between joining the current
 * point and starting afresh.
 */
#include "platform/ui/CanvasPath.h"

#include <QPainterPath>

#include "platform/ui/CanvasImpl.h"

namespace qv::platform {

CanvasPath::CanvasPath() : impl_(std::make_unique<Impl>()) {
    // Overlapping figures wound the same way stay filled; Qt's default odd-even rule would leave
    // holes.
    impl_->path.setFillRule(Qt::WindingFill);
}

CanvasPath::~CanvasPath() = default;

CanvasPath::CanvasPath(const CanvasPath& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

CanvasPath& CanvasPath::operator=(const CanvasPath& other) {
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

void CanvasPath::MoveTo(float x, float y) {
    impl_->path.moveTo(x, y);
    impl_->figureOpen = true;
}

void CanvasPath::LineTo(float x, float y) {
    impl_->path.lineTo(x, y);
    impl_->figureOpen = true;
}

void CanvasPath::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    impl_->path.cubicTo(c1x, c1y, c2x, c2y, x, y);
    impl_->figureOpen = true;
}

void CanvasPath::ArcTo(float x, float y, float width, float height, float startAngle,
                       float sweepAngle) {
    // Qt counts angles counter-clockwise on the screen. A new figure starts where its first
    // arc starts.
    const QRectF box(x, y, width, height);
    // Without this move, arcTo would draw a line from wherever the last figure left the current
    // point.
    if (!impl_->figureOpen)
        impl_->path.arcMoveTo(box, -startAngle);
    // Both angles change sign: 90 degrees, the bottom of the box here, is -90 for Qt.
    impl_->path.arcTo(box, -startAngle, -sweepAngle);
    impl_->figureOpen = true;
}

void CanvasPath::Close() {
    impl_->path.closeSubpath();
    impl_->figureOpen = false;
}

void CanvasPath::AddEllipse(float x, float y, float width, float height) {
    impl_->path.addEllipse(QRectF(x, y, width, height));
    impl_->figureOpen = false;
}

void CanvasPath::AddRect(float x, float y, float width, float height) {
    impl_->path.addRect(QRectF(x, y, width, height));
    impl_->figureOpen = false;
}

CanvasPath CanvasPath::Subtracted(const CanvasPath& other) const {
    CanvasPath result;
    // Only the outline is replaced. The result's figureOpen stays false, so an arc added to it
    // starts a new figure.
    result.impl_->path = impl_->path.subtracted(other.impl_->path);
    return result;
}

CanvasPath CanvasPath::Translated(float dx, float dy) const {
    CanvasPath result;
    result.impl_->path = impl_->path.translated(dx, dy);
    return result;
}

bool CanvasPath::IsEmpty() const {
    return impl_->path.isEmpty();
}

}  // namespace qv::platform
