/*
 * Puts image levels back together, one row per call. CombineLevelsMultiFaceX adds a level's detail
 * to an enlarged image, weakened by the gain tables; at level 1 it writes the signed difference
 * from the level's own pixel instead of a pixel. CombineLevel0 adds such a signed difference to
 * the RGB source in luma and chroma, lets FacePass reduce shine and relight faces, and converts
 * back. Face maps and mask rows are resolved before the pixel loop, and a row whose arguments do
 * not fit is left unwritten.
 */
#include "engines/portrait/CombineLevelsKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/YccPixel.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/SmoothingRows.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::filter::generic::UnpackedPixel;
using qv::filter::generic::UnpackPackedPixel;
using qv::parallel::KernelArg;
using smoothing::RowOf;
using smoothing::YccRowBytes;

// Limits of the working luma and chroma. The inverse matrix turns luma 43983 into (43983 x 1526 +
// 512) >> 10 = 65545, a little over 16-bit white, so OutputOf has to clamp.
constexpr int32_t kLumaMax = 43983;
constexpr int32_t kChromaMin = -22472;
constexpr int32_t kChromaMax = 22479;

// Writes a working pixel with |Y| and the chroma saturated to their lanes.
void PackSaturated(uint16_t* p, int64_t y, int64_t cr, int64_t cb, int64_t alpha) {
    // Luma is stored as magnitude plus sign, the sign in the top bit of the alpha lane, because
    // level 1 stores differences: -5 becomes 5 with 0x8000 set. Alpha keeps 15 bits and loses its
    // lowest one.
    p[0] = static_cast<uint16_t>(std::min<int64_t>(std::llabs(y), 0xFFFF));
    p[1] = static_cast<uint16_t>(((alpha >> 1) & 0x7FFF) | (y < 0 ? 0x8000 : 0));
    p[2] = static_cast<uint16_t>(smoothing::SaturateInt16(cr));
    p[3] = static_cast<uint16_t>(smoothing::SaturateInt16(cb));
}

// ---- level N ----

using FaceMaskRows3 = smoothing::RegionMaskRows<3>;  // masks 6, 8, 3

// The masks 6, 8 and 3 of every face whose region holds level-0 row fy, read once a row.
std::vector<FaceMaskRows3> LevelFaceMaskRows(const FaceDataRefs& refs, int64_t fy) {
    std::vector<FaceMaskRows3> faces;
    if (refs.faces == nullptr) {
        return faces;
    }
    for (const auto& [key, face] : *refs.faces) {
        if (key == kWholeImageKey || fy < face.region.top || fy >= face.region.bottom) {
            continue;
        }
        const qv::filter::xImage* masks[3] = {smoothing::FindMask(refs.faceFeatures, key, 6),
                                              smoothing::FindMask(refs.faceFeatures, key, 8),
                                              smoothing::FindMask(refs.faceFeatures, key, 3)};
        faces.push_back(smoothing::RegionMaskRowsAt(face.region, masks, fy));
    }
    return faces;
}

// The correction strength ap (0..4096) of a level-1 pixel in column x under the skin mask
// value h; faces holds the mask rows of the pixel's row.
int32_t CorrectionStrength(const std::vector<FaceMaskRows3>& faces, int32_t h, int64_t x) {
    int32_t m[3] = {0, 0, 0};
    // Level 1 is half size, so column 10 looks at level-0 column 20. Overlapping faces do not add
    // up: each mask contributes its largest value among the faces that hold the column.
    const int64_t fx = 2 * x;
    for (const FaceMaskRows3& face : faces) {
        if (!face.Holds(fx)) {
            continue;
        }
        for (size_t k = 0; k < 3; ++k) {
            m[k] = std::max(m[k], face.At(k, fx));
        }
    }
    const int32_t m6 = m[0], m8 = m[1], m3 = m[2];
    // Masks 8 and 6 take the strength down, to 16 when both are 255 (4096 - 2040 - 2040). Mask 3
    // acts only in its middle values, most at 96, where 64 x 32 = 2048 is taken off, while 65
    // takes off just 64. The result never exceeds the skin value h.
    int32_t j = 4096 - 8 * m8 - 8 * m6;
    if (m3 >= 65 && m3 <= 125) {
        j -= 64 * std::max(0, 64 - std::max(128 - m3, m3 - 64));
    }
    return std::min(h, std::max(j, 0));
}

