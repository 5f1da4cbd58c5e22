/*
 * Moves pixels between the host's filter record and planar tiles. To read, it puts a rectangle and
 * a plane number into the record, calls advanceState and copies what the host then points to; to
 * write, it asks for output planes in the same way and fills them, blending through the mask. Lab
 * documents are converted to RGB after reading and back before writing. The rows of a plane may be
 * shared out over a row team, but the host is called outside those row loops. The first error is
 * kept, and every step reports failure as false.
 */
#include "plugin/CImagePSDataProvider.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/shell/CPhotoApplication.h"
#include "plugin/HostEntry.h"
#include "plugin/HostPreview.h"
#include "plugin/HostSamples.h"
#include "plugin/RowTeam.h"

namespace qv::plugin {

namespace {

// 1.0 in 16.16 fixed point; as input and mask rate it asks for the samples unscaled.
constexpr pshost::Fixed kFixedOne = 0x10000;
constexpr int16_t kPaddingNone = 255;
// Samples handed to the colour suite in one call. The suite takes the count as int16_t, so this
// must not exceed 32767.
constexpr size_t kLabBatch = 10000;
// The rows of a plane that one thread of a row team converts at a time: a few microseconds
// of work.
constexpr int32_t kBandRows = 4;

// Takes x before y, whereas VRect is filled in the order top, left, bottom, right.
pshost::VRect MakeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {y0, x0, y1, x1};
}

// Shifts rect by the top left corner of by and keeps its size; the right and bottom of by play no
// part. This turns coordinates relative to the filter rectangle into the host's: with by.left at
// 100, x from 0 to 50 becomes 100 to 150.
pshost::VRect Offset(pshost::VRect rect, const pshost::VRect& by) {
    return {rect.top + by.top, rect.left + by.left, rect.bottom + by.top, rect.right + by.left};
}

// The colour planes the host sends (one for grey or a single target channel, three for
// colour); 0 for any other layout.
int32_t ColourPlanes(int16_t layerPlanes, int16_t planes) {
    // The layer's count wins when it is set, and 0 falls back to the plain plane count. Two or
    // four planes give 0, which the callers turn into a parameter error.
    const int32_t count = layerPlanes != 0 ? layerPlanes : planes;
    return count == 1 || count == 3 ? count : 0;
}

// Writes one host row of colour samples: the result s over the existing o, through the
// mask when there is one.
template <typename HostSample, typename Source, typename ToHost>
void WriteColourRow(HostSample* out, const Source* source, const uint8_t* mask, int32_t width,
                    ToHost toHost) {
    if (!mask) {
        for (int32_t x = 0; x < width; ++x) {
            out[x] = static_cast<HostSample>(toHost(source[x]));
        }
        return;
    }
    for (int32_t x = 0; x < width; ++x) {
        // The old sample is read from out and replaced in place, so a row must be run only once; a
        // second run would blend the result again.
        out[x] = static_cast<HostSample>(BlendThroughMask(toHost(source[x]), out[x], mask[x]));
    }
}

// Lowers one host row of the layer's transparency to the result's t (framework 16-bit
// samples); fully opaque samples leave the layer's own.
void LowerTransparencyRow(uint8_t* out, const uint16_t* t, int32_t width, bool sixteen) {
    for (int32_t x = 0; x < width; ++x) {
        if (t[x] == 65535) {
            continue;
        }
        if (sixteen) {
            auto* o = reinterpret_cast<uint16_t*>(out);
            // Brought to the host's 16-bit scale before the comparison. The minimum can only lower
            // the layer's transparency, never raise it.
            o[x] = std::min<uint16_t>(o[x], FrameworkToHostSixteen(t[x]));
        } else {
            // Eight-bit hosts get the high byte: 0x80FF becomes 0x80.
            out[x] = std::min<uint8_t>(out[x], static_cast<uint8_t>(t[x] >> 8));
        }
    }
}

}  // namespace

int32_t CImagePSDataProvider::GetWidth() {
    return record ? record->filterRect.right - record->filterRect.left : 0;
}

int32_t CImagePSDataProvider::GetHeight() {
    return record ? record->filterRect.bottom - record->filterRect.top : 0;
}

int32_t CImagePSDataProvider::GetDepth() const {
    return record ? record->depth : 0;
}

// Reads the record without a check, so callers make sure that there is one.
bool CImagePSDataProvider::IsLab() const {
    return record->imageMode == pshost::kModeLab || record->imageMode == pshost::kModeLab48;
}

