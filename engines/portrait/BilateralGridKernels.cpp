/*
 * Smooths an image while keeping its edges, by averaging pixels that are close in both place and
 * brightness. Step 1 sums pixels into a coarse grid over column, row and brightness, step 2 blurs
 * those sums and counts, step 3 divides them into means, and step 4 reads the grid back at the
 * pixel's own brightness and blends the result into the pixel. The steps share nothing but the
 * grid buffers, so each must finish before the next starts, after step 0 has zeroed them.
 * Arguments that fail a step's checks make it return without writing.
 */
#include "engines/portrait/BilateralGridKernels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "compute/KernelSlots.h"
#include "compute/YccPixel.h"
#include "engines/portrait/PortraitColour.h"
#include "engines/portrait/SmoothingRows.h"

namespace vl {

namespace {

using qv::filter::KernelSlots;
using qv::filter::generic::UnpackPackedPixel;
using qv::parallel::KernelArg;
using smoothing::RowOf;
using smoothing::YccRowBytes;

constexpr int kFloats = 4;  // per grid element

// The sizes come from signed argument slots, so valid() has to pass before RowBytes(): its casts
// would turn a negative size into a huge one. RowBytes() multiplies in 64 bits from the first
// factor; W = 10 and D = 9 give 16 x 90 = 1440 bytes.
struct GridSize {
    int32_t w = 0;
    int32_t h = 0;
    int32_t d = 0;

    bool valid() const { return w > 0 && h > 0 && d > 0; }
    uint64_t RowBytes() const {
        return uint64_t{16} * static_cast<uint32_t>(w) * static_cast<uint32_t>(d);
    }
};

// The grid's size from a kernel's grid width, height and depth slots.
template <typename Slot>
GridSize GridOf(const KernelSlots<Slot>& arg) {
    return {arg.Int(Slot::kGridWidth), arg.Int(Slot::kGridHeight), arg.Int(Slot::kDepth)};
}

// Callers test the result for null before they touch the row.
float* GridRow(const KernelArg& grid, int64_t gy, const GridSize& size) {
    return RowOf<float>(grid, gy, size.RowBytes());
}

// The grid coordinate of a position: trunc(p / sigma + 0.5) + 2, the division in single and
// the addition in double precision.
int32_t SplatIndex(int32_t p, float sigma) {
    // Rounds to the nearest cell: p = 7 with sigma 4 gives 1.75 + 0.5, cut to 2, plus the margin 2
    // = 4. Step 4 reads the same position at 3.75, without the rounding.
    return static_cast<int32_t>(static_cast<double>(static_cast<float>(p) / sigma) + 0.5) + 2;
}

// The grid row of an image row: the same in single precision throughout.
int32_t SplatRow(int32_t y, float sigma) {
    // Never falls as y grows, so the image rows of one grid row are consecutive. Step 1 relies on
    // that to find the first of them and to stop after the last.
    return static_cast<int32_t>(static_cast<float>(y) / sigma + 0.5f) + 2;
}

// Splatting and slicing both take the range position from RangeBrightness, so a pixel looks among
// the bins that pixels of its own brightness went into.
int32_t RangeOf(const uint16_t* p) {
    const auto px = UnpackPackedPixel(p);
    return RangeBrightness(px.y, px.cr, px.cb);
}

// Adds one image row into its grid row (elements counted in the row's own bytes).
void SplatImageRow(const uint16_t* row, int32_t width, float* grid, uint64_t elements, int32_t d,
                   float s, float r) {
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t* p = row + 4 * int64_t{x};
        const auto px = UnpackPackedPixel(p);
        const int64_t gx = SplatIndex(x, s);
        const int64_t gz = SplatIndex(RangeBrightness(px.y, px.cr, px.cb), r);
        const int64_t index = gx * d + gz;
        // A gz outside 0..D-1 has to be tested by itself, since the index alone could still be
        // inside the row: with D = 9, gx = 3 and gz = 9 give 36, the first bin of column 4. The
        // last test drops columns past the end of the row.
        if (gz < 0 || gz >= d || index < 0 || static_cast<uint64_t>(index) >= elements) {
            continue;
        }
        float* e = grid + kFloats * index;
        // The integer division drops the fraction before summing, so a luma of 47 adds 2.
        e[0] += static_cast<float>(px.y / 16);
        e[1] += static_cast<float>(px.cr / 16);
        e[2] += static_cast<float>(px.cb / 16);
        // The count is blurred along with the sums and becomes the divisor in step 3.
        e[3] += 1.0f;
    }
}

// The masks that weigh the slice at one pixel: a rectangle in level-0 pixels and up to five
// masks read at half resolution inside it.
struct MaskRecord {
    FaceRect rect;
    // The pointers are not owned, so the masks must outlive the records. MasksAt keeps this order
    // and step 4 unpacks its result by position.
    const qv::filter::xImage* masks[5] = {};  // face masks 6, 8, 4, 3, person mask 10
};

constexpr int32_t kFaceMaskIds[4] = {6, 8, 4, 3};
constexpr int32_t kPersonMask = 10;

// With no face map the list is empty, and step 4 then sees 0 for all five masks.
std::vector<MaskRecord> MaskRecordsOf(const FaceDataRefs& refs) {
    std::vector<MaskRecord> records;
    if (refs.faces == nullptr) {
        return records;
    }
    for (const auto& [key, face] : *refs.faces) {
        MaskRecord record{face.region};
        if (key == kWholeImageKey) {
            record.masks[4] = smoothing::FindMask(refs.faceFeatures, key, kPersonMask);
            // A whole-image entry has no other mask to offer, so it is dropped here, while a face
            // is kept even when some of its masks are null.
            if (record.masks[4] == nullptr) {
                continue;
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                record.masks[k] = smoothing::FindMask(refs.faceFeatures, key, kFaceMaskIds[k]);
            }
        }
        records.push_back(record);
    }
    return records;
}

using RecordMaskRows = smoothing::RegionMaskRows<5>;

// The records' masks as level-0 row y reads them, for the records whose rectangle holds it.
std::vector<RecordMaskRows> MaskRowsAt(const std::vector<MaskRecord>& records, int64_t y) {
    std::vector<RecordMaskRows> rows;
    for (const MaskRecord& record : records) {
        // The bottom edge is exclusive: a rectangle from 100 to 200 holds row 199 but not row 200.
        if (y >= record.rect.top && y < record.rect.bottom) {
            rows.push_back(smoothing::RegionMaskRowsAt(record.rect, record.masks, y));
        }
    }
    return rows;
}

// The largest value of each of the five masks at level-0 column x over the rows that hold it.
std::array<int32_t, 5> MasksAt(const std::vector<RecordMaskRows>& rows, int64_t x) {
    // Starting from 0 makes a column outside all rectangles read as unmasked. Where two faces
    // overlap, values of 40 and 90 give 90.
    std::array<int32_t, 5> m{};
    for (const RecordMaskRows& row : rows) {
        if (!row.Holds(x)) {
            continue;
        }
        for (size_t k = 0; k < 5; ++k) {
            m[k] = std::max(m[k], row.At(k, x));
        }
    }
    return m;
}

struct Slice {
    float y, cr, cb;
};

}  // namespace

