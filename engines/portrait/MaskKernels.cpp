/*
 * Turns pixel colours and face masks into a 16-bit selection mask and paints images through such a
 * mask, one image row per work item. The mask starts from colour range tables that are applied
 * more widely inside faces, is then merged with person and face masks under their opacities, and
 * can be lifted towards full or shown as a matte. A row body unpacks its arguments through the
 * slot enum above it and returns without writing when its row is out of range or something it
 * needs is missing. The Run functions build the argument lists, whose order and count must follow
 * those enums.
 */
#include "engines/portrait/MaskKernels.h"

#include <algorithm>
#include <cmath>

#include "compute/KernelSlots.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "engines/portrait/CColorToneMask.h"
#include "engines/portrait/PortraitColour.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/SmoothingRows.h"
#include "engines/portrait/VLKernelNames.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::parallel::KernelArg;
using smoothing::FindMask;
using smoothing::MaskRow;
using smoothing::MaskRowOf;
using smoothing::RowOf;

// Accepts only a record passed inline: null for a buffer argument or for fewer bytes than T has.
template <typename T>
const T* RecordOf(const KernelArg& arg) {
    return arg.buffer == nullptr && arg.size >= sizeof(T) ? static_cast<const T*>(arg.Data())
                                                          : nullptr;
}

// A face's mask row at the kernel's row, and the face's region.
struct FaceMask {
    MaskRow row;
    FaceRect region;
};

// `first` selects a group of three consecutive tables, 0 for the narrow and 3 for the wide group.
// The minimum acts as a logical "and": entries of 60000, 65535 and 20000 give 20000, so a colour
// must fit in hue, saturation and luminance at once.
int32_t TableMin(const ColorToneRange& range, int first, int h, int s, int l) {
    return std::min(
        {range.tables[first][h], range.tables[first + 1][s], range.tables[first + 2][l]});
}

// The three samples of one depth, alike: 8-bit or 16-bit, with the matte applied.
template <typename T>
T Matte(T c, int32_t m, bool white) {
    constexpr int32_t kFull = sizeof(T) == 1 ? 255 : 65535;
    const int32_t dark = (int32_t{c} * m) >> 8;
    // 255 - m on the 8-bit scale is (255 - m) x 257 on the 16-bit scale.
    return static_cast<T>(white ? dark + (255 - m) * (kFull / 255) : dark);
}

struct PaintLayout {
    int channels;  // samples of a pixel, or planes
    bool planar;
    bool alpha;  // the last sample or plane is alpha, copied
    bool wide;   // 16-bit samples
};

// Leaves `layout` untouched and returns false for a format that cannot be painted, so callers must
// test the result before they use it. Wherever there is alpha it is the fourth sample or plane,
// which PaintRow relies on.
bool LayoutOf(int32_t format, PaintLayout& layout) {
    switch (format) {
        case format::kBgr8:
            layout = {3, false, false, false};
            return true;
        case format::kRgb8Planar:
            layout = {3, true, false, false};
            return true;
        case format::kRgba8Planar:
            layout = {4, true, true, false};
            return true;
        case format::kBgra8:
            layout = {4, false, true, false};
            return true;
        case format::kRgba16:
            layout = {4, false, true, true};
            return true;
        case format::kRgb16:
            layout = {3, false, false, true};
            return true;
        case format::kRgb16Planar:
            layout = {3, true, false, true};
            return true;
        case format::kRgba16Planar:
            layout = {4, true, true, true};
            return true;
        default:
            return false;
    }
}

