#pragma once
// The noise engine's handle API: plain functions on an opaque handle. The product's function
// object makes one engine, attaches the source (which also receives the result) and the
// target, prepares the engine once per source, sets the ten parameters by table index and
// runs asynchronously for the preview or synchronously for the final result.
//
// Common rules: every function tolerates a null handle, a handle without engine and null
// pointer arguments: it then does nothing and answers false (null for the makers).
// Callbacks handed to a run function that fails are destroyed uncalled. Lifetime, image,
// parameter, preparation and run functions are called from the caller's thread; images are
// attached and the engine prepared while no run is in progress. The progress and completion
// callbacks run on the engine's worker thread and must not stop or destroy their engine. A
// parameter set while a run is queued or running reaches only later runs.

#include <cstdint>
#include <functional>
#include <memory>

namespace qv::filter {
class xImage;
namespace processor::dm {
class DMFilterDataTab;
}
}  // namespace qv::filter

struct DMFilterObject {
    qv::filter::processor::dm::DMFilterDataTab* engine = nullptr;
};

// An image handed to or from the engine: a header sharing another image's pixels.
struct FilterImageHolder {
    std::shared_ptr<qv::filter::xImage> image;
};

using DMProgressCallback = std::function<void(DMFilterObject*, int32_t, int32_t)>;
using DMCompletionCallback = std::function<void(DMFilterObject*, bool)>;

// A new engine with its device, parameter table and queue; null when no device can be made.
DMFilterObject* DMFilterCreate();
void DMFilterDestroy(DMFilterObject** handle);

FilterImageHolder* DMFilterCreateImage(qv::filter::xImage* image);
void DMFilterReleaseImage(FilterImageHolder** image);
bool DMFilterSetSource(DMFilterObject* handle, FilterImageHolder* image);
bool DMFilterSetTarget(DMFilterObject* handle, FilterImageHolder* image);

// Tiles, levels, noise profile, prepared image and source pyramid of the attached source.
bool DMFilterPrepare(DMFilterObject* handle);
// A holder sharing the prepared image; null before a preparation.
FilterImageHolder* DMFilterGetPreparedImage(DMFilterObject* handle);

// Writes (min, max, default) for the ten parameters in id order (30 ints).
bool DMFilterGetParameterRanges(DMFilterObject* handle, int32_t* triples);
// Sets the parameter at table index 0 .. 9 to value clamped to its range.
bool DMFilterSetParameter(DMFilterObject* handle, int32_t index, int32_t value);

// Queues a run and returns at once; the completion callback gets the run's result.
bool DMFilterRunAsync(DMFilterObject* handle, DMProgressCallback progress,
                      DMCompletionCallback completion);
// Runs and returns after the run with its own result: false when it failed or was cancelled.
bool DMFilterRunSync(DMFilterObject* handle, DMProgressCallback progress);
// Cancels the queued and running jobs and waits for the worker.
bool DMFilterStop(DMFilterObject* handle);
