#pragma once
// The portrait product's function object: it declares the filter's parameter table (once
// per session), its preferences and eight built-in presets; before filtering it prepares
// the working image, the portrait engine object with its source pyramid, the faces found
// in the picture with their feature masks softened to the picture's scale, and the skin
// colours sampled from them; it runs the engine through a job queue on a worker thread,
// where every new job cancels the one before, for the preview and, waiting for it, for the
// final run.
//
// Threads: everything runs on the UI thread (in the batch, on its worker), but the queue's
// jobs (HandleJob), which run on the queue's worker and write only the engine's target and
// the progress state the viewer polls. The compute device is the application's, made once
// per program; the engine object makes its own.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "app/shell/CVLApplicationMeta.h"
#include "app/shell/PreviewProgress.h"
#include "app/shell/PreviewRunSource.h"
#include "compute/QueueRunner.h"
#include "compute/params_queue.h"
#include "compute/params_queue_data.h"
#include "compute/queue_handler.h"
#include "compute/xImage.h"
#include "engines/detection/DetectionImage.h"
#include "engines/detection/FaceMaskEntry.h"
#include "engines/detection/FaceRecord.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/MaskColorMap.h"
#include "foundation/CValueDataList.h"
#include "image/ReducedImages.h"
#include "products/portrait/ReducedPortraitRun.h"

namespace velisse {

class CVLFunction;

// The queue's handler: runs each job's values through the portrait pipeline.
class CImageVLFilterQueue : public qo::queue::queue_handler {
public:
    explicit CImageVLFilterQueue(CVLFunction* function) : function(function) {}
    void Handle(std::shared_ptr<qo::queue::queue_data> job) override;
    bool IsFinished() override { return true; }
    void OnStop(bool) override {}

private:
    CVLFunction* function;
};

class CVLFunction : public CVLApplicationMeta, public PreviewRunSource {
public:
    explicit CVLFunction(CPhotoApplication* application);
    ~CVLFunction() override;

    // Declares the 51 parameter entries into the session's values, once: a session that
    // already holds them (every final run declares again) gets no second set.
    void DeclareFilterParameters() override;
    void DeclarePreferences() override;
    // The preferences dialog over the application's current window.
    void ShowPreferences() override;
    CImageVLFilterMob* CreateFilterMob() override;
    // The portrait filter window on this function object's session; the caller owns it.
    CGenericDialog* CreateFilterWindow() override;
    void RegisterGenericPresets(const std::u16string& group) override;
    // Prepare(true), the automatic mask values, then the thread count from 'prTc'.
    void PrepareRun() override;
    uint32_t GetDefaultPresetId() override;
    void SetFinal(bool value) override { final = value; }
    bool IsFinal() const { return final; }
    // The final run: sets the final flag, then Refilter(reprepare); true when the engine
    // gave a result.
    bool API_RunFilter(bool reprepare) override;
    qv::filter::xImage* GetImage() override { return workingImage.get(); }
    qv::filter::xImage* GetSecondImage() override { return secondImage.get(); }
    qv::filter::xImage* GetPreviewImage() override { return workingImage.get(); }
    qv::filter::xImage* GetPreviewTarget() override { return outputImage.get(); }
    bool IsPreviewPending() override { return false; }
    bool IsPreviewBusy() override { return false; }
    // Preview runs start through RunPreviewFilter.
    bool RunPreview() override { return false; }
    int32_t GetThreadCount() override { return threadCount; }
    void StopFilter() override { StopPreview(); }
    void ReleaseFinalRun() override { ReleaseImages(); }
    // The detection and the engine read the whole image: a final run with source rows waits
    // for their producer's conclusion first, and fails when it failed.
    void SetSourceRows(qv::parallel::FinishedRows* rows) override { sourceRows = rows; }

    // Releases everything, takes the current image and its working image (8 bits for the
    // preview), makes the engine and detects the faces. False, holding nothing, without a
    // working image; true otherwise, whatever the engine and the detection gave.
    bool Prepare(bool preview);
    // A new engine object (and a new queue) for the working image: 16-bit when a final run
    // filters a 16-bit image; for a final run it gets the sampled colours, for a preview its
    // output image. True when an engine object exists.
    bool CreateEngine();
    // Detection on the engine's half-size copy (faces only when none are held, features
    // only when none are held), then the skin-colour pass. False without engine or image.
    bool DetectFaces();
    // The skin-colour pass on the held faces and features; its colours are kept.
    void BuildMaskColors();
    // Sets the fourteen mask keys of the session: from the start values unless 'vlMn' is 1
    // ("Auto"), else every range copy of the whole image's sampled ranges.
    void ApplyAutoMaskValues();
    int32_t GetAutoMaskValue(int64_t face, int32_t range, int64_t key);

