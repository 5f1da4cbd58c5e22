/*
 * Runs the portrait filter on the application's photo, for the preview and for the final result.
 * Prepare copies the source image, builds the engine and its job queue, finds and measures the
 * faces and keeps the sampled mask colours. RunPreviewFilter posts a copy of the session's values
 * as a job; HandleJob runs it into the preview image or, in a final run, into the working image
 * itself. newestJob, guarded by newestJobMutex, decides which run may report its end. Faces,
 * features and mask colours outlive the engine and images as long as the photo stays the same.
 */
#include "products/portrait/CVLFunction.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/shell/CPhotoApplication.h"
#include "app/shell/FilterPreferences.h"
#include "app/shell/PreferencesDialogRun.h"
#include "compute/FinishedRows.h"
#include "compute/ObjectRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/detection/FaceApi.h"
#include "engines/portrait/SizeFactorFromImageSize.h"
#include "engines/portrait/VLFilterRun.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"
#include "platform/resources/ResourceModule.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "products/portrait/FeatureMaskBlur.h"
#include "products/portrait/PortraitPreferencesPages.h"
#include "products/portrait/PortraitPresets.h"

namespace velisse {

namespace {

// The margin by which detected face boxes are widened (percent of their size) and the
// margin of the feature blur amounts.
constexpr int32_t kFaceMargin = 50;
// Feature masks cover their face at half the detection image's scale.
constexpr float kMaskDivisor = 2.0f;
// Single-channel 8-bit masks.
constexpr int32_t kMaskFormat = 0x413;

// The engine's half-size 8-bit copy as one block of rows, as the detection reads it.
struct DetectionPixels {
    // image.pixels points into this vector, so it must stay alive and keep its size while the
    // detection reads it.
    std::vector<uint8_t> pixels;
    DetectionImage image;
};

bool MakeDetectionPixels(const qv::filter::xImage& half, const qv::filter::xImage& working,
                         qv::parallel::x_device* device, DetectionPixels& out) {
    const uint64_t rowBytes = half.GetWidth() * 3;
    if (!half.GetBuffer() || rowBytes == 0) {
        return false;
    }
    out.pixels.resize(rowBytes * half.GetHeight());
    for (uint64_t y = 0; y < half.GetHeight(); ++y) {
        const uint8_t* row = half.GetBuffer()->RowPointer(static_cast<int32_t>(y));
        if (!row) {
            return false;
        }
        std::memcpy(&out.pixels[y * rowBytes], row, rowBytes);
    }
    DetectionImage& image = out.image;
    image.pixels = out.pixels.data();
    image.width = static_cast<int32_t>(half.GetWidth());
    image.height = static_cast<int32_t>(half.GetHeight());
    image.sourceWidth = static_cast<uint32_t>(working.GetWidth());
    image.sourceHeight = static_cast<uint32_t>(working.GetHeight());
    image.bitsPerPixel = 24;
    image.rowBytes = static_cast<int32_t>(rowBytes);
    image.borrowed = 1;
    // Factors from detection pixels back to working pixels: 4001 over 2000 gives 2.0005, so an odd
    // size is not taken as exactly 2.
    image.scaleX = static_cast<float>(working.GetWidth()) / static_cast<float>(image.width);
    image.scaleY = static_cast<float>(working.GetHeight()) / static_cast<float>(image.height);
    image.device = device;
    return true;
}

// Features, persons and colours of the faces, the feature masks softened, the faces
// aligned; the result replaces features.
void AnalyseFaces(const DetectionImage& image, FaceMap& faces, FaceFeatureData& features,
                  int32_t margin) {
    // Filled apart and moved into features at the end, so the old features stay whole until the
    // new ones are complete.
    FaceFeatureData found;
    int32_t widest = 0;
    int32_t highest = 0;
    for (const auto& [key, face] : faces) {
        // Key -1 stands for the whole picture and is left out. Width and height are taken
        // separately: faces of 200 x 300 and 250 x 280 give 250 x 300.
        if (key != -1) {
            widest = std::max(widest, face.box.right - face.box.left);
            highest = std::max(highest, face.box.bottom - face.box.top);
        }
    }
    const int32_t d = SizeFactorFromImageSize(
        static_cast<int32_t>(static_cast<float>(image.width) * image.scaleX),
        static_cast<int32_t>(static_cast<float>(image.height) * image.scaleY), 0, false);
    // Without a real face the picture's own factor is used for the faces too.
    const int32_t e =
        widest >= 1 && highest >= 1 ? SizeFactorFromImageSize(widest, highest, 0, false) : d;
    FaceApi* api = GetFaceApi();
    api->SegmentFaceFeatures(&image, faces, kMaskDivisor, found);
    api->DetectPersons(&image, faces, kMaskDivisor, found);
    api->MeasureFaceColors(&image, faces, found);
    const auto table = FeatureBlurTable(d, e, margin);
    for (const auto& [key, face] : faces) {
        FaceMaskSet& masks = found[key];
        for (const auto& [featureClass, amount] : table) {
            const auto mask = masks.find(featureClass);
            if (amount <= 0 || mask == masks.end()) {
                continue;
            }
            const qv::filter::xImage* picture = mask->second.image.get();
            if (!picture || !picture->GetDevice() || picture->GetFormat() != kMaskFormat) {
                continue;
            }
            std::unique_ptr<qv::parallel::xKernel> kernel(picture->GetDevice()->CreateKernel(""));
            if (kernel) {
                // Source and target are the same picture, so the mask is softened in place; each
                // mask gets its own kernel object.
                GaussianBlurMask8(
                    kernel.get(), picture, picture,
                    FeatureBlurSize(amount, picture->GetWidth(), picture->GetHeight()));
            }
        }
    }
    api->AlignFaces(found, faces);
    features = std::move(found);
}

}  // namespace

void CImageVLFilterQueue::Handle(std::shared_ptr<qo::queue::queue_data> job) {
    auto* params = dynamic_cast<qo::queue::params_queue_data*>(job.get());
    if (function && params) {
        function->HandleJob(*params);
    }
}

CVLFunction::CVLFunction(CPhotoApplication* application) : CVLApplicationMeta(application) {}

CVLFunction::~CVLFunction() {
    // Stops the queue first, so no run reads the features cleared next.
    ReleaseImages();
    // The feature masks were made on the application's device, which goes after this
    // object: nothing may keep making images on it.
    features.clear();
    ObjectRegistry& registry = GetObjectRegistry();
    // The registry may have been given another device since; it is cleared just when it still
    // holds this application's.
    if (application && registry.GetDevice() == application->GetDevice()) {
        registry.SetDevice(nullptr);
    }
    if (application) {
        GetFaceApi()->SetDevice(nullptr);
    }
}

void CVLFunction::DeclareFilterParameters() {
    if (!application) {
        return;
    }
    CValueList& values = *application->GetSession()->GetValues();
    // This record marks the parameters as declared; without the test a second call would declare
    // them again.
    if (values.Find(qv::FourCC("cnRn"))) {
        return;
    }
    DeclareVLFilterParameters(values);
}

void CVLFunction::DeclarePreferences() {
    if (application) {
        DeclareFilterPreferences(*application);
    }
}

void CVLFunction::ShowPreferences() {
    if (application) {
        CPortraitPreferencesDialog dialog(application, application->GetPreferences());
        RunPreferencesDialog(*application, dialog);
    }
}

CImageVLFilterMob* CVLFunction::CreateFilterMob() {
    return new CImageVLFilterMob(application);
}

CGenericDialog* CVLFunction::CreateFilterWindow() {
    return application ? new CVelisseFilterMob(application, this) : nullptr;
}

void CVLFunction::RegisterGenericPresets(const std::u16string& group) {
    if (application) {
        RegisterPortraitPresets(group, application, *application->GetPresets());
    }
}

uint32_t CVLFunction::GetDefaultPresetId() {
    return qv::FourCC("setA");
}

void CVLFunction::PrepareRun() {
    // Prepare samples the mask colours that ApplyAutoMaskValues then writes into the session, so
    // the order matters.
    Prepare(true);
    ApplyAutoMaskValues();
    if (application) {
        threadCount = PreparationThreadCount(*application);
    }
}

bool CVLFunction::API_RunFilter(bool reprepare) {
    // This is the final run, whoever asks for it.
    final = true;
    // Cleared first, so a run that does not reach its end cannot pass on an earlier success.
    lastRunSucceeded.store(false);
    if (sourceRows && !sourceRows->AwaitAll(nullptr)) {
        return false;
    }
    // A final run is waited for inside Refilter, so the flag is settled when it is read here.
    return Refilter(reprepare) && lastRunSucceeded.load();
}

void CVLFunction::ReleaseQueue() {
    if (runner) {
        // The runner was given plain pointers to the queue and the handler, so it is stopped and
        // destroyed before them.
        runner->Stop(true);
    }
    runner.reset();
    handler.reset();
    queue.reset();
}

void CVLFunction::ReleaseImages() {
    // A running job uses the engine and the images, so the queue goes first. Faces, features and
    // mask colours are left alone for the next Prepare of the same photo.
    ReleaseQueue();
    reduced.Release();
    reducedFor = {};
    engine.reset();
    outputImage.reset();
    workingImage.reset();
    sourceImage.reset();
    secondImage.reset();
    GetObjectRegistry().ReleaseAll();
}

bool CVLFunction::WorkingImageHasAlpha() const {
    return workingImage && workingImage->GetChannels() == 4;
}

void CVLFunction::KeepFacesForCurrentImage() {
    // The provider's address and the source size identify the photo; the address is just compared.
    // A preview followed by a final run on one photo can therefore skip the face detection.
    // sourceImage must exist here, which Prepare ensures by checking the copy made from it.
    const void* image = application ? application->GetDataProvider() : nullptr;
    if (image != facesImage || sourceImage->GetWidth() != facesWidth ||
        sourceImage->GetHeight() != facesHeight) {
        faces.clear();
        features.clear();
        maskColors.clear();
        facesImage = image;
        facesWidth = sourceImage->GetWidth();
        facesHeight = sourceImage->GetHeight();
    }
}

bool CVLFunction::Prepare(bool preview) {
    ReleaseImages();
    if (!application) {
        return false;
    }
    // The program's device, made once, carries the portrait kernels; the detection makes
    // its masks on it.
    qv::parallel::x_device* device = application->GetDevice();
    FaceApi* api = GetFaceApi();
    api->SetDevice(device);
    api->LoadFaceModels(qv::platform::CurrentResourceModule());
    api->LoadPersonModel(qv::platform::CurrentResourceModule());
    GetObjectRegistry().SetDevice(device);
    const auto [unused, source] = application->GetSourceImage();
    sourceImage.reset(source);
    workingImage.reset(sourceImage ? application->CopyXImage(sourceImage.get(), preview) : nullptr);
    if (!workingImage) {
        ReleaseImages();
        return false;
    }
    KeepFacesForCurrentImage();
    // Forgets what the last run used, so that values unchanged since then do not keep the new
    // images from being filtered.
    lastRunValues.entries.clear();
    CreateEngine();
    // Needs the engine, which makes the half-size copy. Prepare succeeds even when no detection
    // was possible.
    DetectFaces();
    return true;
}

bool CVLFunction::CreateEngine() {
    if (!workingImage) {
        return false;
    }
    ReleaseQueue();
    engine.reset();
    const bool deep = final && workingImage->GetBitsPerPixel() == 48;
    engine.reset(VLFilterCreate(workingImage.get(), deep));
    if (!engine || !VLFilterInitPyramid(engine.get())) {
        return engine != nullptr;
    }
    if (final) {
        // The run needs at least the whole picture's colours.
        maskColors[-1];
        if (!VLFilterSetMaskColors(engine.get(), maskColors)) {
            return false;
        }
    }
    handler = std::make_unique<CImageVLFilterQueue>(this);
    queue = std::make_unique<qo::queue::params_queue>();
    runner = std::make_unique<QueueRunner>(queue.get(), handler.get());
    // A final run writes into the working image, so it needs no output image.
    if (!final) {
        outputImage.reset(VLFilterCreateImage(engine.get()));
    }
    return engine != nullptr;
}

bool CVLFunction::DetectFaces() {
    if (!engine || !workingImage) {
        return false;
    }
    std::unique_ptr<qv::filter::xImage> half(VLFilterCreateBGR24Image(engine.get()));
    DetectionPixels detection;
    if (!half || !MakeDetectionPixels(*half, *workingImage, application->GetDevice(), detection)) {
        return false;
    }
    half.reset();
    // A final run measures the features anew, even when the faces are kept from the preview.
    if (final) {
        features.clear();
    }
    FaceApi* api = GetFaceApi();
    if (api->IsEmpty(faces)) {
        api->DetectFaces(&detection.image, kFaceMargin, faces);
        // Features belong to the faces they were measured on, so a new detection discards them.
        features.clear();
    }
    if (api->IsEmpty(features)) {
        AnalyseFaces(detection.image, faces, features, kFaceMargin);
    }
    BuildMaskColors();
    VLFilterSetFaces(engine.get(), &faces);
    VLFilterSetFaceFeatures(engine.get(), &features);
    return true;
}

void CVLFunction::BuildMaskColors() {
    if (!engine) {
        return;
    }
    VLFilterSetFaces(engine.get(), &faces);
    VLFilterSetFaceFeatures(engine.get(), &features);
    engine->plainSampling = false;
    engine->sampleFaceRegion = true;
    engine->weightedSampling = true;
    if (!VLFilterBuildColorMask(engine.get())) {
        return;
    }
    // Kept as a copy because the next Prepare destroys the engine, while CreateEngine and
    // GetAutoMaskValue still need the colours. When the sampling fails, the former colours stay.
    maskColors = engine->maskColors;
}

int32_t CVLFunction::GetAutoMaskValue(int64_t face, int32_t range, int64_t key) {
    const auto plain = static_cast<uint32_t>(key & 0xFFFFFFFF);
    if (plain == qv::FourCC("vlSx")) {
        return 0;
    }
    if (plain == qv::FourCC("vlSb") || plain == qv::FourCC("vlSo") || plain == qv::FourCC("vlSk") ||
        plain == qv::FourCC("vlCo")) {
        return 100;
    }
    if (plain == qv::FourCC("vlFc") || plain == qv::FourCC("vlFf") || plain == qv::FourCC("vlHr")) {
        return 50;
    }
    const std::array<uint32_t, 6>& colourKeys = vl::kColourKeys;
    const auto colour = std::find(colourKeys.begin(), colourKeys.end(), plain);
    if (colour == colourKeys.end()) {
        return 0;
    }
    // A face or range not sampled reads as zeros.
    auto& ranges = maskColors[face];
    const auto found = ranges.find(range);
    if (found == ranges.end()) {
        return 0;
    }
    const MASK_HSLL_RANGE& r = found->second;
    // The order must match vl::kColourKeys, because the key's position there is the index here:
    // the third key returns the luminance.
    const int32_t values[6] = {r.hue,      r.saturation,   r.luminance,
                               r.latitude, r.hueFuzziness, r.lumaFuzziness};
    return values[colour - colourKeys.begin()];
}

void CVLFunction::ApplyAutoMaskValues() {
    if (!application) {
        return;
    }
    CSession& session = *application->GetSession();
    CValueList& live = *session.GetValues();
    // Unless this value is 1, the mask values go back to the session's start values at level -1.
    if (live.GetLevelValue(-1, qv::FourCC("vlMn")) != 1) {
        for (const uint32_t key : vl::kMaskKeys) {
            const CValueData* start = session.GetStartValues()->Find(key);
            CValue* entry = live.Find(key);
            if (start && entry) {
                entry->values[-1] = start->GetValue(-1);
            }
        }
        return;
    }
    std::vector<int32_t> ranges;
    for (const auto& [range, colours] : maskColors[-1]) {
        ranges.push_back(range);
    }
    for (const int32_t range : ranges) {
        for (const uint32_t key : vl::kMaskKeys) {
            // Ranges have their own record per key: ranges 0 and 1 fill two instances of it.
            // Instances the session lacks are skipped.
            CValue* entry = live.Find(vl::InstanceKey(key, static_cast<uint16_t>(range)));
            if (entry) {
                entry->values[-1] = GetAutoMaskValue(-1, range, key);
            }
        }
    }
}

void CVLFunction::UpdateChangeFlags() {
    if (!application) {
        return;
    }
    // The flag is raised here but not lowered; RunPreviewFilter lowers it after posting a job, so
    // a change met while no run could start is not lost.
    if (TakeSessionValues(lastRunValues)) {
        valuesChanged = true;
    }
}

bool CVLFunction::RunPreviewFilter(PreviewProgress* newViewer) {
    if (!engine) {
        return false;
    }
    viewer = newViewer;
    UpdateChangeFlags();
    if (final) {
        valuesChanged = true;
    }
    if (!final) {
        // May raise valuesChanged itself, so it has to come before the test below.
        FollowShownSize();
    }
    if (!runner || !valuesChanged) {
        return false;
    }
    VLFilterSetFaces(engine.get(), &faces);
    VLFilterSetFaceFeatures(engine.get(), &features);
    // The job gets its own copy, so the session can be edited while it runs.
    CValueList values = *application->GetSession()->GetValues();
    if (final) {
        // The saved photo never shows the mask as a matte.
        values.SetValue(qv::FourCC("vlSa"), 0);
    }
    auto job = std::make_shared<qo::queue::params_queue_data>(std::move(values), nullptr, nullptr);
    {
        // From here on the viewer waits for this job's end: a run still ending reports nothing.
        const std::lock_guard<std::mutex> lock(newestJobMutex);
        newestJob = job.get();
        previewDone.store(false);
        ReportProgress(0);
    }
    // Stop(false) does not wait: the older run may still be ending when the new job is posted,
    // which newestJob sorts out. A final run then waits with Stop(true) until its job is done.
    runner->Stop(false);
    runner->Post(job);
    if (final) {
        runner->Stop(true);
    }
    valuesChanged = false;
    return true;
}

bool CVLFunction::Refilter(bool reprepare) {
    if (reprepare) {
        Prepare(false);
    }
    // Also catches a failed Prepare, which leaves no working image.
    if (!workingImage || !final) {
        return false;
    }
    VLFilterSetFaces(engine.get(), &faces);
    VLFilterSetFaceFeatures(engine.get(), &features);
    return RunPreviewFilter(nullptr);
}

void CVLFunction::SetPreviewShownSize(uint64_t width, uint64_t height) {
    shownSize = {width, height};
}

void CVLFunction::FollowShownSize() {
    if (shownSize.width == reducedFor.width && shownSize.height == reducedFor.height) {
        return;
    }
    // The reduced engine object and its images change only while no run uses them.
    if (runner) {
        runner->Stop(true);
    }
    if (!reduced.Make(*workingImage, shownSize, faces, features, engine->maskColors)) {
        reduced.Release();
    }
    // Recorded even when Make failed, so the same size is not tried again at each run; the preview
    // then uses the full engine and output image.
    reducedFor = shownSize;
    valuesChanged = true;
}

// PreviewTarget makes the same choice; the two must agree, or an engine would write to an image of
// another size.
FilterDataTab* CVLFunction::PreviewEngine() const {
    return reduced.IsMade() ? reduced.GetEngine() : engine.get();
}

qv::filter::xImage* CVLFunction::PreviewTarget() const {
    return reduced.IsMade() ? reduced.GetTarget() : outputImage.get();
}

const qv::filter::xImage* CVLFunction::GetPreviewResult() {
    return PreviewTarget();
}

void CVLFunction::HandleJob(qo::queue::params_queue_data& job) {
    qv::filter::xImage* target = final ? workingImage.get() : PreviewTarget();
    FilterDataTab* runEngine = final ? engine.get() : PreviewEngine();
    if (!runEngine || !target) {
        return;
    }
    // VLFilterRun takes the values by plain pointer, so it gets a copy and the job's own stay as
    // posted.
    CValueList values = job.values;
    const bool isFinal = final;
    const auto progress = [this, isFinal](int32_t, int32_t percent) {
        ReportProgress(percent);
        if (isFinal && application) {
            if (CImageDataProvider* provider = application->GetDataProvider()) {
                provider->ReportProgress(percent, 100);
            }
        }
    };
    // A final run cannot be cancelled: the batch waits for its result.
    const FilterRunResult result =
        VLFilterRun(&values, runEngine, target, isFinal ? nullptr : &job.cancel, progress);
    const std::lock_guard<std::mutex> lock(newestJobMutex);
    // Suppose A is running when B is posted: newestJob is already B, so A's end returns here and
    // leaves the state set for B alone. The flags are stored before -1 is reported, so a viewer
    // that sees the end finds them settled.
    if (&job != newestJob) {
        return;
    }
    lastRunSucceeded.store(result.pixels != nullptr);
    previewDone.store(result.pixels != nullptr);
    ReportProgress(-1);
}

void CVLFunction::ReportProgress(int32_t percent) {
    // Loaded once, so that a change of viewer in between cannot turn the pointer null halfway.
    if (PreviewProgress* progress = viewer.load()) {
        if (progress->percent.load() != percent) {
            progress->changed.exchange(true);
        }
        progress->percent.exchange(percent);
    }
}

void CVLFunction::DetachViewer(PreviewProgress* gone) {
    if (viewer.load() != gone) {
        return;
    }
    // The run is joined before the pointer is cleared, so the caller's progress object is no
    // longer written to after the return. A viewer already replaced by another stops nothing.
    StopPreview();
    if (runner) {
        runner->Join();
    }
    viewer.store(nullptr);
}

void CVLFunction::StopPreview() {
    if (runner) {
        // Asks the running job to stop without waiting for it; CancelLast covers the job posted
        // last.
        runner->Stop(false);
    }
    if (queue) {
        queue->CancelLast();
    }
}

}  // namespace velisse
