#pragma once
// One kind of bilateral-grid smoothing (the filter stage keeps a luma set, suffix "Y", and a
// chroma set, no suffix): the grid size of every level it smooths and the launches of one
// smoothing pass (BilateralGridKernels.h). The two grids of level N are the registry images
// "bltmp1" and "bltmp2" followed by the suffix and one code unit N, temporary, format
// 0x4015, W x D elements by H rows.
//
// Grid size of a w x h level with spatial sigma s and range sigma r (margins of 2):
// H = trunc((h - 1) / s + 0.5) + 5, W = trunc((w - 1) / s + 0.5) + 5,
// D = trunc(4095 / r + 0.5) + 5, each division in single precision, the + 0.5 in double.
//
// The set holds a share of every grid image it queued launches on, so the grids outlive a
// release of the registry until the set is destroyed; destroy it only after the kernel run.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"

namespace qv::parallel {
class xKernel;
}
namespace qv::filter {
class xImage;
}

struct BilateralGridParams {
    uint64_t gridHeight = 0;
    uint64_t gridWidth = 0;
    uint64_t gridDepth = 0;
    uint64_t imageWidth = 0;
    uint64_t imageHeight = 0;
    float rangeSigma = 0.0f;
    float spatialSigma = 0.0f;  // never below 1.0 once set up
};

class BilateralGridSet {
public:
    BilateralGridSet() = default;
    explicit BilateralGridSet(std::u16string suffix) : suffix_(std::move(suffix)) {}
    BilateralGridSet(const BilateralGridSet&) = delete;
    BilateralGridSet& operator=(const BilateralGridSet&) = delete;

    // Sizes level N's grid and acquires its two grid images (false when one cannot be had;
    // the sizes are stored either way).
    bool SetupLevel(float rangeSigma, float spatialSigma, uint64_t width, uint64_t height,
                    int32_t level);

    // Queues the ten launches of one pass from source into destination (they may be the same
    // image): clear, splat, three blurs of two launches, normalise, slice and blend with the
    // strength, lowered or raised by the face masks. False, queuing nothing, for a null kernel
    // object, source or destination or a level whose grids are missing. A level never set up
    // queues launches of zero rows.
    bool Smooth(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                const qv::filter::xImage* destination, const FaceMap* faces,
                const FaceFeatureData* features, int32_t level, int32_t strength, bool luma);

    // Lets go of the grid images' shares once every queued pass has run; the sizes stay.
    void ReleaseGrids() { held_.clear(); }

    // The grid of level N; null when the level was never set up or smoothed.
    const BilateralGridParams* GetLevel(int32_t level) const;
    const std::u16string& GetSuffix() const { return suffix_; }
    // "bltmp1" (grid 1) or "bltmp2" (grid 2) + suffix + level.
    std::u16string GridName(int grid, int32_t level) const;

private:
    static constexpr int64_t kSpatialMargin = 2;
    static constexpr int64_t kRangeMargin = 2;
    static constexpr float kRangeMin = 0.0f;
    static constexpr float kRangeMax = 4095.0f;

    std::u16string suffix_;
    std::map<int32_t, BilateralGridParams> grids_;
    std::vector<std::shared_ptr<qv::filter::xImage>> held_;
};
