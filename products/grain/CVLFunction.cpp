/*
 * Owns the grain engine and its images and carries the session's values to it. A final run goes
 * through API_RunFilter: set the final flag, make a new engine and key map, attach images, hand
 * over the parameters, prepare, run. PrepareRun attaches and prepares for the preview instead,
 * with the engine already made. The final flag decides whether the engine writes into the working
 * image or into a separate preview target, so it must be set before the images are attached.
 */
#include "products/grain/CVLFunction.h"

#include "app/shell/CPhotoApplication.h"
#include "app/shell/FilterPreferences.h"
#include "app/shell/PreferencesDialogRun.h"
#include "compute/ObjectRegistry.h"
#include "foundation/FourCC.h"
#include "products/grain/CKelvadiFilter.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/FilmGrainPresets.h"

namespace kelvadi {

CVLFunction::CVLFunction(CPhotoApplication* application) : CVLApplicationMeta(application) {}

CVLFunction::~CVLFunction() {
    // The engine goes before the images it was given.
    KDFilterDestroy(&engine);
    ReleaseImages();
    // The application deletes its device after the function object: the registry must not
    // keep making images on it.
    ObjectRegistry& registry = GetObjectRegistry();
    // A registry that has been set to another device in the meantime is left alone.
    if (application && registry.GetDevice() == application->GetDevice()) {
        registry.SetDevice(nullptr);
    }
}

void CVLFunction::DeclareFilterParameters() {
    KDFilterDestroy(&engine);
    engine = KDFilterCreate();
    // Without an engine the key map keeps its former content; API_RunFilter tests the engine
    // before it uses the map.
    if (!engine) {
        return;
    }
    keyMap.clear();
    for (const auto& [key, index] : FilmGrainEngineKeys()) {
        // A key listed twice would keep its first index, as emplace does not overwrite.
        keyMap.emplace(key, index);
    }
    if (application) {
        DeclareFilmGrainParameters(*application->GetSession()->GetValues());
    }
}

void CVLFunction::DeclarePreferences() {
    if (application) {
        DeclareFilterPreferences(*application);
    }
}

void CVLFunction::ShowPreferences() {
    if (application) {
        ShowPreferencesDialog(*application);
    }
}

CGenericDialog* CVLFunction::CreateFilterWindow() {
    return application ? new CKelvadiFilter(application, this) : nullptr;
}

void CVLFunction::ApplyValues(const CValueDataList& values) {
    // An open filter window applies them itself, so that its controls follow.
    if (auto* window = dynamic_cast<CGenericFilterMob*>(
            application ? application->GetCurrentWindow() : nullptr)) {
        window->ApplyValueList(values);
        return;
    }
    CVLApplicationMeta::ApplyValues(values);
}

CImageVLFilterMob* CVLFunction::CreateFilterMob() {
    return new CImageVLFilterMob(application);
}

// This and the five methods below need a non-null application, whose preset store they
// dereference.
void CVLFunction::RegisterGenericPresets(const std::u16string& group) {
    RegisterPresetGroup(kGenericPresets, group, application, *application->GetPresets());
}
void CVLFunction::RegisterColorFilmPresets(const std::u16string& group) {
    RegisterPresetGroup(kColorFilmPresets, group, application, *application->GetPresets());
}
void CVLFunction::RegisterBlackWhitePresets(const std::u16string& group) {
    RegisterPresetGroup(kBlackWhitePresets, group, application, *application->GetPresets());
}
void CVLFunction::RegisterGrainEffectPresets(const std::u16string& group) {
    RegisterPresetGroup(kGrainEffectPresets, group, application, *application->GetPresets());
}
void CVLFunction::RegisterSplitTonePresets(const std::u16string& group) {
    RegisterPresetGroup(kSplitTonePresets, group, application, *application->GetPresets());
}
void CVLFunction::RegisterOtherEffectPresets(const std::u16string& group) {
    RegisterPresetGroup(kOtherEffectPresets, group, application, *application->GetPresets());
}

void CVLFunction::ReleaseImages() {
    workingImage.reset();
    sourceCopy.reset();
    secondImage.reset();
    previewTarget.reset();
    // The registry's images were made for the released images; the signatures of what they
    // were computed from go with them.
    GetObjectRegistry().ReleaseAll();
}

bool CVLFunction::AttachEngineImages(bool preview) {
    // Empties the object registry too, so no image made on the former device is left in it when
    // the device is set below.
    ReleaseImages();
    if (!application) {
        return false;
    }
    GetObjectRegistry().SetDevice(application->GetDevice());
    const auto [second, source] = application->GetSourceImage();
    // The unique_ptr takes ownership of the source, which then lives until the next ReleaseImages.
    sourceCopy.reset(source);
    workingImage.reset(application->CopyXImage(sourceCopy.get(), preview));
    if (!workingImage) {
        ReleaseImages();
        return false;
    }
    if (!final) {
        previewTarget.reset(application->CreateXImage(workingImage.get()));
    }
    KDFilterImage* sourceHolder = KDFilterCreateImage(workingImage.get());
    // In a final run source and target are the same image, so the engine works in place and needs
    // no preview target.
    KDFilterImage* targetHolder =
        KDFilterCreateImage(final ? workingImage.get() : previewTarget.get());
    if (KDFilterSetSource(engine, sourceHolder)) {
        KDFilterSetTarget(engine, targetHolder);
    }
    // The holders are released whether or not the engine accepted them; the images themselves stay
    // with the unique_ptr members.
    KDFilterReleaseImage(&sourceHolder);
    KDFilterReleaseImage(&targetHolder);
    return true;
}

bool CVLFunction::PrepareEngine() {
    // The histogram is asked for only after a successful preparation.
    return KDFilterPrepare(engine) && TakeHistogram();
}

bool CVLFunction::TakeHistogram() {
    int32_t* counts = nullptr;
    if (!KDFilterGetHistogram(engine, &counts) || !counts) {
        return false;
    }
    // Copied, so that it outlives the engine's array. When the engine has none, the earlier
    // histogram is kept.
    histogram.assign(counts, counts + 256);
    return true;
}

void CVLFunction::PrepareRun() {
    AttachEngineImages(true);
    if (engine) {
        PrepareEngine();
    }
    if (application) {
        threadCount = PreparationThreadCount(*application);
    }
}

bool CVLFunction::API_RunFilter(bool reinit) {
    if (reinit) {
        // The order matters: AttachEngineImages reads the final flag to choose the target, and it
        // must find the new engine, since DeclareFilterParameters destroys the old one.
        SetFinal(true);
        DeclareFilterParameters();
        AttachEngineImages(false);
    }
    // Without reinit, the engine and images must be left from an earlier call.
    if (!workingImage || !final || !engine || !application) {
        return false;
    }
    const CValueList values = *application->GetSession()->GetValues();
    // The map runs in key order, not index order. A refused index ends the loop with the earlier
    // parameters already set in the engine.
    for (const auto& [key, index] : keyMap) {
        if (!KDFilterSetParameter(engine, index, values.GetLevelValue(-1, key))) {
            return false;
        }
    }
    if (reinit) {
        // The grain planes need only the values: they are built while the engine makes its
        // pyramid, and the run takes them.
        KDFilterStartGrainPlanes(engine);
        // A source still being decoded is prepared by the run, as its rows come.
        if (!sourceRows) {
            PrepareEngine();
        }
    }
    // Passed before each run, null included, so rows set for an earlier run do not linger in the
    // engine.
    if (!KDFilterSetFinishedRows(engine, finishedRows) ||
        !KDFilterSetSourceRows(engine, sourceRows)) {
        return false;
    }
    // The callback captures these copies and so never reaches into this object while the engine
    // reports progress.
    CPhotoApplication* owner = application;
    const bool forward = final;
    const bool ran =
        KDFilterRunSync(engine, [owner, forward](KDFilterObject*, int32_t, int32_t percent) {
            CImageDataProvider* provider = owner->GetDataProvider();
            if (forward && provider) {
                provider->ReportProgress(percent, 100);
            }
        });
    // With source rows PrepareEngine was skipped, so the histogram exists only once the run has
    // finished. Whether it could be taken does not change the answer.
    if (ran && sourceRows) {
        TakeHistogram();
    }
    return ran;
}

uint32_t CVLFunction::GetDefaultPresetId() {
    return qv::FourCC("setA");
}

void CVLFunction::StopFilter() {
    KDFilterStop(engine);
}

// Afterwards API_RunFilter without reinit answers false, since the working image is gone.
void CVLFunction::ReleaseFinalRun() {
    // The next final run declares a new engine and attaches new images before it runs.
    KDFilterDestroy(&engine);
    ReleaseImages();
}

}  // namespace kelvadi
