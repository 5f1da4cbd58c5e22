/*
 * Works out what a windowless component takes from its owner: position, text, alignment and font,
 * with fallbacks when there is no owner. A label prefers its own text and alignment and paints
 * with the result.
 */
#include "ui/controls/CControlComponent.h"

#include "platform/ui/Canvas.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/WinControlDC.h"

void CControlComponent::GetWindowRect(UiRect& out) {
    UiRect paint;
    if (owner != nullptr)
        owner->GetPaintRect(paint);
    out = rect;
    ShiftRect(out, {paint.left, paint.top}, true);
}

bool CControlComponent::HitTest(UiPoint point) {
    UiRect r;
    GetWindowRect(r);
    return r.left <= point.x && point.x <= r.right && r.top <= point.y && point.y <= r.bottom;
}

const char16_t* CControlComponent::GetText() {
    return owner != nullptr ? owner->GetText().c_str() : nullptr;
}

int32_t CControlComponent::GetAlignment() {
    return owner != nullptr ? owner->GetStyleValue() : 0;
}

int32_t CControlComponent::GetFontKind() {
    return owner != nullptr ? owner->GetFontKind() : 0;
}

void CLabel::SetText(const char16_t* value) {
    text = value != nullptr ? value : u"";
}

const char16_t* CLabel::GetText() {
    // An empty text counts as none, so clearing a label brings the owner's caption back instead of
    // blanking it.
    return !text.empty() ? text.c_str() : CControlComponent::GetText();
}

int32_t CLabel::GetAlignment() {
    return alignment != kOwnersAlignment ? alignment : CControlComponent::GetAlignment();
}

void CLabel::Paint(ControlDraw& draw) {
    if (owner == nullptr)
        return;
    draw.BeginDraw();
    UiRect r;
    GetWindowRect(r);
    uint32_t color = 0, shadow = 0;
    draw.TextColor(color);
    if (owner->IsHighlighted())
        draw.LightenColor(color, color);
    // Comes after the highlight step so that the disabled colour wins when both apply.
    if (!owner->IsEnabled())
        draw.DisabledTextColor(color);
    const char16_t* value = GetText();
    int32_t width = 0, height = 0;
    if (auto* surface = dynamic_cast<WinControlDC*>(&draw))
        surface->MeasureString(value, GetFontKind(), width, height, false);
    // With r.top 10, r.bottom 40 and a measured height of 16, top is (50 - 16) / 2 = 17, which
    // leaves 7 above and below the text.
    const int32_t top = (r.top + r.bottom - height) / 2;
    draw.DrawText(value, GetFontKind(), {r.left, top, r.right, top + height}, color, GetAlignment(),
                  owner->IsEnabled(), *draw.TextShadowColor(shadow), false, 0);
    draw.EndDraw();
}