// Keeps the first error only, so that failures that follow from it do not hide the cause. A code
// of 0 is stored as kParamErr, because 0 in failure means that nothing failed. The result is
// always false, so that callers can return it directly.
bool CImagePSDataProvider::Fail(int32_t code) {
    if (failure == 0) {
        failure = code != 0 ? code : pshost::kParamErr;
    }
    return false;
}

// Asks the host for one plane of the rectangles already set in the record. Low and high plane are
// equal, so one plane comes with each call, and the record's data pointer and row bytes have to be
// read anew afterwards.
bool CImagePSDataProvider::AdvanceTo(int16_t plane, bool output) {
    if (output) {
        record->outLoPlane = record->outHiPlane = plane;
    } else {
        record->inLoPlane = record->inHiPlane = plane;
    }
    const pshost::OSErr answer = record->advanceState();
    StoreHostResult(answer);
    // A cancel by the user is also passed on to the owner; it then counts as a failure like any
    // other answer.
    if (answer == pshost::kUserCanceledErr && owner) {
        owner->SetCancelled(true);
    }
    if (answer != pshost::kNoErr) {
        return Fail(answer);
    }
    return true;
}

// Copies the plane that the last AdvanceTo brought in. Eight-bit rows are copied as they are;
// 16-bit ones go to the framework's 16-bit scale or, when sixteen is false, down to 8 bits.
// Callers set sixteen only for a 16-bit host, since an 8-bit row fills just width bytes of the
// target.
bool CImagePSDataProvider::CopyInputPlane(uint8_t* target, int64_t targetRowBytes, int32_t width,
                                          int32_t height, bool sixteen) {
    const bool hostSixteen = record->depth == 16;
    const int64_t hostRow = int64_t{width} * (hostSixteen ? 2 : 1);
    // Rows shorter than the width needs are refused before they are read: 100 pixels at 16 bits
    // need 200 bytes.
    if (!record->inData || record->inRowBytes < hostRow) {
        return Fail(pshost::kParamErr);
    }
    const auto* in = static_cast<const uint8_t*>(record->inData);
    const int64_t inRowBytes = record->inRowBytes;
    // A row touches only its own part of the source and target, so bands can run in any order and
    // on any thread.
    RowTeam::ForRows(team, height, kBandRows, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const uint8_t* row = in + static_cast<int64_t>(y) * inRowBytes;
            uint8_t* out = target + static_cast<int64_t>(y) * targetRowBytes;
            if (!hostSixteen) {
                std::memcpy(out, row, static_cast<size_t>(width));
                continue;
            }
            const auto* samples = reinterpret_cast<const uint16_t*>(row);
            if (sixteen) {
                auto* words = reinterpret_cast<uint16_t*>(out);
                for (int32_t x = 0; x < width; ++x) {
                    words[x] = HostToFrameworkSixteen(samples[x]);
                }
            } else {
                for (int32_t x = 0; x < width; ++x) {
                    out[x] = HostSixteenToEight(samples[x]);
                }
            }
        }
    });
    return true;
}

// Sizes the tile's buffers and has ReadHostStripe fill them, with rows that have no padding.
// Colour always gets three planes, even for grey; the mask takes one byte a pixel at any depth,
// and transparency has the sample size of the colour. A 16-bit tile of 100 by 50 pixels thus needs
// 100 * 50 * 3 * 2 = 30000 bytes of colour.
bool CImagePSDataProvider::ReadHostTile(CImageTileData* tile, int32_t x0, int32_t y0, int32_t x1,
                                        int32_t y1, bool eightBitOnly) {
    if (!record || !tile || x1 <= x0 || y1 <= y0) {
        return Fail(pshost::kParamErr);
    }
    const int32_t width = x1 - x0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(y1 - y0);
    const size_t sampleBytes = !eightBitOnly && record->depth == 16 ? 2 : 1;
    try {
        tile->Colour().resize(pixels * 3 * sampleBytes);
        if (record->haveMask) {
            tile->Mask().resize(pixels);
        }
        if (record->inTransparencyMask != 0) {
            tile->Transparency().resize(pixels * sampleBytes);
        }
    } catch (const std::bad_alloc&) {
        return Fail(pshost::kMemFullErr);
    }
    StripeTarget target;
    target.colour = tile->Colour().data();
    target.rowBytes = static_cast<int64_t>(width * sampleBytes);
    target.mask = record->haveMask ? tile->Mask().data() : nullptr;
    target.maskRowBytes = width;
    target.transparency = record->inTransparencyMask != 0 ? tile->Transparency().data() : nullptr;
    return ReadHostStripe(target, x0, y0, x1, y1, eightBitOnly);
}

