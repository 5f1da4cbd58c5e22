#pragma once
// The progress window of the batch run: a status line, the elapsed time, the estimate of the
// time left, a bar of 0 to 100 and Cancel, 450 x 145. CGenericProgressDialog is the window
// without knowledge of the work: it shows what its CProgressView receives and ticks every
// half second while it is open. CFilterProgressDialog runs a CFilterProgressRun in it: each
// tick drives the run (and one more as soon as the worker has finished an image, and at the
// start), the window closes when the run has ended, and Cancel cancels the run
// (the image being filtered is finished on its worker but not saved, then the window closes
// at the next tick). UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "foundation/CTimer.h"
#include "ui/controls/CGenericDialog.h"

class CFilterLabel;
class CGenericProgress;

class CGenericProgressDialog : public CGenericDialog, public CProgressView {
public:
    static constexpr int32_t kWidth = 450;
    static constexpr int32_t kHeight = 145;
    static constexpr int32_t kTickMilliseconds = 500;

    explicit CGenericProgressDialog(CControlApplication* application);
    ~CGenericProgressDialog() override;

    void CreateControls() override;
    // Sizes and lays the window out, then starts the progress.
    void OnWindowCreated() override;
    // The window may close: the tick stops.
    bool CanOK() override;

    void SetStatusText(const std::u16string& text) override;
    void SetElapsedText(const std::u16string& text) override;
    void SetRemainingText(const std::u16string& text) override;
    void SetBarPosition(int32_t percent) override;

    // Starts the half-second tick.
    virtual void StartProgress();
    // One tick; the base has nothing to do.
    virtual void OnProgressTimer() {}

    CFilterLabel* GetStatusLabel() const { return statusLabel; }
    CFilterLabel* GetElapsedLabel() const { return elapsedLabel; }
    CFilterLabel* GetRemainingLabel() const { return remainingLabel; }
    CGenericProgress* GetProgressBar() const { return progressBar; }
    CGenericControl* GetCancelButton() const { return cancelButton; }

protected:
    qv::util::CTimer timer;
    CFilterLabel* statusLabel = nullptr;
    CFilterLabel* elapsedLabel = nullptr;
    CFilterLabel* remainingLabel = nullptr;
    CGenericProgress* progressBar = nullptr;
};

class CFilterProgressDialog : public CGenericProgressDialog, public CProgressRunner {
public:
    using CGenericProgressDialog::CGenericProgressDialog;

    // Shows the window modally over the application's current window until the run ends.
    void RunProgress(CFilterProgressRun& run) override;

    void StartProgress() override;
    void OnProgressTimer() override;
    bool CanOK() override;
    // Cancels the run; the window closes at once when nothing was being filtered, else at the
    // tick after the image being filtered is finished.
    bool CanCancel(bool fromClose) override;

private:
    // A tick posted to the UI thread now, beside the half-second ones: the run moves on as
    // soon as a step can be taken. It does nothing once the run has left the window.
    void PostTick();

    CFilterProgressRun* run = nullptr;
    std::shared_ptr<bool> showing = std::make_shared<bool>(false);  // UI thread only
};
