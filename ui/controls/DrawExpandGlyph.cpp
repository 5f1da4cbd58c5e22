/*
 * Moves one of two fixed triangles to the rectangle's integer midpoint and draws it through the
 * given ControlDraw, so the arrow's size does not follow the rectangle's.
 */
#include "ui/controls/DrawExpandGlyph.h"

#include "ui/controls/ControlDraw.h"

void DrawExpandGlyph(ControlDraw& draw, const UiRect& rect, bool expanded, uint32_t color) {
    const int32_t cx = (rect.left + rect.right) / 2;
    const int32_t cy = (rect.top + rect.bottom) / 2;
    const UiPoint down[3] = {{-5, -2}, {5, -2}, {0, 3}};
    const UiPoint right[3] = {{-2, -5}, {-2, 5}, {3, 0}};
    const UiPoint* shape = expanded ? down : right;
    UiPoint points[4];
    for (int i = 0; i < 3; ++i)
        points[i] = {cx + shape[i].x, cy + shape[i].y};
    // Repeating the first corner gives the outline its third side.
    points[3] = points[0];
    draw.FillPolygon(points, 4, color);
    draw.DrawPolyline(points, 4, color);
}