// The shifts bring 16-bit channels down to 12 bits; the result is about 3/4 red, 1/8 green and 1/8
// blue. For r = 4000 and g = b = 2000 the inner term is 3000 and the result (4000 + 3000) / 2 =
// 3500.
int32_t RangeBrightness(int32_t y, int32_t cr, int32_t cb) {
    const Rgb16 c = YccToRgb16(y, cr, cb);
    const int32_t r = c.r >> 4;
    const int32_t g = c.g >> 4;
    const int32_t b = c.b >> 4;
    return (r + ((2 * r + g + b) >> 2)) >> 1;
}

// Expects a fraction from 0 to 1. At 0 the weights are 0, 1, 0, 0 and at 0.5 they are -0.0625,
// 0.5625, 0.5625, -0.0625. They sum to 1, but the negative outer ones let a result overshoot the
// values it is made from.
CubicWeights CatmullRomWeights(float fraction) {
    const double f = fraction;
    const double f2 = f * f;
    const double f3 = f2 * f;
    return {{static_cast<float>(f2 - f3 / 2 - f / 2), static_cast<float>(1.5 * f3 - 2.5 * f2 + 1),
             static_cast<float>(2 * f2 - 1.5 * f3 + f / 2), static_cast<float>(f3 / 2 - f2 / 2)}};
}

// The enumerators of each slot list follow the order in which BilateralGridSet::Smooth builds the
// arguments, so both must change together.
enum class BufferZeroSlot : size_t { kGrid1, kGrid2, kGridWidth, kGridHeight, kDepth, kCount };

