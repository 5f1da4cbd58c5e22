/*
 * Forwards the handle API to the noise engine. Most functions pass straight to the shared handle
 * templates, which do the same work on the handle type given to them; creation, preparation and
 * access to the prepared image use DMFilterDataTab directly. A handle comes from DMFilterCreate
 * and ends in DMFilterDestroy.
 */
#include "engines/noise/DMFilterObject.h"

#include "compute/FilterHandle.h"
#include "engines/noise/DMFilterDataTab.h"

using qv::filter::processor::dm::DMFilterDataTab;
namespace handle = qv::filter::processor;

// The device comes first because an engine without one is useless: on failure the half-built
// object goes through the normal teardown, before a parameter table or queue has been made.
DMFilterObject* DMFilterCreate() {
    auto* object = new DMFilterObject;
    object->engine = new DMFilterDataTab;
    if (!object->engine->InitDevice()) {
        DMFilterDestroy(&object);
        return nullptr;
    }
    object->engine->BuildParameterTable();
    object->engine->CreateQueue();
    return object;
}

void DMFilterDestroy(DMFilterObject** handle) {
    handle::DestroyFilterHandle(handle);
}

FilterImageHolder* DMFilterCreateImage(qv::filter::xImage* image) {
    return handle::CreateFilterImage<FilterImageHolder>(image);
}

void DMFilterReleaseImage(FilterImageHolder** image) {
    handle::ReleaseFilterImage(image);
}

bool DMFilterSetSource(DMFilterObject* handle, FilterImageHolder* image) {
    return handle::SetFilterSource(handle, image);
}

bool DMFilterSetTarget(DMFilterObject* handle, FilterImageHolder* image) {
    return handle::SetFilterTarget(handle, image);
}

// Runs directly on the calling thread, not through the queue.
bool DMFilterPrepare(DMFilterObject* handle) {
    DMFilterDataTab* engine = handle::EngineOf(handle);
    return engine != nullptr && engine->Prepare();
}

// Each successful call makes a new holder, to be given back through DMFilterReleaseImage.
FilterImageHolder* DMFilterGetPreparedImage(DMFilterObject* handle) {
    DMFilterDataTab* engine = handle::EngineOf(handle);
    return engine != nullptr ? DMFilterCreateImage(engine->GetPreparedImage()) : nullptr;
}

bool DMFilterGetParameterRanges(DMFilterObject* handle, int32_t* triples) {
    return handle::GetFilterParameterRanges(handle, triples);
}

bool DMFilterSetParameter(DMFilterObject* handle, int32_t index, int32_t value) {
    return handle::SetFilterParameter(handle, index, value);
}

bool DMFilterRunAsync(DMFilterObject* handle, DMProgressCallback progress,
                      DMCompletionCallback completion) {
    return handle::RunFilterAsync(handle, std::move(progress), std::move(completion));
}

bool DMFilterRunSync(DMFilterObject* handle, DMProgressCallback progress) {
    return handle::RunFilterSync(handle, std::move(progress));
}

bool DMFilterStop(DMFilterObject* handle) {
    return handle::StopFilter(handle);
}
