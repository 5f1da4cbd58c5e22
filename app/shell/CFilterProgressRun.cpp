#include "app/shell/CFilterProgressRun.h"

#include <fmt/format.h>

#include <system_error>

#include "app/shell/CStandalonePluginApplication.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "foundation/ValueDataCopy.h"

namespace {

constexpr int64_t kUseStartValues = qv::FourCC("prBo");
constexpr auto kTickInterval = std::chrono::milliseconds(500);

int32_t NowInSeconds() {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
}

}  // namespace

int32_t OverallPercent(int32_t count, int32_t current, int32_t percent) {
    if (count <= 1) {
        return percent;
    }
    if (percent == 100) {
        return (100 + current * 100) / count;
    }
    return current * 100 / count + percent / count;
}

std::u16string FormatProcessingText(int32_t current, int32_t count, const std::u16string& name) {
    return AnsiToWide(fmt::format("Processing {} of {} ", current + 1, count)) + name + u"...";
}

void RunProgressWithoutWindow(CFilterProgressRun& run, CProgressView* view) {
    run.SetView(view);
    run.StartProgress(NowInSeconds());
    while (!run.OnProgressTimer(NowInSeconds())) {
        run.WaitForStep(kTickInterval);
    }
}

std::shared_ptr<CFilterProgressRun> CFilterProgressRun::Create(
    CStandalonePluginApplication& application) {
    std::shared_ptr<CFilterProgressRun> run(new CFilterProgressRun(application));
    run->self = run;
    return run;
}

CFilterProgressRun::CFilterProgressRun(CStandalonePluginApplication& application)
    : application(application) {}

CFilterProgressRun::~CFilterProgressRun() {
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) {
        worker.join();
    } else if (worker.joinable()) {
        worker.detach();
    }
}

void CFilterProgressRun::StartProgress(int32_t now) {
    keptBlocks.emplace();
    currentImage = -1;
    stepReady = true;
    {
        std::lock_guard lock(mutex);
        imageCount = 0;
        TakeNewImages();
    }
    clock.Start(now);
}

void CFilterProgressRun::TakeNewImages() {
    application.CreateImageEntries();
    const CValue* useStart = application.GetPreferences()->Find(kUseStartValues);
    const bool startValues = useStart && useStart->GetValue(useStart->currentLevel) != 0;
    for (; imageCount < application.GetEntryCount(); ++imageCount) {
        GiveRunValues(imageCount, startValues);
        application.GetEntry(imageCount)->imageProvider->SetOwner(this);
    }
}

void CFilterProgressRun::GiveRunValues(int32_t index, bool startValues) {
    CSession& session = *application.GetSession();
    ImageEntry& entry = *application.GetEntry(index);
    if (index == application.GetCurrentIndex()) {
        CopyValueDataFromValues(entry.values.entries, session.values.entries);
    } else if (entry.values.entries.empty()) {
        if (startValues) {
            entry.values.entries = session.startValues.entries;
        } else {
            CopyValueDataFromValues(entry.values.entries, session.values.entries);
            entry.inherited = true;
        }
    }
}

void CFilterProgressRun::ShowTexts(const CProgressClock::Texts& texts) {
    if (!view) {
        return;
    }
    if (texts.barPosition) {
        view->SetBarPosition(*texts.barPosition);
    }
    if (texts.elapsed) {
        view->SetElapsedText(*texts.elapsed);
    }
    if (texts.remaining) {
        view->SetRemainingText(*texts.remaining);
    }
}

void CFilterProgressRun::Fail(int32_t index, const std::string& reason) {
    CFileStandaloneImage* image = application.GetOpenImages()->At(static_cast<size_t>(index));
    application.GetBatchFailures().push_back({image ? image->GetFilePath() : u"", reason});
}

void CFilterProgressRun::FinishCurrentImage() {
    CFileStandaloneImage* image = application.GetOpenImages()->At(currentImage);
    if (!application.IsCancelled()) {
        // An image the filter did not render is not saved: that would only recompress it.
        if (!rendered) {
            Fail(currentImage, "the image could not be filtered");
        } else if (image->Save(application)) {
            application.CountSaved();
        } else {
            Fail(currentImage, image->GetInfo().lastError);
        }
    }
    image->ReleaseImage();
}