// Grid 2 needs clearing too: step 2 writes inner elements alone, so the border of either grid
// keeps the zeros set here and the blur reads them as empty neighbours.
void BilateralStep0_bufferZero(const std::vector<KernelArg>& args, int32_t gy) {
    using enum BufferZeroSlot;
    const KernelSlots<BufferZeroSlot> arg(args);
    if (!arg) {
        return;
    }
    const GridSize size = GridOf(arg);
    if (!size.valid() || gy < 0 || gy >= size.h) {
        return;
    }
    for (const BufferZeroSlot grid : {kGrid1, kGrid2}) {
        if (float* row = GridRow(arg[grid], gy, size)) {
            std::memset(row, 0, size.RowBytes());
        }
    }
}

enum class DownsampleSlot : size_t {
    kImage,
    kGrid,
    kWidth,
    kHeight,
    kDepth,
    kSpatialSigma,
    kRangeSigma,
    kCount
};

void BilateralStep1_Downsample(const std::vector<KernelArg>& args, int32_t y) {
    using enum DownsampleSlot;
    const KernelSlots<DownsampleSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    const int32_t d = arg.Int(kDepth);
    const float s = arg.Float(kSpatialSigma);
    const float r = arg.Float(kRangeSigma);
    // Written as !(s > 0) so that a NaN sigma is turned away as well.
    if (y < 0 || y >= height || width <= 0 || d <= 0 || !(s > 0.0f) || !(r > 0.0f)) {
        return;
    }
    const int32_t gy = SplatRow(y, s);
    // With sigma 4, image rows 2 to 5 fall in grid row 3: the call for row 2 sums all four and the
    // calls for 3, 4 and 5 return here.
    if (y > 0 && SplatRow(y - 1, s) == gy) {
        return;  // the call for the grid row's first image row adds this row
    }
    float* grid = RowOf<float>(arg[kGrid], gy, uint64_t{16} * static_cast<uint32_t>(d));
    if (grid == nullptr) {
        return;
    }
    // The grid width is not among the arguments, so the bound for the columns comes from the real
    // length of the row, at 16 bytes an element.
    const uint64_t elements = arg.Buffer(kGrid)->GetChunkInfo(gy).rowBytes / 16;
    for (int32_t row = y; row < height && SplatRow(row, s) == gy; ++row) {
        // An image row that cannot be had is skipped and the others still count.
        if (const auto* pixels = RowOf<const uint16_t>(arg[kImage], row, YccRowBytes(width))) {
            SplatImageRow(pixels, width, grid, elements, d, s, r);
        }
    }
}

enum class ConvolutionSlot : size_t {
    kSource,
    kDestination,
    kGridWidth,
    kGridHeight,
    kDepth,
    kAxis,
    kCount
};

// Blurs along one axis with weights 1, 2, 1 over 4: axis 0 runs over grid rows, 1 over columns, 2
// over range bins. Source and destination must be different grids, because a row written in place
// would feed blurred values to its neighbours.
void BilateralStep2_ConvolutionIter(const std::vector<KernelArg>& args, int32_t gy) {
    using enum ConvolutionSlot;
    const KernelSlots<ConvolutionSlot> arg(args);
    if (!arg) {
        return;
    }
    const GridSize size = GridOf(arg);
    const int32_t axis = arg.Int(kAxis);
    if (!size.valid() || gy < 1 || gy > size.h - 2 || axis < 0 || axis > 2) {
        return;
    }
    const float* centre = GridRow(arg[kSource], gy, size);
    const float* above = GridRow(arg[kSource], gy - 1, size);
    const float* below = GridRow(arg[kSource], gy + 1, size);
    float* out = GridRow(arg[kDestination], gy, size);
    if (centre == nullptr || above == nullptr || below == nullptr || out == nullptr) {
        return;
    }
    // Offsets of the two neighbours along the axis, in floats within the row.
    const int64_t step = axis == 1 ? int64_t{kFloats} * size.d : kFloats;
    for (int32_t gx = 1; gx + 1 < size.w; ++gx) {
        for (int32_t gz = 1; gz + 1 < size.d; ++gz) {
            const int64_t i = kFloats * (int64_t{gx} * size.d + gz);
            // On axis 0 the neighbours sit at the same offset in the rows above and below; on the
            // other axes they are in the centre row, one column (D elements) or one bin away.
            const float* prev = axis == 0 ? above + i : centre + i - step;
            const float* next = axis == 0 ? below + i : centre + i + step;
            for (int c = 0; c < kFloats; ++c) {
                // Neighbours 0 and 4 around a centre of 8 give (0 + 4 + 16) / 4 = 5. All four
                // floats get the same weights, which keeps sums and count in proportion.
                out[i + c] = (prev[c] + next[c] + 2.0f * centre[i + c]) * 0.25f;
            }
        }
    }
}

enum class UpsampleSlot : size_t { kGrid, kGridWidth, kGridHeight, kDepth, kCount };

