/*
 * Samples skin pixels into a histogram of hue, saturation and luma and reduces it to one colour
 * range per face key. VLFilterBuildColorMask fills a StageInput from the table and runs the stage;
 * BuildColorMap collects the masks, AccumulateSkinHistogram weighs the pixels into bins, and
 * HistogramToColorRange turns the bins into the range. The ranges go to the output map and also
 * into the settings of the caller's faces. The whole-image entry is written last, because it
 * copies a range found for a face.
 */
#include "engines/portrait/MaskColorProcessor.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "compute/StageTimer.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/PortraitColour.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/SmoothingRows.h"

namespace {

using qv::filter::xImage;

// Where a pixel's red, green and blue lie in a row, by format.
struct RgbLayout {
    int offsets[3];  // of red, green, blue: samples within a pixel, or planes
    int pixelSamples;
    bool planar;
    bool wide;
};

// On false the layout stays unset, so test the result before reading it. A fourth channel is
// skipped over but never sampled.
bool RgbLayoutOf(int32_t format, RgbLayout& layout) {
    switch (format) {
        case vl::format::kRgb8Planar:
        case vl::format::kRgba8Planar:
            layout = {{0, 1, 2}, 1, true, false};
            return true;
        case vl::format::kRgb16Planar:
        case vl::format::kRgba16Planar:
            layout = {{0, 1, 2}, 1, true, true};
            return true;
        case vl::format::kBgr8:
            layout = {{2, 1, 0}, 3, false, false};
            return true;
        case vl::format::kRgb16:
            layout = {{0, 1, 2}, 3, false, true};
            return true;
        case vl::format::kBgra8:
            layout = {{2, 1, 0}, 4, false, false};
            return true;
        case vl::format::kRgba16:
            layout = {{0, 1, 2}, 4, false, true};
            return true;
        default:
            return false;
    }
}

// Channel c of pixel x of a row on the 16-bit scale (8-bit samples x 256).
int32_t SampleAt(const RgbLayout& layout, const uint8_t* row, uint64_t planeBytes, int64_t x,
                 int c) {
    // The index counts samples, while the plane step below counts bytes and is added before the
    // cast to 16 bits. In kBgra8, red of pixel 5 is sample 5 x 4 + 2 = 22.
    const uint64_t index = layout.planar
                               ? static_cast<uint64_t>(x)
                               : static_cast<uint64_t>(x) * layout.pixelSamples + layout.offsets[c];
    const uint8_t* base = layout.planar ? row + layout.offsets[c] * planeBytes : row;
    return layout.wide ? reinterpret_cast<const uint16_t*>(base)[index] : base[index] * 256;
}

}  // namespace

// Takes the largest value among the face's masks, so overlapping masks do not add up. A face
// without masks gives 0, which leaves its pixels at full weight in the histogram.
int32_t FaceMaskValueAt(int64_t face, const FaceMask1Map& masks, int64_t column, int64_t row) {
    const auto found = masks.find(face);
    if (found == masks.end()) {
        return 0;
    }
    int32_t best = 0;
    for (const auto& [id, entry] : found->second) {
        best = std::max(best, vl::smoothing::MaskAt(entry.image.get(), column, row));
    }
    return best;
}