// T must agree with layout.wide. `src` and `dst` point to the row in the first plane; the same row
// of plane p lies p x planeBytes further on, in both images alike.
template <typename T>
void PaintRow(const PaintLayout& layout, const uint8_t* src, uint8_t* dst, uint64_t planeBytes,
              const uint16_t* mask, int32_t width, bool white) {
    for (int32_t x = 0; x < width; ++x) {
        // The upper byte of the 16-bit mask is the weight that Matte expects.
        const int32_t m = mask[x] >> 8;
        if (layout.planar) {
            for (int p = 0; p < layout.channels; ++p) {
                const auto* in = reinterpret_cast<const T*>(src + p * planeBytes);
                auto* out = reinterpret_cast<T*>(dst + p * planeBytes);
                out[x] = layout.alpha && p == 3 ? in[x] : Matte(in[x], m, white);
            }
        } else {
            const auto* in = reinterpret_cast<const T*>(src) + int64_t{x} * layout.channels;
            auto* out = reinterpret_cast<T*>(dst) + int64_t{x} * layout.channels;
            for (int c = 0; c < layout.channels; ++c) {
                out[c] = layout.alpha && c == 3 ? in[c] : Matte(in[c], m, white);
            }
        }
    }
}

}  // namespace

enum class MaskImageProcessingSlot : size_t {
    kLevel,
    kMaskHalf,
    kTones,
    kUnusedBuffer,
    kFaceData,
    kColourOpacity,
    kUnusedMode,
    kWidth,
    kHeight,
    kCount
};

// Each pixel is looked up in the narrow and the wide tables of the colour ranges, and the face
// masks decide how the two results are mixed. The output has the same width and height as the
// level that is read.
void MaskImageProcessing(const std::vector<KernelArg>& args, int32_t y) {
    using enum MaskImageProcessingSlot;
    const KernelSlots<MaskImageProcessingSlot> arg(args);
    if (!arg || y < 0 || y >= arg.Int(kHeight) || arg.Int(kWidth) <= 0) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const auto* level = RowOf<const uint16_t>(arg[kLevel], y, uint64_t{8} * width);
    auto* out = RowOf<uint16_t>(arg[kMaskHalf], y, uint64_t{2} * width);
    const ColorToneRecord* tones = RecordOf<ColorToneRecord>(arg[kTones]);
    const FaceDataRefs* refs = RecordOf<FaceDataRefs>(arg[kFaceData]);
    if (level == nullptr || out == nullptr || tones == nullptr || refs == nullptr) {
        return;
    }
    // Only the faces whose region holds this row touch it.
    const int64_t fy = 2 * int64_t{y};
    std::vector<FaceMask> faces;
    if (refs->faces != nullptr) {
        for (const auto& [key, face] : *refs->faces) {
            if (key != kWholeImageKey && face.region.top <= fy && fy < face.region.bottom) {
                faces.push_back(
                    {MaskRowOf(FindMask(refs->faceFeatures, key, 1), (fy - face.region.top) >> 1),
                     face.region});
            }
        }
    }
    // At least one range is used even for a count of 0, and a count above the array size is cut to
    // it.
    const int32_t ranges = std::clamp(tones->count, 1, ColorToneRecord::kRanges);
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t* p = level + 4 * int64_t{x};
        // Luma is stored as a magnitude, with its sign in the top bit of the next value: 100
        // followed by 0x8000 is -100. The other two values are ordinary signed 16-bit numbers.
        const int32_t luma = (p[1] & 0x8000) ? -int32_t{p[0]} : int32_t{p[0]};
        const Rgb16 rgb = YccToRgb16(luma, static_cast<int16_t>(p[2]), static_cast<int16_t>(p[3]));
        const Hsl16 hsl = RgbToHsl16(rgb.r, rgb.g, rgb.b);
        // Capping at 65535 before the shift keeps the table index within 0..255.
        const int h = std::min(hsl.h, 65535) >> 8;
        const int s = std::min(hsl.s, 65535) >> 8;
        const int l = hsl.l >> 8;
        // The first range seeds both results, and the loop takes the maximum over the others. A
        // colour thus needs to fit only one range, but has to fit that one in all three
        // components.
        int32_t narrow = TableMin(tones->ranges[0], 0, h, s, l);
        int32_t wide = TableMin(tones->ranges[0], 3, h, s, l);
        for (int32_t r = 1; r < ranges; ++r) {
            narrow = std::max(narrow, TableMin(tones->ranges[r], 0, h, s, l));
            wide = std::max(wide, TableMin(tones->ranges[r], 3, h, s, l));
        }
        int32_t w = 0;
        const int64_t fx = 2 * int64_t{x};
        // Where faces overlap the strongest mask counts; outside every region w stays 0 and only
        // the narrow tables apply.
        for (const FaceMask& face : faces) {
            if (face.region.left <= fx && fx < face.region.right) {
                w = std::max<int32_t>(w, face.row.At((fx - face.region.left) >> 1));
            }
        }
        // The weights sum to 255 but the shift divides by 256, so two full values of 65535 give
        // 65279. The products need more than 32 bits in general, hence the 64-bit arithmetic.
        const int64_t v = ((255 - int64_t{w}) * narrow + int64_t{w} * wide) >> 8;
        out[x] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
    }
}

