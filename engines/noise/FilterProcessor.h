#pragma once
// The filter stage: the working pyramid walked from the coarsest level to the finest. Every
// level is smoothed along its edges; every level but the coarsest is then recombined with
// the enlarged result and the enlarged unfiltered image of the next coarser level. Level 0's
// result goes into the run's output image in its own layout, the other levels' into their
// scratch image 1. The stage writes nothing else but its temporary buffers.

#include <memory>
#include <vector>

#include "compute/ProcessorBase.h"
#include "compute/xBuffer.h"
#include "engines/noise/NamedBufferShares.h"
#include "engines/noise/PyramidResult.h"
#include "engines/noise/StageInput.h"

namespace qv::filter::processor::dm {

class DMFilterGlobalData;

// The recursive Gaussian's coefficients (Young and van Vliet) for sigma: b1 / b0, b2 / b0,
// b3 / b0 and 1 - (b1 + b2 + b3) / b0.
struct BlurCoefficients {
    double c1, c2, c3, b;
};
BlurCoefficients BlurCoefficientsFor(double sigma);
// Columns per strip of the vertical blur passes for an image width and the device's worker
// count (cpu false: 8 workers assumed).
int32_t BlurStripWidth(int32_t width, uint32_t workers, bool cpu);

class FilterProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    FilterProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}
    // False for missing records, pyramid or global data, buffers that cannot be had, a
    // level whose smoothing or combining cannot be queued, and a cancelled kernel run.
    bool Process(StageInput* input, PyramidResult* output) override;
    bool PrepareBuffers();
    bool FilterLevel(xImage* level, xImage* result, int32_t d);

private:
    bool SmoothEdgesStep(xImage* level, xImage* result, int32_t d);
    bool UpscaleLevel(const xImage* source, const xImage* destination);
    void BlurForSharpening(const xImage* image, int32_t d);
    void LaunchGaussian(const char* horizontal, const xImage* image);
    // The finest level, after the coarser ones have run and let go of what only they used.
    bool FinestLevel(xImage* level, xImage* coarser, xImage* coarseResult, xImage* result);
    // Runs the coarser levels' launches on their own, then lets go of what only they used.
    bool RunCoarseLevels();
    void ReleaseCoarseBuffers();
    // enlarge: coarseSource and coarseResult are the coarser level's own images, which the
    // combining kernel enlarges row by row; otherwise both are enlarged already.
    bool CombineLevelsStep(xImage* level, const xImage* coarseSource, xImage* result,
                           const xImage* coarseResult, int32_t d, bool enlarge);
    qv::parallel::xBuffer* TableBuffer(const void* records, int32_t count);

    common::CVLPyramid* pyramid_ = nullptr;
    DMFilterGlobalData* globalData_ = nullptr;
    std::vector<SharedImage> temp2_;
    SharedImage enhanceBlur_, enhanceSharp_, scratch_;
    std::vector<SharedImage> held_;  // edge and direction buffers in use
    std::vector<std::unique_ptr<qv::parallel::xBuffer>> ownedBuffers_;
};

}  // namespace qv::filter::processor::dm