// ---- level 0 ----

// Row x of an RGB image in one of the eight source layouts, read and written as R, G, B.
// Interleaved pixels are B, G, R (, A) in 8 bits and R, G, B (, A) in 16 bits.
template <typename T>
struct RgbRow {
    uint8_t* base = nullptr;
    int64_t planeBytes = 0;
    bool planar = false;
    bool alpha = false;

    int Step() const { return alpha ? 4 : 3; }
    T* Plane(int k) const { return reinterpret_cast<T*>(base + k * planeBytes); }
    T* Pixel(int64_t x) const { return reinterpret_cast<T*>(base) + Step() * x; }
    void Get(int64_t x, int32_t& r, int32_t& g, int32_t& b) const {
        if (planar) {
            r = Plane(0)[x], g = Plane(1)[x], b = Plane(2)[x];
            return;
        }
        const T* p = Pixel(x);
        if constexpr (sizeof(T) == 1) {
            b = p[0], g = p[1], r = p[2];
        } else {
            r = p[0], g = p[1], b = p[2];
        }
    }
    void Set(int64_t x, int32_t r, int32_t g, int32_t b) const {
        if (planar) {
            Plane(0)[x] = static_cast<T>(r), Plane(1)[x] = static_cast<T>(g);
            Plane(2)[x] = static_cast<T>(b);
            return;
        }
        T* p = Pixel(x);
        if constexpr (sizeof(T) == 1) {
            p[0] = static_cast<T>(b), p[1] = static_cast<T>(g), p[2] = static_cast<T>(r);
        } else {
            p[0] = static_cast<T>(r), p[1] = static_cast<T>(g), p[2] = static_cast<T>(b);
        }
    }
    // The alpha of `from` (same layout), plane or fourth samples; safe in place.
    void CopyAlpha(const RgbRow& from, int32_t width) const {
        if (planar) {
            std::memmove(Plane(3), from.Plane(3), sizeof(T) * static_cast<uint32_t>(width));
            return;
        }
        for (int32_t x = 0; x < width; ++x) {
            Pixel(x)[3] = from.Pixel(x)[3];
        }
    }
};

template <typename T>
bool IsLevel0Format(int32_t code) {
    if constexpr (sizeof(T) == 1) {
        return format::IsRgbKernel8(code);
    } else {
        return format::IsRgbKernel16(code);
    }
}

// Row y of an image argument in its layout; null base when the row is missing, too short or
// not of the kernel's formats.
template <typename T>
RgbRow<T> RgbRowOf(const KernelArg& arg, int32_t y, int32_t width) {
    RgbRow<T> row;
    const qv::parallel::ChunkInfo info = arg.GetChunkInfo(y);
    if (!IsLevel0Format<T>(info.format)) {
        return row;
    }
    row.planar = format::IsPlanar(info.format);
    row.alpha = (info.format & 0x1000) != 0;
    row.planeBytes = static_cast<int64_t>(info.rows * info.rowBytes);
    // The length asked for covers one plane or one interleaved row: 100 pixels of 16-bit RGBA need
    // 200 bytes planar and 800 interleaved.
    const uint64_t bytes =
        uint64_t{static_cast<uint32_t>(width)} * sizeof(T) * (row.planar ? 1 : row.Step());
    row.base = RowOf<uint8_t>(arg, y, bytes);
    return row;
}

// What the face pass uses of one face-map entry, in map order.
struct Level0Face {
    int64_t key = 0;
    FaceRect box;
    float tone = 0.0f;
    int32_t saturation = 50;  // 'vlSs' of the entry's settings range 0
    const int32_t* curve = nullptr;
    // Face masks 7, 5, 2, 9 (faces) or person masks 13, 15 in slots 4, 5 (whole image).
    const qv::filter::xImage* masks[6] = {};
};