// Adds a weight per sampled pixel to its bin, then writes the range under key. With no pixel
// sampled, or an unsupported format, the range is still written from an all-zero histogram: hue
// 62, saturation 0, luminance 1, latitude 71.
void AccumulateSkinHistogram(MASK_HSLL& out, int32_t key, const xImage& image, int64_t face,
                             const FaceRect& region, const FaceMask1Map& masks,
                             const SamplingOptions& options) {
    SkinHistogram histogram(kSkinHistogramBins, 0);
    RgbLayout layout;
    const auto width = static_cast<int64_t>(image.GetWidth());
    const auto height = static_cast<int64_t>(image.GetHeight());
    if (image.GetBuffer() != nullptr && RgbLayoutOf(image.GetFormat(), layout)) {
        const bool faceMode = !options.plain;
        const FaceRect area =
            faceMode || options.faceRegion
                ? region
                : FaceRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        const int64_t hh = (int64_t{area.bottom} - area.top) / 2;
        const int64_t hw = (int64_t{area.right} - area.left) / 2;
        // Half the longer side of the area; the centre weighting below reaches its lowest value at
        // this distance.
        const int64_t r0 = std::max(hh, hw);
        const int64_t cx = area.left + hw;
        const int64_t cy = area.top + hh;
        const float share = static_cast<float>((int64_t{area.bottom} - area.top) *
                                               (int64_t{area.right} - area.left)) /
                            static_cast<float>(width * height);
        // The sampling step grows with the area's share of the image and the image's shorter side,
        // which limits the work on large faces. In a 6000 x 4000 image an area covering everything
        // gives step 8, one covering half gives 4, and small faces stay at 2.
        const auto step = std::max<int64_t>(
            2, static_cast<int64_t>(share * 100.0f *
                                        (static_cast<float>(std::min(width, height)) / 2000.0f) *
                                        4.0f / 100.0f +
                                    0.5f));
        // The region may reach past the image, so both loops are clipped to it, while the centre
        // and the mask offsets still refer to the unclipped area.
        for (int64_t y = std::max<int64_t>(area.top, 0); y < std::min<int64_t>(area.bottom, height);
             y += step) {
            const uint8_t* row = image.GetBuffer()->RowPointer(static_cast<int32_t>(y));
            if (row == nullptr) {
                continue;
            }
            const qv::parallel::ChunkInfo chunk =
                image.GetBuffer()->GetChunkInfo(static_cast<int32_t>(y));
            // Planes follow one another within a chunk, so their distance comes from the chunk
            // holding this row and is looked up per row.
            const uint64_t planeBytes = chunk.rows * chunk.rowBytes;
            for (int64_t x = std::max<int64_t>(area.left, 0);
                 x < std::min<int64_t>(area.right, width); x += step) {
                const vl::Hsl16 hsl = vl::RgbToHsl16(SampleAt(layout, row, planeBytes, x, 0),
                                                     SampleAt(layout, row, planeBytes, x, 1),
                                                     SampleAt(layout, row, planeBytes, x, 2));
                int64_t lum = static_cast<int64_t>(hsl.l / 255.0 + 0.5);
                if (faceMode) {
                    lum = static_cast<int64_t>(static_cast<double>(lum) * 1.2);
                }
                // An hsl.l of 65535 gives 257, or 308 after the face gain; the cap keeps lum >> 3
                // within 0..31.
                lum = std::min<int64_t>(lum, 255);
                int64_t hb = std::min(hsl.h, 65535) >> 8;
                // Hue is circular: the top four of 256 steps lie next to 0, so face mode counts
                // them there. Plain mode drops them at the next test.
                if (faceMode && hb >= 252) {
                    hb = 0;
                }
                // Hues from step 32 up are left out, which also keeps the bin index in range.
                if (hb >= 32) {
                    continue;
                }
                // Hue is the highest digit, then saturation, then luma, each 0..31. Hue 5,
                // saturation 40000 and luma 200 give (5 x 32 + 19) x 32 + 25 = 5753.
                // HistogramToColorRange splits the index the same way, so the two must change
                // together.
                const int64_t bin = (hb * 32 + (std::min(hsl.s, 65535) >> 11)) * 32 + (lum >> 3);
                // The mask is addressed from the region's corner at half the image's resolution,
                // hence the shifts by 1.
                const int32_t ag = faceMode ? FaceMaskValueAt(face, masks, (x - area.left) >> 1,
                                                              (y - area.top) >> 1)
                                            : 0;
                // Falls from 1.0 at mask 0 to 0.5 at mask 255, so a fully masked pixel still
                // counts half.
                const double fm = 1.0 - (1.0 - (255.0 - ag) / 255.0) * 0.5;
                double s = 1.0;
                if (options.weighted || faceMode) {
                    const double dx = static_cast<double>(x - cx);
                    const double dy = static_cast<double>(y - cy);
                    const double d = std::sqrt(dx * dx + dy * dy);
                    // Falls linearly from 1 at the centre to 1/3 at distance r0 and stays there
                    // beyond it. A zero radius gives 1 instead of dividing by zero.
                    double a = r0 > 0 ? 1.0 - 2.0 * std::min(d, static_cast<double>(r0)) /
                                                  (3.0 * static_cast<double>(r0))
                                      : 1.0;
                    // Only step 31 gets here, and its weight drops to a thirtieth.
                    if (hb > 30) {
                        a = a * static_cast<double>(32 - hb) / 30.0;
                    }
                    // Luma enters squared, favouring bright skin: luma 128 gives 0.5 x 0.5 = 0.25,
                    // and luma below 8 adds nothing.
                    const double lf = static_cast<double>(lum / 8) * 0.03125;
                    s = lf * a * lf;
                }
                // The factor of a million keeps fractional weights in integer bins: 0.25 is stored
                // as 250000.
                histogram[static_cast<size_t>(bin)] +=
                    static_cast<int64_t>(fm * s * 100.0 * 100.0 * 100.0);
            }
        }
    }
    HistogramToColorRange(out, key, histogram, 60, 2.0);
}

