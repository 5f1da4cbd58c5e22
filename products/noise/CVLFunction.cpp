#include "products/noise/CVLFunction.h"

#include "app/shell/CPhotoApplication.h"
#include "app/shell/FilterPreferences.h"
#include "app/shell/PreferencesDialogRun.h"
#include "compute/ObjectRegistry.h"
#include "foundation/FourCC.h"
#include "products/noise/CDusmereFilter.h"
#include "products/noise/NoisePresets.h"

namespace dusmere {

CVLFunction::CVLFunction(CPhotoApplication* application) : CVLApplicationMeta(application) {}

CVLFunction::~CVLFunction() {
    // Destroying the engine stops its worker before the images it works on go.
    DMFilterDestroy(&engine);
    ReleaseImages();
    // The application deletes its device after the function object: the registry must not
    // keep making images on it.
    ObjectRegistry& registry = GetObjectRegistry();
    if (application && registry.GetDevice() == application->GetDevice()) {
        registry.SetDevice(nullptr);
    }
}

void CVLFunction::DeclareFilterParameters() {
    DMFilterDestroy(&engine);
    engine = DMFilterCreate();
    if (!engine || !DMFilterGetParameterRanges(engine, ranges.data())) {
        DMFilterDestroy(&engine);
        return;
    }
    keyMap = NoiseEngineKeys();
    if (application) {
        DeclareNoiseParameters(*application->GetSession()->GetValues(),
                               [this](int64_t key) { return GetParameterRange(key, 100); });
    }
}

ParameterRange CVLFunction::GetParameterRange(int64_t key, int32_t factor) const {
    return EngineParameterRange(keyMap, ranges, key, factor);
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

CImageVLFilterMob* CVLFunction::CreateFilterMob() {
    return new CImageVLFilterMob(application);
}

CGenericDialog* CVLFunction::CreateFilterWindow() {
    return application ? new CDusmereFilter(application, this) : nullptr;
}

void CVLFunction::RegisterGenericPresets(const std::u16string& group) {
    if (application) {
        RegisterNoisePresets(group, application, *application->GetPresets());
    }
}

void CVLFunction::ReleaseImages() {
    workingImage.reset();
    sourceImage.reset();
    secondImage.reset();
    DMFilterReleaseImage(&preparedImage);
    // The registry's images were made for the released images.
    GetObjectRegistry().ReleaseAll();
}

bool CVLFunction::AttachEngineImages(bool preview) {
    ReleaseImages();
    if (!application) {
        return false;
    }
    GetObjectRegistry().SetDevice(application->GetDevice());
    const auto [second, source] = application->GetSourceImage();
    sourceImage.reset(source);
    workingImage.reset(application->CopyXImage(sourceImage.get(), preview));
    if (!workingImage) {
        ReleaseImages();
        return false;
    }
    lastRunValues.entries.clear();
    FilterImageHolder* sourceHolder = DMFilterCreateImage(workingImage.get());
    FilterImageHolder* targetHolder = DMFilterCreateImage(workingImage.get());
    if (DMFilterSetSource(engine, sourceHolder)) {
        DMFilterSetTarget(engine, targetHolder);
    }
    DMFilterReleaseImage(&sourceHolder);
    DMFilterReleaseImage(&targetHolder);
    return true;
}

bool CVLFunction::PrepareEngineImage() {
    if (!engine || !DMFilterPrepare(engine)) {
        return false;
    }
    DMFilterReleaseImage(&preparedImage);
    preparedImage = DMFilterGetPreparedImage(engine);
    return preparedImage != nullptr;
}

void CVLFunction::PrepareRun() {
    AttachEngineImages(true);
    PrepareEngineImage();
    if (application) {
        threadCount = PreparationThreadCount(*application);
    }
}

qv::filter::xImage* CVLFunction::GetPreparedImage() const {
    return preparedImage ? preparedImage->image.get() : nullptr;
}

void CVLFunction::OnProgress(int32_t percent) {
    if (PreviewProgress* viewer = this->viewer.load()) {
        if (viewer->percent.load() != percent) {
            viewer->changed.store(true);
        }
        viewer->percent.store(percent);
    }
    if (final && application) {
        if (CImageDataProvider* provider = application->GetDataProvider()) {
            provider->ReportProgress(percent, 100);
        }
    }
}

void CVLFunction::OnDone(bool success) {
    done.store(success);
    if (PreviewProgress* viewer = this->viewer.load()) {
        if (viewer->percent.load() != -1) {
            viewer->changed.store(true);
        }
        viewer->percent.store(-1);
    }
}

bool CVLFunction::RunEngine(bool synchronous) {
    if (!engine || keyMap.empty() || !application) {
        return false;
    }
    const CValueList values = *application->GetSession()->GetValues();
    for (const auto& [key, id] : keyMap) {
        const CValue* entry = values.Find(key);
        const int32_t value = entry ? entry->GetScaledValue(*entry, false, -1) : 0;
        if (!DMFilterSetParameter(engine, id, value)) {
            return false;
        }
    }
    const auto progress = [this](DMFilterObject*, int32_t, int32_t percent) {
        OnProgress(percent);
    };
    if (synchronous) {
        return DMFilterRunSync(engine, progress);
    }
    return DMFilterRunAsync(engine, progress,
                            [this](DMFilterObject*, bool success) { OnDone(success); });
}

void CVLFunction::DetectValueChanges() {
    if (!application) {
        return;
    }
    if (TakeSessionValues(lastRunValues)) {
        runNeeded = true;
    }
}

bool CVLFunction::UpdatePreview(PreviewProgress* newViewer) {
    if (!engine) {
        return false;
    }
    viewer.store(newViewer);
    DetectValueChanges();
    if (final) {
        runNeeded = true;
        done.store(false);
    }
    if (!runNeeded) {
        return false;
    }
    done.store(false);
    RunEngine(false);
    runNeeded = false;
    return true;
}

void CVLFunction::DetachViewer(PreviewProgress* gone) {
    PreviewProgress* expected = gone;
    if (viewer.compare_exchange_strong(expected, nullptr)) {
        // A callback that took the pointer before it was cleared ends with the run.
        DMFilterStop(engine);
    }
}

bool CVLFunction::RunFinal(bool reprepare) {
    if (reprepare) {
        final = true;
        DeclareFilterParameters();
        AttachEngineImages(false);
        PrepareEngineImage();
    }
    if (!workingImage || !final) {
        return false;
    }
    return RunEngine(true);
}

uint32_t CVLFunction::GetDefaultPresetId() {
    return qv::FourCC("setA");
}

void CVLFunction::StopFilter() {
    DMFilterStop(engine);
}

void CVLFunction::ReleaseFinalRun() {
    DMFilterDestroy(&engine);
    ReleaseImages();
}

}  // namespace dusmere
