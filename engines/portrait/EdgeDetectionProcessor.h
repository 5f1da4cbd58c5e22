#pragma once
// The edge-detection stage: for every pyramid level from 2 up, the edge map ("edge" + level,
// grown by BlurEdges from "edge_2" + level) and the cleaned direction map ("grad" + level,
// voted from "gradtmp" + level), all four-byte images (0x412) of the level's size in the
// object registry; "edge" and "grad" persist between runs, "edge_2" and "gradtmp" are
// temporary. Level 1's four images are acquired but never written (a new image is zero:
// no edges, no directions).
//
// Reads StageInput::params (threshold table A, level shift), ::pyramid, ::cancel; writes
// only the named images. A level is rebuilt only when its signature changed: the values of
// Fine, Medium, Large, Threshold and Portrait Size (the parameter stage's resolved copy, so
// an automatic portrait size counts as the size it resolved to) and the level's width and
// height. A level about to be rebuilt loses its signature first, and a signature is stored
// only for the levels this stage computed, after their launches ran to the end, so a
// cancelled or failed run leaves those levels to be rebuilt by the next run.
//
// With a kernel object of its own (made from the device) the stage runs its launches at its
// end; given one, it only queues them and the owner runs them, and no signature is stored.
// The stage holds shares of the named images its launches use until it is destroyed.

#include <cstdint>
#include <memory>
#include <vector>

#include "compute/ObjectRegistry.h"
#include "compute/ProcessorBase.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

namespace qv::parallel {
class xBuffer;
}

class EdgeDetectionProcessor
    : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    explicit EdgeDetectionProcessor(qv::parallel::x_device* device,
                                    qv::parallel::xKernel* kernel = nullptr)
        : ProcessorBase(device, kernel) {}
    ~EdgeDetectionProcessor() override;

    // False for null records, no parameter table or pyramid, a table without its strength
    // table or level weights, a named image that cannot be had, a threshold table that
    // cannot be uploaded, or a failed or cancelled run. An empty threshold table computes
    // nothing and succeeds.
    bool Process(StageInput* input, StageOutput* output) override;

    // The signature of a level's maps.
    static ObjectRegistry::ParameterSignature Signature(const CValueList& values, uint64_t width,
                                                        uint64_t height);

private:
    bool AllocateEdgeBuffers();
    bool RunEdgeKernels();
    bool LaunchEdgeDetector(qv::parallel::xKernel* kernel, int32_t level);
    bool LaunchBlurEdges(qv::parallel::xKernel* kernel, int32_t level);
    bool LaunchGradientCorrection(qv::parallel::xKernel* kernel, int32_t level);
    // A share of the named image, kept until the stage ends; null when absent.
    qv::filter::xImage* Hold(const std::u16string& name);

    FaceParamTable* table_ = nullptr;
    qv::parallel::xBuffer* thresholds_ = nullptr;  // of the current Process, in tableBuffers_
    std::vector<std::unique_ptr<qv::parallel::xBuffer>> tableBuffers_;
    std::vector<std::shared_ptr<qv::filter::xImage>> held_;
    std::vector<int32_t> computed_;  // levels queued by RunEdgeKernels
};
