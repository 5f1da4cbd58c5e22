#pragma once
// The film-grain engine object behind a KDFilterObject handle: a filter data tab with the
// engine's look-up tables, two scratch images, the caller's run state and the luminance
// histogram. Its run is a fixed chain of four stages on the tab's worker thread, one job at
// a time: parameters (FilterParamsProcessor), grain planes (FilterGrainProcessor, which
// starts their build on a thread of its own), look-up tables (KDLUT) and filter
// (FilterProcessor), from the attached source into the attached target, with progress pairs
// (0, 5), (5, 10), (10, 20), (20, 30), (40, 70), (100, 100) between them.
//
// The look-up tables and scratch images stay with the engine from run to run, so that a
// parameter change costs only the stages; the scratch images follow the size of the source
// of each run, and scratch image B is there only for runs that blur. Images, parameters and
// preparation (InitPyramid, ComputeHistogram) are set on the owner's thread while no run is in
// progress; a run works on the images that were attached when it started. The grain planes stay
// while their inputs are unchanged (GrainPlaneCache).
//
// A run with source rows (FilterDataTab::SetSourceRows: the source is still being written)
// prepares the engine itself: it makes a new pyramid whose level 1 is filled beside the stages
// as the source's rows come (SourcePyramidFollower), its filter stage follows the source and
// the level, and only a successful run makes that pyramid and its histogram the engine's (as
// InitPyramid and ComputeHistogram would have). Its pyramid and histogram are read once the
// run has ended.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "compute/FilterDataTab.h"
#include "compute/ParameterRange.h"
#include "engines/grain/GrainPlaneCache.h"

namespace qv::filter::processor::kd {

class KDLUT;

class KDFilterDataTab : public FilterDataTab {
public:
    KDFilterDataTab();
    // Stops and joins the worker before anything a run uses goes away.
    ~KDFilterDataTab() override;

    // One run; true for a finished, uncancelled run. False after the (0, 5) report without
    // a source, a target or values; false from the first stage that fails or notices the
    // cancel byte. The target is left as the stages before left it.
    bool Run(const CValueList& values, const qv::parallel::CancelByte* cancel,
             const ProgressCallback& progress) override;
    xImage* GetPreparedImage() override { return nullptr; }
    // The film-grain engine keeps no noise profile: none is answered, a given one is freed.
    const NoiseProfileBase* GetNoiseProfile() const override { return nullptr; }
    void SetNoiseProfile(std::unique_ptr<NoiseProfileBase> /*record*/) override {}
    // The 78 film-grain parameter definitions in id order.
    void BuildParameterTable() override;
    // The two-level source pyramid; on failure the previous pyramid stays.
    bool InitPyramid() override;

    // One range record per engine id in id order; empty without a value list.
    std::vector<ParameterRange> GetParameterRanges() const override;
    // The 256 counts of the pyramid's half-size level; false, the counts unchanged, without
    // a two-level working pyramid.
    bool ComputeHistogram();
    // Starts the build of the grain planes of the tab's values for the source, as a run's
    // grain stage does; false without a source or values, or when the parameter stage fails.
    // While no run is in progress.
    bool StartGrainPlanes();
    // Builds of grain planes started so far (GrainPlaneCache::GetBuildCount).
    int32_t GetGrainPlaneBuilds() const { return grainPlanes_.GetBuildCount(); }
    // Makes scratch image A of the source's size in the working format when it is missing or
    // of another size, and B the same way for a run that blurs (a run that does not drops B:
    // the filter stage needs it only for the blur, and it is as large as A); true when the
    // images the run needs are there.
    bool EnsureScratchImages(const xImage* source, bool blur);

    // Empty before the first successful ComputeHistogram.
    std::vector<int32_t>& GetHistogram() { return histogram_; }
    const std::shared_ptr<KDLUT>& GetLookupTables() const { return lookupTables_; }
    xImage* GetScratchA() const { return scratchA_.get(); }
    xImage* GetScratchB() const { return scratchB_.get(); }

    // The caller's run state, which the engine itself never writes.
    std::atomic<uint8_t>& GetFinished() { return finished_; }
    std::atomic<int32_t>& GetProgress() { return progress_; }

private:
    std::shared_ptr<KDLUT> lookupTables_;
    std::unique_ptr<xImage> scratchA_;
    std::unique_ptr<xImage> scratchB_;
    GrainPlaneCache grainPlanes_;  // handed from the grain stage to the filter stage
    std::atomic<uint8_t> finished_{0};
    std::atomic<int32_t> progress_{0};
    std::vector<int32_t> histogram_;
};

}  // namespace qv::filter::processor::kd
