/*
 * Paints a one-pixel frame and inside it either black or the stored colour, which the drawing
 * mix-in asks for through ColorAt. SetColor leaves the empty flag alone, so SetEmpty(false) is
 * needed as well before a colour shows.
 */
#include "products/portrait/CSkinColorSampleBox.h"

#include "ui/controls/CControlApplication.h"
#include "ui/controls/ControlDraw.h"

CSkinColorSampleBox::CSkinColorSampleBox(CGenericContainer* parent, const char16_t* text)
    : CStaticBox(parent, text) {
    SetWidth(20);
    SetHeight(20);
}

CSkinColorSampleBox::~CSkinColorSampleBox() = default;

void CSkinColorSampleBox::SetColor(int32_t newHue, int32_t newSaturation, int32_t newLightness) {
    hue = newHue;
    saturation = newSaturation;
    lightness = newLightness;
}

void CSkinColorSampleBox::ColorAt(const UiRect&, int32_t, int32_t, int32_t& outHue,
                                  int32_t& outSaturation, int32_t& outLightness) {
    // Widens the 8-bit parts to 16-bit words: 255 becomes 65280.
    outHue = hue * 256;
    outSaturation = saturation * 256;
    outLightness = lightness * 256;
}

void CSkinColorSampleBox::Paint(ControlDraw& draw) {
    if (!IsVisible())
        return;
    draw.BeginDraw();
    UiRect rect;
    GetClientRect(rect);
    uint32_t face = 0;
    uint32_t frame = 0;
    draw.DrawRect(rect, *draw.LightenColor(frame, *draw.ButtonFaceShade(face)));
    // Keeps the fill off the frame just drawn.
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (empty != 0) {
        uint32_t black = 0;
        draw.FillRect(rect, *draw.BlackColor(black));
    } else {
        CControlApplication* application = GetApplication();
        // Without a provider the inside stays undrawn.
        DrawBed(draw, application != nullptr ? application->GetImageDataProvider() : nullptr, rect);
    }
    draw.EndDraw();
}