// Reads the colour planes with the mask, then the transparency, and converts Lab to RGB in place
// at the end. The coordinates are relative to filterRect. After a failure the target may be partly
// filled.
bool CImagePSDataProvider::ReadHostStripe(const StripeTarget& target, int32_t x0, int32_t y0,
                                          int32_t x1, int32_t y1, bool eightBitOnly) {
    if (!record || !record->advanceState || !target.colour || x1 <= x0 || y1 <= y0) {
        return Fail(pshost::kParamErr);
    }
    const int32_t width = x1 - x0;
    const int32_t height = y1 - y0;
    const bool sixteen = !eightBitOnly && record->depth == 16;
    const int64_t sampleBytes = sixteen ? 2 : 1;
    const int32_t planes = ColourPlanes(record->inLayerPlanes, record->planes);
    // Checked before the host is asked for anything. The transparency has no row size of its own:
    // it is written with the colour's rowBytes.
    if (planes == 0 || target.rowBytes < width * sampleBytes ||
        (record->haveMask && (!target.mask || target.maskRowBytes < width)) ||
        (record->inTransparencyMask != 0 && !target.transparency)) {
        return Fail(pshost::kParamErr);
    }

    record->inRect = Offset(MakeRect(x0, y0, x1, y1), record->filterRect);
    record->inputRate = record->maskRate = kFixedOne;
    record->inputPadding = record->maskPadding = kPaddingNone;
    // An empty rectangle asks the host for no mask data.
    record->maskRect = record->haveMask ? record->inRect : pshost::VRect{};

    // Planes follow each other at this distance: with 200 bytes a row and 10 rows, plane 2 starts
    // at byte 4000.
    const int64_t planeBytes = height * target.rowBytes;
    for (int32_t plane = 0; plane < planes; ++plane) {
        if (!AdvanceTo(static_cast<int16_t>(plane), false) ||
            !CopyInputPlane(target.colour + plane * planeBytes, target.rowBytes, width, height,
                            sixteen)) {
            return false;
        }
        // One mask serves all the colour planes, so it is copied once, along with plane 0.
        if (plane == 0 && record->haveMask) {
            if (!record->maskData || record->maskRowBytes < width) {
                return Fail(pshost::kParamErr);
            }
            const auto* maskIn = static_cast<const uint8_t*>(record->maskData);
            const int64_t maskInRowBytes = record->maskRowBytes;
            RowTeam::ForRows(team, height, kBandRows, [&](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; ++y) {
                    std::memcpy(target.mask + y * target.maskRowBytes, maskIn + y * maskInRowBytes,
                                static_cast<size_t>(width));
                }
            });
        }
    }
    // Grey is repeated in the second and third plane, so that users of the tile find three planes
    // in either case.
    if (planes == 1) {
        std::memcpy(target.colour + planeBytes, target.colour, static_cast<size_t>(planeBytes));
        std::memcpy(target.colour + 2 * planeBytes, target.colour, static_cast<size_t>(planeBytes));
    }
    if (record->inTransparencyMask != 0) {
        // The transparency is the plane right after the colours: index 3 for colour, 1 for grey.
        if (!AdvanceTo(static_cast<int16_t>(planes), false) ||
            !CopyInputPlane(target.transparency, target.rowBytes, width, height, sixteen)) {
            return false;
        }
    }
    if (IsLab()) {
        // The planes' row ends (padding) are converted too: nothing reads them.
        const auto samples = static_cast<uint64_t>(planeBytes / sampleBytes);
        // The count includes the row ends, because ConvertLabTile takes it as the distance between
        // planes as well.
        const int32_t code = ConvertLabTile(target.colour, sixteen, samples, true);
        if (code != 0) {
            return Fail(code);
        }
    }
    return true;
}

