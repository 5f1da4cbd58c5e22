#pragma once
// The pyramid stage. Built from the source (StageInput::buildFromSource, once per engine
// object): level 0 shares the source's pixels and every further level is the half-size
// working-format image (0x3811) of the one before, made by the portrait's halving kernels.
// In a run (StageInput::sourcePyramid): a working pyramid whose levels share the source
// pyramid's pixels and carry fresh scratch images each. Reads StageInput::source, values,
// buildFromSource, sourcePyramid and cancel; writes StageOutput::pyramid.
//
// Level count: 8 when both sides of the source are at least 1024, 7 when both are at least
// 512, else 6. Level n + 1 of a w x h level is trunc(w x 0.5 + 0.5) x trunc(h x 0.5 + 1)
// (single precision), that is ceil(w / 2) x (floor(h / 2) + 1), row bytes width x 8.

#include <cstdint>
#include <vector>

#include "compute/ProcessorBase.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

namespace qv::parallel {
class xKernel;
}

// Levels of a source pyramid of a w x h source.
int32_t PyramidLevelCount(uint64_t width, uint64_t height);

struct LevelSize {
    uint64_t width = 0;
    uint64_t height = 0;

    bool operator==(const LevelSize&) const = default;
};

// The sizes of every level of the source pyramid of a w x h source, level 0 first.
std::vector<LevelSize> PyramidLevelSizes(uint64_t width, uint64_t height);

// Queues the two halving launches that make `to` (format 0x3811) from the finer level
// `from` through the scratch `temp` ("tempBc"), each over from's height: the RGB-to-YCC pair
// of from's depth for the 8-bit (0x501, 0x603, 0x1608 and the interleaved 0x1507) and 16-bit
// (0x90A, 0xA0B, 0x1A10 and the interleaved 0x190D) RGB formats, the YCC pair for 0x3811. Nothing
// is queued for a missing kernel object or image, images on different devices, a `to` that is not
// 0x3811 or another `from` format.
void ScaleDownPyramidLevel(qv::parallel::xKernel* kernel, const qv::filter::xImage* from,
                           const qv::filter::xImage* to, const qv::filter::xImage* temp);

class PyramidProcessor : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    // On the engine's device, with a kernel object of its own.
    explicit PyramidProcessor(qv::parallel::x_device* device) : ProcessorBase(device, nullptr) {}

    // False for null records, a source without device, a failed level or scratch
    // allocation, a cancelled run (any non-zero cancel byte) or neither a source build nor a
    // source pyramid; the output's pyramid is then empty.
    bool Process(StageInput* input, StageOutput* output) override;

private:
    bool BuildFromSource(qv::filter::common::CVLPyramid& pyramid, qv::filter::xImage* source,
                         int32_t levelCount, const qv::parallel::CancelByte* cancel);
};
