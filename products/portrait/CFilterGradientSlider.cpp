/*
 * Works out three track colours from the hue, saturation and luminance values and hands them to
 * the base slider just before it paints. Each subclass picks the three colours by varying its own
 * value between its limits, or by fading towards the current colour, and keeps the rest at their
 * current levels. Raw values first become words through HueWord or LevelWord, which HslToColorWord
 * then turns into a colour. Nothing is cached here, so a change made by another slider appears at
 * the next paint.
 */
#include "products/portrait/CFilterGradientSlider.h"

#include "foundation/CValue.h"
#include "products/portrait/HslColor.h"

namespace velisse {

namespace {

constexpr int32_t kOneGradient = 1;
constexpr int32_t kTwoGradients = 2;

// Reads the value at its own current level, so the colours follow whichever level is selected for
// that value.
int32_t Current(const CValue& value) {
    return value.GetValue(value.currentLevel);
}

}  // namespace

CFilterGradientSlider::CFilterGradientSlider(CGenericContainer* parent, const char16_t* caption,
                                             CValue* value, int32_t kind)
    : CFilterSlider(parent, caption, value, kind) {
    // The subclass constructors run after this one and replace the mode with two gradients, so
    // this setting lasts only for a subclass that sets none.
    SetTrackFillMode(kOneGradient);
}

CFilterGradientSlider::~CFilterGradientSlider() = default;

int32_t CFilterGradientSlider::HueWord(const CValue& definition, int32_t raw) {
    // The product is taken in 64 bits and divided last, so large factors do not overflow and small
    // steps are not lost early. With step 1 and scale 100, raw 5000 gives 5000 - 4608 = 392.
    const auto word =
        static_cast<int32_t>(int64_t{raw} * definition.step * definition.scale / 100) - 4608;
    // With the same step and scale, raw 0 gives -4608, which wraps to 60927.
    return word < 0 ? word + 65535 : word;
}

int32_t CFilterGradientSlider::LevelWord(const CValue& definition, int32_t raw) {
    return static_cast<int32_t>(int64_t{raw} * definition.step * definition.scale / 100);
}

int32_t CFilterGradientSlider::CurrentHue() const {
    return HueWord(*hue, Current(*hue));
}

int32_t CFilterGradientSlider::CurrentSaturation() const {
    return LevelWord(*saturation, Current(*saturation));
}

int32_t CFilterGradientSlider::CurrentLuminance() const {
    return LevelWord(*luminance, Current(*luminance));
}

void CFilterGradientSlider::Paint(ControlDraw& draw) {
    // TrackColors follows the three pointers without testing them, so it may run only when all are
    // set. Otherwise the base paints with the track colours it already has.
    if (HasColorValues()) {
        const std::array<ColorWord, 3> colours = TrackColors();
        SetTrackColors(colours[0], colours[1], colours[2]);
    }
    CFilterSlider::Paint(draw);
}

CFilterHueSlider::CFilterHueSlider(CGenericContainer* parent, const char16_t* caption,
                                   CValue* value, int32_t kind)
    : CFilterGradientSlider(parent, caption, value, kind) {
    SetTrackFillMode(kTwoGradients);
}

CFilterHueSlider::~CFilterHueSlider() = default;

CFilterSaturationSlider::CFilterSaturationSlider(CGenericContainer* parent, const char16_t* caption,
                                                 CValue* value, int32_t kind)
    : CFilterGradientSlider(parent, caption, value, kind) {
    SetTrackFillMode(kTwoGradients);
}

CFilterSaturationSlider::~CFilterSaturationSlider() = default;

CFilterLuminanceSlider::CFilterLuminanceSlider(CGenericContainer* parent, const char16_t* caption,
                                               CValue* value, int32_t kind)
    : CFilterGradientSlider(parent, caption, value, kind) {
    SetTrackFillMode(kTwoGradients);
}

CFilterLuminanceSlider::~CFilterLuminanceSlider() = default;

CFilterColorOpacitySlider::CFilterColorOpacitySlider(CGenericContainer* parent,
                                                     const char16_t* caption, CValue* value,
                                                     int32_t kind)
    : CFilterGradientSlider(parent, caption, value, kind) {
    SetTrackFillMode(kTwoGradients);
}

CFilterColorOpacitySlider::~CFilterColorOpacitySlider() = default;

std::array<ColorWord, 3> CFilterHueSlider::TrackColors() {
    const CValue& h = *GetHueValue();
    const int32_t s = CurrentSaturation();
    const int32_t l = CurrentLuminance();
    // The middle is taken from the raw values, not from the two end words, because a range may
    // cross the wrap. With step 1, scale 100 and a range of 0 to 9216, the ends are 60927 and 4608
    // and the middle is 0, while averaging the words would give 32767, on the far side of the hue
    // circle.
    return {HslToColorWord(HueWord(h, h.min), s, l),
            HslToColorWord(HueWord(h, (h.min + h.max) / 2), s, l),
            HslToColorWord(HueWord(h, h.max), s, l)};
}

std::array<ColorWord, 3> CFilterSaturationSlider::TrackColors() {
    const CValue& s = *GetSaturationValue();
    const int32_t h = CurrentHue();
    const int32_t l = CurrentLuminance();
    return {HslToColorWord(h, LevelWord(s, s.min), l),
            HslToColorWord(h, LevelWord(s, (s.min + s.max) / 2), l),
            HslToColorWord(h, LevelWord(s, s.max), l)};
}

std::array<ColorWord, 3> CFilterLuminanceSlider::TrackColors() {
    const CValue& l = *GetLuminanceValue();
    const int32_t h = CurrentHue();
    const int32_t s = CurrentSaturation();
    return {HslToColorWord(h, s, LevelWord(l, l.min)),
            HslToColorWord(h, s, LevelWord(l, (l.min + l.max) / 2)),
            HslToColorWord(h, s, LevelWord(l, l.max))};
}

std::array<ColorWord, 3> CFilterColorOpacitySlider::TrackColors() {
    const CValue& s = *GetSaturationValue();
    const CValue& l = *GetLuminanceValue();
    const int32_t h = CurrentHue();
    // The dark end keeps the full current saturation and only lowers the lightness to its minimum.
    // The middle halves both raw values, so saturation 80 and luminance 120 give 40 and 60, and
    // the last colour is the current one.
    return {HslToColorWord(h, CurrentSaturation(), LevelWord(l, l.min)),
            HslToColorWord(h, LevelWord(s, Current(s) / 2), LevelWord(l, Current(l) / 2)),
            HslToColorWord(h, CurrentSaturation(), CurrentLuminance())};
}

}  // namespace velisse
