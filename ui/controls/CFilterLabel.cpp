/*
 * Draws a caption and passes mouse events on. Paint picks the colour by the enabled state and
 * takes the font, alignment and wrapping from the control. CParamLabel sends mouse movement to its
 * owner, and a double click goes to an optional target.
 */
#include "ui/controls/CFilterLabel.h"

#include "ui/controls/CFilterParameterControl.h"
#include "ui/controls/ControlDraw.h"

CFilterLabel::CFilterLabel(CGenericContainer* parent, const char16_t* text)
    : CGenericControl(parent, text) {
    SetHeight(18);
    SetTooltipText(text);
}

CFilterLabel::~CFilterLabel() = default;

const NativeWindowClassInfo* CFilterLabel::NativeWindowClass() {
    return &kOwnerDrawnButtonClass;
}

void CFilterLabel::SetText(const char16_t* value) {
    CGenericControl::SetText(value);
    Redraw(true, false);
}

// Without a target the double click is dropped; the base handler is not called.
void CFilterLabel::OnLButtonDblClk(UiPoint point) {
    if (target)
        target->OnLButtonDblClk(point);
}

void CFilterLabel::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t color;
    draw.FillRect(r, *GetBackgroundColor(color, draw));
    if (IsEnabled())
        draw.TextColor(color);
    else
        draw.DisabledTextColor(color);
    draw.DrawText(GetText().c_str(), GetFontKind(), r, color, GetStyleValue(), false, 0, wordWrap,
                  0);
    draw.EndDraw();
}

CParamLabel::CParamLabel(CGenericContainer* parent, const char16_t* text,
                         CFilterParameterControl* owner)
    : CFilterLabel(parent, text), owner(owner) {}

CParamLabel::~CParamLabel() = default;

// The point is passed on unchanged, without conversion to the owner's coordinates.
void CParamLabel::OnMouseMove(UiPoint point) {
    if (owner)
        owner->OnMouseMove(point);
}

void CParamLabel::OnMouseLeave() {
    if (owner)
        owner->OnMouseLeave();
}

void CParamLabel::OnMouseEnter() {
    if (owner)
        owner->OnMouseEnter();
}
