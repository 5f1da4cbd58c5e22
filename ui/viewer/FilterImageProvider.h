#pragma once
// The filtered preview: the result of the film-grain engine for a set of parameter values.
// The provider queues a job on the filter window's queue whenever the values it is given
// differ from the ones it sent last, and when the queue delivers the job it copies the
// engine's target image into its own preview image. It shows nothing (GetImage is null)
// from a change of images or values until that change's job has been delivered. Every job
// is the provider's own: it cancels the one before when it queues a new one, and its
// destructor cancels the last. The queue must outlive the provider. UI thread only.

#include <cstdint>
#include <functional>

#include "foundation/CValueList.h"
#include "ui/viewer/PyramidImageProvider.h"

class FilterQueue;

class FilterImageProvider : public PyramidImageProvider {
public:
    explicit FilterImageProvider(FilterQueue* queue) : queue(queue) {}
    ~FilterImageProvider() override;

    // Not ready, its job cancelled, source and target kept; no job is started.
    void SetImages(qv::filter::xImage* newSource, qv::filter::xImage* newTarget) override;
    bool IsReady() override;
    PreviewImage* GetImage() override;
    // Queues a job for the stored values (StartFilter).
    bool Update() override;

    // Starts a job when the values differ from the stored ones (CollectChangedValues, a key
    // new to the list included) or when none are stored yet; a null list counts as empty.
    // True when a job was asked for.
    bool SetParameters(const CValueList* values);

    void SetProgressCallback(std::function<void(int)> callback) { progress = std::move(callback); }
    const std::function<void(int)>& GetProgressCallback() const { return progress; }
    // The target as the part of a larger picture whose top left pixel is (left, top), the
    // backdrop giving the picture's size and its first pixels: a delivery then copies the
    // target into its place in the preview image (made from the backdrop when the preview
    // image is not of its size), and the rest of the preview image keeps what it showed. A
    // null backdrop makes the target the whole picture again. The backdrop is not owned.
    void SetPlacement(const qv::filter::xImage* backdrop, int32_t left, int32_t top);

    uint64_t GetJobId() const { return jobId; }
    qv::filter::xImage* GetTarget() const { return target; }
    const CValueList& GetValues() const { return values; }

private:
    // Cancels the job before and queues one for the stored values; false when no job could
    // be queued (no source or target).
    bool StartFilter();
    // The queue's delivery: the target image into the preview image.
    void OnJobDone();
    // The delivery of a placed target; false (and no preview image) when it cannot be made.
    bool FillPlacedPreview();

    FilterQueue* queue;
    uint64_t jobId = 0;
    qv::filter::xImage* target = nullptr;
    const qv::filter::xImage* backdrop = nullptr;
    int32_t placeLeft = 0;
    int32_t placeTop = 0;
    CValueList values;
    bool ready = false;
    std::function<void(int)> progress;
};
