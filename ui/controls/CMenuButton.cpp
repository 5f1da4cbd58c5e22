/*
 * Passes its input on to the drop-down it was built with and paints the arrow face. Left-button
 * presses and releases go to the base button first and then to the drop-down; clicks, keys and
 * wheel turns go to the drop-down alone. Place and content inset also come from the drop-down, so
 * it has to be alive whenever input or a layout call arrives.
 */
#include "ui/controls/CMenuButton.h"

#include <vector>

#include "ui/controls/CGenericDropDown.h"
#include "ui/controls/ControlDraw.h"

namespace {

// The arrow skin images.
constexpr int64_t kArrowImage = 10007;
constexpr int64_t kArrowDisabledImage = 20007;

}  // namespace

CMenuButton::CMenuButton(CGenericContainer* parent, const char16_t* caption,
                         CGenericDropDown* owner)
    : CPushButton(parent, caption), dropDown(owner) {
    SetFaceStyle(4);
    SetFaceShape(6);
}

void CMenuButton::OnClick(UiPoint point) {
    dropDown->OnClick(point);
}

bool CMenuButton::OnKeyDown(int32_t key) {
    return dropDown->OnKeyDown(key);
}

bool CMenuButton::OnKeyUp(int32_t key) {
    return dropDown->OnKeyUp(key);
}

void CMenuButton::OnMouseWheel(UiPoint point, int32_t notches) {
    dropDown->OnMouseWheel(point, notches);
}

void CMenuButton::OnLButtonDown(UiPoint point) {
    CGenericButton::OnLButtonDown(point);
    dropDown->OnLButtonDown(point);
}

void CMenuButton::OnLButtonUp(UiPoint point) {
    CGenericButton::OnLButtonUp(point);
    dropDown->OnLButtonUp(point);
}

void CMenuButton::Layout() {
    const UiRect& r = dropDown->GetRect();
    // SetRect does nothing in this class, so the base version is named to move the button. A
    // drop-down at {10, 5, 110, 25} gives {90, 5, 110, 25}.
    CGenericControl::SetRect({r.right - r.Height(), r.top, r.right, r.bottom});
}

void CMenuButton::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t color = 0;
    draw.FillRect(r, *GetBackgroundColor(color, draw));
    if (dropDown != nullptr)
        SetContentInset(dropDown->GetContentInset());
    std::vector<float> stops{2.0f, -1.0f};
    const int32_t inset = GetContentInset();
    const bool rounded = GetFaceStyle() == 4;
    if (rounded) {
        // The rounded left end of the face lies beyond the button, so that the one separator
        // falls on the button's own left edge.
        r = {r.left + inset - inset - inset, r.top + inset, r.right - inset - inset,
             r.bottom - inset};
        // With an inset of 3, a button of {0, 0, 20, 20} has the face {-3, 3, 14, 17}; the stop 3
        // / 17 of its width then falls on x = 0. A face without width keeps -1, which avoids a
        // division by zero.
        if (r.right > r.left)
            stops[1] = static_cast<float>(inset) / static_cast<float>(r.right - r.left);
    }
    PaintFace(draw, r, IsEnabled(), &stops);
    if (rounded) {
        // Back to the button's own left edge, so that the arrow image is placed within the visible
        // part of the face.
        r.left += inset;
        SetImage(kArrowImage);
        SetDisabledImage(kArrowDisabledImage);
    }
    if (GetImage() != 0) {
        PaintCaption(draw, r);
    } else {
        const int32_t cx = (r.left + r.right) / 2;
        const int32_t cy = (r.top + r.bottom) / 2;
        // The first point is repeated to close the outline. Around a centre of (10, 10) the
        // corners are (10, 12), (6, 8) and (14, 8), a triangle pointing down.
        const UiPoint arrow[] = {{cx, cy + 2}, {cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        if (IsEnabled())
            draw.TextColor(color);
        else
            draw.DisabledTextColor(color);
        draw.FillPolygon(arrow, 4, color);
        draw.DrawPolyline(arrow, 4, color);
    }
    draw.EndDraw();
}
