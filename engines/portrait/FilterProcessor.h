#pragma once
// The filter stage, where skin is smoothed. It walks the working pyramid from level 1 to
// the coarsest level and back: on the way up each level N is smoothed along its edges
// ("process_SmoothEdges", N > 1 - s), levels N > 2 - s are smoothed twice more by the luma
// and chroma bilateral grids, the coarser result is enlarged 2x into level N's second
// scratch image, and level N is recombined with it ("process_CombineLevelsMultiFaceX")
// into its first scratch image; the level just above the coarsest is not recombined.
// Level 1's result, a correction, is enlarged to full size and "CombineLevel0_RGB24" or
// "CombineLevel0_RGB48" writes the retouched picture into StageInput::filterTarget, with a
// coarse image of level-3 size chosen by the largest face and ten ShineRecords. Level 0
// must be one of the eight RGB formats and the target of level 0's format; any other pair
// fails the stage, as the level-0 kernels would leave the target unwritten.
//
// Reads StageInput::pyramid, params, faces, faceFeatures, lightCurveBuffer, lightCurves,
// filterTarget, the four light and shine ints, enhancements and cancel; writes the target,
// the levels' scratch images and the registry's "tempBc", "temp2" and grid images. Reads
// the registry's "edge", "grad" (edge stage) and "maskhalf" (mask stage). Holds shares of
// the named images and owns the table buffers its launches use until it is destroyed.
//
// With a kernel object of its own the stage runs its launches at its end (false when the
// run is cancelled); given one, it only queues them.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "compute/ProcessorBase.h"
#include "engines/portrait/BilateralGridSet.h"
#include "engines/portrait/CombineLevelsKernels.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

namespace qv::parallel {
class xBuffer;
}
namespace qv::filter::common {
class CVLPyramidLevel;
}

struct FilterSettings {
    int32_t smoothing = 0;  // trunc(sqrt(S) x 128 / 10), S = 'stnS' 0..100
};

// The ShineRecord of a face from its 'vlSt' luminance setting v (knee between 0.4 and 0.65
// of the luma maximum as v runs from 50 to 100; the defaults when the curve degenerates).
ShineRecord MakeShineRecord(int64_t key, int32_t luminance);

// Which level's result serves as the coarse image: 0 (level 3's own), 1, 2 or 3 (levels 4,
// 5 or 6 enlarged down to level 3's size) by the largest face box; the whole-image entry
// does not count.
int32_t CoarseImageCase(const FaceMap* faces);

// The luma range sigma of level i of an L-level pyramid for Portrait Size P and shift s.
float LumaRangeSigma(int32_t portraitSize, int32_t level, int32_t levels, int32_t shift);

class FilterProcessor : public qv::filter::processor::ProcessorBase<StageInput, StageOutput> {
public:
    explicit FilterProcessor(qv::parallel::x_device* device,
                             qv::parallel::xKernel* kernel = nullptr)
        : ProcessorBase(device, kernel), luma_(u"Y") {}
    ~FilterProcessor() override;

    // False for null records, no pyramid or parameter table, a failed walk (a level or its
    // scratch image, "grad" of a smoothed level, an image of a recombination or an
    // enlargement missing, or a table that cannot be uploaded) or a cancelled run. With the
    // mask shown instead ('vlSa' not 0) true at once, queuing nothing.
    bool Process(StageInput* input, StageOutput* output) override;

    const FilterSettings& GetSettings() const { return settings_; }
    const BilateralGridSet& GetLumaGrids() const { return luma_; }
    const BilateralGridSet& GetChromaGrids() const { return chroma_; }

private:
    using Level = qv::filter::common::CVLPyramidLevel;

    void PrepareBuffers();
    bool LoadSettings();
    bool FilterPyramid(Level* level0, qv::filter::xImage* target);
    bool FilterLevel(Level* level, qv::filter::xImage* out, int32_t n);
    bool SmoothLevelEdges(const qv::filter::xImage* level, const qv::filter::xImage* out,
                          int32_t n);
    // Queues the 2x enlargement of source into destination. Given the source again as
    // consumed, the first stage runs at once and the source gets fresh pages (RunPhase)
    // before the second stage, which does not read it, is queued.
    bool UpscaleLevel(const qv::filter::xImage* source, const qv::filter::xImage* destination,
                      qv::filter::xImage* consumed = nullptr);
    bool CombineLevel(const qv::filter::xImage* level, const qv::filter::xImage* temp2,
                      const qv::filter::xImage* smoothed, const qv::filter::xImage* enlarged,
                      const qv::filter::xImage* out, const qv::filter::xImage* edge, int32_t n);
    bool CombineFullResolution(const qv::filter::xImage* level0, const qv::filter::xImage* full,
                               const qv::filter::xImage* coarse, const qv::filter::xImage* target);
    // A device buffer holding the records, on level 0's device, kept by the stage.
    qv::parallel::xBuffer* UploadTable(const std::vector<ParamRecord>& records);
    // A share of the named image, kept until the stage is destroyed or the next phase;
    // null when absent.
    qv::filter::xImage* Hold(const std::u16string& name);
    // With a kernel object of its own: runs what is queued, gives the finished scratch
    // images fresh pages (same size and layout, holding no memory until written again;
    // whatever reads one later writes it first), lets go of the temporary images (the
    // levels' intermediates, the grids, the enlargement scratch) unless asked to keep them,
    // and queues on from a fresh kernel object, so that the full-resolution steps do not
    // hold the memory of the ones before them. Launches run in the same order as in one
    // batch. True without a kernel object of its own, the launches staying queued and the
    // images untouched; false for a failed run or an image that cannot be renewed.
    bool RunPhase(std::initializer_list<qv::filter::xImage*> finished = {},
                  bool releaseTemporaries = true);
    void Launch(const char* name, const std::vector<qv::parallel::KernelArg>& args, int32_t rows);

    std::vector<std::unique_ptr<qv::parallel::xBuffer>> buffers_;
    std::vector<std::shared_ptr<qv::filter::xImage>> held_;
    FilterSettings settings_;
    std::shared_ptr<qv::filter::common::CVLPyramid> pyramid_;
    FaceParamTable* table_ = nullptr;
    BilateralGridSet luma_;
    BilateralGridSet chroma_;
};
