#pragma once
// The film-grain engine's integer look-up tables: fourteen tables of 65536 entries in one
// block, table k at entries k x 65536 .. k x 65536 + 65535, which is how the film-look
// kernel addresses them. Eight tables are fixed conversions between 16-bit samples and the
// working lightness, chroma and hue domains; six follow the tone, colour and toning
// parameters and are rebuilt, with cubic splines, only when one of those parameters
// changed since they were last built: the tone curve, the three colour curves and the two
// toning curves each from their own parameters.
//
// Working domains: lightness 0 .. 43983; chroma -22472 .. 22479; hue 0 .. 65535 for one
// full turn. One KDLUT belongs to one engine and is used by one run at a time.

#include <cstdint>
#include <memory>

#include "engines/grain/KDFilterParams.h"

namespace qv::filter::processor::kd {

enum KDTable : int {
    kToneOffsetTable = 0,        // by lightness: lightness offset of the tone curve
    kGreenRedToningTable = 1,    // by lightness: red-difference chroma of split toning
    kBlueYellowToningTable = 2,  // by lightness: blue-difference chroma of split toning
    kHueShiftTable = 3,          // by hue: hue change x 64
    kSaturationTable = 4,        // by hue: saturation change x 64, positive values doubled
    kBrightnessTable = 5,        // by hue: brightness change x 64
    kWordToLumaTable = 6,        // by 16-bit value: lightness
    kWordToChromaTable = 7,      // by 16-bit value: chroma
    kWordToNegChromaTable = 8,   // by 16-bit value: negated chroma
    kLumaToWordTable = 9,        // by lightness: 16-bit value
    kChromaToWordTable = 10,     // by chroma + 22472: 16-bit value
    kNegChromaToWordTable = 11,  // by chroma + 22472: 16-bit value of the negated chroma
    kCosineTable = 12,           // by hue: cosine x 8388607.5
    kSineTable = 13,             // by hue: sine x 8388607.5
};

class KDLUT {
public:
    static constexpr int32_t kTableEntries = 65536;
    static constexpr int32_t kTableCount = 14;
    static constexpr int32_t kEntryCount = kTableCount * kTableEntries;
    static constexpr int32_t kLightnessMax = 43983;

    KDLUT() = default;
    KDLUT(const KDLUT&) = delete;
    KDLUT& operator=(const KDLUT&) = delete;
    virtual ~KDLUT();

    // Replaces the block by a zeroed one and, when asked, fills the fixed tables. The
    // parameter-dependent tables start at zero, which is what they hold for an all-zero
    // record, so the remembered record is reset to zeros with them. False when the block
    // cannot be allocated (the tables are then released).
    bool Build(bool withFixedTables);
    // Fills the conversion tables 6 .. 11; false without a block.
    bool BuildStaticTables();
    // Frees the block.
    void Release();
    // Rebuilds those of the six parameter-dependent tables that are made from a field that
    // differs from the record they were last built from, and remembers the record. True
    // when a table was rebuilt; false when nothing they use changed or there is no block.
    bool Update(const KDFilterParams& record);

    // The block (kEntryCount entries), or null before Build.
    const int32_t* Data() const { return tableData_.get(); }
    // Table k of the block, or null before Build.
    const int32_t* Table(KDTable k) const;
    int32_t EntryCount() const { return entryCount_; }
    int32_t LightnessMax() const { return lightnessMax_; }
    bool StaticReady() const { return staticReady_; }

private:
    int32_t* MutableTable(KDTable k) { return tableData_.get() + int64_t{k} * kTableEntries; }
    void BuildTrigTables();

    KDFilterParams lastParams_{};
    std::unique_ptr<int32_t[]> tableData_;
    int32_t entryCount_ = 0;
    int32_t lightnessMax_ = 0;
    bool staticReady_ = false;
};

}  // namespace qv::filter::processor::kd
