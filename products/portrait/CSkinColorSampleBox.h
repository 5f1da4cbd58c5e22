#pragma once
// The 20 x 20 swatch beside the colour readout: the colour under the picker framed in the
// light frame colour, or black while it is empty. UI thread only.

#include <cstdint>

#include "products/portrait/CGenericHSLColorBed.h"
#include "ui/controls/CStaticBox.h"

class CSkinColorSampleBox : public CStaticBox, public CGenericHSLColorBed {
public:
    CSkinColorSampleBox(CGenericContainer* parent, const char16_t* text);
    ~CSkinColorSampleBox() override;

    void Paint(ControlDraw& draw) override;
    // Every pixel: the 8-bit hue, saturation and lightness times 256.
    void ColorAt(const UiRect& rect, int32_t x, int32_t y, int32_t& hue, int32_t& saturation,
                 int32_t& lightness) override;

    // The shown colour as 8-bit hue, saturation and lightness.
    void SetColor(int32_t newHue, int32_t newSaturation, int32_t newLightness);
    void SetEmpty(bool value) { empty = value ? 1 : 0; }
    bool IsEmpty() const { return empty != 0; }
    int32_t GetHue() const { return hue; }
    int32_t GetSaturation() const { return saturation; }
    int32_t GetLightness() const { return lightness; }

private:
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    int32_t empty = 1;
};
