#pragma once
// Points and rectangles of the control library, in 96-DPI logical units unless a name says
// device pixels. A rectangle is left, top, right, bottom; drawing treats right and bottom as
// exclusive, hit tests (ContainsPoint) include them.

#include <cstdint>

struct UiPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const UiPoint&) const = default;
};

struct UiRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const UiRect&) const = default;
};

struct UiRectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

void MakeRect(UiRect& out, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Adds the point to both corners, or subtracts it when add is false.
void ShiftRect(UiRect& rect, UiPoint point, bool add);
void RectTopLeft(UiPoint& out, const UiRect& rect);
// True when the rectangles overlap or touch.
bool RectsIntersect(const UiRect& a, const UiRect& b);
// Each coordinate truncated toward zero.
UiRect TruncateRect(const UiRectF& rect);
