/*
 * Shows a batch run in a modal window and drives it by ticks on the UI thread. RunProgress ties
 * the run to the window and blocks in DoModal; once the window is laid out, StartProgress starts
 * the run and then the timer. Timer ticks and posted ticks both end in OnProgressTimer, which
 * closes the window when the run reports its end.
 */
#include "app/shell/CFilterProgressDialog.h"

#include <chrono>

#include "platform/loop/UiLoop.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericButton.h"
#include "ui/controls/CGenericProgress.h"

namespace {

constexpr int32_t kLineWidth = 350;
constexpr int32_t kLineHeight = 18;
constexpr int32_t kSmallFont = 7;
constexpr int32_t kButtonFace = 4;

// A steady clock does not jump when the system time is set, so differences between two readings
// stay usable as elapsed time.
int32_t NowInSeconds() {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
}

void SetLabelText(CFilterLabel* label, const std::u16string& text) {
    if (label != nullptr)
        label->SetText(text.c_str());
}

}  // namespace

CGenericProgressDialog::CGenericProgressDialog(CControlApplication* application)
    : CGenericDialog(application) {
    // OnProgressTimer is virtual, so the base's timer drives the derived dialog's run.
    timer.SetCallback([this] { OnProgressTimer(); });
}

CGenericProgressDialog::~CGenericProgressDialog() {
    timer.Stop();
}

void CGenericProgressDialog::CreateControls() {
    SetButtonBar(this);
    AddBlankControl(3);
    statusLabel = AddLabel(u"");
    elapsedLabel = AddLabel(u"");
    remainingLabel = AddLabel(u"");
    for (CFilterLabel* label : {statusLabel, elapsedLabel, remainingLabel}) {
        if (label != nullptr)
            label->SetWidth(kLineWidth);
    }
    for (CFilterLabel* label : {elapsedLabel, remainingLabel}) {
        if (label != nullptr)
            label->SetFontKind(kSmallFont);
    }
    progressBar = static_cast<CGenericProgress*>(AddChildOrDelete(new CGenericProgress(this, u"")));
    if (progressBar != nullptr) {
        progressBar->SetHeight(16);
        progressBar->SetRange(0, 100);
    }
    AddCancelButton();
    if (auto* button = dynamic_cast<CGenericButton*>(cancelButton))
        button->SetFaceStyle(kButtonFace);
}

void CGenericProgressDialog::OnWindowCreated() {
    SetSizeAndPlace(kWidth, kHeight, true);
    UiRect client;
    GetClientRect(client);
    const int32_t left = client.left + 20;
    // The label rows start 8, 28 and 48 below the client top. After them top stands at 68, which
    // puts the bar at 72 to 88, 16 high. A missing label still takes up its row, so the others
    // keep their places.
    int32_t top = client.top + 8;
    for (CFilterLabel* label : {statusLabel, elapsedLabel, remainingLabel}) {
        if (label != nullptr)
            label->SetRect({left, top, left + kLineWidth, top + kLineHeight});
        top += kLineHeight + 2;
    }
    if (progressBar != nullptr)
        progressBar->SetRect({left, top + 4, client.right - 20, top + 20});
    LayoutButtonBar(nullptr, false);
    StartProgress();
}

bool CGenericProgressDialog::CanOK() {
    timer.Stop();
    return true;
}

void CGenericProgressDialog::SetStatusText(const std::u16string& text) {
    SetLabelText(statusLabel, text);
}

void CGenericProgressDialog::SetElapsedText(const std::u16string& text) {
    SetLabelText(elapsedLabel, text);
}

void CGenericProgressDialog::SetRemainingText(const std::u16string& text) {
    SetLabelText(remainingLabel, text);
}

void CGenericProgressDialog::SetBarPosition(int32_t percent) {
    if (progressBar != nullptr)
        progressBar->SetPosition(percent);
}

void CGenericProgressDialog::StartProgress() {
    timer.Start(kTickMilliseconds);
}

void CFilterProgressDialog::RunProgress(CFilterProgressRun& newRun) {
    run = &newRun;
    run->SetView(this);
    *showing = true;
    run->SetStepListener([this] { PostTick(); });
    // Captioned with the product's name, like the filter window it follows.
    auto* application = dynamic_cast<CApplication*>(GetApplication());
    const std::u16string caption(application ? application->GetProduct().name : u"");
    DoModal(application ? application->GetCurrentWindow() : nullptr, caption.c_str(), false);
    // A window that could not be made leaves the run to finish without one.
    *showing = false;
    // Without the listener the fallback below posts no ticks; it waits for each step itself. It
    // also starts the run afresh, with no view.
    run->SetStepListener(nullptr);
    if (!run->HasEnded())
        RunProgressWithoutWindow(*run, nullptr);
    // The run may outlive this dialog, so it must not keep a pointer to it.
    run->SetView(nullptr);
    run = nullptr;
}

void CFilterProgressDialog::PostTick() {
    // May run on the worker's thread: only the shared flag is taken along, and read on the
    // UI thread, where the window's life ends.
    qv::platform::PostToUiThread([this, showing = showing] {
        // The captured copy keeps the flag alive even if the dialog is gone when the tick arrives;
        // the dialog itself is touched only while the flag is true.
        if (*showing)
            OnProgressTimer();
    });
}

void CFilterProgressDialog::StartProgress() {
    // The run is reset before any tick is due, because its tick relies on the counters and the
    // ready state set here.
    if (run != nullptr)
        run->StartProgress(NowInSeconds());
    CGenericProgressDialog::StartProgress();
    PostTick();  // the first image starts now, not half a second later
}

void CFilterProgressDialog::OnProgressTimer() {
    if (run != nullptr && run->OnProgressTimer(NowInSeconds()))
        EndWithOK();
}

bool CFilterProgressDialog::CanOK() {
    // The run may already have ended itself in its last tick. A second call does no harm: its
    // threads are joined and its pending images are cleared by then.
    if (run != nullptr)
        run->CanOK();
    return CGenericProgressDialog::CanOK();
}

bool CFilterProgressDialog::CanCancel(bool fromClose) {
    // While jobs are still running the run only notes the cancel and answers false, so the window
    // stays open and keeps ticking; the tick after those jobs ends the run and closes it.
    if (run == nullptr || !run->CanCancel())
        return false;
    run->CanOK();
    CGenericProgressDialog::CanOK();
    return CGenericDialog::CanCancel(fromClose);
}
