#pragma once
// The noise product's function object: its parameter table with the scripting names, the
// output options and the console flag, its preferences and seven built-in presets; it owns
// the noise engine object and the working image it filters in place, runs the engine
// asynchronously for the preview viewer and synchronously for the final run, and turns the
// engine's progress and completion into state the viewer and the progress display poll.
//
// Everything runs on the UI thread but the final run (on the batch worker, which it blocks
// until the engine's worker has finished) and the engine's two callbacks (on the engine's
// worker), which write only the done flag, the viewer's progress and the application's
// progress display.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "app/shell/CVLApplicationMeta.h"
#include "app/shell/PreviewProgress.h"
#include "app/shell/PreviewRunSource.h"
#include "compute/xImage.h"
#include "engines/noise/DMFilterObject.h"
#include "foundation/CValueDataList.h"
#include "products/noise/NoiseParameters.h"

namespace dusmere {

class CVLFunction : public CVLApplicationMeta, public PreviewRunSource {
public:
    explicit CVLFunction(CPhotoApplication* application);
    ~CVLFunction() override;

    // Makes a new engine object and its key map and declares the parameter table into the
    // session's values, once per session: a later call (every final run re-creates the
    // engine) finds the rows there and adds none. Without an engine object, or when its
    // ranges cannot be read, there is no engine and nothing is declared.
    void DeclareFilterParameters() override;
    void DeclarePreferences() override;
    // The preferences dialog over the application's current window.
    void ShowPreferences() override;
    CImageVLFilterMob* CreateFilterMob() override;
    // The noise filter window over the application's session (the caller owns it).
    CGenericDialog* CreateFilterWindow() override;
    void RegisterGenericPresets(const std::u16string& group) override;
    // The preview's images (8 bits per channel) attached and the engine prepared, then the
    // thread count from 'prTc'.
    void PrepareRun() override;
    uint32_t GetDefaultPresetId() override;
    void SetFinal(bool value) override { final = value; }
    bool IsFinal() const { return final; }
    // The final run: RunFinal.
    bool API_RunFilter(bool reinit) override { return RunFinal(reinit); }
    // With reprepare: final, a fresh engine and key map, the full-depth images attached (the
    // source's own pixels), the engine prepared. Then, with a working image and the final
    // flag, runs the engine synchronously; its answer. False, running nothing, otherwise.
    bool RunFinal(bool reprepare);
    qv::filter::xImage* GetImage() override { return workingImage.get(); }
    qv::filter::xImage* GetSecondImage() override { return secondImage.get(); }
    qv::filter::xImage* GetPreviewImage() override { return workingImage.get(); }
    qv::filter::xImage* GetPreviewTarget() override { return nullptr; }
    bool IsPreviewPending() override { return false; }
    bool IsPreviewBusy() override { return false; }
    // Preview runs start through UpdatePreview.
    bool RunPreview() override { return false; }
    int32_t GetThreadCount() override { return threadCount; }
    void StopFilter() override;
    // Frees the engine with its planes and the images once an image is filtered; the next
    // final run makes them again.
    void ReleaseFinalRun() override;
    // The engine prepares from the whole image: a final run with source rows waits for their
    // producer's conclusion first, and fails when it failed.
    void SetSourceRows(qv::parallel::FinishedRows* rows) override { sourceRows = rows; }

    // The engine's prepared working image, or null before a preparation.
    qv::filter::xImage* GetPreparedImage() const;
    // The answer of the last finished engine run (false while one runs).
    bool IsDone() const { return done.load(); }
    // The engine filters the working image in place: it holds the result once done.
    bool IsPreviewDone() override { return IsDone(); }
    const qv::filter::xImage* GetPreviewResult() override { return workingImage.get(); }
    const qv::filter::xImage* GetPreviewSecondImage() override { return secondImage.get(); }
    // Called by the preview viewer when it paints or refreshes its filtered image: remembers
    // the viewer's progress state, checks the values for changes and, when they changed since
    // the last check (or the final flag is set, or nothing was checked since the last
    // hand-over), starts an asynchronous engine run. True when it asked for a run, also when
    // the run did not start; false without an engine object.
    bool UpdatePreview(PreviewProgress* viewer) override;
    // The viewer goes: runs report to it no more (a run that reports to it is stopped and
    // waited for).
    void DetachViewer(PreviewProgress* gone) override;

    // Hands the application's source images to the engine: the working image made from the
    // source (8 bits per channel for the preview when preview is set) is the engine's source
    // and target, so the engine filters it in place. The preview's working image holds pixels
    // of its own (a copy where the application's shares the source's), so preview runs never
    // change the photo. False, holding nothing, without a working image; true otherwise,
    // whatever the engine answered.
    bool AttachEngineImages(bool preview);
    // Deletes the images, the prepared image and the process-wide object registry's entries.
    void ReleaseImages();
    // Prepares the engine for the attached source and keeps its prepared image; false
    // without an engine, when the preparation fails or gives no image.
    bool PrepareEngineImage();
    // Compares the session's values with those of the last check (level values and current
    // level of every key the last check held) and keeps them; a difference, or no values at
    // the last check, makes the next preview update run.
    void DetectValueChanges();
    // Hands the session's level -1 value of every key-mapped parameter, scaled, to the engine
    // in ascending key order and runs it: synchronously (the run's answer) or queued (whether
    // it was queued). False, running nothing, without an engine, without keys or when the
    // engine refuses a parameter.
    bool RunEngine(bool synchronous);
    // The slider range of the key's engine parameter (EngineParameterRange).
    ParameterRange GetParameterRange(int64_t key, int32_t factor) const;

    const std::map<int64_t, int32_t>& GetKeyMap() const { return keyMap; }
    DMFilterObject* GetEngine() const { return engine; }
    bool IsRunNeeded() const { return runNeeded; }

private:
    void OnProgress(int32_t percent);
    void OnDone(bool success);

    bool runNeeded = true;
    CValueDataList lastRunValues;
    std::atomic<bool> done{false};
    bool final = false;
    // Set on the UI thread while an earlier run may still report to the one before.
    std::atomic<PreviewProgress*> viewer{nullptr};
    int32_t threadCount = 1;
    std::unique_ptr<qv::filter::xImage> sourceImage;
    std::unique_ptr<qv::filter::xImage> secondImage;
    std::unique_ptr<qv::filter::xImage> workingImage;
    FilterImageHolder* preparedImage = nullptr;
    DMFilterObject* engine = nullptr;
    qv::parallel::FinishedRows* sourceRows = nullptr;  // not owned
    EngineRanges ranges{};
    std::map<int64_t, int32_t> keyMap;
};

}  // namespace dusmere
