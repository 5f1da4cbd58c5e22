#pragma once
// The final batch run behind the progress dialog: every open image in turn is loaded, filtered
// at full size on a worker thread of its own and saved over its file on the UI thread, driven
// by the half-second tick (OnProgressTimer). The dialog window, or the text of a run without
// windows, shows it through CProgressView; Cancel is CanCancel.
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
// Threads: the tick, CanOK and CanCancel run on the UI thread; RunBatchWorker on the worker;
// the data providers call IsCancelled and SetProgress from the filter's worker thread. The
// one lock guards the step flags, the current image, the percentage and the application's
// cancelled flag as the worker sees it. The run is shared-owned: the worker holds a strong
// reference only while it works, taken from a weak one.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/CProgressOwner.h"
#include "app/shell/ProgressTime.h"
#include "compute/HostMemoryRegistry.h"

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
    // Called on the worker's thread each time it has finished an image, so that a window can
    // take the next step at once instead of at its next tick; empty for none.
    void SetStepListener(std::function<void()> listener);
    // Gives every entry its values for the run (GiveRunValues), makes the run the owner of
    // their providers and starts the clock at the second now.
    void StartProgress(int32_t now);
    // One tick at the second now; true once the run has ended (nothing left, or cancelled).
    bool OnProgressTimer(int32_t now);
    // The run ends: the worker is joined and the providers lose their owner. True.
    bool CanOK();
    // Cancels the run at once: no further image is started, and the one being filtered is
    // finished on its worker but not saved. True when nothing was being filtered (the run has
    // ended); otherwise false, and the next tick after that image ends the run.
    bool CanCancel();
    // Waits at most timeout for the worker to finish its image; true when it has.
    bool WaitForStep(std::chrono::milliseconds timeout);
    bool HasEnded() const { return ended; }

    bool IsCancelled() override;
    // Raises the run's percentage to the overall value of the image's percent; it never goes
    // back.
    void SetProgress(int32_t percent) override;
    int32_t GetPercent();

    // The worker thread's body: renders the current image while the run still exists.
    static void RunBatchWorker(std::weak_ptr<CFilterProgressRun> weak);

private:
    explicit CFilterProgressRun(CStandalonePluginApplication& application);
    // Entries, run values and the run as owner for the open images that have no entry yet;
    // the image count follows. Under the lock.
    void TakeNewImages();
    // The values entry index is run with: the current image the session's, the others (when
    // they have none yet) the start values with 'prBo' set, else the current values, marked
    // inherited.
    void GiveRunValues(int32_t index, bool startValues);
    // Saves (or records why not) and releases the image just rendered. Under the lock.
    void FinishCurrentImage();
    // The next image to render, the images that came meanwhile included; false when none is
    // left (no more are taken then) or the run is cancelled. Under the lock.
    bool FindNextImage();
    // Moves to the next image that loads; false when none is left or the run is cancelled.
    // Under the lock.
    bool LoadNextImage();
    void Fail(int32_t index, const std::string& reason);
    void ShowTexts(const CProgressClock::Texts& texts);

    CStandalonePluginApplication& application;
    std::weak_ptr<CFilterProgressRun> self;
    CProgressView* view = nullptr;  // not owned; none: nothing is shown
    CProgressClock clock;
    int32_t imageCount = 0;
    int32_t currentImage = -1;
    bool stepReady = true;
    bool rendered = false;  // the worker's answer for the current image
    bool ended = false;
    std::thread worker;
    // From the start to the end of the run, the engine's and the decoder's freed blocks are
    // kept for the next image of the same size (HostMemoryRegistry.h).
    std::optional<qv::parallel::KeptHostBlocks> keptBlocks;
    std::mutex mutex;
    std::condition_variable stepDone;
    std::function<void()> stepListener;  // under the lock
};
