/*
 * Passes clicks, keys, wheel turns and left-button events to the owning drop-down and takes from
 * it what it shows. Layout copies the owner's inset and caption rectangle, UpdateCaption rebuilds
 * the text from the owner's list and asks for a redraw, and Paint draws with what these two have
 * set.
 */
#include "ui/controls/CSelectionButton.h"

#include <vector>

#include "ui/controls/CComboDropDown.h"
#include "ui/controls/ControlDraw.h"

CSelectionButton::CSelectionButton(CGenericContainer* parent, const char16_t* caption,
                                   CComboDropDown* dropDown)
    : CPushButton(parent, caption), owner(dropDown) {
    SetStyleValue(0);  // the caption is left-aligned
}

void CSelectionButton::OnClick(UiPoint point) {
    owner->OnClick(point);
}

bool CSelectionButton::OnKeyDown(int32_t key) {
    return owner->OnKeyDown(key);
}

bool CSelectionButton::OnKeyUp(int32_t key) {
    return owner->OnKeyUp(key);
}

void CSelectionButton::OnMouseWheel(UiPoint point, int32_t notches) {
    owner->OnMouseWheel(point, notches);
}

void CSelectionButton::OnLButtonDown(UiPoint point) {
    // Unlike a click, which goes to the drop-down alone, press and release reach the base class
    // too, and before the drop-down.
    CGenericButton::OnLButtonDown(point);
    owner->OnLButtonDown(point);
}

void CSelectionButton::OnLButtonUp(UiPoint point) {
    CGenericButton::OnLButtonUp(point);
    owner->OnLButtonUp(point);
}

void CSelectionButton::Layout() {
    SetContentInset(owner->GetContentInset());
    UiRect r;
    owner->GetCaptionRect(r);
    // The call names the base class because this class overrides SetRect with an empty body, so a
    // plain call would move nothing.
    CGenericControl::SetRect(r);
}

void CSelectionButton::UpdateCaption() {
    CTreeControl* list = owner->GetList();
    // A drop-down without a list counts as one without a selection.
    CTreeItem* selected = list != nullptr ? list->GetSelectedItem() : nullptr;
    const std::u16string caption =
        u"  " + (selected != nullptr ? selected->GetName() : defaultText);
    SetText(caption.c_str());
    Redraw(true, false);
}

void CSelectionButton::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t color = 0;
    draw.FillRect(r, *GetBackgroundColor(color, draw));
    const int32_t inset = GetContentInset();
    r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    // The separator before the arrow shows only while the mouse is over the caption.
    std::vector<float> stops{1.0f, -1.0f};
    const bool rounded = GetFaceStyle() == 4;
    if (rounded) {
        r = {r.left + inset, r.top, r.right + inset + inset, r.bottom};
        // The separator's place is a fraction of the widened face: inset 4 on a face 80 wide gives
        // 1 - 4/80 = 0.95. An empty face keeps -1 and skips the division.
        if (r.right > r.left)
            stops[1] = 1.0f - static_cast<float>(inset) / static_cast<float>(r.right - r.left);
        stops[0] = IsHighlighted() ? 2.0f : 1.0f;
    }
    PaintFace(draw, r, IsEnabled(), &stops);
    if (rounded)
        r.right -= inset;
    PaintCaption(draw, {r.left, r.top + 1, r.right, r.bottom + 1});
    draw.EndDraw();
}
