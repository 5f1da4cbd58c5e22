#pragma once
// The filter stage of a film-grain run: turns the source into the finished picture with
// four launches on one kernel object, each finishing before the next starts:
//   1. the film look (FilmLookKernel.h) from the source into scratch image A;
//   2. when the blur amount is positive, the horizontal blur from A into scratch image B,
//   3. and the vertical blur from B back into A (GrainBlurKernels.h);
//   4. the grain kernel from A, the half-size level of the source pyramid and the three
//      grain planes into the target, in the target's own format.
// Reads the input's parameter block, source, scratch images, target, pyramid, look-up
// tables and cancel byte; writes scratch A, scratch B (only when blurring) and the target.
// The look-up table and the grain planes reach the kernels through buffers that wrap their
// memory; the owners keep it in place until Process returns. When the stage runs its own
// launches and the source has 8-bit or 16-bit samples, each worker of the film look keeps the
// working pixels of the colours it meets in a colour cache of its own (FilmLookColourCache.h):
// the same bytes, with the look computed about once per colour and worker.
//
// When a reader follows the target's rows (the input's finishedRows: an encoder writing the
// file meanwhile), the stage's own launches mark the rows each chunk of the grain finishes,
// and when the planes are complete as the stage starts (the final run starts them early),
// the blur and the grain are bound into the chunks of the film look: the look, the horizontal blur
// and the grain read only their own rows, so without a blur a chunk's target rows are done as the
// chunk ends (in place as well); the vertical blur reads rows up to its radius (at most 26, within
// a chunk's 32) away, so with a blur each chunk finishes the rows of the chunk above once the
// horizontal blur of the chunks around them is done (follow_horizontal_blur in GrainBlurKernels.h),
// one chunk behind the look. The same bytes either way.
//
// When the source is still being written (the input's sourceRows, with the levelRows of a
// pyramid whose level 1 is made meanwhile, SourcePyramidFollower.h), the film look's chunks
// wait for the source rows they read and the grain for the level-1 rows it reads and those
// made from the rows it writes (one more, which an in-place run would otherwise overwrite
// before the halving has read them); the stage then waits for the grain planes before it
// launches anything, so that the blur and the grain always run in the film look's chunks and
// the rows are done as the source comes. A refused wait fails the stage.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compute/HostArray.h"
#include "compute/KernelArg.h"
#include "compute/ProcessorBase.h"
#include "compute/xBuffer.h"
#include "engines/grain/GrainPlaneCache.h"
#include "engines/grain/PyramidResult.h"
#include "engines/grain/StageInput.h"

namespace qv::filter::processor::kd {

class FilterProcessor : public ProcessorBase<StageInput, PyramidResult> {
public:
    // Given only a device, the stage makes and owns its kernel object. planes, when given,
    // is the engine's plane cache that the grain stage of the same run started
    // (FilterGrainProcessor.h); it outlives the stage.
    FilterProcessor(qv::parallel::x_device* device, qv::parallel::xKernel* kernel,
                    GrainPlaneCache* planes = nullptr)
        : ProcessorBase(device, kernel), planes_(planes) {}

    // Queues the launches and, when the stage owns its kernel object, runs them; the answer
    // of that run (false when cancelled). Without its own kernel object the launches stay
    // queued on the caller's and the answer is true. False, with nothing computed, for a
    // null record or kernel object, a missing parameter block, look-up table, source,
    // scratch A or target, grain planes of the wrong size, a source format the film look
    // cannot read, scratch images or a target smaller than the source, or a source pyramid
    // that is not the two-level pyramid of this source (the engine was not prepared for it).
    // The output record is only kept. With a plane cache the grain kernel reads the planes
    // where the cache keeps them (the block's are not used), once it has waited for them: on
    // the stage's own kernel object after the film look and the blur have run (false when
    // the wait meets the cancel byte at 1; the grain launch then runs on a second kernel
    // object), on a caller's before anything is queued.
    bool Process(StageInput* input, PyramidResult* output) override;

    // The blur weights for the variance x (ComputeBlurWeights); false for x <= 0, the
    // weights unchanged.
    bool BuildBlurWeights(float x);
    const std::vector<int32_t>& GetWeights() const { return weights_; }

private:
    // The block's planes are checked unless they come from the cache.
    bool CheckInput() const;
    // The film look's colour caches when this stage runs its own launches and a cache
    // serves the source; none when their memory cannot be had.
    void MakeLookCaches();
    // The film look's launch tables, for the same launches; none when their memory cannot be
    // had.
    void MakeLaunchTables();
    void LaunchFilmLook(qv::parallel::xBuffer* lookupBuffer);
    // The run blurs the film look before the grain.
    bool Blurs() const;
    // A reader follows the target's rows or the stage follows the source's, and the blur and
    // the grain can run in the chunks of the film look (this stage's own launches; the planes
    // complete; a blur radius within a chunk's rows).
    bool FollowsRows() const;
    // Binds name with args into the chunks of kernel's latest launch.
    static bool Bind(qv::parallel::xKernel& kernel, std::string_view name,
                     const std::vector<qv::parallel::KernelArg>& args);
    // Both blur passes as launches of their own, or with bound in the film look's chunks.
    bool LaunchBlur(bool bound);
    // The grain launch over every row, or with bound the grain bound into the chunks of the
    // film look's launch; on this stage's own launches its chunks mark the input's finished
    // rows as they end.
    bool LaunchGrain(qv::parallel::xKernel& kernel, bool bound);
    // A buffer over caller memory on the source's device, replacing slot's previous buffer.
    bool WrapHost(std::unique_ptr<qv::parallel::xBuffer>& slot, uint64_t rows, uint64_t rowBytes,
                  void* memory);

    GrainPlaneCache* planes_;                   // not owned; may be null
    KDFilterGlobalData* parameters_ = nullptr;  // the run's block, not owned
    std::unique_ptr<qv::parallel::xBuffer> lookupBuffer_;
    // The film look's colour caches, one row (and block) per worker, each row cleared by its
    // worker; empty when the look runs without them.
    std::unique_ptr<qv::parallel::xBuffer> lookCacheBuffer_;
    qv::parallel::HostArray<int32_t> launchTables_;  // BuildFilmLookLaunchTables's
    std::unique_ptr<qv::parallel::xBuffer> launchBuffer_;
    std::unique_ptr<qv::parallel::xBuffer> weightsBuffer_;
    // One flag a chunk for the blur bound into the film look's chunks.
    std::vector<uint8_t> chunkFlags_;
    std::unique_ptr<qv::parallel::xBuffer> flagsBuffer_;
    std::array<std::unique_ptr<qv::parallel::xBuffer>, 3> grainBuffers_;
    std::vector<int32_t> weights_;
};

}  // namespace qv::filter::processor::kd
