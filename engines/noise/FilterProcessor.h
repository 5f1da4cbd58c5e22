#pragma once
// The filter stage: the working pyramid walked from the coarsest level to the finest. Every
// level is smoothed along its edges; every level but the coarsest is then recombined with
// the enlarged result and the enlarged unfiltered image of the next coarser level, which the
// combining kernel enlarges row by row as it reads them (no enlarged image is made). Level
// 0's result goes into the run's output image in its own layout, the other levels' into
// their scratch image 1. The stage writes nothing else but its temporary buffers.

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
    void BlurForSharpening(const xImage* image, int32_t d);
    void LaunchGaussian(const char* horizontal, const xImage* image);
    // coarseSource and coarseResult are the coarser level's source and result as they are;
    // the combining kernel enlarges the rows it reads.
    bool CombineLevelsStep(xImage* level, const xImage* coarseSource, xImage* result,
                           const xImage* coarseResult, int32_t d);
    qv::parallel::xBuffer* TableBuffer(const void* records, int32_t count);

    common::CVLPyramid* pyramid_ = nullptr;
    DMFilterGlobalData* globalData_ = nullptr;
    SharedImage enhanceBlur_, enhanceSharp_;
    std::vector<SharedImage> held_;  // edge and direction buffers in use
    std::vector<std::unique_ptr<qv::parallel::xBuffer>> ownedBuffers_;
};

}  // namespace qv::filter::processor::dm
