/*
 * Fills the paint rectangle with the background colour and draws the image over it, with the
 * constructor's text doubling as the tooltip.
 */
#include "ui/controls/CStaticBox.h"

#include "ui/controls/ControlDraw.h"

CStaticBox::CStaticBox(CGenericContainer* parent, const char16_t* text)
    : CGenericControl(parent, text) {
    SetTooltipText(text);
}

const NativeWindowClassInfo* CStaticBox::NativeWindowClass() {
    return &kOwnerDrawnButtonClass;
}

void CStaticBox::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    uint32_t background = 0;
    draw.FillRect(paint, *GetBackgroundColor(background, draw));
    // Id 0 stands for no image.
    if (imageId != 0)
        draw.DrawResourceImage(paint, imageId, 0);
    draw.EndDraw();
}