bool CFilterProgressRun::LoadNextImage() {
    while (!application.IsCancelled() && currentImage < imageCount - 1) {
        ++currentImage;
        CFileStandaloneImage* image = application.GetOpenImages()->At(currentImage);
        if (!image->LoadImage()) {
            Fail(currentImage, image->GetInfo().lastError);
            continue;
        }
        // A file whose decode stepped over damage is never saved over: it is not filtered.
        std::string refusal;
        if (const std::string& keep = image->GetInfo().keepOriginalReason; !keep.empty()) {
            refusal = "the file is kept as it is: " + keep;
        } else {
            refusal = application.TooSmallToFilter(image->GetImage()->GetWidth(),
                                                   image->GetImage()->GetHeight());
        }
        if (!refusal.empty()) {
            Fail(currentImage, refusal);
            image->ReleaseImage();
            continue;
        }
        return true;
    }
    return false;
}

bool CFilterProgressRun::FindNextImage() {
    TakeNewImages();
    if (LoadNextImage()) {
        return true;
    }
    if (application.IsCancelled()) {
        return false;
    }
    application.CloseImageIntake();
    TakeNewImages();
    return LoadNextImage();
}

bool CFilterProgressRun::OnProgressTimer(int32_t now) {
    std::unique_lock lock(mutex);
    ShowTexts(clock.Tick(now));
    if (ended) {
        return true;
    }
    if (application.IsStopRequested()) {
        application.SetCancelled(true);
    }
    if (!stepReady) {
        return false;
    }
    if (currentImage >= 0 && currentImage < imageCount) {
        FinishCurrentImage();
    }
    if (!FindNextImage()) {
        lock.unlock();
        CanOK();
        return true;
    }
    stepReady = false;
    rendered = false;
    application.SetCurrentIndex(currentImage);
    ImageEntry& entry = *application.GetEntry(currentImage);
    if (view) {
        view->SetStatusText(
            FormatProcessingText(currentImage, application.GetEntryCount(),
                                 application.GetOpenImages()->At(currentImage)->GetName()));
    }
    application.SetDataProvider(entry.imageProvider.get());
    ApplyValueData(application.GetSession()->values.entries, entry.values.entries);
    if (worker.joinable()) {
        worker.join();  // it set step ready and touches nothing more
    }
    try {
        worker = std::thread(RunBatchWorker, self);
    } catch (const std::system_error&) {
        // No worker: the image counts as not filtered, and the next tick moves on.
        stepReady = true;
    }
    return false;
}

bool CFilterProgressRun::CanOK() {
    clock.running = false;
    if (worker.joinable()) {
        worker.join();
    }
    for (int32_t i = 0; i < application.GetEntryCount(); ++i) {
        application.GetEntry(i)->imageProvider->SetOwner(nullptr);
    }
    keptBlocks.reset();
    std::lock_guard lock(mutex);
    ended = true;
    return true;
}

bool CFilterProgressRun::CanCancel() {
    {
        std::lock_guard lock(mutex);
        application.SetCancelled(true);
        if (!stepReady) {
            // The image being filtered finishes on its worker, unsaved; the next tick after
            // it ends the run. Waiting for it here would freeze the dialog until then.
            return false;
        }
    }
    return CanOK();
}

bool CFilterProgressRun::WaitForStep(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return stepDone.wait_for(lock, timeout, [this] { return stepReady; });
}

bool CFilterProgressRun::IsCancelled() {
    std::lock_guard lock(mutex);
    return application.IsCancelled();
}

void CFilterProgressRun::SetProgress(int32_t percent) {
    std::lock_guard lock(mutex);
    const int32_t overall = OverallPercent(imageCount, currentImage, percent);
    clock.percent = std::max(clock.percent, overall);
}

int32_t CFilterProgressRun::GetPercent() {
    std::lock_guard lock(mutex);
    return clock.percent;
}

void CFilterProgressRun::RunBatchWorker(std::weak_ptr<CFilterProgressRun> weak) {
    std::shared_ptr<CFilterProgressRun> run = weak.lock();
    if (!run) {
        return;
    }
    const bool done = run->application.RenderFinalImage();
    std::function<void()> listener;
    {
        std::lock_guard lock(run->mutex);
        run->rendered = done;
        run->stepReady = true;
        listener = run->stepListener;
    }
    run->stepDone.notify_all();
    if (listener) {
        listener();
    }
    // Freeing the engine's memory takes as long as a save: it is done here, beside the save
    // of the image on the UI thread. The UI thread joins this worker before the next image's
    // run starts and before the run ends.
    run->application.ReleaseFinalRun();
}

void CFilterProgressRun::SetStepListener(std::function<void()> listener) {
    std::lock_guard lock(mutex);
    stepListener = std::move(listener);
}
