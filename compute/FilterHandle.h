#pragma once
// The handle functions every engine offers on its opaque handle, written once. An engine's
// handle is a heap cell with one field, `engine`, pointing to its filter object (a
// FilterDataTab); its image holder is a heap cell with one field, `image`, a shared pointer
// to an xImage. Each engine's named functions (KDFilterRunSync, ...) call these with their
// own handle and holder types.
//
// Common rules: a null handle, a handle without engine and null pointer arguments make a
// function do nothing and answer false (null for the image maker). Callbacks handed to a run
// function that fails are destroyed uncalled. Lifetime, image, parameter and run functions
// are called from the caller's thread; the progress and completion callbacks run on the
// engine's worker thread and must not stop or destroy their own engine. A parameter set
// while a run is queued or running reaches only later runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "compute/FilterDataTab.h"
#include "compute/NoThrow.h"
#include "compute/ParameterRange.h"
#include "compute/xImage.h"

namespace qv::filter::processor {

template <class Handle>
using HandleProgress = std::function<void(Handle*, int32_t, int32_t)>;
template <class Handle>
using HandleCompletion = std::function<void(Handle*, bool)>;

template <class Handle>
auto* EngineOf(Handle* handle) {
    return handle != nullptr ? handle->engine : nullptr;
}

// Reports to the caller's progress callback with the handle in front.
template <class Handle>
FilterDataTabBase::ProgressCallback WrapHandleProgress(Handle* handle,
                                                       HandleProgress<Handle> progress) {
    return [handle, progress = std::move(progress)](int32_t begin, int32_t end) {
        if (progress) {
            progress(handle, begin, end);
        }
    };
}

// Destroys the engine (its destructor stops and joins the worker), frees the cell and
// clears the caller's handle.
template <class Handle>
void DestroyFilterHandle(Handle** handle) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    delete (*handle)->engine;
    delete *handle;
    *handle = nullptr;
}

// A holder sharing image's header and pixels (not owning them), on image's device; null
// for an image without device or without a pixel format, or when memory runs out.
template <class Holder>
Holder* CreateFilterImage(xImage* image) {
    if (image == nullptr || image->GetDevice() == nullptr) {
        return nullptr;
    }
    Holder* holder = nullptr;
    qv::parallel::TryAllocate([&] {
        auto shared = std::make_shared<xImage>(image->GetDevice());
        if (shared->ShareFrom(image)) {
            holder = new Holder{std::move(shared)};
        }
    });
    return holder;
}

// Drops the holder's reference, frees it and clears the caller's pointer.
template <class Holder>
void ReleaseFilterImage(Holder** holder) {
    if (holder == nullptr || *holder == nullptr) {
        return;
    }
    delete *holder;
    *holder = nullptr;
}

// The engine's source or target becomes a reference to the holder's image.
template <class Handle, class Holder>
bool SetFilterSource(Handle* handle, Holder* holder) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr || holder == nullptr) {
        return false;
    }
    engine->SetSource(holder->image);
    return true;
}

template <class Handle, class Holder>
bool SetFilterTarget(Handle* handle, Holder* holder) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr || holder == nullptr) {
        return false;
    }
    engine->SetTarget(holder->image);
    return true;
}

// Hands rows to the engine through one of its setters of row followers (FilterDataTab.h):
// SetFinishedRows, the reader that the runs let follow the target's rows, or SetSourceRows,
// the rows of the source that the runs wait for; null for none.
template <class Handle>
bool SetFilterRows(Handle* handle, qv::parallel::FinishedRows* rows,
                   void (FilterDataTab::*set)(qv::parallel::FinishedRows*)) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr) {
        return false;
    }
    (engine->*set)(rows);
    return true;
}

// Writes (min, max, default) for every range record of the engine, in id order.
template <class Handle>
bool GetFilterParameterRanges(Handle* handle, int32_t* triples) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr || triples == nullptr) {
        return false;
    }
    std::vector<ParameterRange> ranges;
    if (!qv::parallel::TryAllocate([&] { ranges = engine->GetParameterRanges(); })) {
        return false;
    }
    for (const ParameterRange& range : ranges) {
        *triples++ = range.min;
        *triples++ = range.max;
        *triples++ = range.defaultValue;
    }
    return true;
}

// Sets the parameter of the range record at index to value clamped to its range; false for
// an index outside the records.
template <class Handle>
bool SetFilterParameter(Handle* handle, int32_t index, int32_t value) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr || index < 0) {
        return false;
    }
    std::vector<ParameterRange> ranges;
    if (!qv::parallel::TryAllocate([&] { ranges = engine->GetParameterRanges(); }) ||
        static_cast<size_t>(index) >= ranges.size()) {
        return false;
    }
    const ParameterRange& range = ranges[index];
    engine->SetValue(range.id, range.Clamp(value));
    return true;
}

// Queues a run and returns at once (FilterDataTab::RunAsync); the completion callback gets
// the run's result.
template <class Handle>
bool RunFilterAsync(Handle* handle, HandleProgress<Handle> progress,
                    HandleCompletion<Handle> completion) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr) {
        return false;
    }
    FilterDataTab::CompletionCallback done;
    FilterDataTabBase::ProgressCallback report;
    if (!qv::parallel::TryAllocate([&] {
            done = [handle, completion = std::move(completion)](bool result) {
                if (completion) {
                    completion(handle, result);
                }
            };
            report = WrapHandleProgress(handle, std::move(progress));
        })) {
        return false;
    }
    return engine->RunAsync(std::move(report), std::move(done));
}

// Runs and returns after the run with its own result (FilterDataTab::RunSync).
template <class Handle>
bool RunFilterSync(Handle* handle, HandleProgress<Handle> progress) {
    auto* engine = EngineOf(handle);
    FilterDataTabBase::ProgressCallback report;
    if (engine == nullptr || !qv::parallel::TryAllocate([&] {
            report = WrapHandleProgress(handle, std::move(progress));
        })) {
        return false;
    }
    return engine->RunSync(std::move(report));
}

// Cancels the queued runs and joins the worker before it returns.
template <class Handle>
bool StopFilter(Handle* handle) {
    auto* engine = EngineOf(handle);
    if (engine == nullptr) {
        return false;
    }
    engine->Stop();
    return true;
}

// The running flag; false for a null handle or engine.
template <class Handle>
bool IsFilterRunning(Handle* handle) {
    auto* engine = EngineOf(handle);
    return engine != nullptr && engine->GetRunning().load() != 0;
}

}  // namespace qv::filter::processor
