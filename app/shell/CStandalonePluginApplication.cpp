/*
 * Runs the standalone session over a list of open images. Entries follow the order of the image
 * list, so one index names an image, its providers and its stored values. Switching images moves
 * the live session values into the entry being left and takes those of the entry being entered.
 * The final run hands control to a progress run, which calls back for rendering. Previews go
 * through a queue whose front request alone belongs to the loader thread; the timer's poll joins
 * that thread and starts the next request.
 */
#include "app/shell/CStandalonePluginApplication.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/VirtualImage.h"
#include "compute/xImageBuilder.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"
#include "image/CImage.h"

namespace {

constexpr uint32_t kSelectionKey = qv::FourCC("stvS");
constexpr int64_t kUseStartValues = qv::FourCC("prBo");
constexpr int32_t kMinPreviewSide = 24;

// A new image on the device laid out as the decoded ones are, in row chunks of one block,
// which the engine's kernels expect.
qv::filter::xImage* NewEngineImage(qv::parallel::x_device* device, uint64_t width, uint64_t height,
                                   int32_t format) {
    return qv::filter::xImageBuilder()
        .SetDevice(device)
        .SetWidth(width)
        .SetHeight(height)
        .SetRowBytes(0)
        .SetFormat(format)
        .SetChunked(true)
        .SetContiguous(true)
        .Build();
}

// The new header is owned here until sharing succeeds, so a failed share frees it and gives null.
// The caller owns the header that is returned.
qv::filter::xImage* ShareImage(const qv::filter::xImage* image) {
    auto shared = std::make_unique<qv::filter::xImage>(image->GetDevice());
    return shared->ShareFrom(image) ? shared.release() : nullptr;
}

// The 8-bit B, G, R preview of a 16-bit R, G, B(, A) image: the high byte of each of the
// first three samples, in reverse order.
qv::filter::xImage* MakeEightBitCopy(const qv::filter::xImage& source) {
    const uint8_t* from = source.Data();
    if (!from) {
        return nullptr;
    }
    std::unique_ptr<qv::filter::xImage> copy(NewEngineImage(source.GetDevice(), source.GetWidth(),
                                                            source.GetHeight(), kImageFormatBgr8));
    uint8_t* to = copy ? copy->Data() : nullptr;
    if (!to) {
        return nullptr;
    }
    const uint64_t channels = source.GetChannels();
    for (uint64_t y = 0; y < source.GetHeight(); ++y) {
        // Each image is stepped by its own row bytes, since the two rows differ in length. Within
        // a row the input moves on by its channel count, which skips an alpha sample. A red sample
        // of 0xABCD ends up as 0xAB in the third output byte.
        const auto* in = reinterpret_cast<const uint16_t*>(from + y * source.GetRowBytes());
        uint8_t* out = to + y * copy->GetRowBytes();
        for (uint64_t x = 0; x < source.GetWidth(); ++x, in += channels, out += 3) {
            out[0] = static_cast<uint8_t>(in[2] >> 8);
            out[1] = static_cast<uint8_t>(in[1] >> 8);
            out[2] = static_cast<uint8_t>(in[0] >> 8);
        }
    }
    return copy.release();
}

}  // namespace

CStandalonePluginApplication::CStandalonePluginApplication(const ProductInfo& product,
                                                           qv::filter::KernelRegistrar kernels,
                                                           CStandaloneImageList* images,
                                                           int32_t presetId, bool noUI)
    : CPhotoApplication(product, kernels), images(images), presetId(presetId), noUIRequest(noUI) {
    loadTimer.SetCallback([this] { PollImageLoad(); });
}

CStandalonePluginApplication::~CStandalonePluginApplication() {
    // The timer stops first so that no further poll can start a loader while the queue is being
    // taken down. The queue may be cleared only after the join, because it owns the event the
    // loader sets.
    loadTimer.Stop();
    if (loader.joinable()) {
        loader.join();  // it reads an image and the first request's event
    }
    loadQueue.clear();
    // The data provider is one of the entries' providers: the photo application must not
    // delete it again.
    ReleaseDataProvider();
    entries.clear();
}

uint32_t CStandalonePluginApplication::GetSelectionKey() {
    return kSelectionKey;
}