enum class CombineSubjectMaskSlot : size_t {
    kSource,
    kDestination,
    kWidth,
    kHeight,
    kOpacity,
    kFaceData,
    kCount
};

// Merges the colour mask with the person masks of the whole image and the masks of the faces.
// Unlike mask 1 in MaskImageProcessing, these are read at the row and column of the output,
// without an offset by the face's region.
void CombineSubjectMask(const std::vector<KernelArg>& args, int32_t y) {
    using enum CombineSubjectMaskSlot;
    const KernelSlots<CombineSubjectMaskSlot> arg(args);
    if (!arg || y < 0 || y >= arg.Int(kHeight) || arg.Int(kWidth) <= 0) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const auto* in = RowOf<const uint16_t>(arg[kSource], y, uint64_t{2} * width);
    auto* out = RowOf<uint16_t>(arg[kDestination], y, uint64_t{2} * width);
    const OpacityRecord* o = RecordOf<OpacityRecord>(arg[kOpacity]);
    const FaceDataRefs* refs = RecordOf<FaceDataRefs>(arg[kFaceData]);
    if (in == nullptr || out == nullptr || o == nullptr || refs == nullptr) {
        return;
    }
    // The person masks come from the whole-image entry when it is the first of the map (it
    // sorts first whenever it exists); the face and feature masks from every face.
    MaskRow person[3];
    std::vector<MaskRow> faceMasks;  // masks 2, 7, 9 of each face
    if (refs->faces != nullptr) {
        for (const auto& [key, face] : *refs->faces) {
            if (key == kWholeImageKey) {
                if (key == refs->faces->begin()->first) {
                    person[0] = MaskRowOf(FindMask(refs->faceFeatures, key, 13), y);
                    person[1] = MaskRowOf(FindMask(refs->faceFeatures, key, 10), y);
                    person[2] = MaskRowOf(FindMask(refs->faceFeatures, key, 14), y);
                }
                continue;
            }
            // The order of these ids is fixed by the pixel loop, which steps by three and reads
            // them as k, k + 1 and k + 2.
            for (int32_t id : {2, 7, 9}) {
                faceMasks.push_back(MaskRowOf(FindMask(refs->faceFeatures, key, id), y));
            }
        }
    }
    const int64_t subject = o->subject;
    // A threshold on mask 13. Subject 128 gives 10485760 / 255 = 41120, so mask values up to 95
    // pass (65535 - 255 x 95 = 41310) and 96 fails. Zero or a negative subject gives a limit of 0.
    const int64_t limit = std::max<int64_t>(subject, 0) * 81920 / 255;
    for (int32_t x = 0; x < width; ++x) {
        const int64_t a = person[0].At(x);
        const int64_t b = person[1].At(x);
        const int64_t c = person[2].At(x);
        int64_t d = 0, e = 0, f = 0;
        for (size_t k = 0; k < faceMasks.size(); k += 3) {
            d = std::max<int64_t>(d, faceMasks[k].At(x));
            e = std::max<int64_t>(e, faceMasks[k + 1].At(x));
            f = std::max<int64_t>(f, faceMasks[k + 2].At(x));
        }
        int64_t t = 65535 - 255 * a >= limit ? 65535 : 0;
        // Fades the hard cut in for small settings. A failing pixel gets 65535 at subject 0, 32767
        // at 8 and would reach 0 at 16, where the plain threshold takes over without a jump.
        if (subject < 16) {
            t = ((t - 65535) * subject + 65535 * 16) / 16;
        }
        // 128 is the neutral value of both colour settings. The scale multiplies the mask, mask 10
        // then pulls the result towards 65535, and the opacity mixes it with full: 20000 at
        // opacity 64 becomes (20000 x 64 + 64 x 65535) >> 7 = 42767.
        const int64_t c1 = (int64_t{in[x]} * o->colourScale) >> 7;
        const int64_t c2 = (c1 * (255 - b) + 65535 * b) >> 8;
        const int64_t c3 = (c2 * o->colourOpacity + (128 - int64_t{o->colourOpacity}) * 65535) >> 7;
        // The colour result and the subject threshold must both admit the pixel, so the lower one
        // wins.
        int64_t v = std::min(c3, t);
        // Hair takes away from the mask where mask 10 is set: at 255 and hair 128 the first term
        // is 0. Face and skin then add to it: mask 2 at 128 with face 128 adds 128 x 384 = 49152.
        // The sum may exceed 65535 here and is limited only at the end.
        v = (((255 - ((b * o->hair) >> 7)) * v) >> 8) +
            static_cast<int64_t>(static_cast<float>(d) * 384.0f * static_cast<float>(o->face) *
                                 0.0078125f) +
            static_cast<int64_t>(static_cast<float>(c) * 256.0f * static_cast<float>(o->skin) *
                                 0.0078125f);
        // Features cut the mask down after the additions, so they also reduce what face and skin
        // added. With e = 64 and features 128 the factor is 63 / 127, which turns 65535 into
        // 32509; at e = 0 the value is unchanged.
        v = v * (127 - e * o->features / 128) / 127;
        v = v * (127 - f * o->features / 128) / 127;
        out[x] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
    }
}