// Looks everything up once a row, so that FacePass needs no map search per pixel. An entry without
// settings range 0 keeps saturation 50, one without a light curve is not relit, and mask 15 is
// used only where mask 13 exists. The pointers refer to data reached through refs, which must
// outlive the list.
std::vector<Level0Face> Level0Faces(const FaceDataRefs& refs) {
    std::vector<Level0Face> list;
    if (refs.faces == nullptr) {
        return list;
    }
    for (const auto& [key, face] : *refs.faces) {
        Level0Face entry;
        entry.key = key;
        entry.box = face.box;
        entry.tone = face.tone;
        if (const auto range = face.settings.find(0); range != face.settings.end()) {
            entry.saturation = range->second.saturation;
        }
        if (refs.lightCurves != nullptr) {
            if (const auto curve = refs.lightCurves->find(key); curve != refs.lightCurves->end()) {
                entry.curve = curve->second;
            }
        }
        const auto mask = [&](int32_t id) {
            return smoothing::FindMask(refs.faceFeatures, key, id);
        };
        if (key == kWholeImageKey) {
            entry.masks[4] = mask(13);
            entry.masks[5] = entry.masks[4] != nullptr ? mask(15) : nullptr;
        } else {
            entry.masks[0] = mask(7);
            entry.masks[1] = mask(5);
            entry.masks[2] = mask(2);
            entry.masks[3] = mask(9);
        }
        list.push_back(entry);
    }
    return list;
}

struct Level0Settings {
    int32_t spread = 0;
    int32_t intensity = 0;
    int32_t harshness = 0;
    int32_t shine = 0;
    const ShineRecord* records = nullptr;  // kShineRecords
    bool lighting = false;                 // the light-curve buffer exists
};

int32_t CurveAt(const int32_t* curve, int64_t i) {
    const int64_t clamped =
        std::clamp<int64_t>(i, FilterDataTab::kCurveFirstInput,
                            FilterDataTab::kCurveFirstInput + FilterDataTab::kCurveEntries - 1);
    return curve[clamped - FilterDataTab::kCurveFirstInput];
}

struct Ycc {
    int32_t y, cr, cb;
};

const ShineRecord* FindShine(const ShineRecord* records, int64_t key) {
    for (int k = 0; k < kShineRecords; ++k) {
        if (records[k].key == key) {
            return &records[k];
        }
    }
    return nullptr;
}

// A logistic curve scaled to working luma. Where b x y / kLumaMax equals c the exponent is 0 and
// the value is (0.5 + a) x kLumaMax; with b above 0 it rises with y and flattens towards (1 + a) x
// kLumaMax.
float ShineCurve(const ShineRecord& s, float y) {
    return static_cast<float>(kLumaMax) *
           (1.0f / (1.0f + std::exp(s.c - s.b * y / static_cast<float>(kLumaMax))) + s.a);
}