// Writes one result tile to the host and reports progress. The planes in pixels follow each other,
// and both strides count samples, not bytes; the transparency is 16-bit at any document depth.
// Without pixels nothing is written, but the stripe is still counted, so progress moves on.
bool CImagePSDataProvider::WriteHostTile(const void* pixels, const void* transparency,
                                         const uint8_t* mask, int32_t x0, int32_t y0, int32_t x1,
                                         int32_t y1, int32_t stripeCount, int32_t rowStride,
                                         int32_t transparencyStride) {
    if (!record || !record->advanceState || x1 <= x0 || y1 <= y0) {
        return Fail(pshost::kParamErr);
    }
    const int32_t width = x1 - x0;
    const int32_t height = y1 - y0;
    const bool sixteen = record->depth == 16;
    const int32_t planes = ColourPlanes(record->outLayerPlanes, record->planes);
    if (pixels && (planes == 0 || rowStride < width ||
                   (transparency && WritesTransparency() && transparencyStride < width))) {
        return Fail(pshost::kParamErr);
    }
    const size_t planeSamples = static_cast<size_t>(rowStride) * static_cast<size_t>(height);
    const size_t sampleBytes = sixteen ? 2 : 1;

    // Lab documents take the result converted back; the caller's pixels stay as they are.
    std::vector<uint8_t> converted;
    if (pixels && IsLab()) {
        try {
            converted.assign(static_cast<const uint8_t*>(pixels),
                             static_cast<const uint8_t*>(pixels) + planeSamples * 3 * sampleBytes);
        } catch (const std::bad_alloc&) {
            return Fail(pshost::kMemFullErr);
        }
        const int32_t code = ConvertLabTile(converted.data(), sixteen, planeSamples, false);
        if (code != 0) {
            return Fail(code);
        }
        // From here on pixels points into converted, which therefore has to live until the planes
        // are written.
        pixels = converted.data();
    }

    const pshost::VRect rect = MakeRect(x0, y0, x1, y1);
    record->outRect = record->inRect = record->maskRect = rect;
    record->inputRate = record->maskRate = kFixedOne;
    record->inputPadding = record->maskPadding = kPaddingNone;
    if (pixels) {
        record->outRect = record->inRect = Offset(rect, record->filterRect);
        record->maskRect = record->haveMask ? record->outRect : pshost::VRect{};
        const bool withTransparency = transparency && WritesTransparency();
        // The transparency goes last: with three colour planes the total is 4 and plane 3 is the
        // transparency.
        const int32_t total = planes + (withTransparency ? 1 : 0);
        const int64_t hostRow = int64_t{width} * static_cast<int64_t>(sampleBytes);
        for (int32_t plane = 0; plane < total; ++plane) {
            if (!AdvanceTo(static_cast<int16_t>(plane), true)) {
                // A write that fails midway must not leave its request in the record.
                ClearRectangles();
                return false;
            }
            // Checked for each plane, because every advance may give a new pointer and row size.
            if (!record->outData || record->outRowBytes < hostRow) {
                ClearRectangles();
                return Fail(pshost::kParamErr);
            }
            const bool isTransparency = plane == planes;
            auto* outData = static_cast<uint8_t*>(record->outData);
            const int64_t outRowBytes = record->outRowBytes;
            RowTeam::ForRows(team, height, kBandRows, [&](int32_t first, int32_t end) {
                for (int32_t y = first; y < end; ++y) {
                    uint8_t* out = outData + static_cast<int64_t>(y) * outRowBytes;
                    // The mask has no stride of its own: its rows lie width bytes apart even where
                    // rowStride is larger.
                    const uint8_t* rowMask = mask ? mask + static_cast<size_t>(y) * width : nullptr;
                    if (isTransparency) {
                        LowerTransparencyRow(out,
                                             static_cast<const uint16_t*>(transparency) +
                                                 static_cast<size_t>(y) * transparencyStride,
                                             width, sixteen);
                        continue;
                    }
                    // An offset in samples, applied after the cast to the sample type. With
                    // rowStride 120 and height 10, row 2 of plane 1 starts at 1 * 1200 + 2 * 120 =
                    // 1440.
                    const size_t start = plane * planeSamples + static_cast<size_t>(y) * rowStride;
                    if (sixteen) {
                        WriteColourRow(reinterpret_cast<uint16_t*>(out),
                                       static_cast<const uint16_t*>(pixels) + start, rowMask, width,
                                       [](uint16_t v) { return FrameworkToHostSixteen(v); });
                    } else {
                        WriteColourRow(out, static_cast<const uint8_t*>(pixels) + start, rowMask,
                                       width, [](uint8_t v) { return uint32_t{v}; });
                    }
                }
            });
        }
    }
    ++writtenStripes;
    // Capped, so that extra writes cannot push the progress past the total. It is reported at
    // every second stripe and at the last one: of 5 stripes, after 2, 4 and 5.
    const int32_t done = std::min(stripeCount, writtenStripes);
    if (record->progressProc && (done % 2 == 0 || done == stripeCount)) {
        record->progressProc(done, stripeCount);
    }
    ClearRectangles();
    return true;
}