void CStandalonePluginApplication::AttachImages() {
    if (!images || images->Size() == 0) {
        return;
    }
    CreateImageEntries();
    SetDataProvider(entries.front()->imageProvider.get());
}

void CStandalonePluginApplication::ReleaseDataProvider() {
    // Only the providers go; the entries stay with their values. The data provider points at one
    // of the providers deleted here, so it is cleared as well.
    for (auto& entry : entries) {
        entry->imageProvider.reset();
        entry->thumbnailProvider.reset();
    }
    dataProvider = nullptr;
}

void CStandalonePluginApplication::CreateImageEntries() {
    const size_t count = images ? images->Size() : 0;
    // Starting at the present entry count adds entries for newly arrived images only and keeps the
    // values already stored in the earlier ones. With 2 entries and 5 images, entries 2, 3 and 4
    // are made.
    for (size_t i = entries.size(); i < count; ++i) {
        CFileStandaloneImage* image = images->At(i);
        auto entry = std::make_unique<ImageEntry>();
        entry->imageProvider = std::make_unique<CImageStandaloneDataProvider>(image, false);
        entry->thumbnailProvider = std::make_unique<CImageStandaloneDataProvider>(image, true);
        entries.push_back(std::move(entry));
    }
}

ImageEntry* CStandalonePluginApplication::GetEntry(int32_t index) {
    return index >= 0 && index < GetEntryCount() ? entries[index].get() : nullptr;
}

FileStatus CStandalonePluginApplication::LoadLastUsed() {
    SetNoUI(noUIRequest);
    const FileStatus loaded = session.LoadLastUsed();
    ReadScriptingParameters();
    if (presetId != -1 && !FindPreset(presetId)) {
        // Running with other settings than the ones asked for would mislead: nothing runs.
        presetMissing = true;
        SetCancelled(true);
    } else if (presetId != -1) {
        if (CValue* selection = session.values.Find(kSelectionKey)) {
            selection->SetValue(presetId);  // at its current level and at level -1
        }
        session.ApplyPreset(presetId);
    }
    // Taken last, so the start values include what the last-used settings, the scripting
    // parameters and the preset have put into the live values.
    CopyValueDataFromValues(session.startValues.entries, session.values.entries);
    return loaded;
}

FileStatus CStandalonePluginApplication::SaveLastUsed() {
    const FileStatus saved = session.SaveLastUsed();
    if (!IsNoUI()) {
        WriteScriptingParameters();
    }
    return saved;
}

std::pair<int32_t, qv::filter::xImage*> CStandalonePluginApplication::GetSourceImage() {
    auto* provider = dynamic_cast<CImageStandaloneDataProvider*>(dataProvider);
    CStandaloneImage* image = provider ? provider->GetImage() : nullptr;
    // The first member is 0 in either result, so a caller has to test the pointer to learn whether
    // there is a source.
    if (!image || !image->IsImageLoaded() || !image->GetImage() ||
        !TooSmallToFilter(image->GetImage()->GetWidth(), image->GetImage()->GetHeight()).empty()) {
        return {0, nullptr};
    }
    return {0, ShareImage(image->GetImage())};
}

std::string CStandalonePluginApplication::TooSmallToFilter(uint64_t width, uint64_t height) const {
    return ::TooSmallToFilter(product, width, height);
}

std::string TooSmallToFilter(const ProductInfo& product, uint64_t width, uint64_t height) {
    // A minimum of zero or less counts as 1, and is raised before the cast, since a negative
    // number would turn into a huge unsigned one. An empty picture is therefore refused for every
    // product. With a minimum of 16, a picture of 4000 x 15 is refused and one of 16 x 16 passes.
    const uint64_t smallest = static_cast<uint64_t>(std::max(product.minimumSourceSide, 1));
    if (width >= smallest && height >= smallest) {
        return {};
    }
    return fmt::format(
        "the photo is {} x {} pixels, too small to filter: its shorter side must be at least "
        "{} pixels",
        width, height, smallest);
}

qv::filter::xImage* CStandalonePluginApplication::CopyXImage(qv::filter::xImage* image,
                                                             bool preview) {
    if (!image) {
        return nullptr;
    }
    if (preview && image->GetBytesPerChannel() > 1) {
        return MakeEightBitCopy(*image);
    }
    return ShareImage(image);
}