    // Checks for changes and posts a job when there are any (always for a final run, which
    // then waits for it); true when a job was posted.
    bool RunPreviewFilter(PreviewProgress* viewer);
    // The full-size run: Prepare(false) when reprepare is set, then with a working image and
    // the final flag a waited-for job. True when that job gave a result.
    bool Refilter(bool reprepare);
    // Compares the session's values with those of the last check and keeps them.
    void UpdateChangeFlags();
    // Tells the viewer (when one is set) the percentage, -1 when a run ended.
    void ReportProgress(int32_t percent);
    // The viewer's side of the preview queue: RunPreviewFilter, the newest job's end with a
    // result, and the preview image the engine writes.
    bool UpdatePreview(PreviewProgress* progress) override { return RunPreviewFilter(progress); }
    bool IsPreviewDone() override { return previewDone.load(); }
    // The viewer's size of the after image: below the working image's size on both sides
    // the preview runs on a copy reduced to it (ReducedPortraitRun), otherwise on the
    // working image. The next RunPreviewFilter follows it.
    void SetPreviewShownSize(uint64_t width, uint64_t height) override;
    // The preview target of the last run: the reduced copy's or the working image's.
    const qv::filter::xImage* GetPreviewResult() override;
    const qv::filter::xImage* GetPreviewSecondImage() override { return secondImage.get(); }
    // Cancels the newest job and waits for the worker, so that nothing reports to the viewer
    // once it is gone.
    void DetachViewer(PreviewProgress* gone) override;
    // Cancels the newest job and lets the worker end without waiting for it.
    void StopPreview();
    // Stops and joins the queue, then frees the engine and every image.
    void ReleaseImages();
    bool WorkingImageHasAlpha() const;

    // The queue worker's part of a job.
    void HandleJob(qo::queue::params_queue_data& job);

    FilterDataTab* GetEngine() const { return engine.get(); }
    FaceMap& GetFaces() { return faces; }
    FaceFeatureData& GetFeatures() { return features; }
    MaskColorMap& GetMaskColors() { return maskColors; }
    bool IsValuesChanged() const { return valuesChanged; }
    bool LastRunSucceeded() const { return lastRunSucceeded.load(); }

private:
    void ReleaseQueue();
    // Makes or drops the reduced run for the shown size, waiting for a run in flight first;
    // a change asks for a new run.
    void FollowShownSize();
    // The engine object and target the preview runs on.
    FilterDataTab* PreviewEngine() const;
    qv::filter::xImage* PreviewTarget() const;
    // Forgets the faces when the current image is another than the one they were found on.
    void KeepFacesForCurrentImage();

    std::unique_ptr<FilterDataTab> engine;
    std::unique_ptr<CImageVLFilterQueue> handler;
    std::unique_ptr<qo::queue::params_queue> queue;
    std::unique_ptr<QueueRunner> runner;
    bool valuesChanged = true;
    CValueDataList lastRunValues;
    bool final = false;
    qv::parallel::FinishedRows* sourceRows = nullptr;  // not owned
    MaskColorMap maskColors;
    // Written on the UI thread, read by the queue's worker for its progress reports.
    std::atomic<PreviewProgress*> viewer{nullptr};
    // The newest preview job ended with a result.
    std::atomic<bool> previewDone{false};
    int32_t threadCount = 1;
    std::unique_ptr<qv::filter::xImage> sourceImage;
    std::unique_ptr<qv::filter::xImage> workingImage;
    std::unique_ptr<qv::filter::xImage> outputImage;
    std::unique_ptr<qv::filter::xImage> secondImage;
    // The preview below 100 %, and the size the viewer shows the after image at (0 x 0:
    // the working image's own).
    ReducedPortraitRun reduced;
    ui::image::ReducedSize shownSize;
    ui::image::ReducedSize reducedFor;  // the shown size the reduced run was made for
    std::atomic<bool> lastRunSucceeded{false};
    // The job posted last: only it may report its end, so a job that finished just as a newer
    // one was posted never hands its result to the viewer as the newer one's.
    std::mutex newestJobMutex;
    const qo::queue::params_queue_data* newestJob = nullptr;
    // The detected faces and their feature masks, and the image they belong to.
    FaceMap faces;
    FaceFeatureData features;
    const void* facesImage = nullptr;
    uint64_t facesWidth = 0;
    uint64_t facesHeight = 0;
};

}  // namespace velisse