// Reduce Shine and FaceLighting of every entry on one pixel; (mx, my) is the pixel in the
// half-size masks, (cr8, cb8) the chroma of the 1/8-size image there.
Ycc FacePass(Ycc v, const std::vector<Level0Face>& faces, const Level0Settings& set, int64_t x,
             int64_t mx, int64_t my, int32_t cr8, int32_t cb8) {
    const auto intensity = static_cast<float>(set.intensity);
    const float hw = set.intensity > 0 ? static_cast<float>(set.harshness) / 2.5f : 0.0f;
    int32_t w13 = 0;
    int32_t w15 = 0;
    // A first walk collects the masks of the whole-image entry, because the second needs them for
    // each face, whatever place that entry has in the map order. Beside other entries it supplies
    // only these masks; alone, it is worked itself.
    for (const Level0Face& f : faces) {
        if (f.key == kWholeImageKey) {
            w13 = smoothing::MaskAt(f.masks[4], mx, my);
            w15 = smoothing::MaskAt(f.masks[5], mx, my);
        }
    }
    // This pointer outlives a loop turn: a face without its own record uses the one found last for
    // an earlier face, or record 0 if there was none, so the order of the entries matters.
    const ShineRecord* shine = &set.records[0];
    for (const Level0Face& f : faces) {
        if (f.key == kWholeImageKey && faces.size() > 1) {
            continue;
        }
        const float tone = std::max(1.5f, f.tone);
        // Shrinks the chroma looked up in the light curve as intensity, harshness and saturation
        // grow. At intensity 128, harshness 0, saturation 50 and tone 1.5 it is 150 / 150 = 1; lit
        // divides by tone again, leaving a factor of 1 / 1.5.
        const float q = tone * 100.0f /
                        (((intensity + hw) / 128.0f) * static_cast<float>(f.saturation) + 100.0f);
        const int32_t m7 = smoothing::MaskAt(f.masks[0], mx, my);
        const int32_t m5 = smoothing::MaskAt(f.masks[1], mx, my);
        const int32_t m2 = smoothing::MaskAt(f.masks[2], mx, my);
        const int32_t m9 = smoothing::MaskAt(f.masks[3], mx, my);
        const bool whole = f.key == kWholeImageKey;
        // k is the entry's own weight: mask 2 less half of mask 7 and an eighth of mask 5, so
        // three values of 255 give 255 - 127 - 31 = 97. p is the light spread outside mask 2,
        // given to key 0 or the whole-image entry alone, so it is not added once per face.
        const int32_t k = whole ? 0 : m2 - m7 / 2 - m5 / 8;
        const int32_t p = (whole || f.key == 0) ? (255 - m7 / 4 - w13) * set.spread : 0;
        if (k <= 0 && p <= 0) {
            continue;
        }
        // Fall-off from the middle of the box towards its sides.
        float avg = static_cast<float>(k);
        if (k >= 1) {
            // side has the sign of x - cx, so t runs from 0 in the middle to 1 at either edge; a
            // side of 0 would divide by zero and gets t = 2. The factor is about 0.998 at t = 0,
            // 0.5 at 0.5 and 0.002 at 1, so avg falls from about k to k / 2.
            const int64_t cx = (int64_t{f.box.left} + f.box.right) / 2;
            const int64_t side = x > cx ? f.box.right - cx : f.box.left - cx;
            const float t = (x == cx || side == 0)
                                ? (x == cx ? 0.0f : 2.0f)
                                : static_cast<float>(x - cx) / static_cast<float>(side);
            const float factor = 1.0f - 1.0f / (std::exp(-6.0f * (2.0f * t - 1.0f)) + 1.0f);
            const int32_t falloff = std::max(
                0, smoothing::TruncInto(static_cast<float>(k) * factor, INT32_MIN, INT32_MAX));
            avg = static_cast<float>(k + falloff) * 0.5f;
        }
        // Both weights count in 255ths. In the middle of a box with k = 255 and no spread, falloff
        // is 254, avg 254.5, wl 127.25 and wc 191.125.
        const float wl = std::max(static_cast<float>(p / 256), avg) * 0.5f;
        const float wc = (static_cast<float>(k) + wl) * 0.5f;
        if (set.shine > 0 && !whole) {
            const int32_t g =
                std::clamp(std::min(255 - w13, std::max(m2, w15 / 2) - m9 - m7), 0, 255);
            if (const ShineRecord* own = FindShine(set.records, f.key)) {
                shine = own;
            }
            const auto knee = static_cast<int32_t>(shine->e * static_cast<float>(kLumaMax));
            if (v.y > knee && g > 0) {
                // The bounds leave room for the integer product with set.shine, which fits 32 bits
                // up to a shine of 256. The divisor is 128 x 255: 4000 above the curve with shine
                // 64 and g 255 gives a reduction of 2000.
                const int32_t above = smoothing::TruncInto(
                    static_cast<float>(v.y) - ShineCurve(*shine, static_cast<float>(v.y)),
                    INT32_MIN / 256, INT32_MAX / 256);
                const float red =
                    static_cast<float>(above * set.shine) * static_cast<float>(g) / 32640.0f;
                // Reduction stops at the knee, below which pixels are not touched, so a reduced
                // pixel cannot end darker than an untouched one at the knee.
                const int32_t lowered = std::max(
                    knee,
                    smoothing::TruncInto(static_cast<float>(v.y) - red, INT32_MIN, INT32_MAX));
                if (red > 0.0f) {
                    // The chroma of a reduced pixel is drawn towards the coarse image's, with w in
                    // 128ths. u fades the pull from 1 for neutral pixels to 0 at kChromaMax. With
                    // shine 32, y at kLumaMax, u = 1 and red at least o, w is about 64, half way.
                    // The weight reads v.y, so the lowered luma may be stored only afterwards.
                    const int32_t cx = std::abs(v.cr) > std::abs(v.cb) ? v.cr : v.cb;
                    const float u = std::max(0.0f, static_cast<float>(kChromaMax - std::abs(cx)) /
                                                       static_cast<float>(kChromaMax));
                    const float o = (1.0f - shine->d) * static_cast<float>(kLumaMax);
                    const float w =
                        o > 0.0f ? std::trunc(
                                       static_cast<float>(set.shine * 2 * std::min(v.y, kLumaMax)) *
                                       std::min(red, o) * u / (o * static_cast<float>(kLumaMax)))
                                 : 0.0f;
                    v.cr = smoothing::TruncInto(
                        (w * static_cast<float>(cr8) + static_cast<float>(v.cr) * (128.0f - w)) /
                            128.0f,
                        INT32_MIN / 2, INT32_MAX / 2);
                    v.cb = smoothing::TruncInto(
                        (w * static_cast<float>(cb8) + static_cast<float>(v.cb) * (128.0f - w)) /
                            128.0f,
                        INT32_MIN / 2, INT32_MAX / 2);
                }
                v.y = lowered;
            }
        }
        if (set.intensity > 0 && set.lighting && f.curve != nullptr) {
            const float wc2 = wc * 0.5f;
            const int32_t yc = std::clamp(v.y, 0, kLumaMax);
            const int32_t lc = std::min(kLumaMax, std::max(CurveAt(f.curve, yc), yc));
            // Damps the relit chroma: intensity 128 and harshness 100 (hw 40) give 0.9375 x
            // 0.84375, about 0.79.
            const float gc = (1.0f - intensity / 2048.0f) * (1.0f - intensity * hw / 32768.0f);
            const auto lit = [&](int32_t c) {
                // Chroma uses the luma curve: c is scaled from the chroma to the luma range,
                // looked up, and scaled back before it is damped and blended with the original.
                const int32_t i =
                    smoothing::TruncInto(static_cast<float>(c) * q * static_cast<float>(kLumaMax) /
                                             (tone * static_cast<float>(kChromaMax)),
                                         INT32_MIN / 2, INT32_MAX / 2);
                const auto vt = static_cast<int32_t>(std::clamp<int64_t>(
                    int64_t{CurveAt(f.curve, i)} * kChromaMax / kLumaMax, kChromaMin, kChromaMax));
                const float scaled = std::trunc(static_cast<float>(vt) * gc);
                return smoothing::TruncInto(
                    (scaled * wc2 + static_cast<float>(c) * (255.0f - wc2)) / 255.0f, INT32_MIN / 2,
                    INT32_MAX / 2);
            };
            // Harshness mixes the original luma back into the curve's: hw 40 weighs 108 parts of
            // lc against 20 parts of yc. A gain follows, 1 + 1.5 x 40 x 128 / 65536 = 1.117 at
            // tone 1.5 and intensity 128.
            const float ylit = std::trunc(((128.0f - hw / 2.0f) * static_cast<float>(lc) +
                                           static_cast<float>(yc) * hw / 2.0f) *
                                          (tone * hw * intensity / 65536.0f + 1.0f) / 128.0f);
            v.y =
                smoothing::TruncInto((ylit * wl + (255.0f - wl) * static_cast<float>(yc)) / 255.0f,
                                     INT32_MIN / 2, INT32_MAX / 2);
            v.cr = lit(v.cr);
            v.cb = lit(v.cb);
        }
    }
    return v;
}

