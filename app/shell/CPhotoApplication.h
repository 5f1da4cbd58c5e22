#pragma once
// The application object of a photo filter. To the application root it adds the editing
// session, the preset list (built-in presets first, then the preset folder's files), the
// attached function object of the product with its filter mob, the current image's data
// provider, the run flags and status, and the compute device the product's filters run on.
// The standalone program and the filter plug-in derive from it and supply the images.
//
// Presets and settings files are written through a temporary file and a rename; every
// operation that writes one reports a failure with the file's name. UI thread only; the
// device is used by the function object's runs on their worker threads.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/presets/CPreset.h"
#include "app/shell/CApplication.h"
#include "app/shell/CImageVLFilterMob.h"
#include "app/shell/CSession.h"
#include "app/shell/CVLApplicationMeta.h"
#include "compute/KernelRegistry.h"
#include "foundation/CImageDataProvider.h"

class CRunSteps;
class CViewImageBase;
namespace ui::image {
class CImage;
}

class CPhotoApplication : public CApplication {
public:
    // The device is made with the product's kernels under the name "Unused"; null when it
    // cannot be made (GetDevice).
    CPhotoApplication(const ProductInfo& product, qv::filter::KernelRegistrar kernels);
    ~CPhotoApplication() override;

    // The About dialog through the run steps (nothing without them, or while one is open);
    // after the filter window's About command (main false) the data-collection question.
    void ShowAbout(bool main) override;
    // Runs the function object's preferences dialog.
    void ShowPreferences() override;
    CValueList* GetLiveValues() override { return &session.values; }

    virtual CImageDataProvider* GetDataProvider() { return dataProvider; }
    CImageDataProviderBase* GetImageDataProvider() override { return GetDataProvider(); }
    // Stores the provider; the previous one is not freed.
    virtual void SetDataProvider(CImageDataProvider* provider) { dataProvider = provider; }
    virtual CImageVLFilterMob* GetFilterMob() { return filterMob; }
    virtual void SetFilterMob(CImageVLFilterMob* mob) { filterMob = mob; }
    virtual CVLApplicationMeta* GetFunction() { return function; }
    virtual void SetFunctionObject(CVLApplicationMeta* newFunction) { function = newFunction; }
    virtual CSession* GetSession() { return &session; }
    virtual void SetSession(const CSession& other) { session = other; }
    virtual std::vector<CPreset>* GetPresets() { return &presets; }
    virtual void SetPresets(const std::vector<CPreset>& other) { presets = other; }
    virtual bool IsCancelled() { return cancelled; }
    virtual void SetCancelled(bool value) { cancelled = value; }
    virtual bool IsNoUI() { return noUI; }
    virtual void SetNoUI(bool value) { noUI = value; }
    virtual int32_t GetStatus() { return status; }
    virtual int32_t* GetStatusAddress() { return &status; }
    virtual void SetStatus(int32_t value) { status = value; }
    // The steps that show the run's windows; Run sets them for its duration. Not owned.
    CRunSteps* GetRunSteps() const { return runSteps; }
    void SetRunSteps(CRunSteps* steps) { runSteps = steps; }

    // Empties the preset list, lets the function object register its built-in presets (when
    // asked and one is attached) and appends every preset file of the preset folder that
    // reads. Files that do not read are left out; their failures are added to failures when
    // it is given.
    virtual void LoadPresets(bool withBuiltIns, std::vector<std::string>* failures = nullptr);
    // Once per installation ('prIm'): copies the previous version's presets into the preset
    // folder without overwriting, then sets 'prIm' and saves the preferences (whose failure
    // is the answer; presets that cannot be copied are added to failures when given).
    virtual FileStatus ImportOldPresets(std::vector<std::string>* failures = nullptr);
    // Saves the values under the name: a user preset of the same name (letters A to Z in
    // either case) is updated, else a new one is appended; either way it gets a new id and
    // its file is written (a renamed preset's new file first, then the old one removed).
    // Null, changing nothing, for an empty name, which could never be read back, and when the
    // file cannot be written (the list then holds what it held before). status, when given,
    // receives the write's answer.
    virtual CPreset* SavePreset(const std::u16string& name, const std::u16string& group,
                                const std::u16string& description, const CValueDataList* values,
                                FileStatus* status = nullptr);
    virtual CPreset* FindPreset(int64_t id);
    // Removes the preset and its file (a file that cannot be removed does not stop it).
    virtual bool DeletePreset(int64_t id);
    // Removes every preset of the group (compared with case) and their files; true when one
    // was removed.
    virtual bool DeletePresetGroup(const std::u16string& group);
    // The leaf's images: the data providers and the current one.
    virtual void AttachImages() = 0;
    virtual void ReleaseDataProvider();
    // Attaches the product's function object (taking ownership): images, session, filter
    // mob, then the parameter and preference declarations.
    virtual bool SetFunction(CVLApplicationMeta* newFunction);
    virtual void Hook() {}
    // The final run after OK; here only the answer (true unless cancelled).
    virtual bool RunFinal() { return !cancelled; }
    virtual FileStatus LoadLastUsed() { return session.LoadLastUsed(); }
    virtual FileStatus SaveLastUsed() { return session.SaveLastUsed(); }
    virtual void FunctionHook();
    // A preview image of the image, its longer side about size.
    virtual CViewImageBase* BuildViewImage(ui::image::CImage* image, int32_t size) = 0;
    // A tiled image over the thumbnail of the image with this index, or none.
    virtual ui::image::CImage* CreateImageForIndex(int32_t index) = 0;
    // (0, a new engine image over the current image's pixels), or (0, none); owned by the
    // caller.
    virtual std::pair<int32_t, qv::filter::xImage*> GetSourceImage() { return {0, nullptr}; }
    // The function object's working image from the source: 8 bits per channel for the
    // preview, the source's own pixels for the final run. Owned by the caller.
    virtual qv::filter::xImage* CopyXImage(qv::filter::xImage* image, bool preview) = 0;
    // An empty image like the given one: the preview target. Owned by the caller.
    virtual qv::filter::xImage* CreateXImage(qv::filter::xImage* image) = 0;
    virtual bool IsRunFromConsole() = 0;
    virtual bool IsFinalRunWanted() = 0;
    virtual void PrepareCurrentImage() {}
    virtual void BeforeMainDialog() {}
    virtual void AfterMainDialog() {}
    // Appends a copy to the session's values.
    virtual void AddSessionValue(const CValue& value);
    virtual CValue* FindSessionValue(uint32_t key);
    // The filter window was accepted (its OK); nothing to do here.
    virtual void OnFilterWindowOK() {}
    // The filter window's abort command: the function object's hook (FunctionHook).
    virtual void OnAbortCommand() { FunctionHook(); }

    qv::parallel::x_device* GetDevice() const { return device; }

protected:
    CImageDataProvider* dataProvider = nullptr;
    CImageVLFilterMob* filterMob = nullptr;
    CVLApplicationMeta* function = nullptr;
    CSession session;
    std::vector<CPreset> presets;
    bool cancelled = false;
    bool noUI = false;
    int32_t status = 0;
    qv::parallel::x_device* device = nullptr;
    CRunSteps* runSteps = nullptr;
    bool aboutOpen = false;
};