int32_t CImagePSDataProvider::DrawTile(WinControlDC* surface, CViewImageTileBase* tile, float left,
                                       float top, float right, float bottom, bool recreate) {
    return DrawHostPreview(record, surface, tile, nullptr, left, top, right, bottom, recreate);
}

void CImagePSDataProvider::GetPixelColor(const ui::image::CImage* image, int32_t x, int32_t y,
                                         uint32_t* colour) {
    GetPixelColorAt(image, x, y, colour);
}

// Leaves no request pending in the record once a write has ended. Reading does not call this, so
// its rectangles stay set until the next request replaces them.
void CImagePSDataProvider::ClearRectangles() {
    record->inRect = record->outRect = record->maskRect = pshost::VRect{};
}

// Converts three planes in place between Lab and RGB with the host's colour suite. The suite wants
// interleaved samples, so each batch is gathered into a buffer, converted and spread back over the
// planes. It returns 0 or an error code; after an error part of the planes may already be changed,
// so the caller must not use them.
int32_t ConvertLabTile(void* planes, bool sixteen, uint64_t planeSamples, bool labToRgb) {
    const auto* suite = static_cast<const pshost::PSColorSpaceSuite*>(ColorSpaceSuite().Acquire());
    if (!suite) {
        return ColorSpaceSuite().LastError();
    }
    const pshost::ColorSpace from = labToRgb ? pshost::kColorSpaceLab : pshost::kColorSpaceRGB;
    const pshost::ColorSpace to = labToRgb ? pshost::kColorSpaceRGB : pshost::kColorSpaceLab;
    // Only the function for the depth in use has to exist.
    if (sixteen ? !suite->Convert16 : !suite->Convert8) {
        return pshost::kSPBadParameterError;
    }
    // Only the buffer for the depth in use gets memory, with four channels for each sample of a
    // batch.
    std::vector<uint16_t> wide(sixteen ? kLabBatch * 4 : 0);
    std::vector<uint8_t> narrow(sixteen ? 0 : kLabBatch * 4);
    auto* bytes = static_cast<uint8_t*>(planes);
    auto* words = static_cast<uint16_t*>(planes);
    for (uint64_t first = 0; first < planeSamples; first += kLabBatch) {
        // The last batch may be short: 25000 samples go as 10000, 10000 and 5000.
        const auto count = static_cast<size_t>(std::min<uint64_t>(kLabBatch, planeSamples - first));
        int32_t answer = 0;
        if (sixteen) {
            for (size_t i = 0; i < count; ++i) {
                // The suite's samples have four channels. The three colours take the last ones, so
                // the first is set to 0 and skipped on the way back.
                wide[i * 4] = 0;
                for (size_t c = 0; c < 3; ++c) {
                    // The suite works in the host's 16-bit scale, so values are converted on the
                    // way in and again on the way out.
                    wide[i * 4 + 1 + c] =
                        FrameworkToHostSixteen(words[c * planeSamples + first + i]);
                }
            }
            answer = suite->Convert16(from, to, wide.data(), static_cast<int16_t>(count));
            for (size_t i = 0; i < count; ++i) {
                for (size_t c = 0; c < 3; ++c) {
                    words[c * planeSamples + first + i] =
                        HostToFrameworkSixteen(wide[i * 4 + 1 + c]);
                }
            }
        } else {
            for (size_t i = 0; i < count; ++i) {
                narrow[i * 4] = 0;
                for (size_t c = 0; c < 3; ++c) {
                    narrow[i * 4 + 1 + c] = bytes[c * planeSamples + first + i];
                }
            }
            answer = suite->Convert8(from, to, narrow.data(), static_cast<int16_t>(count));
            for (size_t i = 0; i < count; ++i) {
                for (size_t c = 0; c < 3; ++c) {
                    bytes[c * planeSamples + first + i] = narrow[i * 4 + 1 + c];
                }
            }
        }
        if (answer != 0) {
            return answer;
        }
    }
    return 0;
}

}  // namespace qv::plugin
