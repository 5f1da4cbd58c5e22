#pragma once
// The film-grain product's function object: its parameter table, preferences and built-in
// presets, the preparation of the images and the final, full-size run of the engine through
// the engine's handle API. It owns the engine object and the images it hands to it.
//
// The final run (API_RunFilter) reads the session's values by key, hands each of the 78
// engine parameters to the engine by index, runs the engine synchronously in place on the
// working image and forwards the progress to the application's data provider. It runs on
// the caller's thread (the batch worker) and blocks until the engine's worker has finished;
// everything else runs on the UI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/shell/CVLApplicationMeta.h"
#include "compute/xImage.h"
#include "engines/grain/KDFilterObject.h"

namespace kelvadi {

class CVLFunction : public CVLApplicationMeta {
public:
    explicit CVLFunction(CPhotoApplication* application);
    ~CVLFunction() override;

    // Makes a new engine object and its key map, and declares the parameter table into the
    // session's values. The table is declared once per session: a later call (every final
    // run re-creates the engine) finds the rows there and adds none, so the values set in
    // the meantime stay in effect and the list does not grow. Nothing is declared when no
    // engine object can be made.
    void DeclareFilterParameters() override;
    void DeclarePreferences() override;
    // The preferences dialog over the application's current window.
    void ShowPreferences() override;
    // The film-grain filter window on the application.
    CGenericDialog* CreateFilterWindow() override;
    CImageVLFilterMob* CreateFilterMob() override;
    void RegisterGenericPresets(const std::u16string& group) override;
    void RegisterColorFilmPresets(const std::u16string& group) override;
    void RegisterBlackWhitePresets(const std::u16string& group) override;
    void RegisterGrainEffectPresets(const std::u16string& group) override;
    void RegisterSplitTonePresets(const std::u16string& group) override;
    void RegisterOtherEffectPresets(const std::u16string& group) override;
    // The preview images and the engine's preparation; the thread count from 'prTc'.
    void PrepareRun() override;
    std::u16string GetRunMessage() override { return runMessage; }
    void SetRunMessage(std::u16string message) override { runMessage = std::move(message); }
    // Through the open filter window when there is one, else into the session's values.
    void ApplyValues(const CValueDataList& values) override;
    uint32_t GetDefaultPresetId() override;
    void SetFinal(bool value) override { final = value; }
    // With reinit: final, a fresh engine and key map, the full-depth images attached in
    // place. Then, with a working image, the final flag and an engine, hands every key-mapped
    // value (level -1) to the engine, with reinit starts its grain planes and, without source
    // rows, prepares it (the planes are built meanwhile), and runs it synchronously; the run's
    // answer. A run with source rows prepares inside the run, and the histogram is taken after
    // it. False, running nothing, otherwise or when the engine refuses an index.
    bool API_RunFilter(bool reinit) override;
    qv::filter::xImage* GetImage() override { return workingImage.get(); }
    qv::filter::xImage* GetSecondImage() override { return secondImage.get(); }
    qv::filter::xImage* GetPreviewImage() override { return nullptr; }
    qv::filter::xImage* GetPreviewTarget() override { return nullptr; }
    bool IsPreviewPending() override { return false; }
    bool IsPreviewBusy() override { return previewBusy; }
    bool RunPreview() override { return false; }
    int32_t GetThreadCount() override { return threadCount; }
    void StopFilter() override;
    void ReleaseFinalRun() override;
    // Handed to the engine of every final run from now on.
    void SetFinishedRows(qv::parallel::FinishedRows* rows) override { finishedRows = rows; }
    // Handed to the engine of every final run from now on: a run with source rows prepares
    // the engine itself, its film look and grain following the decoded rows, and the
    // histogram is taken after it.
    void SetSourceRows(qv::parallel::FinishedRows* rows) override { sourceRows = rows; }

    // Asks the application for the source, working and (unless final) preview target
    // images and attaches them to the engine; false, holding none, without a working image.
    bool AttachEngineImages(bool preview);
    // Deletes the images and empties the process-wide object registry.
    void ReleaseImages();
    // Prepares the engine for the attached source and copies its histogram.
    bool PrepareEngine();
    // Copies the engine's histogram; false when the engine has none.
    bool TakeHistogram();

    const std::vector<uint32_t>& GetHistogram() const { return histogram; }
    const std::map<int64_t, int32_t>& GetKeyMap() const { return keyMap; }
    // The preview target: the engine's target while the final flag is clear.
    qv::filter::xImage* GetPreviewTargetImage() { return previewTarget.get(); }
    bool IsFinal() const { return final; }

private:
    std::vector<uint32_t> histogram;
    bool previewBusy = false;
    bool final = false;
    std::u16string runMessage;
    int32_t threadCount = 1;
    std::unique_ptr<qv::filter::xImage> sourceCopy;
    std::unique_ptr<qv::filter::xImage> workingImage;
    std::unique_ptr<qv::filter::xImage> previewTarget;
    std::unique_ptr<qv::filter::xImage> secondImage;
    KDFilterObject* engine = nullptr;
    qv::parallel::FinishedRows* finishedRows = nullptr;  // not owned
    qv::parallel::FinishedRows* sourceRows = nullptr;    // not owned
    std::map<int64_t, int32_t> keyMap;
};

}  // namespace kelvadi
