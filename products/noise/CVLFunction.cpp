/*
 * Drives the noise reduction engine for the application, for previews and for the final run. An
 * engine is created with its parameter ranges, is given the working image as source and target,
 * prepares it, and then runs with the session's values. UpdatePreview starts such a run in the
 * background and hears of it through OnProgress and OnDone, which pass the state to the viewer
 * through atomics; RunFinal runs to the end before it returns. The engine works on images held
 * here, so it is destroyed before they are released.
 */
#include "products/noise/CVLFunction.h"

#include <cstring>

#include "app/shell/CPhotoApplication.h"
#include "app/shell/FilterPreferences.h"
#include "app/shell/PreferencesDialogRun.h"
#include "compute/FinishedRows.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "foundation/FourCC.h"
#include "products/noise/CDusmereFilter.h"
#include "products/noise/NoisePresets.h"

namespace dusmere {

namespace {

// Row y of the image's pixels, in a row-chunked or a linear buffer; null without pixels.
uint8_t* PixelRow(const qv::filter::xImage& image, uint64_t y) {
    qv::parallel::xBuffer* buffer = image.GetBuffer();
    if (buffer == nullptr) {
        return nullptr;
    }
    // Without a row pointer the buffer is taken as linear and the row is found by its offset: with
    // 4096 bytes a row, row 3 starts at byte 12288.
    if (uint8_t* row = buffer->RowPointer(static_cast<int32_t>(y))) {
        return row;
    }
    uint8_t* data = image.Data();
    return data != nullptr ? data + y * image.GetRowBytes() : nullptr;
}

// A new image (as the application makes a preview target) holding a copy of image's pixels;
// null when it cannot be had.
qv::filter::xImage* CopyPixels(CPhotoApplication& application, qv::filter::xImage& image) {
    std::unique_ptr<qv::filter::xImage> copy(application.CreateXImage(&image));
    // Size and format must match, because the loop below copies rows of the source's length into
    // the new image.
    if (!copy || copy->GetWidth() != image.GetWidth() || copy->GetHeight() != image.GetHeight() ||
        copy->GetFormat() != image.GetFormat()) {
        return nullptr;
    }
    // Pixel bytes without row padding, which may differ between the two images: 1000 pixels of 64
    // bits make 8000 bytes.
    const uint64_t rowBytes = image.GetWidth() * image.GetBitsPerPixel() / 8;
    for (uint64_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* from = PixelRow(image, y);
        uint8_t* to = PixelRow(*copy, y);
        if (from == nullptr || to == nullptr) {
            return nullptr;
        }
        std::memcpy(to, from, rowBytes);
    }
    return copy.release();
}

}  // namespace

CVLFunction::CVLFunction(CPhotoApplication* application) : CVLApplicationMeta(application) {}

CVLFunction::~CVLFunction() {
    // Destroying the engine stops its worker before the images it works on go.
    DMFilterDestroy(&engine);
    ReleaseImages();
    // The application deletes its device after the function object: the registry must not
    // keep making images on it.
    ObjectRegistry& registry = GetObjectRegistry();
    // A registry that has been given another device by now keeps it.
    if (application && registry.GetDevice() == application->GetDevice()) {
        registry.SetDevice(nullptr);
    }
}

// Starts over with a new engine, which has no images yet: AttachEngineImages and
// PrepareEngineImage have to follow before a run, in the order RunFinal uses. When the ranges
// cannot be read the engine is dropped again, and later runs are refused.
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
    // The engine writes its result over the working image. The preview's must be pixels of
    // its own: over the source's (the application shares an 8-bit photo's as they are), each
    // preview run would denoise the photo itself, and the final run, which starts from the
    // photo, would then filter it a second time.
    if (preview && workingImage && sourceImage &&
        workingImage->GetBuffer() == sourceImage->GetBuffer()) {
        // The copy is made from the old working image before reset lets go of it. A failed copy
        // leaves null, which the next check turns into a failure.
        workingImage.reset(CopyPixels(*application, *workingImage));
    }
    if (!workingImage) {
        ReleaseImages();
        return false;
    }
    // Emptied so that values equal to those of the last run still count as changed for the new
    // images, and the next UpdatePreview starts a run.
    lastRunValues.entries.clear();
    // Two holders of one image, so the engine filters in place. The target is set only once the
    // source has been accepted, and the local holders are released either way.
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
    // The previous prepared image is let go only after the engine has prepared successfully.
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

// The pointer is borrowed: the next preparation or ReleaseImages ends its life.
qv::filter::xImage* CVLFunction::GetPreparedImage() const {
    return preparedImage ? preparedImage->image.get() : nullptr;
}

void CVLFunction::OnProgress(int32_t percent) {
    // Loaded once into a local, so that DetachViewer clearing the member in between cannot turn it
    // null after the check.
    if (PreviewProgress* viewer = this->viewer.load()) {
        // Only a new percentage counts as a change: after 40, the reports 41, 41, 42 raise the
        // flag twice.
        if (viewer->percent.load() != percent) {
            viewer->changed.store(true);
        }
        viewer->percent.store(percent);
    }
    // The application's own progress follows the final run only; previews report to the viewer
    // alone.
    if (final && application) {
        if (CImageDataProvider* provider = application->GetDataProvider()) {
            provider->ReportProgress(percent, 100);
        }
    }
}

void CVLFunction::OnDone(bool success) {
    // Stored before the viewer is told, so that whoever reacts to the end of the run already finds
    // the outcome.
    done.store(success);
    if (PreviewProgress* viewer = this->viewer.load()) {
        if (viewer->percent.load() != -1) {
            viewer->changed.store(true);
        }
        viewer->percent.store(-1);
        if (viewer->runEnded) {
            viewer->runEnded();
        }
    }
}

bool CVLFunction::RunEngine(bool synchronous) {
    if (!engine || keyMap.empty() || !application) {
        return false;
    }
    // A copy of the list, so that all parameters of the run are read from the same values.
    const CValueList values = *application->GetSession()->GetValues();
    for (const auto& [key, id] : keyMap) {
        const CValue* entry = values.Find(key);
        // A key the session has no value for is passed as 0. The first parameter the engine
        // refuses ends the attempt before a run starts.
        const int32_t value = entry ? entry->GetScaledValue(*entry, false, -1) : 0;
        if (!DMFilterSetParameter(engine, id, value)) {
            return false;
        }
    }
    const auto progress = [this](DMFilterObject*, int32_t, int32_t percent) {
        OnProgress(percent);
    };
    // The synchronous run has no completion callback, so OnDone is not called and the outcome is
    // the return value; for the asynchronous one the outcome arrives in OnDone.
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
    // The flag is only raised here; UpdatePreview lowers it once it has asked for the run.
    if (TakeSessionValues(lastRunValues)) {
        runNeeded = true;
    }
}

bool CVLFunction::UpdatePreview(PreviewProgress* newViewer) {
    if (!engine) {
        return false;
    }
    // Set before the run starts, so that its first progress report already reaches this viewer.
    viewer.store(newViewer);
    DetectValueChanges();
    if (final) {
        runNeeded = true;
        done.store(false);
    }
    if (!runNeeded) {
        return false;
    }
    // Cleared before the start: the worker may finish before RunEngine returns, and clearing
    // afterwards would wipe out its result.
    done.store(false);
    RunEngine(false);
    runNeeded = false;
    return true;
}

void CVLFunction::DetachViewer(PreviewProgress* gone) {
    PreviewProgress* expected = gone;
    // Clears the pointer only while it is still the caller's, so a viewer that has taken over
    // keeps its run. The strong form matters, since a weak exchange may fail without cause and
    // leave the pointer to the departing viewer.
    if (viewer.compare_exchange_strong(expected, nullptr)) {
        // A callback that took the pointer before it was cleared ends with the run.
        DMFilterStop(engine);
    }
}

bool CVLFunction::RunFinal(bool reprepare) {
    // The source's rows must all have arrived before the final run reads them.
    if (sourceRows && !sourceRows->AwaitAll(nullptr)) {
        return false;
    }
    if (reprepare) {
        final = true;
        // The new engine comes first because the images are attached to it, and preparing needs
        // the attached source.
        DeclareFilterParameters();
        AttachEngineImages(false);
        PrepareEngineImage();
    }
    // Without reprepare this continues on the images of an earlier final call; a working image
    // made for previews is not accepted.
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
    // With the images gone, another final run has to be asked for with reprepare.
    DMFilterDestroy(&engine);
    ReleaseImages();
}

}  // namespace dusmere
