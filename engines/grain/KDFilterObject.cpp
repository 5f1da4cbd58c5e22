#include "engines/grain/KDFilterObject.h"

#include <vector>

#include "compute/xImage.h"
#include "engines/grain/KDFilterDataTab.h"

using qv::filter::processor::kd::KDFilterDataTab;

namespace {

KDFilterDataTab* EngineOf(KDFilterObject* handle) {
    return handle != nullptr ? handle->engine : nullptr;
}

// Reports to the caller's progress callback with the handle in front.
qv::filter::processor::FilterDataTabBase::ProgressCallback WrapProgress(
    KDFilterObject* handle, KDProgressCallback progress) {
    return [handle, progress = std::move(progress)](int32_t begin, int32_t end) {
        if (progress) {
            progress(handle, begin, end);
        }
    };
}

bool Attach(KDFilterObject* handle, KDFilterImage* image, bool asSource) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr || image == nullptr) {
        return false;
    }
    if (asSource) {
        engine->SetSource(image->image);
    } else {
        engine->SetTarget(image->image);
    }
    return true;
}

}  // namespace

KDFilterObject* KDFilterCreate() {
    auto handle = std::make_unique<KDFilterObject>();
    auto engine = std::make_unique<KDFilterDataTab>();
    if (!engine->InitDevice()) {
        return nullptr;
    }
    engine->BuildParameterTable();
    engine->CreateQueue();
    handle->engine = engine.release();
    return handle.release();
}

void KDFilterDestroy(KDFilterObject** handle) {
    if (handle == nullptr || *handle == nullptr) {
        return;
    }
    delete (*handle)->engine;
    delete *handle;
    *handle = nullptr;
}

KDFilterImage* KDFilterCreateImage(qv::filter::xImage* image) {
    if (image == nullptr || image->GetDevice() == nullptr) {
        return nullptr;
    }
    auto shared = std::make_shared<qv::filter::xImage>(image->GetDevice());
    if (!shared->ShareFrom(image)) {
        return nullptr;
    }
    return new KDFilterImage{std::move(shared)};
}

void KDFilterReleaseImage(KDFilterImage** image) {
    if (image == nullptr || *image == nullptr) {
        return;
    }
    delete *image;
    *image = nullptr;
}

bool KDFilterSetSource(KDFilterObject* handle, KDFilterImage* image) {
    return Attach(handle, image, true);
}

bool KDFilterSetTarget(KDFilterObject* handle, KDFilterImage* image) {
    return Attach(handle, image, false);
}

bool KDFilterPrepare(KDFilterObject* handle) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr || engine->GetSource() == nullptr || !engine->InitPyramid()) {
        return false;
    }
    return engine->ComputeHistogram();
}

bool KDFilterGetHistogram(KDFilterObject* handle, int32_t** counts) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr || counts == nullptr) {
        return false;
    }
    std::vector<int32_t>& histogram = engine->GetHistogram();
    *counts = histogram.empty() ? nullptr : histogram.data();
    return true;
}

bool KDFilterGetParameterRanges(KDFilterObject* handle, int32_t* triples) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr || triples == nullptr) {
        return false;
    }
    for (const ParameterRange& range : engine->GetParameterRanges()) {
        *triples++ = range.min;
        *triples++ = range.max;
        *triples++ = range.defaultValue;
    }
    return true;
}

bool KDFilterSetParameter(KDFilterObject* handle, int32_t index, int32_t value) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr || index < 0) {
        return false;
    }
    const std::vector<ParameterRange> ranges = engine->GetParameterRanges();
    if (static_cast<size_t>(index) >= ranges.size()) {
        return false;
    }
    const ParameterRange& range = ranges[index];
    engine->SetValue(range.id, range.Clamp(value));
    return true;
}

bool KDFilterRunAsync(KDFilterObject* handle, KDProgressCallback progress,
                      KDCompletionCallback completion) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr) {
        return false;
    }
    engine->AsynchronousRunStarted();
    auto done = [handle, engine, completion = std::move(completion)](bool result) {
        engine->AsynchronousRunEnded();
        if (completion) {
            completion(handle, result);
        }
    };
    if (!engine->Post(WrapProgress(handle, std::move(progress)), std::move(done), true)) {
        engine->AsynchronousRunEnded();
        return false;
    }
    return true;
}

bool KDFilterRunSync(KDFilterObject* handle, KDProgressCallback progress) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr) {
        return false;
    }
    // Written on the worker; Post joins the worker before this is read.
    bool result = false;
    const bool posted = engine->Post(
        WrapProgress(handle, std::move(progress)), [&result](bool finished) { result = finished; },
        false);
    return posted && result;
}

bool KDFilterStop(KDFilterObject* handle) {
    KDFilterDataTab* engine = EngineOf(handle);
    if (engine == nullptr) {
        return false;
    }
    engine->Stop();
    return true;
}

bool KDFilterIsRunning(KDFilterObject* handle) {
    KDFilterDataTab* engine = EngineOf(handle);
    return engine != nullptr && engine->GetRunning().load() != 0;
}

bool KDFilterIsFinished(KDFilterObject* handle) {
    KDFilterDataTab* engine = EngineOf(handle);
    return engine != nullptr && engine->GetFinished().load() != 0;
}

void KDFilterSetFinished(KDFilterObject* handle, int32_t value) {
    if (KDFilterDataTab* engine = EngineOf(handle)) {
        engine->GetFinished().exchange(static_cast<uint8_t>(value));
    }
}

int32_t KDFilterGetProgress(KDFilterObject* handle) {
    KDFilterDataTab* engine = EngineOf(handle);
    return engine != nullptr ? engine->GetProgress().load() : -1;
}

void KDFilterSetProgress(KDFilterObject* handle, int32_t value) {
    if (KDFilterDataTab* engine = EngineOf(handle)) {
        engine->GetProgress().exchange(value);
    }
}
