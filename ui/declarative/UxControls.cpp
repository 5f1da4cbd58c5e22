/*
 * Carries user input from the library's controls to element callbacks. The simple controls let the
 * library act first or swap in a callback or provider. The edit box and slider each wrap an inner
 * control that edits a value through a holder; they forward events to it, then read the holder to
 * report the result. The edit box reports only a changed value, whereas the slider reports after
 * each event it handles.
 */
#include "ui/declarative/UxControls.h"

#include <algorithm>

#include "ui/controls/ControlDraw.h"
#include "ui/declarative/UxLeafElements.h"

void CPushButtonUX::OnClick(UiPoint point) {
    CPushButton::OnClick(point);
    if (click)
        click();
}

void CFilterCheckboxUX::NotifyValueChanged() {
    CFilterCheckbox::NotifyValueChanged();
    if (changed)
        changed(GetValue());
}

// Both branches give a reference to a string kept elsewhere, so the off text has to be a member
// rather than a local.
const std::u16string& CFilterCheckboxUX::GetText() {
    return IsChecked() ? CFilterCheckbox::GetText() : offText;
}

void CFilterSliderUX::NotifyValueChanged() {
    CFilterSlider::NotifyValueChanged();
    if (changed)
        changed(GetValue());
}

void CValueDropDownBoxUX::GetItemText(std::u16string& out) {
    if (provider == nullptr) {
        CValueDropDownBox::GetItemText(out);
        return;
    }
    // Cleared first, so a provider that writes nothing leaves an empty text instead of the
    // caller's old one.
    out.clear();
    provider->item_text(GetCurrentIndex(), out);
}

int32_t CFilterDropDownUX::GetValue() {
    return getter ? getter() : CFilterDropDown::GetValue();
}

// A setter replaces the library's store entirely. Set without a getter, it leaves GetValue reading
// the library's own value, so the two belong together.
void CFilterDropDownUX::SetValue(int32_t value) {
    if (setter)
        setter(value);
    else
        CFilterDropDown::SetValue(value);
}

// The box keeps the holder's address, so the holder must stay declared before it: built first,
// destroyed last.
CEditBoxUX::CEditBoxUX(CGenericContainer* parent, const char16_t* caption, CValue* parameter)
    : CGenericButton(parent, caption),
      holder(parameter, -1),
      box(std::make_unique<CValueEditBox>(this, &holder)) {}

void CEditBoxUX::ReportIfChanged(int32_t before) {
    Redraw(true, false);
    if (holder.GetValue() != before && changed)
        changed(holder.GetValue());
}

bool CEditBoxUX::OnKeyDown(int32_t key) {
    // Taken before the box sees the key, as the holder afterwards has only the new value. If 5
    // becomes 57, the callback gets 57; a key that leaves 5 only repaints.
    const int32_t before = holder.GetValue();
    if (!box->OnKeyDown(key))
        return false;
    ReportIfChanged(before);
    return true;
}

// Does not repaint; the button handlers do that themselves, even when the point misses the box.
void CEditBoxUX::ForwardMouse(UiPoint point, void (CValueEditBox::*handler)(UiPoint)) {
    if (!IsEnabled() || !box->HitTest(point))
        return;
    const int32_t before = holder.GetValue();
    ((*box).*handler)(point);
    if (holder.GetValue() != before && changed)
        changed(holder.GetValue());
}

void CEditBoxUX::OnLButtonDown(UiPoint point) {
    ForwardMouse(point, &CValueEditBox::OnLButtonDown);
    Redraw(true, false);
}

void CEditBoxUX::OnLButtonUp(UiPoint point) {
    ForwardMouse(point, &CValueEditBox::OnLButtonUp);
    Redraw(true, false);
}

void CEditBoxUX::OnMouseMove(UiPoint point) {
    ForwardMouse(point, &CValueEditBox::OnMouseMove);
}

bool CEditBoxUX::OnSetCursor(UiPoint point) {
    if (box->HitTest(point) && box->OnSetCursor(point))
        return true;
    SetArrowCursor();
    return true;
}

void CEditBoxUX::SetRect(const UiRect& r) {
    CGenericButton::SetRect(r);
    // Relative to this control's corner, so the origin is 0, 0 wherever the parent puts the
    // control.
    box->SetRect({0, 0, r.Width(), r.Height()});
    Redraw(true, false);
}

void CEditBoxUX::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    uint32_t background = 0;
    draw.FillRect(paint, *GetBackgroundColor(background, draw));
    box->Paint(draw);
    draw.EndDraw();
}

// The holder may take the address of fallback, so fallback must stay declared before it.
CGenericSliderUX::CGenericSliderUX(CGenericContainer* parent, const char16_t* caption,
                                   CValue* parameter)
    : CGenericButton(parent, caption),
      holder(parameter != nullptr ? parameter : &fallback, -1),
      bar(std::make_unique<CSliderBarTouch>(this, &holder)) {}

void CGenericSliderUX::Report() {
    if (changed)
        changed(holder.GetValue());
}

void CGenericSliderUX::OnLButtonDown(UiPoint point) {
    if (!bar->HitTest(point))
        return;
    // Set before forwarding, so that later drags reach the bar even when the pointer has left it.
    dragging = true;
    bar->OnLButtonDown(point);
    Report();
    Redraw(true, false);
}

void CGenericSliderUX::OnMouseDrag(UiPoint point) {
    if (!dragging)
        return;
    bar->OnMouseDrag(point);
    Report();
    Redraw(true, false);
}

void CGenericSliderUX::OnLButtonUp(UiPoint point) {
    // A release ends a drag wherever it happens; without a drag it counts only over the bar.
    if (!dragging && !bar->HitTest(point))
        return;
    dragging = false;
    bar->OnLButtonUp(point);
    Report();
    Redraw(true, false);
}

void CGenericSliderUX::SetRect(const UiRect& r) {
    CGenericButton::SetRect(r);
    bar->SetRect({2, 0, r.Width() - 2, r.Height()});
}

void CGenericSliderUX::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    uint32_t background = 0;
    draw.FillRect(paint, *GetBackgroundColor(background, draw));
    bar->Paint(draw);
    draw.EndDraw();
}

CGenericContainerUX::CGenericContainerUX(CGenericContainer* parent, const char16_t* caption)
    : CFilterParamGroup(parent, caption) {
    // The binder places the children; the group's own flow layout would move them.
    SetNoAutoLayout(true);
}

uint32_t* CGenericContainerUX::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    // Fills out with the group's colour, which the shading below then takes as its input.
    CFilterParamGroup::GetBackgroundColor(out, surface);
    if (shade == 1)
        return surface.DarkenColor(out, out);
    if (shade == 2)
        return surface.LightenColor(out, out);
    return &out;
}
