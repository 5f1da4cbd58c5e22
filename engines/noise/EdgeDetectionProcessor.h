#pragma once
// The edge stage: for every level of the working pyramid, the edge buffer "edge" (edge
// strengths of Y, Cr, Cb) and the direction buffer "grad" (direction codes), kept in the
// named-buffer pool between runs with the signature of parameters 0 and 1 they were computed
// for. A level is recomputed only when its signature differs; while its kernels are queued
// or running its signatures are empty, so a cancelled or failed run leaves them invalid.

#include <memory>
#include <vector>

#include "compute/ObjectRegistry.h"
#include "compute/ProcessorBase.h"
#include "compute/xBuffer.h"
#include "engines/noise/NamedBufferShares.h"
#include "engines/noise/PyramidResult.h"
#include "engines/noise/StageInput.h"

namespace qv::filter::processor::dm {

class DMFilterGlobalData;

class EdgeDetectionProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    EdgeDetectionProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : ProcessorBase(device, kernel) {}
    // False for missing records, global data, pyramid, profile or tables, a table of no
    // records, a buffer or table that cannot be made, and a cancelled kernel run.
    bool Process(StageInput* input, PyramidResult* output) override;
    bool AllocateEdgeBuffers();
    // Queues the five launch steps of every level whose buffers are not current, coarsest
    // level first.
    bool RunEdgeKernels();
    ObjectRegistry::ParameterSignature MakeEdgeSignature() const;
    // Levels whose kernels the last RunEdgeKernels queued.
    int32_t GetQueuedLevels() const { return queuedLevels_; }

private:
    struct LevelBuffers {
        SharedImage edge, edge2, grad, gradTmp;
    };
    bool LaunchEdgeDetector(qv::parallel::xBuffer* table, int32_t a, int32_t level);
    bool LaunchDespeckle(int32_t a, int32_t level);
    bool LaunchBlurEdges(int32_t a, int32_t level, int32_t pass);
    bool LaunchGradientKernels(qv::parallel::xBuffer* table, int32_t a, int32_t level);
    xImage* LevelImage(int32_t level) const;

    DMFilterGlobalData* globalData_ = nullptr;
    std::vector<LevelBuffers> buffers_;
    std::vector<std::unique_ptr<qv::parallel::xBuffer>> ownedBuffers_;
    int32_t queuedLevels_ = 0;
};

}  // namespace qv::filter::processor::dm