qv::filter::xImage* CStandalonePluginApplication::CreateXImage(qv::filter::xImage* image) {
    if (!image) {
        return nullptr;
    }
    return NewEngineImage(image->GetDevice(), image->GetWidth(), image->GetHeight(),
                          image->GetFormat());
}

void CStandalonePluginApplication::PrepareCurrentImage() {
    const ImageEntry* entry = GetEntry(currentIndex);
    // Entries that were not given their values by the batch run need no preparation here;
    // SwitchImage prepares the function object when it applies an image.
    if (entry && entry->inherited && function) {
        function->PrepareRun();
    }
}

bool CStandalonePluginApplication::IsBatchCancelled() {
    // While a batch run is registered its own state decides; otherwise the application's does.
    return batchOwner ? batchOwner->IsCancelled() : IsCancelled();
}

bool CStandalonePluginApplication::RenderFinalImage() {
    if (IsBatchCancelled() || !IsFinalRunWanted()) {
        return false;
    }
    PrepareCurrentImage();
    const bool filtered = RunFilter(true);
    StopFilter();
    // Cancellation is asked again because it may have come during filtering; the picture then
    // counts as not rendered, even if the filter itself succeeded.
    return filtered && !IsBatchCancelled();
}

void CStandalonePluginApplication::ReleaseFinalRun() {
    if (function) {
        function->ReleaseFinalRun();
    }
}

bool CStandalonePluginApplication::StopFilter() {
    return filterMob ? filterMob->Stop() : false;
}

bool CStandalonePluginApplication::RunFilter(bool final) {
    if (!function) {
        return false;
    }
    function->SetFinal(true);
    return function->API_RunFilter(final);
}

bool CStandalonePluginApplication::SwitchImage(int32_t index, bool apply) {
    if (!images || index < 0 || index >= static_cast<int32_t>(images->Size())) {
        return false;
    }
    // Without apply only the index moves: the data provider, the live values and the loaded
    // pictures stay as they are.
    if (!apply) {
        currentIndex = index;
        return true;
    }
    CreateImageEntries();
    // The new picture is loaded before anything of the current one is given up, so a failed load
    // leaves the current image in place.
    if (index == currentIndex || !images->At(index)->LoadImage()) {
        return false;
    }
    // The engine is stopped before the old picture is released, as it may still be working on
    // those pixels. The live values are stored while currentIndex still names the image being
    // left.
    StopFilter();
    CopyValueDataFromValues(entries[currentIndex]->values.entries, session.values.entries);
    images->At(currentIndex)->ReleaseImage();
    currentIndex = index;
    SetDataProvider(entries[index]->imageProvider.get());
    const CValueDataList& stored = entries[index]->values;
    const CValue* useStart = preferences.Find(kUseStartValues);
    // Values stored for this image win. Without any, a non-zero preference brings back the start
    // values; otherwise the live values of the image just left carry over.
    if (!stored.entries.empty()) {
        ApplyValueData(session.values.entries, stored.entries);
    } else if (useStart && useStart->GetValue(useStart->currentLevel) != 0) {
        ApplyValueData(session.values.entries, session.startValues.entries);
    }
    if (function) {
        function->StopFilter();
        function->PrepareRun();
    }
    session.history.Truncate(-1);
    return true;
}

bool CStandalonePluginApplication::RunFinal() {
    if (cancelled) {
        return false;
    }
    std::shared_ptr<CFilterProgressRun> run = CFilterProgressRun::Create(*this);
    // The batch owner is a plain pointer to the run, so it is cleared below before this method
    // gives up its share of the run.
    SetBatchOwner(run.get());
    if (progressRunner) {
        progressRunner->RunProgress(*run);
    } else {
        RunProgressWithoutWindow(*run, nullptr);
    }
    SetBatchOwner(nullptr);
    return !cancelled;
}

bool CStandalonePluginApplication::IsImageReady(int32_t index) {
    // The loader can set the image's loaded flag before the poll has dealt with the request, so an
    // image still in the queue counts as not ready.
    for (const LoadRequest& request : loadQueue) {
        if (request.index == index) {
            return false;
        }
    }
    CFileStandaloneImage* image = images && index >= 0 ? images->At(index) : nullptr;
    return image && image->IsThumbnailLoaded();
}

