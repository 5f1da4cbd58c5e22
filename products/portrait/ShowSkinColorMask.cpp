/*
 * Turns the numbered skin-colour ranges of a value list into lookup tables and blends the pixels
 * of a view image towards a white or black matte by what those tables say. RunOverlay gathers six
 * values per range, BuildColorToneMask rescales them into a mask, and the settings pointing at
 * that mask go to the tile processor. A tile job copies the tables in CreateJobData, ProcessTile
 * asks SkinToneOf for a tone per pixel, and FreeJobData deletes the copy. The refusals in
 * RunOverlay come before Process, so the target is untouched then.
 */
#include "products/portrait/ShowSkinColorMask.h"

#include <algorithm>

#include "engines/portrait/PortraitColour.h"
#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "foundation/GetScaledParameterValue.h"

namespace velisse {

namespace {

using qv::FourCC;

// The order is that of SkinRangeSix: BuildColorToneMask picks the values by index, so the two must
// change together.
constexpr uint32_t kSixKeys[] = {FourCC("vlSh"), FourCC("vlSs"), FourCC("vlSt"),
                                 FourCC("vlSr"), FourCC("vlHw"), FourCC("vlLw")};
constexpr uint32_t kMatteKey = FourCC("vlSa");
constexpr uint32_t kStrengthKey = FourCC("vlSo");
constexpr int32_t kAbsent = 2147483647;
constexpr int32_t kWhiteMatte = 1;

// What one tile job reads: its own copy of the tables.
struct JobData {
    vl::ColorToneRecord mask;
    int32_t matte = kWhiteMatte;
    int32_t strength = 128;
};

// A colour has to fit in hue, saturation and lightness at once, so the weakest of the three tables
// decides. The arguments must lie in 0..65535, or the high byte used as index would leave the
// tables.
int32_t LowestOfRange(const vl::ColorToneRange& range, int32_t h, int32_t s, int32_t l) {
    return std::min({range.tables[0][h >> 8], range.tables[1][s >> 8], range.tables[2][l >> 8]});
}

template <class P>
bool RunOverlay(CViewImage<P>* source, CViewImage<P>* target, const CValueDataList* values,
                const CValueList* definitions) {
    if (source == nullptr || target == nullptr || values == nullptr || definitions == nullptr)
        return false;
    std::map<int32_t, SkinRangeSix> ranges;
    for (const int32_t n : definitions->GetKeyInstances(FourCC("vlSh") & 0xFFFF)) {
        SkinRangeSix six{};
        for (size_t k = 0; k < six.size(); ++k) {
            // The range number sits above the 32-bit key, so it is widened to 64 bits before the
            // shift.
            const CValueData* entry = values->Find((int64_t{n} << 32) + kSixKeys[k]);
            six[k] = entry != nullptr ? entry->GetValue(-1) : kAbsent;
        }
        ranges[n] = six;
    }
    const std::unique_ptr<CColorToneMask> mask = BuildColorToneMask(ranges);
    if (!mask)
        return false;
    ShowMaskSettings settings;
    // The settings only borrow the mask; declared before the processor, it is also destroyed after
    // it.
    settings.mask = mask.get();
    settings.matte = GetScaledParameterValue(kMatteKey, *values, *definitions, true, -1);
    settings.strength = GetScaledParameterValue(kStrengthKey, *values, *definitions, true, -1);
    if (settings.matte <= 0)
        return false;
    CShowMaskProcessor<P> processor;
    processor.Process(*source, *target, &settings, false);
    return true;
}

}  // namespace

std::unique_ptr<CColorToneMask> BuildColorToneMask(const std::map<int32_t, SkinRangeSix>& ranges) {
    if (ranges.empty())
        return nullptr;
    auto mask = std::make_unique<CColorToneMask>();
    for (const auto& [n, six] : ranges) {
        // The stored hue is turned by 18 x 256; back onto the 0..65535 circle.
        int32_t hue = static_cast<int32_t>(int64_t{six[0]} * 7680 / 100) - 4608;
        // A stored 60 gives 4608 - 4608 = 0, while a stored 30 gives -2304 and wraps to 63231.
        if (hue < 0)
            hue += 65535;
        const auto scaled = [](int32_t v, int64_t factor) {
            return static_cast<int32_t>(int64_t{v} * factor / 100);
        };
        // The arguments leave the key order at the end: six[5] goes in ahead of six[4]. A
        // saturation of 50 becomes 28672, a spread of 50 becomes 64.
        mask->SetColorRange(n, hue, scaled(six[1], 57344), scaled(six[2], 57344),
                            scaled(six[3], 57344), scaled(six[5], 128), scaled(six[4], 128));
    }
    return mask;
}

int32_t SkinToneOf(const vl::ColorToneRecord& mask, int32_t strength, int32_t red, int32_t green,
                   int32_t blue) {
    const vl::Hsl16 hsl = vl::RgbToHsl16(red * 256, green * 256, blue * 256);
    const int32_t h = std::min(hsl.h, 65535);
    const int32_t l = hsl.l;
    // The ranges take no zero saturation: a grey reads as 1.
    const int32_t s = std::max(std::min(hsl.s, 65535), 1);
    int32_t m = 0;
    for (int32_t k = 0; k < std::min(mask.count, vl::ColorToneRecord::kRanges); ++k) {
        const int32_t here = LowestOfRange(mask.ranges[k], h, s, l);
        // The first range seeds the result instead of being compared with 0, so a negative table
        // value survives; with no range m stays 0.
        m = k == 0 ? here : std::max(m, here);
    }
    // 64-bit: an empty range's tables hold the lowest 32-bit value.
    const int64_t n =
        std::clamp<int64_t>(((int64_t{m} - 65535) * strength + 8388480) >> 7, 0, 65535);
    // The 8388480 above is 65535 * 128, so lower strengths lift the tone: at strength 64 a mask
    // value of 0 yields 32767, a tone of 127.
    return static_cast<int32_t>(n >> 8);
}

template <class P>
void* CShowMaskProcessor<P>::CreateJobData(const ui::image::CImage&, const ui::image::CImage&,
                                           const void* parameter) {
    const auto* settings = static_cast<const ShowMaskSettings*>(parameter);
    // Without a mask there is no job data, and ProcessTile then returns without writing.
    if (settings == nullptr || settings->mask == nullptr)
        return nullptr;
    auto* data = new JobData;
    data->mask = settings->mask->Record();
    data->matte = settings->matte;
    data->strength = settings->strength;
    return data;
}

template <class P>
void CShowMaskProcessor<P>::FreeJobData(void* jobData) {
    // The cast restores the type allocated in CreateJobData; deleting through a void pointer would
    // be undefined.
    delete static_cast<JobData*>(jobData);
}

template <class P>
void CShowMaskProcessor<P>::ProcessTile(const ui::image::CImageTile& source,
                                        ui::image::CImageTile& target, void* jobData,
                                        const ui::image::StopFlag* stop) {
    constexpr int32_t kBytes = P::kBytesPerPixel;
    const auto* data = static_cast<const JobData*>(jobData);
    if (data == nullptr || source.pixels == nullptr || target.pixels == nullptr ||
        ui::image::StopRequested(stop))
        return;
    const int32_t width = std::min(source.right - source.left, target.right - target.left);
    const int32_t height = std::min(source.bottom - source.top, target.bottom - target.top);
    const bool white = data->matte == kWhiteMatte;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.pixels + y * source.GetRowBytes();
        uint8_t* out = target.pixels + y * target.GetRowBytes();
        for (int32_t x = 0; x < width; ++x, in += kBytes, out += kBytes) {
            const int32_t o = SkinToneOf(data->mask, data->strength, in[2], in[1], in[0]);
            // With o = 128 a channel of 200 becomes 100, and the white matte adds (255 * 127) >> 8
            // = 126 for 226. A matte other than white adds nothing, which darkens towards black.
            const int32_t w = white ? (255 * (255 - o)) >> 8 : 0;
            for (int32_t c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::min(255, ((in[c] * o) >> 8) + w));
            // A 3-byte pixel has no fourth byte; writing one would spill into the next pixel.
            if constexpr (kBytes == 4)
                out[3] = in[3];
        }
        // A stop is looked for on every eighth row only, and the rows below it stay unwritten.
        if (y % 8 == 0 && ui::image::StopRequested(stop))
            return;
    }
}

// The member templates are defined in this source file, so the pixel types used elsewhere need
// their instantiation here.
template class CShowMaskProcessor<RRGGBB8Info>;
template class CShowMaskProcessor<RRGGBBAA8Info>;

bool ShowSkinColorMask(CViewImage<RRGGBB8Info>* source, CViewImage<RRGGBB8Info>* target,
                       const CValueDataList* values, const CValueList* definitions) {
    return RunOverlay(source, target, values, definitions);
}

bool ShowSkinColorMask(CViewImage<RRGGBBAA8Info>* source, CViewImage<RRGGBBAA8Info>* target,
                       const CValueDataList* values, const CValueList* definitions) {
    return RunOverlay(source, target, values, definitions);
}

}  // namespace velisse
