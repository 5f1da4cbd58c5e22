#pragma once
// The application object of the standalone program: one entry per open image with that
// image's own parameter values and its data provider, the switch between images, the
// source and working images handed to the function object, and the final batch run that
// filters every open image and saves it over its file (CFilterProgressRun).
//
// Previews load on a loader thread, one image at a time, oldest request first; a 50 ms timer
// polls the loader's done event and tells the request's handler.
//
// The batch run records what went wrong per file (BatchFailure) and how many files were
// saved, so that the program can name each failure and end with a non-zero exit code.
// UI thread, except RenderFinalImage, which the batch run's worker thread calls.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/CImageLoad.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CStandaloneImageList.h"
#include "foundation/CTimer.h"
#include "platform/sync/SyncEvent.h"

class CFilterProgressRun;

// One open image's place in the session.
struct ImageEntry {
    std::unique_ptr<CImageStandaloneDataProvider> imageProvider;      // over the full picture
    std::unique_ptr<CImageStandaloneDataProvider> thumbnailProvider;  // over the preview
    CValueDataList values;   // empty until the image was left once or a batch run gave it some
    bool inherited = false;  // the batch run gave it the current image's values
};

// A file the batch run could not filter or save, and why.
// Why a picture of this size cannot be filtered by the product (its shorter side is below the
// product's smallest, ProductInfo::minimumSourceSide); empty when it can.
std::string TooSmallToFilter(const ProductInfo& product, uint64_t width, uint64_t height);

struct BatchFailure {
    std::u16string path;
    std::string reason;
};

// Shows a batch run until it ends: the progress dialog, or the text of a run without windows.
class CProgressRunner {
public:
    virtual ~CProgressRunner() = default;
    virtual void RunProgress(CFilterProgressRun& run) = 0;
};

class CStandalonePluginApplication : public CPhotoApplication, public CImageLoad {
public:
    // images is not owned; presetId is the -p value (-1 none), noUI the -h request.
    CStandalonePluginApplication(const ProductInfo& product, qv::filter::KernelRegistrar kernels,
                                 CStandaloneImageList* images, int32_t presetId, bool noUI);
    ~CStandalonePluginApplication() override;

    uint32_t GetSelectionKey() override;
    // With at least one open image: its entries, and the first one's provider as the data
    // provider.
    void AttachImages() override;
    // Deletes every entry's providers and clears the data provider.
    void ReleaseDataProvider() override;
    // Unless cancelled: every image filtered and saved behind the progress runner; true
    // unless cancelled.
    bool RunFinal() override;
    // The -h request, the last-used settings, the -p preset ('stvS'), and the start values
    // taken from the values that result. A -p id that names no preset cancels the session
    // before anything runs (IsPresetMissing).
    FileStatus LoadLastUsed() override;
    bool IsPresetMissing() const { return presetMissing; }
    FileStatus SaveLastUsed() override;
    // The navigation's and the thumbnails' small images: a view image (RGBA for a four-channel
    // image, else RGB) whose longer side is about size, scaled down through the image's
    // virtual view (VirtualImage.h); none for no image, a size below 16 or an image the view
    // cannot map. The caller owns it.
    CViewImageBase* BuildViewImage(ui::image::CImage* image, int32_t size) override;
    // A tiled image over the preview of the image at index when it is loaded and at least
    // 24 x 24 pixels; none otherwise.
    ui::image::CImage* CreateImageForIndex(int32_t index) override;
    // (0, a header over the current full picture) when it is loaded and large enough to filter
    // (TooSmallToFilter).
    std::pair<int32_t, qv::filter::xImage*> GetSourceImage() override;
    // TooSmallToFilter of the product.
    std::string TooSmallToFilter(uint64_t width, uint64_t height) const;
    // For the preview of a 16-bit source: a new 8-bit B, G, R image of the high bytes; else a
    // header over the source's own pixels, which the final run writes into.
    qv::filter::xImage* CopyXImage(qv::filter::xImage* image, bool preview) override;
    // An empty image of the same size and format on the same device.
    qv::filter::xImage* CreateXImage(qv::filter::xImage* image) override;
    bool IsRunFromConsole() override { return false; }
    bool IsFinalRunWanted() override { return true; }
    // An image that took the current image's values is prepared again before it is rendered.
    void PrepareCurrentImage() override;