enum class ShowMaskSlot : size_t { kSource, kTarget, kMask, kMatte, kWidth, kHeight, kCount };

void ShowMask_pixel24(const std::vector<KernelArg>& args, int32_t y) {
    using enum ShowMaskSlot;
    const KernelSlots<ShowMaskSlot> arg(args);
    // Source and target are tested here because their chunk information is read before the row
    // pointers are fetched.
    if (!arg || y < 0 || y >= arg.Int(kHeight) || arg.Int(kWidth) <= 0 ||
        arg.Buffer(kSource) == nullptr || arg.Buffer(kTarget) == nullptr) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    PaintLayout layout;
    // The format comes from the chunk that holds this row. Both images must have the same one,
    // since PaintRow uses a single layout for reading and writing.
    const int32_t format = arg[kSource].GetChunkInfo(y).format;
    if (!LayoutOf(format, layout) || arg[kTarget].GetChunkInfo(y).format != format) {
        return;
    }
    const uint64_t sample = layout.wide ? 2 : 1;
    // For planar images this is the length of the row in one plane: 100 pixels take 200 bytes in a
    // 16-bit planar format, but 800 in kRgba16.
    const uint64_t rowBytes = sample * width * (layout.planar ? 1 : layout.channels);
    const uint8_t* src = RowOf<const uint8_t>(arg[kSource], y, rowBytes);
    uint8_t* dst = RowOf<uint8_t>(arg[kTarget], y, rowBytes);
    const auto* mask = RowOf<const uint16_t>(arg[kMask], y, uint64_t{2} * width);
    if (src == nullptr || dst == nullptr || mask == nullptr) {
        return;
    }
    const qv::parallel::ChunkInfo from = arg[kSource].GetChunkInfo(y);
    const qv::parallel::ChunkInfo to = arg[kTarget].GetChunkInfo(y);
    const uint64_t planeBytes = from.rows * from.rowBytes;
    if (layout.planar && to.rows * to.rowBytes != planeBytes) {
        return;  // planes of the two images would lie apart differently
    }
    // Any matte value other than 1 paints on black.
    const bool white = arg.Int(kMatte) == 1;
    if (layout.wide) {
        PaintRow<uint16_t>(layout, src, dst, planeBytes, mask, width, white);
    } else {
        PaintRow<uint8_t>(layout, src, dst, planeBytes, mask, width, white);
    }
}

