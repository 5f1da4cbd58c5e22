/*
 * Paints a text over a filled background, in the normal or the disabled colour, and repaints when
 * the text changes.
 */
#include "ui/declarative/CTextLabel.h"

#include "ui/controls/ControlDraw.h"

CTextLabel::CTextLabel(CGenericContainer* parent, const char16_t* text)
    : CGenericControl(parent, text) {
    SetTextAlign(0);
}

const NativeWindowClassInfo* CTextLabel::NativeWindowClass() {
    return &kOwnerDrawnStaticClass;
}

void CTextLabel::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    uint32_t background = 0, color = 0, shadow = 0;
    // The background is filled first, over the whole paint area, so a shorter new text leaves
    // nothing of the old one.
    draw.FillRect(paint, *GetBackgroundColor(background, draw));
    if (IsEnabled())
        draw.TextColor(color);
    else
        draw.DisabledTextColor(color);
    draw.DrawText(GetText().c_str(), GetFontKind(), paint, color, GetTextAlign(), false,
                  *draw.TextShadowColor(shadow), multiLine, 0);
    draw.EndDraw();
}

void CTextLabel::SetText(const char16_t* value) {
    CGenericControl::SetText(value);
    Redraw(false, true);
}