template <typename T>
constexpr int32_t MatrixIn(int32_t sample) {
    return sizeof(T) == 1 ? sample * 256 : sample;
}

// One output channel from the inverse matrix's sum.
template <typename T>
constexpr int32_t OutputOf(int32_t acc) {
    // Eight-bit output is rounded twice, to 15 bits and then to 8. The clamp at 32767 is not
    // enough, as (32767 + 64) >> 7 is 256, hence the last limit of 255.
    if constexpr (sizeof(T) == 1) {
        const int32_t v = std::clamp((acc + 1024) >> 11, 0, 32767);
        return std::min(255, (v + 64) >> 7);
    } else {
        return std::clamp((acc + 512) >> 10, 0, 65535);
    }
}

enum class CombineLevel0Slot : size_t {
    kLevel0,
    kCorrection,
    kCoarse,
    kTarget,
    kFaceData,
    kShine,
    kLightSpread,
    kLightIntensity,
    kLightHarshness,
    kReduceShine,
    kWidth,
    kHeight,
    kCount
};

template <typename T>
void CombineLevel0(const std::vector<KernelArg>& args, int32_t y) {
    using enum CombineLevel0Slot;
    const KernelSlots<CombineLevel0Slot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0) {
        return;
    }
    const RgbRow<T> src = RgbRowOf<T>(arg[kLevel0], y, width);
    const RgbRow<T> dst = RgbRowOf<T>(arg[kTarget], y, width);
    const auto* correction = RowOf<const uint16_t>(arg[kCorrection], y, YccRowBytes(width));
    const auto* records = static_cast<const ShineRecord*>(
        qv::filter::generic::RecordOf(arg[kShine], sizeof(ShineRecord) * kShineRecords));
    // Equal layouts let one alpha copy serve both rows. The shine records are required even with
    // Reduce Shine at 0, because FacePass takes the first one as its starting point.
    if (src.base == nullptr || dst.base == nullptr || correction == nullptr || records == nullptr ||
        src.planar != dst.planar || src.alpha != dst.alpha ||
        arg[kFaceData].kind != KernelArg::kBytes) {
        return;
    }
    const FaceDataRefs refs = smoothing::FaceDataOf(arg[kFaceData]);
    const Level0Settings set{arg.Int(kLightSpread),
                             arg.Int(kLightIntensity),
                             arg.Int(kLightHarshness),
                             arg.Int(kReduceShine),
                             records,
                             refs.lightCurveBuffer != nullptr};
    // Spread and harshness do nothing by themselves: without intensity or shine no face list is
    // built and FacePass is skipped.
    const bool faceWork = set.intensity > 0 || set.shine > 0;
    const std::vector<Level0Face> faces = faceWork ? Level0Faces(refs) : std::vector<Level0Face>{};
    // The 1/8-size image's row, read only for the chroma pull of Reduce Shine.
    const auto* coarse = faceWork ? RowOf<const uint16_t>(arg[kCoarse], y >> 3, 8) : nullptr;
    const uint64_t coarseWidth =
        coarse != nullptr ? arg[kCoarse].GetChunkInfo(y >> 3).rowBytes / 8 : 0;
    for (int32_t x = 0; x < width; ++x) {
        int32_t r, g, b;
        src.Get(x, r, g, b);
        const int32_t ir = MatrixIn<T>(r), ig = MatrixIn<T>(g), ib = MatrixIn<T>(b);
        const Ycc source{qv::filter::generic::LumaOf(ir, ig, ib),
                         qv::filter::generic::CrOf(ir, ig, ib),
                         qv::filter::generic::CbOf(ir, ig, ib)};
        const UnpackedPixel d = UnpackPackedPixel(correction + 4 * int64_t{x});
        Ycc v{source.y + d.y, source.cr + d.cr, source.cb + d.cb};
        if (faceWork) {
            // Without a coarse image the pixel's own chroma is the target, which makes the pull
            // change nothing. The column is held to the last one, since width may not divide by 8:
            // x = 16 asks for column 2 even if the row has only two.
            int32_t cr8 = v.cr;
            int32_t cb8 = v.cb;
            if (coarseWidth > 0) {
                const uint16_t* c = coarse + 4 * std::min<uint64_t>(x >> 3, coarseWidth - 1);
                cr8 = static_cast<int16_t>(c[2]);
                cb8 = static_cast<int16_t>(c[3]);
            }
            v = FacePass(v, faces, set, x, x >> 1, y >> 1, cr8, cb8);
        }
        // Both matrices round, so an unchanged pixel sent through them could come back with other
        // samples.
        if (v.y == source.y && v.cr == source.cr && v.cb == source.cb) {
            dst.Set(x, r, g, b);  // nothing asked of this pixel: it stays as it was
        } else {
            // The inverse matrix has 10 fractional bits on the 16-bit scale: a grey of luma 1000
            // gives (1526000 + 512) >> 10 = 1490.
            const int32_t ly = 1526 * v.y;
            dst.Set(x, OutputOf<T>(ly + 2092 * v.cr), OutputOf<T>(ly - 1066 * v.cr - 516 * v.cb),
                    OutputOf<T>(ly + 2644 * v.cb));
        }
    }
    if (src.alpha) {
        dst.CopyAlpha(src, width);
    }
}

}  // namespace