// Turns sums into means in place, so it must run once, after the last blur; a second run would
// divide again.
void BilateralStep3_Upsample(const std::vector<KernelArg>& args, int32_t gy) {
    using enum UpsampleSlot;
    const KernelSlots<UpsampleSlot> arg(args);
    if (!arg) {
        return;
    }
    const GridSize size = GridOf(arg);
    if (!size.valid() || gy < 0 || gy >= size.h) {
        return;
    }
    float* row = GridRow(arg[kGrid], gy, size);
    if (row == nullptr) {
        return;
    }
    const int64_t elements = int64_t{size.w} * size.d;
    for (int64_t i = 0; i < elements; ++i) {
        float* e = row + kFloats * i;
        // Elements the blur left without any count stay 0 instead of becoming NaN, which would
        // spread through the slicing of nearby pixels.
        if (e[3] != 0.0f) {
            e[0] /= e[3];
            e[1] /= e[3];
            e[2] /= e[3];
        }
    }
}

enum class InterpolateSlot : size_t {
    kSource,
    kDestination,
    kGrid,
    kWidth,
    kHeight,
    kGridWidth,
    kGridHeight,
    kDepth,
    kSpatialSigma,
    kRangeSigma,
    kStrength,
    kFaceData,
    kLevel,
    kLuma,
    kCount
};