// The 10000 heaviest bins give the mean colour and the first 5000 of them its extent, from which
// the latitude follows. Arguments that fail the check leave out without a new entry.
void HistogramToColorRange(MASK_HSLL& out, int32_t key, const SkinHistogram& histogram,
                           int32_t minimumLatitude, double spread) {
    if (minimumLatitude <= 0 || spread <= 0 || histogram.size() < kSkinHistogramBins) {
        return;
    }
    std::vector<int32_t> order(kSkinHistogramBins);
    std::iota(order.begin(), order.end(), 0);
    // Equal weights keep ascending bin order, so the spread below is reproducible.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return histogram[a] > histogram[b]; });
    int64_t minL = 32, maxL = -1, minT = 32, maxT = -1, minM = 32, maxM = -1;
    double sum = 0, sumL = 0, sumT = 0, sumM = 0;
    for (int i = 0; i < 10000; ++i) {
        const int64_t p = order[i];
        const int64_t l = p / 1024, t = (p % 1024) / 32, m = p % 32;
        int64_t w = histogram[static_cast<size_t>(p)];
        // The part r escapes the fading at the hue ends below; it is largest for dark bins, being
        // all of w at m = 0.
        const int64_t r = (128 - m) * w / 128;
        if (l < 6) {
            w = (w - r) * l / 6 + r;
        } else if (l > 26) {
            w = (w - r) * (32 - l) / 6 + r;
        }
        // Favours hue bin 16 and cancels bin 0 entirely. With w = 12800, l = 3 and m = 16, r is
        // 11200, the fading gives 12000 and this line leaves 4079.
        w = w - (16 - l) * (16 - l) * w / 256;
        // Extents ignore the weights, so empty bins count too when fewer than 5000 are filled.
        if (i < 5000) {
            minL = std::min(minL, l), maxL = std::max(maxL, l);
            minT = std::min(minT, t), maxT = std::max(maxT, t);
            minM = std::min(minM, m), maxM = std::max(maxM, m);
        }
        sum += static_cast<double>(w);
        sumL += static_cast<double>(w) * static_cast<double>(l);
        sumT += static_cast<double>(w) * static_cast<double>(t);
        sumM += static_cast<double>(w) * static_cast<double>(m);
    }
    // A zero sum means the weighted sums are zero as well, so the mean becomes 0 without a
    // division.
    const double meanL = sum > 0 ? sumL / sum : sumL;
    const double meanT = sum > 0 ? sumT / sum : sumT;
    const double meanM = sum > 0 ? sumM / sum : sumM;
    // Saturation extent counts half and hue extent four thirds. Extents of 20 in luma, 24 in
    // saturation and 12 in hue give max(20, 12, 16) = 20.
    const int64_t width = std::max({maxM - minM, (maxT - minT) / 2, (maxL - minL) * 25600 / 19200});
    int64_t lat = std::min<int64_t>(100, width * static_cast<int64_t>(spread));
    // Moves the latitude a quarter of the way to 100. A width of 20 with spread 2 gives 40, then
    // 55, which a minimum of 60 raises to 60.
    lat = lat + (100 - lat) / 4;
    lat = std::max<int64_t>(lat, minimumLatitude);

    MASK_HSLL_RANGE& range = out[key];
    // Hue bin l holds hues 256 l .. 256 l + 255; the mask stage turns the hue key v back
    // into v x 76.8 - 4608, so the key is the bin centre mapped forward, rounded.
    range.hue = std::clamp(
        static_cast<int32_t>(std::lround((256.0 * meanL + 128.0 + 4608.0) / 76.8)), 0, 200);
    // Saturation uses the lower edge of the mean bin and luminance its centre, both as percentages
    // of 255: bins 19 and 25 give 59 and 80.
    range.saturation = static_cast<int32_t>(meanT * 8 * 100 / 255);
    range.luminance = std::min(100, static_cast<int32_t>((meanM + 0.5) * 8 * 100 / 255));
    range.latitude = static_cast<int32_t>(lat);
    range.hueFuzziness = 100;
    range.lumaFuzziness = 50;
}

