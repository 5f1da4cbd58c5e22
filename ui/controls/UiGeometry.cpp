/*
 * Does plain arithmetic on rectangles the caller passes, with no shared state and no reordering of
 * swapped edges.
 */
#include "ui/controls/UiGeometry.h"

#include <algorithm>

void MakeRect(UiRect& out, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    out = {left, top, right, bottom};
}

void ShiftRect(UiRect& rect, UiPoint point, bool add) {
    const int32_t dx = add ? point.x : -point.x;
    const int32_t dy = add ? point.y : -point.y;
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

void RectTopLeft(UiPoint& out, const UiRect& rect) {
    out = {rect.left, rect.top};
}

bool RectsIntersect(const UiRect& a, const UiRect& b) {
    // Because of >=, x ranges 0 to 10 and 10 to 20 meet: the smaller right, 10, equals the larger
    // left, 10.
    return std::min(a.right, b.right) >= std::max(a.left, b.left) &&
           std::min(a.bottom, b.bottom) >= std::max(a.top, b.top);
}

UiRect TruncateRect(const UiRectF& rect) {
    // 1.9 becomes 1 and -1.9 becomes -1.
    return {static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top),
            static_cast<int32_t>(rect.right), static_cast<int32_t>(rect.bottom)};
}