// The three kUnread slots are not read by the kernel but hold their places: removing one would
// shift the number of each slot after it.
enum class CombineLevelsSlot : size_t {
    kLevel,
    kUpscaledNext,
    kSmoothed,
    kEnlarged,
    kDestination,
    kMaskHalf,
    kGains,
    kUnreadRecord1,
    kUnreadRecord2,
    kEdge,
    kFaceData,
    kLevelIndex,
    kOffset,
    kStrength,
    kUnreadInt,
    kWidth,
    kHeight,
    kCount
};

void CombineLevelsMultiFaceX(const std::vector<KernelArg>& args, int32_t y) {
    using enum CombineLevelsSlot;
    const KernelSlots<CombineLevelsSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t level = arg.Int(kLevelIndex);
    const int32_t offset = arg.Int(kOffset);
    const int32_t strength = arg.Int(kStrength);
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    if (y < 0 || y >= height || width <= 0 || level <= 0) {
        return;
    }
    const uint64_t bytes = YccRowBytes(width);
    const uint16_t* rows[4];
    const CombineLevelsSlot inputs[4] = {kLevel, kUpscaledNext, kSmoothed, kEnlarged};
    for (int k = 0; k < 4; ++k) {
        rows[k] = RowOf<const uint16_t>(arg[inputs[k]], y, bytes);
    }
    auto* out = RowOf<uint16_t>(arg[kDestination], y, bytes);
    const smoothing::LevelTable gains = smoothing::TableOf(arg[kGains]);
    // With an offset of 0 or below, the edge image is needed from level 2 up; with 1 or more, at
    // level 1 too.
    const bool blendEdges = level > std::min(1, 1 - offset);
    const auto* edge =
        blendEdges ? RowOf<const uint8_t>(arg[kEdge], y, smoothing::EdgeRowBytes(width)) : nullptr;
    if (rows[0] == nullptr || rows[1] == nullptr || rows[2] == nullptr || rows[3] == nullptr ||
        out == nullptr || gains.empty() || (blendEdges && edge == nullptr)) {
        return;
    }
    const bool correction = level == 1;
    // A missing skin row is allowed: the correction then works at the full 4096 in each pixel,
    // without face masks.
    const auto* skin =
        correction
            ? RowOf<const uint16_t>(arg[kMaskHalf], y, 2 * uint64_t{static_cast<uint32_t>(width)})
            : nullptr;
    const std::vector<FaceMaskRows3> faces =
        skin != nullptr ? LevelFaceMaskRows(smoothing::FaceDataOf(arg[kFaceData]), 2 * int64_t{y})
                        : std::vector<FaceMaskRows3>{};
    for (int32_t x = 0; x < width; ++x) {
        const int64_t i = 4 * int64_t{x};
        const UnpackedPixel p0 = UnpackPackedPixel(rows[0] + i);
        const UnpackedPixel p1 = UnpackPackedPixel(rows[1] + i);
        const UnpackedPixel p2 = UnpackPackedPixel(rows[2] + i);
        const UnpackedPixel p3 = UnpackPackedPixel(rows[3] + i);
        int64_t yb = p3.y, crb = p3.cr, cbb = p3.cb;
        if (blendEdges) {
            // Edge values are 64ths of the way from the enlarged to the smoothed image: 0 keeps
            // p3, 16 takes a quarter of p2, 64 gives p2. Chroma ignores values up to 4.
            const int32_t e0 = edge[i], e1 = edge[i + 1], e2 = edge[i + 2];
            if (e0 != 0) {
                yb = p2.y + (64 - e0) * (p3.y - p2.y) / 64;
            }
            if (e1 > 4) {
                crb = p2.cr + (64 - e1) * (p3.cr - p2.cr) / 64;
            }
            if (e2 > 4) {
                cbb = p2.cb + (64 - e2) * (p3.cb - p2.cb) / 64;
            }
        }
        const ParamRecord& record = gains.At(level + offset, p3.y);
        const int32_t scale = offset > 1 ? 2 : 1;
        int64_t gy = int64_t{record.values[0]} * scale;
        int64_t gcr = int64_t{record.values[1]} * scale;
        int64_t gcb = int64_t{record.values[2]} * scale;
        // Packing drops alpha's lowest bit, so 0xFFFE counts as full here. On levels 1 and 2 a
        // pixel under that gets no gain and keeps its whole detail.
        if (level < 3 && p3.alpha < 0xFFFE) {
            gy = gcr = gcb = 0;
        }
        // p0 - p1 is the level's detail. Gain 0 keeps p3 plus the detail, gain 128 leaves only the
        // base yb. With yb and p3 at 1000, a detail of 100 and gy 64 the result is 1000 + 100 x 64
        // / 128 = 1050.
        int64_t ly = yb + (p0.y - p1.y + p3.y - yb) * (128 - gy) / 128;
        int64_t cr = crb + (p0.cr - p1.cr + p3.cr - crb) * (128 - gcr) / 128;
        int64_t cb = cbb + (p0.cb - p1.cb + p3.cb - cbb) * (128 - gcb) / 128;
        int64_t alpha = int64_t{p0.alpha} - p1.alpha + p3.alpha;
        if (correction) {
            const int32_t ap = skin != nullptr ? CorrectionStrength(faces, skin[x] >> 4, x) : 4096;
            // asked is the strength on a scale of 4096: ap 4096 and strength 64 give 2048, so k =
            // -2047 and a difference of 1000 becomes 1000 - 500 = 500. With asked 4095, the most a
            // full skin value reaches at strength 128, k is 0 and the difference passes unchanged.
            const int64_t asked = (int64_t{ap} * (int64_t{strength} * 32)) >> 12;
            const int64_t k = asked - 4095;
            // Without strength or skin nothing is asked of the pixel: no correction, where the
            // scaled difference would leave -1 behind every negative one.
            const auto scaled = [k, asked](int64_t value, int32_t from) {
                const int64_t d = value - from;
                return asked == 0 ? 0 : d + ((d * k) >> 12);
            };
            ly = scaled(ly, p0.y);
            cr = scaled(cr, p0.cr);
            cb = scaled(cb, p0.cb);
            alpha = scaled(alpha, p0.alpha);
        }
        PackSaturated(out + i, ly, cr, cb, alpha);
    }
}

void CombineLevel0_RGB24(const std::vector<KernelArg>& args, int32_t y) {
    CombineLevel0<uint8_t>(args, y);
}

void CombineLevel0_RGB48(const std::vector<KernelArg>& args, int32_t y) {
    CombineLevel0<uint16_t>(args, y);
}

}  // namespace vl