    virtual bool ReadScriptingParameters() { return false; }
    virtual bool WriteScriptingParameters() { return false; }
    // The batch worker's step: prepares and filters the current image at full size. True
    // when the filter ran and the run was not cancelled (only then is the image saved).
    virtual bool RenderFinalImage();
    // The batch worker's last act after a step: frees the function object's final-run
    // memory (the image itself stays with its file until it is saved).
    void ReleaseFinalRun();
    // Stops the filter mob's engine and waits for it; false without a mob.
    virtual bool StopFilter();
    virtual bool RunFilter(bool final);

    // Entries for the open images that have none yet.
    void CreateImageEntries();
    // Makes the image at index current (apply: loading it, keeping the current values in the
    // current entry, and taking the new entry's values). False when nothing changed.
    bool SwitchImage(int32_t index, bool apply);

    bool IsImageReady(int32_t index) override;
    void RequestImageLoad(int32_t index, CImageLoadHandler* handler) override;
    void CancelImageLoad(int32_t index) override;
    // The poll timer's tick: when the first request's preview has been loaded, a cancelled
    // one's preview is released, the request removed, the next one started and (unless
    // cancelled) its handler told.
    void PollImageLoad();

    // Asked at each step of the batch run: true cancels the run as its Cancel button does (the
    // program's interrupt signals). None: never.
    void SetStopRequest(std::function<bool()> request) { stopRequest = std::move(request); }
    bool IsStopRequested() const { return stopRequest && stopRequest(); }
    // Called by the batch run when it has no image left: no further images may arrive from
    // now on. Images that came meanwhile are in the open images when it returns. Nothing
    // here; the program that takes images from later starts stops taking them.
    virtual void CloseImageIntake() {}

    void SetProgressRunner(CProgressRunner* runner) { progressRunner = runner; }
    CStandaloneImageList* GetOpenImages() { return images; }
    int32_t GetEntryCount() const { return static_cast<int32_t>(entries.size()); }
    ImageEntry* GetEntry(int32_t index);
    int32_t GetCurrentIndex() const { return currentIndex; }
    void SetCurrentIndex(int32_t index) { currentIndex = index; }
    // The batch run whose cancelled state RenderFinalImage reads, set while it lives.
    void SetBatchOwner(CProgressOwner* owner) { batchOwner = owner; }

    std::vector<BatchFailure>& GetBatchFailures() { return batchFailures; }
    int32_t GetSavedCount() const { return savedCount; }
    void CountSaved() { ++savedCount; }

protected:
    bool IsBatchCancelled();

    struct LoadRequest {
        int32_t index = 0;
        CImageLoadHandler* handler = nullptr;  // not owned
        std::unique_ptr<qv::platform::SyncEvent> done;
        bool cancelled = false;
    };
    // Starts the loader thread on the first request.
    void StartLoader();

    CStandaloneImageList* images;  // not owned
    int32_t currentIndex = 0;
    std::vector<std::unique_ptr<ImageEntry>> entries;
    int32_t presetId;
    bool noUIRequest;
    bool presetMissing = false;
    CProgressRunner* progressRunner = nullptr;  // not owned; none: a run without any text
    CProgressOwner* batchOwner = nullptr;       // not owned
    std::function<bool()> stopRequest;
    std::vector<BatchFailure> batchFailures;
    int32_t savedCount = 0;
    std::list<LoadRequest> loadQueue;  // the first one is being loaded
    std::thread loader;
    qv::util::CTimer loadTimer;
};
