#include "ui/viewer/FilterImageProvider.h"

#include "ui/viewer/CollectChangedValues.h"
#include "ui/viewer/FilterQueue.h"

FilterImageProvider::~FilterImageProvider() {
    // The queued job calls back into this provider.
    if (queue != nullptr)
        queue->CancelRequest(jobId);
}

void FilterImageProvider::SetImages(qv::filter::xImage* newSource, qv::filter::xImage* newTarget) {
    ready = false;
    if (queue != nullptr)
        queue->CancelRequest(jobId);
    source = newSource;
    target = newTarget;
}

bool FilterImageProvider::IsReady() {
    return ready && PyramidImageProvider::IsReady();
}

PreviewImage* FilterImageProvider::GetImage() {
    return IsReady() ? preview.get() : nullptr;
}

bool FilterImageProvider::Update() {
    return StartFilter();
}

bool FilterImageProvider::SetParameters(const CValueList* newValues) {
    static const CValueList kNone;
    const CValueList& given = newValues != nullptr ? *newValues : kNone;
    if (!values.entries.empty() && CollectChangedValues(values, given).entries.empty())
        return false;
    if (queue != nullptr)
        queue->CancelRequest(jobId);
    ready = false;
    values = given;
    Update();
    return true;
}

bool FilterImageProvider::StartFilter() {
    if (queue == nullptr)
        return false;
    queue->CancelRequest(jobId);
    jobId = 0;
    if (source == nullptr || target == nullptr)
        return false;
    jobId = queue->AddRequest(
        source, target, &values, [this] { OnJobDone(); },
        [this](int percent) {
            if (progress)
                progress(percent);
        });
    return jobId != 0;
}

void FilterImageProvider::OnJobDone() {
    if (target == nullptr)
        return;
    ready = FillPreview(target);
    if (ready)
        NotifyChanged();
}
