/*
 * Puts a flat function API over the film-grain engine: creation ties a new engine to a handle, and
 * later calls reach that engine through the handle. Image, parameter, run and stop calls forward
 * to the shared filter-handle helpers, while preparation, grain planes, histogram, finished flag
 * and progress go to the engine directly. A caller attaches a source before preparing, since
 * preparation is refused without one. Work that may run out of memory goes through TryAllocate, so
 * such a failure comes back as null or false.
 */
#include "engines/grain/KDFilterObject.h"

#include <vector>

#include "compute/FilterHandle.h"
#include "compute/NoThrow.h"
#include "engines/grain/KDFilterDataTab.h"

namespace frame = qv::filter::processor;
using qv::filter::processor::kd::KDFilterDataTab;

KDFilterObject* KDFilterCreate() {
    auto handle = qv::parallel::MakeUniqueOrNull<KDFilterObject>();
    auto engine = qv::parallel::MakeUniqueOrNull<KDFilterDataTab>();
    // The tests run left to right, so the parameter table is built only once the device is there.
    // Both objects still belong to their unique pointers, so an early return frees them.
    if (handle == nullptr || engine == nullptr || !engine->InitDevice() ||
        !qv::parallel::TryAllocate([&] { engine->BuildParameterTable(); })) {
        return nullptr;
    }
    engine->CreateQueue();
    if (!engine->HasQueue()) {
        return nullptr;
    }
    // Ownership passes to the raw pointer only after the last step that can fail; from here
    // KDFilterDestroy has to end the engine.
    handle->engine = engine.release();
    return handle.release();
}

void KDFilterDestroy(KDFilterObject** handle) {
    frame::DestroyFilterHandle(handle);
}

KDFilterImage* KDFilterCreateImage(qv::filter::xImage* image) {
    return frame::CreateFilterImage<KDFilterImage>(image);
}

void KDFilterReleaseImage(KDFilterImage** image) {
    frame::ReleaseFilterImage(image);
}

bool KDFilterSetSource(KDFilterObject* handle, KDFilterImage* image) {
    return frame::SetFilterSource(handle, image);
}

bool KDFilterSetTarget(KDFilterObject* handle, KDFilterImage* image) {
    return frame::SetFilterTarget(handle, image);
}

bool KDFilterSetFinishedRows(KDFilterObject* handle, qv::parallel::FinishedRows* rows) {
    // Differs from KDFilterSetSourceRows only in the setter passed on, which decides whether the
    // rows belong to the target or the source.
    return frame::SetFilterRows(handle, rows, &frame::FilterDataTab::SetFinishedRows);
}

bool KDFilterSetSourceRows(KDFilterObject* handle, qv::parallel::FinishedRows* rows) {
    return frame::SetFilterRows(handle, rows, &frame::FilterDataTab::SetSourceRows);
}

bool KDFilterPrepare(KDFilterObject* handle) {
    KDFilterDataTab* engine = frame::EngineOf(handle);
    if (engine == nullptr || engine->GetSource() == nullptr || !engine->AwaitSource(nullptr)) {
        return false;
    }
    // Stays false if an allocation fails midway. The pyramid comes first because the histogram
    // counts its half-size level; if only the histogram fails, the new pyramid remains although
    // the answer is false.
    bool prepared = false;
    qv::parallel::TryAllocate(
        [&] { prepared = engine->InitPyramid() && engine->ComputeHistogram(); });
    return prepared;
}

bool KDFilterStartGrainPlanes(KDFilterObject* handle) {
    KDFilterDataTab* engine = frame::EngineOf(handle);
    bool started = false;
    qv::parallel::TryAllocate([&] { started = engine != nullptr && engine->StartGrainPlanes(); });
    return started;
}

bool KDFilterGetHistogram(KDFilterObject* handle, int32_t** counts) {
    KDFilterDataTab* engine = frame::EngineOf(handle);
    if (engine == nullptr || counts == nullptr) {
        return false;
    }
    // An empty histogram still answers true, so callers must check the stored pointer before
    // reading counts.
    std::vector<int32_t>& histogram = engine->GetHistogram();
    *counts = histogram.empty() ? nullptr : histogram.data();
    return true;
}

bool KDFilterGetParameterRanges(KDFilterObject* handle, int32_t* triples) {
    return frame::GetFilterParameterRanges(handle, triples);
}

bool KDFilterSetParameter(KDFilterObject* handle, int32_t index, int32_t value) {
    return frame::SetFilterParameter(handle, index, value);
}

bool KDFilterRunAsync(KDFilterObject* handle, KDProgressCallback progress,
                      KDCompletionCallback completion) {
    return frame::RunFilterAsync(handle, std::move(progress), std::move(completion));
}

bool KDFilterRunSync(KDFilterObject* handle, KDProgressCallback progress) {
    return frame::RunFilterSync(handle, std::move(progress));
}

bool KDFilterStop(KDFilterObject* handle) {
    return frame::StopFilter(handle);
}

bool KDFilterIsRunning(KDFilterObject* handle) {
    return frame::IsFilterRunning(handle);
}

bool KDFilterIsFinished(KDFilterObject* handle) {
    KDFilterDataTab* engine = frame::EngineOf(handle);
    // Reflects only what KDFilterSetFinished stored; a completed run does not raise it by itself.
    return engine != nullptr && engine->GetFinished().load() != 0;
}

void KDFilterSetFinished(KDFilterObject* handle, int32_t value) {
    if (KDFilterDataTab* engine = frame::EngineOf(handle)) {
        // Only the low byte survives: 256 is stored as 0 and reads as unfinished, while -1 becomes
        // 255 and reads as finished.
        engine->GetFinished().exchange(static_cast<uint8_t>(value));
    }
}

int32_t KDFilterGetProgress(KDFilterObject* handle) {
    KDFilterDataTab* engine = frame::EngineOf(handle);
    return engine != nullptr ? engine->GetProgress().load() : -1;
}

void KDFilterSetProgress(KDFilterObject* handle, int32_t value) {
    if (KDFilterDataTab* engine = frame::EngineOf(handle)) {
        // Stored without clamping, so a stored -1 reads back just like a missing engine.
        engine->GetProgress().exchange(value);
    }
}