void BilateralStep4_Interpolate(const std::vector<KernelArg>& args, int32_t y) {
    using enum InterpolateSlot;
    const KernelSlots<InterpolateSlot> arg(args);
    if (!arg) {
        return;
    }
    const int32_t width = arg.Int(kWidth);
    const int32_t height = arg.Int(kHeight);
    const GridSize size = GridOf(arg);
    const float s = arg.Float(kSpatialSigma);
    const float r = arg.Float(kRangeSigma);
    const int32_t strength = arg.Int(kStrength);
    const int32_t level = arg.Int(kLevel);
    const bool luma = arg.Int(kLuma) == 1;
    // The limit on level keeps the 64-bit shifts of x and y to level-0 coordinates from
    // overflowing.
    if (y < 0 || y >= height || width <= 0 || !size.valid() || !(s > 0.0f) || !(r > 0.0f) ||
        level < 0 || level > 30) {
        return;
    }
    const auto* in = RowOf<const uint16_t>(arg[kSource], y, YccRowBytes(width));
    auto* out = RowOf<uint16_t>(arg[kDestination], y, YccRowBytes(width));
    if (in == nullptr || out == nullptr) {
        return;
    }
    const std::vector<RecordMaskRows> maskRows =
        MaskRowsAt(MaskRecordsOf(smoothing::FaceDataOf(arg[kFaceData])), int64_t{y} << level);
    // Unlike the splat there is no rounding: y = 7 with sigma 4 gives 3.75, so row 3 and a
    // fraction of 0.75 for the weights.
    const float gy = static_cast<float>(y) / s + 2.0f;
    const auto iy = static_cast<int32_t>(gy);
    const CubicWeights wy = CatmullRomWeights(gy - static_cast<float>(iy));
    // The rows after iy stop at H - 2, because the blur never writes the last row and its zeros
    // would darken the result. With H = 10, iy = 7 reads rows 6, 7, 8 and 8.
    int32_t rowIndex[4] = {iy - 1, iy, iy < size.h - 2 ? iy + 1 : iy, 0};
    rowIndex[3] = iy < size.h - 3 ? iy + 2 : rowIndex[2];
    const float* grid[4];
    for (int k = 0; k < 4; ++k) {
        grid[k] = GridRow(arg[kGrid], std::clamp(rowIndex[k], 0, size.h - 1), size);
        if (grid[k] == nullptr) {
            return;
        }
    }
    for (int32_t x = 0; x < width; ++x) {
        const uint16_t* p = in + 4 * int64_t{x};
        const auto px = UnpackPackedPixel(p);
        const float gx = static_cast<float>(x) / s + 2.0f;
        const auto ix = static_cast<int32_t>(gx);
        const CubicWeights wx = CatmullRomWeights(gx - static_cast<float>(ix));
        const float gz = static_cast<float>(RangeOf(p)) / r + 2.0f;
        const auto iz = static_cast<int32_t>(gz);
        const CubicWeights wz = CatmullRomWeights(gz - static_cast<float>(iz));
        float sliced[3] = {0.0f, 0.0f, 0.0f};
        // Interpolates over range bins, then columns, then rows, 64 elements in all. Changing the
        // nesting would change the float rounding and so the output bytes.
        for (int ry = 0; ry < 4; ++ry) {
            float across[3] = {0.0f, 0.0f, 0.0f};
            for (int cx = 0; cx < 4; ++cx) {
                // Columns stop at W - 2 for the same reason as the rows; the bins below are
                // limited to 0..D-1 alone.
                const int32_t column = std::clamp(std::min(ix - 1 + cx, size.w - 2), 0, size.w - 1);
                float bins[3] = {0.0f, 0.0f, 0.0f};
                for (int bz = 0; bz < 4; ++bz) {
                    const int32_t bin = std::clamp(iz - 1 + bz, 0, size.d - 1);
                    const float* e = grid[ry] + kFloats * (int64_t{column} * size.d + bin);
                    for (int c = 0; c < 3; ++c) {
                        bins[c] += wz.w[bz] * e[c];
                    }
                }
                for (int c = 0; c < 3; ++c) {
                    across[c] += wx.w[cx] * bins[c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                sliced[c] += wy.w[ry] * across[c];
            }
        }
        const auto m = MasksAt(maskRows, int64_t{x} << level);
        const int32_t m6 = m[0], m8 = m[1], m4 = m[2], m3 = m[3], m10 = m[4];
        // The blend weight out of 4095, before it is floored at 0. Masks 8, 4, 6 and 10 lower it
        // and mask 3 raises it: strength 4048 with m8 = 20 and the rest 0 gives 4048 - 640 - 2048
        // = 1360.
        const int32_t base = strength - 32 * m8 - 16 * m4 - 32 * m6 - 12 * m10 + 8 * m3 - 2048;
        // A tent that weakens luma smoothing for middling values of mask 3: 32 at 65, its peak of
        // 1024 at 96, and 96 at 125.
        const int32_t q =
            (m3 >= 65 && m3 <= 125) ? 32 * std::max(0, 64 - std::max(128 - m3, m3 - 64)) : 0;
        int32_t newY = px.y;
        int32_t newCr = px.cr;
        int32_t newCb = px.cb;
        if (luma) {
            // Luma gets seven eighths of the weight: 1360 with q = 0 becomes 1190.
            const int32_t wY = std::max(0, base - q) * 7 / 8;
            // Multiplying by 0.0625 puts the pixel on the grid's scale. Luma 32000 is 2000 there;
            // with weight 1190 and a grid value of 1000 the mix is about 1709.4, stored as 27350.
            float v = (static_cast<float>(4095 - wY) * (static_cast<float>(px.y) * 0.0625f) +
                       static_cast<float>(wY) * sliced[0]) /
                      4095.0f;
            // The cubic weights can overshoot, so the mix is brought back into range before
            // scaling up.
            v = std::clamp(v, 0.0f, 4095.0f);
            newY = smoothing::TruncInto(v * 16.0f, 0, 43983);
        } else {
            const int32_t wC = std::max(0, base);
            // Chroma is signed, so there is no floor at 0 here. The parameter grid is the
            // interpolated value and hides the array of row pointers above.
            const auto blend = [&](int32_t value, float grid) {
                const float v =
                    (static_cast<float>(4095 - wC) * (static_cast<float>(value) * 0.0625f) +
                     static_cast<float>(wC) * grid) /
                    4095.0f * 16.0f;
                return smoothing::TruncInto(v, -22472, 22479);
            };
            newCr = blend(px.cr, sliced[1]);
            newCb = blend(px.cb, sliced[2]);
            // A rise of Cr to a positive value keeps a quarter of the change: 100 blended to 200
            // is stored as 125.
            if (newCr > 0 && newCr > px.cr) {
                newCr = (newCr + 3 * px.cr) / 4;
            }
            // Cb is judged by magnitude, so growth in either direction is damped: -100 blended to
            // -200 gives -125.
            if (std::abs(newCb) > std::abs(px.cb)) {
                newCb = (newCb + 3 * px.cb) / 4;
            }
        }
        uint16_t* o = out + 4 * int64_t{x};
        // The top bit of word 1 is the sign of the luma, whose magnitude is in word 0; the other
        // 15 bits pass through unchanged.
        const uint16_t alpha = p[1] & 0x7FFF;
        o[0] = static_cast<uint16_t>(std::abs(newY));
        o[1] = static_cast<uint16_t>(alpha | (newY < 0 ? 0x8000 : 0));
        // Chroma is stored in two's complement, unlike luma: -2 becomes 65534.
        o[2] = static_cast<uint16_t>(newCr);
        o[3] = static_cast<uint16_t>(newCb);
    }
}

}  // namespace vl