// The two members point at the caller's records only while BuildColorMap runs and are cleared
// afterwards, so no later call can reach records that are gone.
bool MaskColorProcessor::Process(StageInput* input, StageOutput* output) {
    if (input == nullptr || output == nullptr || input->image == nullptr) {
        return false;
    }
    input_ = input;
    output_ = output;
    const bool built = BuildColorMap();
    input_ = nullptr;
    output_ = nullptr;
    return built;
}

bool MaskColorProcessor::BuildColorMap() {
    FaceMap empty;
    FaceMap& faces = input_->faces != nullptr ? *input_->faces : empty;
    // The whole-image entry takes the colours of the last face with an area.
    int64_t chosen = kWholeImageKey;
    for (const auto& [key, face] : faces) {
        if (key != kWholeImageKey &&
            int64_t{face.region.right - face.region.left} * (face.region.bottom - face.region.top) >
                0) {
            chosen = key;
        }
    }
    output_->colors = std::make_shared<MaskColorMap>();
    MaskColorMap& colors = *output_->colors;
    // Only mask 1 of each face is handed on, so other masks in the feature set do not affect the
    // weights.
    FaceMask1Map masks;
    if (input_->faceFeatures != nullptr) {
        for (const auto& [key, set] : *input_->faceFeatures) {
            const auto mask1 = set.find(1);
            if (mask1 != set.end()) {
                masks[key][1] = mask1->second;
            }
        }
    }
    SamplingOptions options{input_->plainSampling, input_->sampleFaceRegion,
                            input_->weightedSampling};
    if (!options.plain) {
        options.weighted = true;
    }
    RgbLayout layout;
    // An unsupported format skips the sampling but not the stage: the whole-image entry is still
    // made, without ranges, and the result is true.
    if (RgbLayoutOf(input_->image->GetFormat(), layout)) {
        for (auto& [key, face] : faces) {
            // The whole-image entry is sampled only when it stands alone. Beside other entries its
            // colours come from the copy below and its settings stay as they were.
            if (key == kWholeImageKey && faces.size() >= 2) {
                continue;
            }
            MASK_HSLL& face_colours = colors[key];
            AccumulateSkinHistogram(face_colours, 0, *input_->image, key, face.region, masks,
                                    options);
            face.settings = face_colours;
        }
    }
    // Looking up a key that was not sampled creates an empty entry, so this also works without
    // faces.
    const MASK_HSLL chosenColours = colors[chosen];
    colors[kWholeImageKey] = chosenColours;
    return true;
}

// Runs the colour stage on the table's own inputs. The faces are shared with the stage, so their
// settings change in place, while maskColors is replaced only on success.
bool VLFilterBuildColorMask(FilterDataTab* tab) {
    if (tab == nullptr) {
        return false;
    }
    const qv::filter::processor::StageTimer timer("_L_D_INIT[Mask]");
    StageInput input;
    input.image = tab->source;
    input.faces = tab->faces;
    input.faceFeatures = tab->faceFeatures;
    input.plainSampling = tab->plainSampling;
    input.sampleFaceRegion = tab->sampleFaceRegion;
    input.weightedSampling = tab->weightedSampling;
    StageOutput output;
    MaskColorProcessor stage(tab->device);
    if (!stage.Process(&input, &output) || output.colors == nullptr) {
        return false;
    }
    tab->maskColors = *output.colors;
    return true;
}
