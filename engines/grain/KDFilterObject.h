#pragma once
// The film-grain engine's handle API: plain functions on an opaque handle. The product's
// function object makes one engine per image pair, attaches source and target, prepares it
// once per source, sets parameters by engine id and runs synchronously for the final
// render; the preview queue runs engines asynchronously, polls their progress and stops
// them.
//
// Common rules: every function tolerates a null handle, a handle without engine and null
// pointer arguments: it then does nothing and answers false (-1 for the progress, null for
// the makers). Callbacks handed to a run function that fails are destroyed uncalled.
// Lifetime, image, parameter, preparation and run functions are called from the caller's
// thread; images are attached and the engine prepared while no run is in progress. The
// progress and completion callbacks run on the engine's worker thread and must not stop or
// destroy their own engine. The running flag, finished flag and progress value are written
// with atomic exchanges and read whole by pollers on any thread. A parameter set while a
// run is queued or running reaches only later runs (each run carries a copy of the values).

#include <cstdint>
#include <functional>
#include <memory>

namespace qv::parallel {
class FinishedRows;
}

namespace qv::filter {
class xImage;
namespace processor::kd {
class KDFilterDataTab;
}
}  // namespace qv::filter

// The handle's cell: the engine behind it.
struct KDFilterObject {
    qv::filter::processor::kd::KDFilterDataTab* engine = nullptr;
};

// An image handed to the engine: a header over the caller's pixels, which the engine reads
// and writes directly. The engine takes its own reference when the image is attached, so
// the holder may be released right after.
struct KDFilterImage {
    std::shared_ptr<qv::filter::xImage> image;
};

// (handle, a, b): the share of the run done when a stage starts (a) and ends (b), percent.
using KDProgressCallback = std::function<void(KDFilterObject*, int32_t, int32_t)>;
// (handle, result): the run's answer, true for a finished, uncancelled run.
using KDCompletionCallback = std::function<void(KDFilterObject*, bool)>;

// A new engine with its device, parameter table and queue; null when no device can be made
// or memory runs out.
KDFilterObject* KDFilterCreate();
// Destroys the engine (stopping and joining its worker) and clears the caller's handle.
void KDFilterDestroy(KDFilterObject** handle);

// A holder sharing image's header and pixels (not owning them), on image's device; null
// for an image without device or without a pixel format.
KDFilterImage* KDFilterCreateImage(qv::filter::xImage* image);
// Drops the holder's reference, frees it and clears the caller's pointer.
void KDFilterReleaseImage(KDFilterImage** image);
// The engine's source or target becomes a reference to the holder's image.
bool KDFilterSetSource(KDFilterObject* handle, KDFilterImage* image);
bool KDFilterSetTarget(KDFilterObject* handle, KDFilterImage* image);
// The reader that the runs let follow the target's rows (FinishedRows.h): each chunk of the
// grain marks its finished rows as it ends. When the grain planes are complete as the filter
// stage starts (KDFilterStartGrainPlanes, or kept from a run before), the blur and the grain
// run in the film look's chunks, so rows come while the look runs, one chunk behind it with
// a blur (FilterProcessor.h); otherwise they come with the grain launch. Null for none (the
// rows are then not marked).
bool KDFilterSetFinishedRows(KDFilterObject* handle, qv::parallel::FinishedRows* rows);
// The rows of the source that are there yet, for a run that starts while the source is still
// being written (a decoder, a host's stripes): the producer marks rows as they are final and
// concludes; the run's preparation and its film look wait for the rows they read, and a refused
// wait (the producer concluded with failure) fails the run. Null: the whole source is there.
// With source rows, every run prepares the engine itself (the pyramid and the histogram, which
// KDFilterGetHistogram answers after a successful run), and KDFilterPrepare first waits for the
// producer's conclusion. The source image has its final size, format and buffer before the
// rows are set; the producer resets the rows for the source's height before the run starts.
bool KDFilterSetSourceRows(KDFilterObject* handle, qv::parallel::FinishedRows* rows);

// The two-level source pyramid and the histogram on its half-size level; false without a
// source or when either fails. A run needs a successful preparation for its source, unless it
// follows source rows (it then prepares itself). With source rows, waits for the producer's
// conclusion first: false when it failed.
bool KDFilterPrepare(KDFilterObject* handle);
// Stores the address of the engine's 256 histogram counts (null before a successful
// preparation) in *counts. The counts stay valid until the next preparation or the end of
// the engine.
bool KDFilterGetHistogram(KDFilterObject* handle, int32_t** counts);
// Starts building the grain planes of the parameters set so far for the attached source on a
// thread of their own, so that they are made while the engine is prepared; a run whose grain
// parameters are the same takes them as they are (GrainPlaneCache.h). False without a source
// or when the parameter block cannot be made. Called while no run is in progress.
bool KDFilterStartGrainPlanes(KDFilterObject* handle);

// Writes (min, max, default) for every engine id in id order: 78 triples, 234 values.
bool KDFilterGetParameterRanges(KDFilterObject* handle, int32_t* triples);
// Sets the parameter at index (its engine id) to value clamped to its range; false for an
// index outside the ranges.
bool KDFilterSetParameter(KDFilterObject* handle, int32_t index, int32_t value);

// Queues a run and returns at once; the newest run cancels the one before it. The
// completion callback reports the run's result. The engine is running from this call until
// the completion of the last run it queued.
bool KDFilterRunAsync(KDFilterObject* handle, KDProgressCallback progress,
                      KDCompletionCallback completion);
// Runs and returns after the run: the run's own result, false when it failed or was
// cancelled. Does not change the running flag.
bool KDFilterRunSync(KDFilterObject* handle, KDProgressCallback progress);
// Cancels the queued runs and joins the worker before it returns.
bool KDFilterStop(KDFilterObject* handle);

bool KDFilterIsRunning(KDFilterObject* handle);
bool KDFilterIsFinished(KDFilterObject* handle);
// Stores the low byte of value as the finished flag.
void KDFilterSetFinished(KDFilterObject* handle, int32_t value);
int32_t KDFilterGetProgress(KDFilterObject* handle);
void KDFilterSetProgress(KDFilterObject* handle, int32_t value);
