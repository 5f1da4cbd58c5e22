#pragma once
// One portrait filter run on an engine object: parameters, working pyramid, skin mask, edge
// detection, smoothing filter and, when asked for, enhancement, each a stage made for one
// Process call on the engine's device and destroyed right after. Progress is reported
// between the stages as (reached, end of the next step):
//   (0, 5) (5, 10) (10, 20) (20, 30) (30, 40) [(40, 70) (85, 100)] (100, 100)
// with the bracketed pairs left out when the skin mask is shown as a matte (the target then
// holds what the mask stage drew). A cancel byte reading 1 at the start, any failing stage
// and any non-zero cancel byte at the end give the zero result; named scratch images flagged
// temporary are released after every stage.
//
// A run whose target shares the source's pixels (the final run) works on a copy of the
// source and writes the copy into the target only after every stage has succeeded, so a
// failed or cancelled final run leaves the source as it was; the stages also never read
// pixels they have already changed. Other targets (previews) are written in place and may
// hold partial results after a failed run, which the zero result marks as no result.
//
// Runs on the caller's thread (the shell's run-queue worker), one run per engine object at
// a time; the callback is called on that thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "compute/CancelByte.h"
#include "compute/ProcessorBase.h"
#include "engines/portrait/FilterRunResult.h"
#include "engines/portrait/StageInput.h"
#include "engines/portrait/StageOutput.h"

class CValueList;
class FilterDataTab;

namespace qv::parallel {
class x_device;
}
namespace qv::filter {
class xImage;
}

using PortraitStage = qv::filter::processor::ProcessorBase<StageInput, StageOutput>;
// Makes one stage on the engine's device; null when it cannot be made.
using PortraitStageFactory = std::function<std::unique_ptr<PortraitStage>(qv::parallel::x_device*)>;

// The stages of a run, in their order.
struct PortraitRunStages {
    PortraitStageFactory params;
    PortraitStageFactory pyramid;
    PortraitStageFactory mask;
    PortraitStageFactory edges;
    PortraitStageFactory filter;
    PortraitStageFactory enhancement;
};

// The engine's own stages. A table without one of them (a test's) gives the zero result
// when the run reaches it.
const PortraitRunStages& DefaultPortraitRunStages();

// Runs the engine's own stages.
FilterRunResult VLFilterRun(CValueList* values, FilterDataTab* tab, qv::filter::xImage* target,
                            const qv::parallel::CancelByte* cancel, ProgressCallback progress);

// The same run with the given stages.
FilterRunResult VLFilterRunWith(const PortraitRunStages& stages, CValueList* values,
                                FilterDataTab* tab, qv::filter::xImage* target,
                                const qv::parallel::CancelByte* cancel, ProgressCallback progress);
