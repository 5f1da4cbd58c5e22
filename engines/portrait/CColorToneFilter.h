#pragma once
// The skin tone curves of the enhancement: a hue shift and a saturation factor table indexed
// by hue, and a lightness offset table indexed by lightness, each of 65536 signed 32-bit
// entries on the 16-bit HSL scale (65536 hue units a full turn). A spare fourth table is
// allocated and zeroed with the others and never filled.
//
// Use: AllocateTables, then the two builders in any order, then hand Record() (and
// SharedTables(), which keeps the tables alive) to the tone kernel. A table set through a
// setter stays its setter's: ReleaseTables frees only the tables AllocateTables made.
// No lock: the enhancement stage builds the object before its launches run.

#include <cstdint>
#include <memory>
#include <type_traits>

namespace vl {

// The three tables the tone kernel reads, as a plain record of pointers.
struct ToneTables {
    const int32_t* hueShift = nullptr;
    const int32_t* saturationFactor = nullptr;
    const int32_t* lightnessOffset = nullptr;
};

static_assert(std::is_trivially_copyable_v<ToneTables>);

class CColorToneFilter {
public:
    static constexpr int32_t kEntries = 65536;

    CColorToneFilter() = default;
    CColorToneFilter(const CColorToneFilter&) = delete;
    CColorToneFilter& operator=(const CColorToneFilter&) = delete;
    virtual ~CColorToneFilter() { ReleaseTables(); }

    virtual int32_t* GetHueShiftTable() const { return tables_[kHue]; }
    virtual void SetHueShiftTable(int32_t* table) { tables_[kHue] = table; }
    virtual int32_t* GetSaturationFactorTable() const { return tables_[kSaturation]; }
    virtual void SetSaturationFactorTable(int32_t* table) { tables_[kSaturation] = table; }
    virtual int32_t* GetSpareTable() const { return tables_[kSpare]; }
    virtual void SetSpareTable(int32_t* table) { tables_[kSpare] = table; }
    virtual int32_t* GetLightnessOffsetTable() const { return tables_[kLightness]; }
    virtual void SetLightnessOffsetTable(int32_t* table) { tables_[kLightness] = table; }
    virtual int32_t GetTint() const { return tint_; }
    virtual int32_t* TintPtr() { return &tint_; }
    virtual void SetTint(int32_t value) { tint_ = value; }
    virtual int32_t GetWarmth() const { return warmth_; }
    virtual int32_t* WarmthPtr() { return &warmth_; }
    virtual void SetWarmth(int32_t value) { warmth_ = value; }

    // Releases the tables, then makes four zeroed ones that the object owns. False, owning
    // none and with every pointer null, when the memory cannot be had.
    bool AllocateTables();
    // Frees the tables AllocateTables made and nulls every pointer when the object owns
    // them (tables still shared through SharedTables() live until their last share ends);
    // clears the ownership flag.
    void ReleaseTables();
    bool OwnsTables() const { return owned_; }

    // Fills the hue shift table from h1..h7 and the saturation factor table from s1..s7,
    // the values of seven hue anchors (about 20, 50, 80, 140, 200, 270 and 330 degrees),
    // through a spline with flat ends evaluated on every fourth hue, x 64 (positive
    // saturation factors doubled), the entries between as means. Needs AllocateTables.
    void BuildHueCurves(int32_t h1, int32_t h2, int32_t h3, int32_t h4, int32_t h5, int32_t h6,
                        int32_t h7, int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                        int32_t s6, int32_t s7);
    // Fills the lightness offset table (entry 65535 untouched) with the tone curve through
    // the start value, the lower point, the brightness bump at the middle, the upper point
    // and the end value, the contrasts moving the lower and upper points apart or
    // together. Every entry keeps lightness + entry within 0..65535 and 0..2 x lightness.
    // The positions must give 0 < lower < middle - 1 and middle + 1 < upper < 65535 (all 0
    // gives 16383, 32767 and 49151). Needs AllocateTables.
    void BuildToneCurve(int32_t upperPosition, int32_t middlePosition, int32_t lowerPosition,
                        int32_t lowerContrast, int32_t sharedContrast, int32_t upperContrast,
                        int32_t startValue, int32_t brightness, int32_t endValue);

    // The pointers the tone kernel reads.
    ToneTables Record() const;
    // True when the three tables the tone kernel reads (hue shift, saturation factor,
    // lightness offset) are there and hold only zeros: the kernel would then keep every
    // hue, saturation and lightness.
    bool IsIdentity() const;
    // A share of the tables the object allocated (null when it owns none): a launch that
    // holds it can read them even after the object is gone.
    std::shared_ptr<const void> SharedTables() const { return block_; }

private:
    enum { kHue, kSaturation, kSpare, kLightness, kTableCount };

    int32_t* tables_[kTableCount] = {};
    int32_t tint_ = 0;
    int32_t warmth_ = 0;
    bool owned_ = false;
    std::shared_ptr<int32_t[]> block_;  // the four owned tables back to back
};

}  // namespace vl
