#pragma once
// The skin-colour sampling pass (not part of a filter run): a weighted 32 x 32 x 32
// histogram of hue, saturation and luminance over the skin-hued pixels of every face's
// region, whose most populated bins give one colour range per face in the units of the
// skin-colour keys. Reads StageInput::image, faces, faceFeatures and the three sampling
// options; writes StageOutput::colors (a new map: the sampled faces and key -1) and the
// settings of every sampled face record. Launches no kernel.

#include <cstdint>
#include <vector>

#include "compute/ProcessorBase.h"
#include "engines/portrait/MaskColorMap.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

namespace qv::filter {
class xImage;
}

// The histogram of one face: 32768 bins, index (hue bin x 32 + saturation bin) x 32 +
// luminance bin.
using SkinHistogram = std::vector<int64_t>;
inline constexpr int kSkinHistogramBins = 32 * 32 * 32;

// Face mask 1 of every face that has one, by face key.
using FaceMask1Map = std::map<int64_t, FaceMaskSet>;

struct SamplingOptions {
    bool plain = false;      // plain mode; false: face mode
    bool faceRegion = true;  // sample the region (else the whole image, plain mode only)
    bool weighted = true;    // weigh samples by distance from the centre and luminance
};

// The largest byte at (column, row) of the face's masks in the map; 0 for a face without
// masks, a mask without pixels or a position outside it.
int32_t FaceMaskValueAt(int64_t face, const FaceMask1Map& masks, int64_t column, int64_t row);

// The histogram of one face's region of the image (or of the whole image), turned into the
// range `key` of `out` by HistogramToColorRange with minimum latitude 60 and spread 2.
void AccumulateSkinHistogram(MASK_HSLL& out, int32_t key, const qv::filter::xImage& image,
                             int64_t face, const FaceRect& region, const FaceMask1Map& masks,
                             const SamplingOptions& options);

// One colour range from a histogram: the 10000 most populated bins (equal weights in
// ascending bin order), shaped against pale and non-skin hues, averaged; the spread of the
// first 5000 gives the latitude (minimumLatitude..100). The hue is written so that the
// mask stage's mapping of the hue key (v x 76.8 - 4608) returns the centre of the mean hue
// bin. Nothing is written unless minimumLatitude and spread are positive.
void HistogramToColorRange(MASK_HSLL& out, int32_t key, const SkinHistogram& histogram,
                           int32_t minimumLatitude, double spread);

class MaskColorProcessor : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    explicit MaskColorProcessor(qv::parallel::x_device* device) : ProcessorBase(device, nullptr) {}

    // False for a null record or a missing image (the output is then left as it was).
    bool Process(StageInput* input, StageOutput* output) override;

private:
    bool BuildColorMap();
};