enum class ApplyMaskOpacitySlot : size_t { kMask, kOpacity, kWidth, kHeight, kCount };

// Mixes the mask with full in place, so a second run on the same row applies the opacity again.
void ApplyMaskOpacity(const std::vector<KernelArg>& args, int32_t y) {
    using enum ApplyMaskOpacitySlot;
    const KernelSlots<ApplyMaskOpacitySlot> arg(args);
    if (!arg || y < 0 || y >= arg.Int(kHeight) || arg.Int(kWidth) <= 0) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    auto* mask = RowOf<uint16_t>(arg[kMask], y, uint64_t{2} * width);
    if (mask == nullptr) {
        return;
    }
    const int64_t o = arg.Int(kOpacity);
    for (int32_t x = 0; x < width; ++x) {
        // 8388480 is 65535 x 128, so opacity 128 keeps the value, 0 gives 65535, and 64 turns 0
        // into 32767. An opacity above 128 can push the result below 0, which the clamp catches.
        const int64_t v = (o * (int64_t{mask[x]} - 65535) + 8388480) >> 7;
        mask[x] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
    }
}

// The face record holds a pointer to the face map, not the map itself, so the map has to stay
// alive and unchanged until the rows have run.
bool RunMaskImageProcessing(qv::parallel::xKernel* kernel, const qv::filter::xImage* level1,
                            const qv::filter::xImage* maskHalf, const CColorToneMask* tones,
                            const FaceDataRefs& faces) {
    if (kernel == nullptr || level1 == nullptr || maskHalf == nullptr || tones == nullptr) {
        return false;
    }
    const ColorToneRecord record = tones->Record();
    const auto height = static_cast<int32_t>(level1->GetHeight());
    kernel->SetKernelName(kernel::kMaskImageProcessing);
    kernel->Launch({KernelArg(level1->GetBuffer()), KernelArg(maskHalf->GetBuffer()),
                    KernelArg(&record, sizeof(record)), KernelArg(nullptr),
                    KernelArg(&faces, sizeof(faces)), KernelArg(0), KernelArg(0),
                    KernelArg(static_cast<int32_t>(level1->GetWidth())), KernelArg(height)},
                   height);
    return true;
}

// The result is true even when the kernel object or a mask is absent; nothing is launched then and
// `to` keeps its contents.
bool RunCombineSubjectMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* from,
                           const qv::filter::xImage* to, const FaceDataRefs& faces,
                           const OpacityRecord& opacity) {
    if (kernel == nullptr || from == nullptr || to == nullptr) {
        return true;
    }
    const auto height = static_cast<int32_t>(from->GetHeight());
    kernel->SetKernelName(kernel::kCombineSubjectMask);
    kernel->Launch({KernelArg(from->GetBuffer()), KernelArg(to->GetBuffer()),
                    KernelArg(static_cast<int32_t>(from->GetWidth())), KernelArg(height),
                    KernelArg(&opacity, sizeof(opacity)), KernelArg(&faces, sizeof(faces))},
                   height);
    return true;
}

// The layout is worked out only to refuse formats that no row could paint; the row body determines
// it again for itself. The target's format is compared there too, so a target of another format
// stays unpainted although the result is true.
bool RunShowMask(qv::parallel::xKernel* kernel, const qv::filter::xImage* level0,
                 const qv::filter::xImage* target, const qv::filter::xImage* mask, int32_t matte) {
    PaintLayout layout;
    if (kernel == nullptr || level0 == nullptr || target == nullptr || mask == nullptr ||
        !LayoutOf(level0->GetFormat(), layout)) {
        return false;
    }
    const auto height = static_cast<int32_t>(level0->GetHeight());
    kernel->SetKernelName(kernel::kShowMaskPixel24);
    kernel->Launch({KernelArg(level0->GetBuffer()), KernelArg(target->GetBuffer()),
                    KernelArg(mask->GetBuffer()), KernelArg(matte),
                    KernelArg(static_cast<int32_t>(level0->GetWidth())), KernelArg(height)},
                   height);
    return true;
}

}  // namespace vl
