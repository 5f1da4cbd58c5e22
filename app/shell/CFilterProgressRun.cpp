#include "app/shell/CFilterProgressRun.h"

#include <fmt/format.h>
#include <malloc.h>

#include <system_error>
#include <utility>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CVLApplicationMeta.h"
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
    for (std::thread* thread : {&worker, &helper}) {
        if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) {
            thread->join();
        } else if (thread->joinable()) {
            thread->detach();
        }
    }
}

void CFilterProgressRun::StartProgress(int32_t now) {
    // The C allocator raises its threshold for mapping a block of its own whenever a mapped
    // block is freed, so the codecs' row buffers and the engine's records of a few MiB come
    // from the threads' heaps from the second image on and stay there when freed: a batch of
    // ten 24-megapixel photos ended 50 MiB higher than its first image. A fixed threshold keeps
    // them mapped and given back when freed; the large working images are kept by the
    // registry as before.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(qv::parallel::HostMemoryRegistry::kKeptBlockBytes));
    keptBlocks = std::make_unique<qv::parallel::KeptHostBlocks>();
    currentImage = -1;
    nextImage = 0;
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

void CFilterProgressRun::FinishSavedImage() {
    if (saving.image < 0) {
        return;
    }
    CFileStandaloneImage* image = application.GetOpenImages()->At(saving.image);
    if (saving.answer) {
        application.CountSaved();
    } else {
        Fail(saving.image, image->GetInfo().lastError);
    }
    image->ReleaseImage();
    saving.image = -1;
}

int32_t CFilterProgressRun::FinishFilteredImage() {
    if (!filterPending) {
        return -1;
    }
    filterPending = false;
    CFileStandaloneImage* image = application.GetOpenImages()->At(currentImage);
    if (image->ArrivingRows() != nullptr) {
        // A failure or damage its decode found is the image's, as when it is read before its
        // filter, and its save was refused with the filter's rows.
        const bool decoded = image->FinishArrival();
        if (!decoded || !image->GetInfo().keepOriginalReason.empty()) {
            AcceptLoaded(currentImage, decoded);  // says why and lets the image go
            if (following.image == currentImage) {
                following.image = -1;
            }
            return -1;
        }
    }
    if (following.image == currentImage) {
        following.image = -1;
        if (following.answer) {
            application.CountSaved();
        } else if (rendered) {
            Fail(currentImage, image->GetInfo().lastError);  // the filter had finished
        } else if (!application.IsCancelled()) {
            // The save stopped without touching the file.
            Fail(currentImage, "the image could not be filtered");
        }
        image->ReleaseImage();
        return -1;
    }
    if (!application.IsCancelled()) {
        // An image the filter did not render is not saved: that would only recompress it.
        if (rendered) {
            return currentImage;
        }
        Fail(currentImage, "the image could not be filtered");
    }
    image->ReleaseImage();
    return -1;
}

int32_t CFilterProgressRun::FinishReadImage() {
    const int32_t index = loading.image;
    if (index < 0) {
        return -1;
    }
    loading.image = -1;
    if (application.IsCancelled()) {
        application.GetOpenImages()->At(index)->ReleaseImage();
        return -1;
    }
    return AcceptLoaded(index, loading.answer) ? index : -1;
}

bool CFilterProgressRun::AcceptLoaded(int32_t index, bool loaded) {
    CFileStandaloneImage* image = application.GetOpenImages()->At(index);
    if (!loaded) {
        Fail(index, image->GetInfo().lastError);
        return false;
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
        Fail(index, refusal);
        image->ReleaseImage();
        return false;
    }
    return true;
}

int32_t CFilterProgressRun::TakeNextImage() {
    TakeNewImages();
    if (nextImage >= imageCount && !intakeExhausted && !application.IsCancelled()) {
        application.CloseImageIntake();
        TakeNewImages();
        intakeExhausted = nextImage >= imageCount;
    }
    return nextImage < imageCount ? nextImage++ : -1;
}

int32_t CFilterProgressRun::LoadNextImage() {
    while (!application.IsCancelled()) {
        const int32_t index = TakeNextImage();
        if (index < 0) {
            return -1;
        }
        if (AcceptLoaded(index, LoadToFilter(index))) {
            return index;
        }
    }
    return -1;
}

bool CFilterProgressRun::LoadToFilter(int32_t index) {
    CFileStandaloneImage* image = application.GetOpenImages()->At(index);
    // An image that took the current image's values prepares its function from the whole
    // picture before its filter (PrepareCurrentImage): it is read whole first.
    if (application.GetEntry(index)->inherited) {
        return image->LoadImage();
    }
    // A picture too small to filter is read whole and refused, as any other.
    return image->LoadArrivingImage(MayFilterArriving(application.GetProduct()));
}

void CFilterProgressRun::JoinThreads(bool withWorker) {
    for (std::thread* thread : {&helper, &worker}) {
        if (thread->joinable() && (withWorker || thread != &worker)) {
            thread->join();  // it has ended its job and touches nothing more
        }
    }
}

void CFilterProgressRun::StartFilter(int32_t index, bool last) {
    // The worker of the image before may still be freeing the engine's memory; it takes the
    // lock no more, so it is joined here under it (the helpers just started are not).
    if (worker.joinable()) {
        worker.join();
    }
    currentImage = index;
    filterPending = true;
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
    try {
        worker = std::thread(RunBatchWorker, self, arrivingRows, last);
        ++jobsRunning;
    } catch (const std::system_error&) {
        // No worker: the image counts as not filtered, and the next step moves on.
        finishedRows.Conclude(false);
    }
}

void CFilterProgressRun::PrepareRows(int32_t toFilter, int32_t toFollow) {
    const CFileStandaloneImage* image =
        toFilter >= 0 ? application.GetOpenImages()->At(toFilter) : nullptr;
    const qv::filter::xImage* pixels = image != nullptr ? image->GetImage() : nullptr;
    arrivingRows = image != nullptr ? image->ArrivingRows() : nullptr;
    finishedRows.Reset(pixels != nullptr ? static_cast<uint32_t>(pixels->GetHeight()) : 0);
    if (CVLApplicationMeta* function = application.GetFunction()) {
        function->SetFinishedRows(toFollow >= 0 ? &finishedRows : nullptr);
        function->SetSourceRows(arrivingRows);
    }
}

void CFilterProgressRun::StartHelpers(int32_t toSave, int32_t toFollow, int32_t toRead) {
    saving.image = toSave;
    following.image = toFollow;
    following.answer = false;
    loading.image = toRead;
    if (toSave < 0 && toFollow < 0 && toRead < 0) {
        return;
    }
    try {
        helper = std::thread(RunHelpers, self);
        ++jobsRunning;
    } catch (const std::system_error&) {
        // No thread: the jobs are done here, but the following save would hold this thread
        // for the whole filter: its image is saved in the next step as the others are.
        if (toFollow >= 0) {
            following.image = -1;
            PrepareRows(toFollow, -1);
        }
        SetAnswers(DoHelperJobs());
    }
}

bool CFilterProgressRun::SaveFollowing(int32_t index) {
    CFileStandaloneImage* image = application.GetOpenImages()->At(index);
    const bool saved = image->Save(application, &finishedRows);
    // A save that failed early must not take the pixels from under the filter: they go only
    // once it has ended (and the decode of a picture that arrives as it is filtered, which
    // ReleaseImage waits for).
    finishedRows.WaitForRows(UINT32_MAX);
    image->ReleaseImage();  // counted when the step ends, from the answer and its info
    return saved;
}

CFilterProgressRun::HelperAnswers CFilterProgressRun::DoHelperJobs() {
    HelperAnswers answers;
    if (saving.image >= 0) {
        CFileStandaloneImage* image = application.GetOpenImages()->At(saving.image);
        answers.saved = image->Save(application);
        image->ReleaseImage();  // counted when the step ends, from the answer and its info
    }
    if (following.image >= 0) {
        answers.followed = SaveFollowing(following.image);
    }
    if (loading.image >= 0) {
        answers.read = application.GetOpenImages()->At(loading.image)->LoadImage();
    }
    return answers;
}

void CFilterProgressRun::SetAnswers(const HelperAnswers& answers) {
    saving.answer = answers.saved;
    following.answer = answers.followed;
    loading.answer = answers.read;
}

std::function<void()> CFilterProgressRun::EndJob() {
    --jobsRunning;
    stepReady = jobsRunning == 0;
    return stepReady ? stepListener : nullptr;
}

void CFilterProgressRun::Settle() {
    FinishSavedImage();
    const int32_t unsaved = FinishFilteredImage();
    const int32_t unread = FinishReadImage();
    for (int32_t index : {unsaved, unread}) {
        if (index >= 0) {
            application.GetOpenImages()->At(index)->ReleaseImage();
        }
    }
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
    // The step has ended: the saved image is counted, the filtered one goes to be saved and
    // the one read ahead to be filtered, while the next one is read. The save and the read
    // start first: the worker, which frees the engine's memory after its image, is joined
    // only as the next filter starts.
    JoinThreads(false);
    FinishSavedImage();
    const int32_t toSave = FinishFilteredImage();
    int32_t toFilter = FinishReadImage();
    if (toFilter < 0) {
        toFilter = LoadNextImage();  // the first image, or the one after an image refused
    }
    // Images that joined get their entries before the worker starts, which reads the
    // application's entry list (PrepareCurrentImage) while it filters. With none left to
    // read, the image filtered now is the last: its file is written as it is filtered.
    const int32_t toRead = toFilter >= 0 ? TakeNextImage() : -1;
    const int32_t toFollow = toRead < 0 ? toFilter : -1;
    PrepareRows(toFilter, toFollow);
    StartHelpers(toSave, toFollow, toRead);
    if (toFilter >= 0) {
        StartFilter(toFilter, toFollow >= 0);
    } else {
        // No image is left to filter: the memory kept for one goes back now, beside the last
        // save, instead of after it.
        keptBlocks.reset();
    }
    stepReady = jobsRunning == 0;
    if (!stepReady) {
        return false;
    }
    lock.unlock();
    // Nothing was left to start (or no thread could be had and the jobs ran here).
    if (toSave >= 0 || toFilter >= 0) {
        return false;
    }
    CanOK();
    return true;
}

bool CFilterProgressRun::CanOK() {
    clock.running = false;
    JoinThreads(true);  // without the lock, which the threads take to end their jobs
    if (CVLApplicationMeta* function = application.GetFunction()) {
        function->SetFinishedRows(nullptr);
        function->SetSourceRows(nullptr);
    }
    for (int32_t i = 0; i < application.GetEntryCount(); ++i) {
        application.GetEntry(i)->imageProvider->SetOwner(nullptr);
    }
    std::lock_guard lock(mutex);
    Settle();
    keptBlocks.reset();
    ended = true;
    return true;
}

bool CFilterProgressRun::CanCancel() {
    {
        std::lock_guard lock(mutex);
        application.SetCancelled(true);
        if (!stepReady) {
            // The step's jobs finish on their threads: the image being filtered is not saved,
            // the one being saved is saved whole, the one being read is let go. The next tick
            // after them ends the run. Waiting for them here would freeze the dialog until
            // then.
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

void CFilterProgressRun::RunBatchWorker(std::weak_ptr<CFilterProgressRun> weak,
                                        qv::parallel::FinishedRows* arriving, bool last) {
    std::shared_ptr<CFilterProgressRun> run = weak.lock();
    if (!run) {
        return;
    }
    const bool done = run->application.RenderFinalImage();
    // The rows of a picture that arrives as it is filtered end with its decode's verdict,
    // which a filter that ended early may not have waited for: the filter's rows conclude
    // after it.
    if (arriving != nullptr) {
        arriving->WaitForRows(UINT32_MAX);
    }
    // A following save takes the last rows only now, once the image is known to be rendered.
    run->finishedRows.Conclude(done);
    std::function<void()> listener;
    {
        std::lock_guard lock(run->mutex);
        run->rendered = done;
        listener = run->EndJob();
    }
    run->stepDone.notify_all();
    if (listener) {
        listener();
    }
    // Freeing the engine's memory takes as long as a save: it is done here, beside the save
    // and the read of the images before and after. The UI thread joins this worker before
    // the next image's run starts and before the run ends. After the last image nothing takes
    // the kept blocks again: they go back now, and the engine's memory with them, beside the
    // last save instead of after it.
    if (last) {
        std::unique_ptr<qv::parallel::KeptHostBlocks> kept;
        {
            std::lock_guard lock(run->mutex);
            kept = std::move(run->keptBlocks);
        }
        kept.reset();
    }
    run->application.ReleaseFinalRun();
}

void CFilterProgressRun::RunHelpers(std::weak_ptr<CFilterProgressRun> weak) {
    std::shared_ptr<CFilterProgressRun> run = weak.lock();
    if (!run) {
        return;
    }
    const HelperAnswers answers = run->DoHelperJobs();
    std::function<void()> listener;
    {
        std::lock_guard lock(run->mutex);
        run->SetAnswers(answers);
        listener = run->EndJob();
    }
    run->stepDone.notify_all();
    if (listener) {
        listener();
    }
}

void CFilterProgressRun::SetStepListener(std::function<void()> listener) {
    std::lock_guard lock(mutex);
    stepListener = std::move(listener);
}
