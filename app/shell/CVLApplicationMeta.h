#pragma once
// The product's definition as the application framework sees it: the base of every
// product's function object. The application attaches one (CPhotoApplication::SetFunction)
// and asks it for the parameter table, the preferences, the built-in presets, the filter mob,
// the preparation of the images before the main window opens and the final run. The product
// fills in what is its own; the defaults here declare, register and run nothing, apply a
// value list to the session and describe the working image.
// UI thread, except the final run (see CVLFunction of each product).

#include <cstdint>
#include <string>
#include <tuple>

#include "foundation/CValueDataList.h"

class CPhotoApplication;
class CGenericDialog;
class CImageVLFilterMob;

namespace qv::filter {
class xImage;
}
namespace qv::parallel {
class FinishedRows;
}

class CVLApplicationMeta {
public:
    explicit CVLApplicationMeta(CPhotoApplication* application) : application(application) {}
    CVLApplicationMeta(const CVLApplicationMeta&) = delete;
    CVLApplicationMeta& operator=(const CVLApplicationMeta&) = delete;

    virtual CPhotoApplication* GetApplication() { return application; }
    virtual void SetApplication(CPhotoApplication* newApplication) { application = newApplication; }
    virtual ~CVLApplicationMeta() = default;
    // Appends the product's parameter rows to the session's values.
    virtual void DeclareFilterParameters() = 0;
    // Appends the product's preferences through the application's AddPreference.
    virtual void DeclarePreferences() {}
    // The product's filter window; none here.
    virtual CGenericDialog* CreateFilterWindow() { return nullptr; }
    // The filter mob that stops the product's engine; none here.
    virtual CImageVLFilterMob* CreateFilterMob() { return nullptr; }
    // Each appends the built-in presets of one group to the application's preset list.
    virtual void RegisterGenericPresets(const std::u16string& group) {}
    virtual void RegisterColorFilmPresets(const std::u16string& group) {}
    virtual void RegisterBlackWhitePresets(const std::u16string& group) {}
    virtual void RegisterGrainEffectPresets(const std::u16string& group) {}
    virtual void RegisterSplitTonePresets(const std::u16string& group) {}
    virtual void RegisterOtherEffectPresets(const std::u16string& group) {}
    // Prepares the images and the engine before the main window opens or after a switch.
    virtual void PrepareRun() {}
    // A message that keeps the main window from opening; empty here.
    virtual std::u16string GetRunMessage() { return {}; }
    virtual void SetRunMessage(std::u16string message) {}
    // Applies a preset or another value list to the session: every session value takes the
    // first value of the list with its key (a filter window applies them itself).
    virtual void ApplyValues(const CValueDataList& values);
    // The id of the preset that resets every value.
    virtual uint32_t GetDefaultPresetId() = 0;
    virtual void NotifyHook() {}
    virtual void ShowPreferences() {}
    virtual void SetFinal(bool final) = 0;
    // The final, full-size run; false when nothing ran.
    virtual bool API_RunFilter(bool reinit) = 0;
    // The working image, which holds the result after a final run.
    virtual qv::filter::xImage* GetImage() = 0;
    virtual qv::filter::xImage* GetSecondImage() = 0;
    virtual qv::filter::xImage* GetPreviewImage() = 0;
    virtual qv::filter::xImage* GetPreviewTarget() = 0;
    // (bits per pixel, height, width) of the working image; zeros without one.
    virtual std::tuple<int32_t, int32_t, int32_t> GetImageInfo();
    virtual bool IsPreviewPending() = 0;
    virtual bool IsPreviewBusy() = 0;
    virtual bool RunPreview() = 0;
    virtual int32_t GetThreadCount() = 0;
    // Stops the engine's running job and waits for its worker.
    virtual void StopFilter() = 0;
    // Frees what the last final run left: the engine with its planes and the working images
    // (hundreds of megabytes for a large photo). A final run makes them all again, so the
    // batch run frees them as soon as an image is filtered, while the image is being saved.
    virtual void ReleaseFinalRun() {}
    // The reader that the final runs let follow the working image's rows (FinishedRows.h), so
    // that the file is written while the engine works further down; null for none. A product
    // whose engine can tell when rows are done hands it to the engine; the others ignore it,
    // and their rows come all at once when the run's owner concludes the run.
    virtual void SetFinishedRows(qv::parallel::FinishedRows* rows) {}
    // The rows of the source image that are there yet, for final runs started while the image
    // is still being decoded (FinishedRows.h): the decoder marks rows as they are final and
    // concludes, and a final run waits for the rows it reads (a product whose engine reads
    // the whole image first waits for the conclusion); a refused wait fails the run. Null: the
    // whole image is there. Set on the run's thread before the final run starts, with the
    // source image already of its final size and format; the rows must outlive the runs.
    virtual void SetSourceRows(qv::parallel::FinishedRows* rows) {}

protected:
    // Replaces lastRunValues with the session's values and answers whether the next run is
    // needed: none ran yet, or a value of the last run changed or went.
    bool TakeSessionValues(CValueDataList& lastRunValues) const;

    CPhotoApplication* application = nullptr;
};
