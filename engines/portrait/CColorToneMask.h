#pragma once
// Up to five skin-colour ranges with, for each, six weight tables of 256 entries telling
// how well a pixel of hue H, saturation S and luminance L (16-bit components, the table
// index being the top 8 bits) belongs to the range, 65535 at its centre. Tables 0, 1, 2
// (hue, saturation, luminance) are the narrow set, 3, 4, 5 the wide set: the wide hue bump
// is twice as wide and clamped to 0..65535, the saturation and luminance tables are the
// same in both sets and keep the spline's small undershoot below 0. The hue bump repeats
// a full turn (65536) on either side, so ranges near red wrap around the hue circle.
//
// Kernels get the tables as ColorToneRecord, a plain copy (the class itself has virtual
// functions). No lock: the mask stage changes its object between kernel runs only.

#include <cstdint>
#include <type_traits>

namespace vl {

// One range as the kernels read it.
struct ColorToneRange {
    static constexpr int kTables = 6;
    static constexpr int kEntries = 256;

    int32_t hue = 0;         // 0..65535, a full turn 65536
    int32_t saturation = 0;  // 16-bit scale
    int32_t luminance = 0;   // 16-bit scale
    int32_t latitude = 0;    // 16-bit scale: the tolerance width
    int32_t tables[kTables][kEntries] = {};
};

struct ColorToneRecord {
    static constexpr int kRanges = 5;

    ColorToneRange ranges[kRanges];
    int32_t count = 0;  // ranges in use
};

static_assert(std::is_trivially_copyable_v<ColorToneRecord>);

}  // namespace vl

// The accessor interface of a range's four values.
class CGenericSpline {
public:
    virtual ~CGenericSpline() = default;
    virtual int32_t GetHue() const = 0;
    virtual int32_t* HueAddress() = 0;
    virtual void SetHue(int32_t value) = 0;
    virtual int32_t GetSaturation() const = 0;
    virtual int32_t* SaturationAddress() = 0;
    virtual void SetSaturation(int32_t value) = 0;
    virtual int32_t GetLuminance() const = 0;
    virtual int32_t* LuminanceAddress() = 0;
    virtual void SetLuminance(int32_t value) = 0;
    virtual int32_t GetLatitude() const = 0;
    virtual int32_t* LatitudeAddress() = 0;
    virtual void SetLatitude(int32_t value) = 0;
};

class CColorToneMask {
public:
    class MaskData : public CGenericSpline {
    public:
        int32_t GetHue() const override { return data.hue; }
        int32_t* HueAddress() override { return &data.hue; }
        void SetHue(int32_t value) override { data.hue = value; }
        int32_t GetSaturation() const override { return data.saturation; }
        int32_t* SaturationAddress() override { return &data.saturation; }
        void SetSaturation(int32_t value) override { data.saturation = value; }
        int32_t GetLuminance() const override { return data.luminance; }
        int32_t* LuminanceAddress() override { return &data.luminance; }
        void SetLuminance(int32_t value) override { data.luminance = value; }
        int32_t GetLatitude() const override { return data.latitude; }
        int32_t* LatitudeAddress() override { return &data.latitude; }
        void SetLatitude(int32_t value) override { data.latitude = value; }

        vl::ColorToneRange data;
    };

    // No range in use.
    CColorToneMask() = default;
    CColorToneMask(const CColorToneMask&) = default;
    CColorToneMask& operator=(const CColorToneMask&) = default;
    virtual ~CColorToneMask() { count = 0; }

    // Defines range `index` (0..4; a larger index changes nothing) and builds its tables;
    // the count becomes index + 1, so ranges are set in index order. Arguments on the
    // scales the mask stage gives them: hue 0..65534, saturation, luminance and latitude
    // 16-bit, both fuzziness values 0..128. The hue half-width is
    // Y = trunc(lat / 50 x (128 - g) / 128 + lat / 5 x g / 128) (single precision), the
    // saturation half-width 2 lat, the luminance half-width lat + lat x f / 128. A range
    // whose knots coincide (latitude 0; a hue half-width of 0) has no spline: its
    // saturation and luminance tables then hold the lowest 32-bit value and its hue tables
    // 0, so it matches no pixel.
    void SetColorRange(int32_t index, int32_t hue, int32_t saturation, int32_t luminance,
                       int32_t latitude, int32_t lumaFuzziness, int32_t hueFuzziness);

    // The plain copy the kernels read.
    vl::ColorToneRecord Record() const;

    MaskData ranges[vl::ColorToneRecord::kRanges];
    int32_t count = 0;
};
