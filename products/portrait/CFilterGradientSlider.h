#pragma once
// The skin-colour sliders of the "Masking" section, whose tracks show the colours they
// choose: hue through the hues of its range, saturation and luminance from the dull or dark
// to the vivid or light skin colour, and the colour opacity from black to the skin colour.
// The colours are worked out from the session's 'vlSh', 'vlSs', 'vlSt' (and 'vlSr') values
// at every paint, so the tracks follow the other sliders. UI thread only.

#include <array>
#include <cstdint>

#include "products/portrait/SkinColorPicking.h"
#include "ui/controls/CFilterSlider.h"

namespace velisse {

class CFilterGradientSlider : public CFilterSlider {
public:
    // One gradient between the outer colours; the members use two meeting in the middle.
    CFilterGradientSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                          int32_t kind);
    ~CFilterGradientSlider() override;

    void Paint(ControlDraw& draw) override;

    // The session's skin-colour values, not owned; set once by the window.
    CValue* GetHueValue() const { return hue; }
    void SetHueValue(CValue* value) { hue = value; }
    CValue* GetSaturationValue() const { return saturation; }
    void SetSaturationValue(CValue* value) { saturation = value; }
    CValue* GetLuminanceValue() const { return luminance; }
    void SetLuminanceValue(CValue* value) { luminance = value; }
    CValue* GetLatitudeValue() const { return latitude; }
    void SetLatitudeValue(CValue* value) { latitude = value; }

    // The track's colours for the minimum, the middle and the maximum; none without the
    // three colour values.
    virtual std::array<ColorWord, 3> TrackColors() = 0;

    // A raw value of the parameter as a hue word (turned back by 18 x 256, wrapped) and as a
    // saturation or lightness word.
    static int32_t HueWord(const CValue& definition, int32_t raw);
    static int32_t LevelWord(const CValue& definition, int32_t raw);

protected:
    // Whether the three colour values are set.
    bool HasColorValues() const {
        return hue != nullptr && saturation != nullptr && luminance != nullptr;
    }
    // The current skin colour's words at each value's current level.
    int32_t CurrentHue() const;
    int32_t CurrentSaturation() const;
    int32_t CurrentLuminance() const;

private:
    CValue* hue = nullptr;
    CValue* saturation = nullptr;
    CValue* luminance = nullptr;
    CValue* latitude = nullptr;
};

// 'vlSh': the hues of the range at the current saturation and lightness.
class CFilterHueSlider : public CFilterGradientSlider {
public:
    CFilterHueSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                     int32_t kind);
    ~CFilterHueSlider() override;
    std::array<ColorWord, 3> TrackColors() override;
};

// 'vlSs': the current hue and lightness from the least to the most saturated.
class CFilterSaturationSlider : public CFilterGradientSlider {
public:
    CFilterSaturationSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                            int32_t kind);
    ~CFilterSaturationSlider() override;
    std::array<ColorWord, 3> TrackColors() override;
};

// 'vlSt': the current hue and saturation from the darkest to the lightest.
class CFilterLuminanceSlider : public CFilterGradientSlider {
public:
    CFilterLuminanceSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                           int32_t kind);
    ~CFilterLuminanceSlider() override;
    std::array<ColorWord, 3> TrackColors() override;
};

// 'vlCo': from the darkest version of the skin colour to the skin colour.
class CFilterColorOpacitySlider : public CFilterGradientSlider {
public:
    CFilterColorOpacitySlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                              int32_t kind);
    ~CFilterColorOpacitySlider() override;
    std::array<ColorWord, 3> TrackColors() override;
};

}  // namespace velisse