void CStandalonePluginApplication::RequestImageLoad(int32_t index, CImageLoadHandler* handler) {
    size_t position = 0;
    for (auto it = loadQueue.begin(); it != loadQueue.end(); ++it, ++position) {
        if (it->index != index) {
            continue;
        }
        it->handler = handler;
        it->cancelled = false;
        // Wanted again: it is loaded next (the first one is being loaded already).
        if (loadQueue.size() > 2 && position >= 2) {
            loadQueue.splice(std::next(loadQueue.begin()), loadQueue, it);
        }
        return;
    }
    CFileStandaloneImage* image = images && index >= 0 ? images->At(index) : nullptr;
    if (!image || image->IsThumbnailLoaded()) {
        return;
    }
    loadQueue.push_back({index, handler, std::make_unique<qv::platform::SyncEvent>(), false});
    // Only a request that enters an empty queue starts the loader and timer; later ones are
    // started by the poll when they reach the front.
    if (loadQueue.size() == 1) {
        StartLoader();
        loadTimer.Start(50);
    }
}

void CStandalonePluginApplication::StartLoader() {
    if (loader.joinable()) {
        loader.join();  // it has set its event: it is ending
    }
    const LoadRequest& first = loadQueue.front();
    CFileStandaloneImage* image = images->At(first.index);
    qv::platform::SyncEvent* done = first.done.get();
    // The thread works with plain pointers and never touches the queue. The event belongs to the
    // front request, which must therefore stay queued until the thread has been joined. Setting
    // the event is the thread's last act, so a join after it is short.
    loader = std::thread([image, done] {
        if (image) {
            image->LoadThumbnail();
        }
        done->Set();
    });
}

void CStandalonePluginApplication::PollImageLoad() {
    if (loadQueue.empty()) {
        loadTimer.Stop();
        return;
    }
    LoadRequest& first = loadQueue.front();
    if (!first.done->Wait(1)) {
        return;
    }
    // The request is destroyed by pop_front, so what is needed afterwards is copied first.
    const int32_t index = first.index;
    const bool cancelled = first.cancelled;
    CImageLoadHandler* handler = first.handler;
    if (cancelled) {
        images->At(index)->ReleaseThumbnail();
    }
    loader.join();
    loadQueue.pop_front();
    if (!loadQueue.empty()) {
        StartLoader();
    } else {
        loadTimer.Stop();
    }
    // The handler is told last, when the queue and timer are settled, so it may request or cancel
    // loads from inside the call.
    if (!cancelled && handler) {
        handler->OnImageLoaded(index);
    }
}

void CStandalonePluginApplication::CancelImageLoad(int32_t index) {
    for (auto it = loadQueue.begin(); it != loadQueue.end(); ++it) {
        if (it->index != index) {
            continue;
        }
        if (it == loadQueue.begin()) {
            it->cancelled = true;  // being loaded: released once it is done
        } else {
            // This request has not reached the loader, so it can be dropped at once, and its
            // handler is not called.
            loadQueue.erase(it);
        }
        return;
    }
    // Nothing is queued for this image, so a preview loaded earlier is released instead.
    if (CFileStandaloneImage* image = images && index >= 0 ? images->At(index) : nullptr) {
        image->ReleaseThumbnail();
    }
}

CViewImageBase* CStandalonePluginApplication::BuildViewImage(ui::image::CImage* image,
                                                             int32_t size) {
    return image ? BuildScaledViewImage(*image, size) : nullptr;
}

ui::image::CImage* CStandalonePluginApplication::CreateImageForIndex(int32_t index) {
    ImageEntry* entry = GetEntry(index);
    CImageStandaloneDataProvider* provider = entry ? entry->thumbnailProvider.get() : nullptr;
    // The limit applies to the preview, not to the full picture: a photo of 4800 x 200 with a
    // preview of 480 x 20 gets no image.
    if (!provider || provider->GetWidth() < kMinPreviewSide ||
        provider->GetHeight() < kMinPreviewSide || !provider->GetImage()) {
        return nullptr;
    }
    auto tiled = std::make_unique<ui::image::CImage>();
    if (!tiled->Attach(provider->GetImage()->GetThumbnail(), false)) {
        return nullptr;
    }
    return tiled.release();
}
