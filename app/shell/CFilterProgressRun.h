#pragma once
// The final batch run behind the progress dialog: every open image in turn is loaded, filtered
// at full size and saved over its file, driven by the half-second tick (OnProgressTimer) and
// by the end of each step. The run goes in steps of up to three jobs on two threads: while
// image N is filtered (the worker), the helper thread saves image N - 1, lets its pixels go
// and then reads image N + 1 into the memory they gave back, so the codecs' time hides behind
// the filter's with two photos open beside the engine's working images; a step ends when all
// of its jobs have, and then the saved image is counted, the filtered one goes to be saved and
// the one read to be filtered. They are saved in their order. The last image is saved in its
// own step instead: once nothing is left to read, the helper thread writes its file as the
// engine finishes its rows (FinishedRows.h; an engine that cannot tell hands every row over
// at its end), so that the last encode hides behind the last filter too, while in the steps
// before the encode of each image hides behind the filter of the next. The first image, and
// one after an image that was refused, have nothing to hide behind: each is read on a thread
// of its own (the first one may be arriving so from before the run: the program starts it as
// it opens the image), and its filter starts as soon as its picture is made, following its
// rows as they are decoded (CFileStandaloneImage::LoadArrivingImage, SetSourceRows; pictures
// that must be converted or turned after their decode, and images that took the current
// image's values, whose function is prepared from the whole picture, are read whole first).
// A decode that fails or finds damage after its filter started fails the filter, so that
// nothing is saved, and the image is named with the decode's reason as before. The dialog
// window, or the text of a run without windows, shows it through CProgressView; Cancel is
// CanCancel.
//
// Failures are never silent: an image that cannot be read, whose file is kept because its
// decode reported damage, that is too small to filter, that could not be filtered, or whose
// save failed is recorded in the application's batch failures with its path and the reason;
// the others count as saved.
//
// Images opened while the run works (paths that later starts hand over) join it: each step
// first takes the images added since the last one, and once none is left the application is
// told to take no more (CloseImageIntake) and the ones that came meanwhile are run as well.
// A stop request of the application (the program's interrupt signals) cancels the run at the
// next step, as Cancel does.
//
// Threads: the tick, CanOK and CanCancel run on the UI thread; RunBatchWorker on the worker,
// RunHelpers on the helper thread; the data providers call IsCancelled and
// SetProgress from the filter's worker thread. The one lock guards the step's jobs and their
// answers, the current image, the percentage and the application's cancelled flag as the
// threads see it. The run is shared-owned: each thread holds a strong reference only while
// it works, taken from a weak one.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/shell/CProgressOwner.h"
#include "app/shell/ProgressTime.h"
#include "compute/FinishedRows.h"
#include "compute/HostMemoryRegistry.h"

class CFileStandaloneImage;
class CStandalonePluginApplication;

// The lines and bar a batch run shows.
class CProgressView {
public:
    virtual ~CProgressView() = default;
    virtual void SetStatusText(const std::u16string& text) = 0;
    virtual void SetElapsedText(const std::u16string& text) = 0;
    virtual void SetRemainingText(const std::u16string& text) = 0;
    virtual void SetBarPosition(int32_t percent) = 0;
};

// The run's overall percentage from the current image's: with n > 1 images and the current
// one i (from 0), (100 + i x 100) / n at 100 percent and i x 100 / n + percent / n otherwise;
// with n <= 1 the image's own.
int32_t OverallPercent(int32_t count, int32_t current, int32_t percent);

// "Processing {i + 1} of {n} {name}..."
std::u16string FormatProcessingText(int32_t current, int32_t count, const std::u16string& name);

class CFilterProgressRun;

// Runs the batch to its end on this thread without a window: a tick whenever the worker has
// finished an image, and at least every half second; the texts go to view when one is given.
void RunProgressWithoutWindow(CFilterProgressRun& run, CProgressView* view);

class CFilterProgressRun : public CProgressOwner {
public:
    static std::shared_ptr<CFilterProgressRun> Create(CStandalonePluginApplication& application);
    ~CFilterProgressRun() override;

    void SetView(CProgressView* newView) { view = newView; }
    // Called on the thread that ended a step's last job, so that a window can take the next
    // step at once instead of at its next tick; empty for none.
    void SetStepListener(std::function<void()> listener);
    // Gives every entry its values for the run (GiveRunValues), makes the run the owner of
    // their providers and starts the clock at the second now.
    void StartProgress(int32_t now);
    // One tick at the second now; true once the run has ended (nothing left, or cancelled).
    bool OnProgressTimer(int32_t now);
    // The run ends: its threads are joined, a save they finished is counted, the images still
    // open are let go unsaved and the providers lose their owner. True.
    bool CanOK();
    // Cancels the run at once: no further image is started; the one being filtered is
    // finished on its worker but not saved (the last image's save, which follows its filter,
    // stops and leaves the file as it was, unless the filter had finished before the cancel),
    // the one being read is let go, and the one being saved (filtered before the cancel) is
    // saved whole, as it would have been before the filter after it started. True when no job
    // was running (the run has ended); otherwise false, and the next tick after the step's
    // jobs ends the run.
    bool CanCancel();
    // Waits at most timeout for the step's jobs to end; true when they have.
    bool WaitForStep(std::chrono::milliseconds timeout);
    bool HasEnded() const { return ended; }

    bool IsCancelled() override;
    // Raises the run's percentage to the overall value of the image's percent; it never goes
    // back.
    void SetProgress(int32_t percent) override;
    int32_t GetPercent();

