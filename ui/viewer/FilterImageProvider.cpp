/*
 * Turns changed parameter values into filter jobs and each delivered result into preview pixels.
 * SetParameters stores the values and StartFilter queues them; the queue later calls OnJobDone,
 * which copies the target and sets ready. That flag decides what GetImage hands out, because the
 * preview object is kept through cancels so that its tiles can be refilled.
 */
#include "ui/viewer/FilterImageProvider.h"

#include "ui/viewer/CollectChangedValues.h"
#include "ui/viewer/FilterQueue.h"
#include "ui/viewer/XImageToViewImage.h"

FilterImageProvider::~FilterImageProvider() {
    // The queued job calls back into this provider.
    if (queue != nullptr)
        queue->CancelRequest(jobId);
}

// The values stay stored, so SetParameters with an equal, non-empty list starts nothing
// afterwards; the caller has to use Update.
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
    // The queue copies the values. A request equal to the last delivered one is answered inside
    // this call, so OnJobDone can run while jobId is still 0.
    jobId = queue->AddRequest(
        source, target, &values, [this] { OnJobDone(); },
        [this](int percent) {
            if (progress)
                progress(percent);
        });
    return jobId != 0;
}

void FilterImageProvider::SetPlacement(const qv::filter::xImage* newBackdrop, int32_t left,
                                       int32_t top) {
    backdrop = newBackdrop;
    placeLeft = newBackdrop != nullptr ? left : 0;
    placeTop = newBackdrop != nullptr ? top : 0;
}

void FilterImageProvider::OnJobDone() {
    if (target == nullptr)
        return;
    ready = backdrop != nullptr ? FillPlacedPreview() : FillPreview(target);
    if (ready)
        NotifyChanged();
}

bool FilterImageProvider::FillPlacedPreview() {
    // A preview of the backdrop's size keeps its pixels: after a 512 wide target at (0, 0), one at
    // (512, 0) leaves the first in view.
    const bool fits = preview != nullptr &&
                      static_cast<uint64_t>(preview->width) == backdrop->GetWidth() &&
                      static_cast<uint64_t>(preview->height) == backdrop->GetHeight();
    if (!fits && !FillPreview(backdrop))
        return false;
    if (CopyXImageIntoViewImageTiles(target, preview.get(), placeLeft, placeTop))
        return true;
    preview.reset();  // it would show the backdrop where the result belongs
    return false;
}
