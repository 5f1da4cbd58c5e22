/*
 * Works out how large a smoothing grid each level needs and queues the kernel launches that run
 * one pass over it. SetupLevel stores the sizes and acquires the two grid images in the registry;
 * Smooth finds them again by the same name, so a level has to be set up before it is smoothed.
 * Both grids are used in turn during the blur, and the launch order in Smooth is what carries the
 * data from one step to the next.
 */
#include "engines/portrait/BilateralGridSet.h"

#include <algorithm>

#include "compute/KernelArg.h"
#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "compute/xImage.h"
#include "compute/xKernel.h"
#include "engines/portrait/FaceDataRefs.h"
#include "engines/portrait/PortraitFormats.h"
#include "engines/portrait/VLKernelNames.h"

namespace {

using qv::parallel::KernelArg;

// trunc(extent / sigma + 0.5) + 2 x margin + 1, the division in single precision.
uint64_t GridExtent(float extent, float sigma, int64_t margin) {
    // An extent of 1079 with sigma 8 gives 134.875 + 0.5, cut to 135, and with margin 2 a size of
    // 140.
    const auto cells = static_cast<int64_t>(static_cast<double>(extent / sigma) + 0.5);
    return static_cast<uint64_t>(std::max<int64_t>(0, cells + 2 * margin + 1));
}

// Caps at INT32_MAX, so a huge size cannot wrap to a negative row count.
int32_t AsInt(uint64_t v) {
    return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX));
}

}  // namespace

std::u16string BilateralGridSet::GridName(int grid, int32_t level) const {
    std::u16string name = grid == 1 ? u"bltmp1" : u"bltmp2";
    name += suffix_;
    // The level goes in as one raw code unit, not as digits; level 0 adds a zero unit, which still
    // counts in the string's length.
    name.push_back(static_cast<char16_t>(level));
    return name;
}

bool BilateralGridSet::SetupLevel(float rangeSigma, float spatialSigma, uint64_t width,
                                  uint64_t height, int32_t level) {
    BilateralGridParams& grid = grids_[level];
    grid.rangeSigma = rangeSigma;
    // A sigma below 1 would make more cells than pixels along an axis, so 0.5 is raised to 1.
    grid.spatialSigma = std::max(spatialSigma, 1.0f);
    grid.imageWidth = width;
    grid.imageHeight = height;
    // The extent is the last pixel's coordinate; the test keeps a size of 0 from wrapping round.
    const auto below = [](uint64_t v) { return static_cast<float>(v > 0 ? v - 1 : 0); };
    grid.gridHeight = GridExtent(below(height), grid.spatialSigma, kSpatialMargin);
    grid.gridWidth = GridExtent(below(width), grid.spatialSigma, kSpatialMargin);
    // Without a positive range sigma the depth is 0, and the kernels return at once on such a
    // grid.
    grid.gridDepth =
        rangeSigma > 0.0f ? GridExtent(kRangeMax - kRangeMin, rangeSigma, kRangeMargin) : 0;
    ObjectRegistry* registry = &GetObjectRegistry();
    bool acquired = true;
    for (const int k : {1, 2}) {
        // The call stands before the && so that the second grid is still requested when the first
        // fails.
        acquired = AcquireNamedBuffer(registry, GridName(k, level), grid.gridWidth * grid.gridDepth,
                                      grid.gridHeight, vl::format::kGrid, true) != nullptr &&
                   acquired;
    }
    return acquired;
}

const BilateralGridParams* BilateralGridSet::GetLevel(int32_t level) const {
    // Uses find, since operator[] would add an entry for an unknown level.
    const auto it = grids_.find(level);
    return it != grids_.end() ? &it->second : nullptr;
}

bool BilateralGridSet::Smooth(qv::parallel::xKernel* kernel, const qv::filter::xImage* source,
                              const qv::filter::xImage* destination, const FaceMap* faces,
                              const FaceFeatureData* features, int32_t level, int32_t strength,
                              bool luma) {
    const BilateralGridParams grid = grids_[level];
    if (kernel == nullptr || source == nullptr || destination == nullptr) {
        return false;
    }
    ObjectRegistry& registry = GetObjectRegistry();
    std::shared_ptr<qv::filter::xImage> grid1 = registry.ShareImage(GridName(1, level));
    std::shared_ptr<qv::filter::xImage> grid2 = registry.ShareImage(GridName(2, level));
    if (grid1 == nullptr || grid2 == nullptr) {
        return false;
    }
    // The launches get just the buffers, so these shares keep the images alive. Each pass adds two
    // more until ReleaseGrids.
    held_.push_back(grid1);
    held_.push_back(grid2);
    const KernelArg g1(grid1->GetBuffer()), g2(grid2->GetBuffer());
    const KernelArg src(source->GetBuffer()), dst(destination->GetBuffer());
    const int32_t w = AsInt(grid.gridWidth), h = AsInt(grid.gridHeight), d = AsInt(grid.gridDepth);
    const int32_t width = AsInt(grid.imageWidth), height = AsInt(grid.imageHeight);
    const auto launch = [kernel](const char* name, const std::vector<KernelArg>& args,
                                 int32_t rows) {
        kernel->SetKernelName(name);
        kernel->Launch(args, rows);
    };
    namespace k = vl::kernel;
    launch(k::kBilateralStep0, {g1, g2, w, h, d}, h);
    launch(k::kBilateralStep1, {src, g1, width, height, d, grid.spatialSigma, grid.rangeSigma},
           height);
    // Each axis goes from grid 1 to grid 2 and back, so the result ends in grid 1, where steps 3
    // and 4 read it. Two rounds of 1, 2, 1 amount to 1, 4, 6, 4, 1 over 16.
    for (int32_t axis = 0; axis < 3; ++axis) {
        launch(k::kBilateralStep2, {g1, g2, w, h, d, axis}, h);
        launch(k::kBilateralStep2, {g2, g1, w, h, d, axis}, h);
    }
    launch(k::kBilateralStep3, {g1, w, h, d}, h);
    // Holds plain pointers, so faces and features must live until step 4 has run.
    const FaceDataRefs refs{faces, features, nullptr, nullptr};
    launch(k::kBilateralStep4,
           {src, dst, g1, width, height, w, h, d, grid.spatialSigma, grid.rangeSigma, strength,
            KernelArg(&refs, sizeof(refs)), level, luma ? 1 : 0},
           height);
    return true;
}