    // The worker thread's body: renders the current image while the run still exists; with
    // arriving, the picture's rows as it is decoded; last when no image comes after it.
    static void RunBatchWorker(std::weak_ptr<CFilterProgressRun> weak,
                               qv::parallel::FinishedRows* arriving, bool last);

private:
    // A job beside the filter: the save of the image filtered before it, the save of the last
    // image as it is filtered, or the read of the image after it.
    struct HelperJob {
        int32_t image = -1;   // none
        bool answer = false;  // the save's or the read's
    };
    // The helper thread's body: the step's save and then its read (DoHelperJobs).
    static void RunHelpers(std::weak_ptr<CFilterProgressRun> weak);
    // Saves the image of the saving job and lets its pixels go, then reads the image of the
    // loading job, so that the read takes the memory the saved image gave back: two photos,
    // not three, are open beside the engine's working images; or, after the save, writes the
    // file of the following job's image as its rows are filtered (the two never come in one
    // step). Without the lock; the jobs' images are set before it starts and stay until the
    // step ends. The answers go to the jobs under the lock (SetAnswers).
    struct HelperAnswers {
        bool saved = false;
        bool followed = false;
        bool read = false;
    };
    HelperAnswers DoHelperJobs();
    void SetAnswers(const HelperAnswers& answers);
    // Saves the image being filtered as its rows are finished; its pixels go only once the
    // filter has ended. Without the lock.
    bool SaveFollowing(int32_t index);
    // Reads the image to filter: whole for one that took the current image's values (its
    // function is prepared from the whole picture), else while it arrives (LoadArrivingImage).
    // Under the lock.
    bool LoadToFilter(int32_t index);

    explicit CFilterProgressRun(CStandalonePluginApplication& application);
    // Entries, run values and the run as owner for the open images that have no entry yet;
    // the image count follows. Under the lock.
    void TakeNewImages();
    // The values entry index is run with: the current image the session's, the others (when
    // they have none yet) the start values with 'prBo' set, else the current values, marked
    // inherited.
    void GiveRunValues(int32_t index, bool startValues);
    // The ends of the step's jobs, under the lock. The saved image is counted (or recorded
    // with why not) and let go.
    void FinishSavedImage();
    // The filtered image to save; -1 when none was filtered, when the run is cancelled (the
    // image is let go), when it was not rendered (recorded, let go) or when it was saved as
    // it was filtered (counted, or recorded with why not; let go).
    int32_t FinishFilteredImage();
    // The image read ahead when it may be filtered; -1 when none was read, when the run is
    // cancelled (it is let go) or when it is refused (AcceptLoaded).
    int32_t FinishReadImage();
    // True for an image that loaded and may be filtered; the others are recorded with the
    // reason and let go. Under the lock.
    bool AcceptLoaded(int32_t index, bool loaded);
    // The next image to read, the images that came meanwhile included; -1 when none is left
    // (no more are taken then). Under the lock.
    int32_t TakeNextImage();
    // Reads the next images on this thread until one may be filtered; -1 when none is left
    // or the run is cancelled. Under the lock.
    int32_t LoadNextImage();
    // Starts the worker on the image, or the helper jobs (the save of toSave, the save of
    // toFollow as it is filtered, the read of toRead, each -1 for none) on the helper thread;
    // without a thread the helper jobs are done here, except the following save, whose image
    // is then saved in the next step as the others are. The rows of the image filtered next
    // are prepared before either starts (PrepareRows). Under the lock.
    void StartFilter(int32_t index, bool last);
    void StartHelpers(int32_t toSave, int32_t toFollow, int32_t toRead);
    // The engine of the image to filter is handed the rows to follow when its file is written
    // as it is filtered (toFollow), none otherwise: following costs the engine the overlap of
    // its grain planes with the film look, which pays only when an encode waits for it.
    void PrepareRows(int32_t toFilter, int32_t toFollow);
    // One job has ended: the listener to call when the step has. Under the lock.
    std::function<void()> EndJob();
    // Joins the helper thread, whose jobs have ended, and with withWorker the worker too, which may
    // still be freeing the engine's memory after its image (all of them without the lock held).
    void JoinThreads(bool withWorker);
    // The ends of the last step's jobs as the run ends: a finished save counts, the other
    // images are let go unsaved. Under the lock.
    void Settle();
    void Fail(int32_t index, const std::string& reason);
    void ShowTexts(const CProgressClock::Texts& texts);

    CStandalonePluginApplication& application;
    std::weak_ptr<CFilterProgressRun> self;
    CProgressView* view = nullptr;  // not owned; none: nothing is shown
    CProgressClock clock;
    int32_t imageCount = 0;
    int32_t nextImage = 0;         // the next open image to read
    bool intakeExhausted = false;  // no more images came after the intake was closed
    int32_t currentImage = -1;     // the image filtered last or now
    bool filterPending = false;    // the current image's filter has not been finished
    int32_t jobsRunning = 0;
    bool stepReady = true;  // no job is running
    bool rendered = false;  // the worker's answer for the current image
    bool ended = false;
    std::thread worker;
    std::thread helper;
    HelperJob saving;
    HelperJob following;  // the last image, saved as it is filtered
    HelperJob loading;
    // The rows of the image being filtered: the following save takes them as they are
    // finished, the worker concludes them with its answer.
    qv::parallel::FinishedRows finishedRows;
    // The rows of the picture filtered now as it arrives (CFileStandaloneImage::ArrivingRows),
    // or null.
    qv::parallel::FinishedRows* arrivingRows = nullptr;
    // From the start of the run, the engine's and the decoder's freed blocks are kept for the
    // next image of the same size (HostMemoryRegistry.h), until the last image's filter has
    // ended (its worker then lets them go, and frees the engine's memory straight to the
    // system, beside the last save) or the run ends.
    std::unique_ptr<qv::parallel::KeptHostBlocks> keptBlocks;
    std::mutex mutex;
    std::condition_variable stepDone;
    std::function<void()> stepListener;  // under the lock
};
