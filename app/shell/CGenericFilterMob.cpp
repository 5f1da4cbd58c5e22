/*
 * Drives a filter's dialog: it restores and saves the window placement, routes command codes and
 * key presses to their handlers, and keeps layout and history in step with the session's values.
 * Changed values go through OnValuesChanged, which refreshes the layout and then compares the live
 * values with lastValues, so that a difference reaches the session's history. Undo, redo and jumps
 * restore the values first and set lastValues to them, so that the same path does not take the
 * move for a new edit. Session, history and preferences are looked up through the application at
 * each use and may be absent.
 */
#include "app/shell/CGenericFilterMob.h"

#include "app/presets/CBracketingDialog.h"
#include "app/shell/CPhotoApplication.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "foundation/RecordValueChanges.h"
#include "foundation/ValueDataCopy.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CFilterTrackBar.h"
#include "ui/controls/CValueHolder.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/KeyState.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"

namespace pf = qv::platform;

namespace {

// The preference keys of the placement: RestoreWindowPlacement and SaveWindowPlacement must handle
// the same set, or a setting is lost between two openings.
constexpr uint32_t kMaximized = qv::FourCC("prWz");
constexpr uint32_t kWindowWidth = qv::FourCC("prWw");
constexpr uint32_t kWindowHeight = qv::FourCC("prWh");
constexpr uint32_t kWindowX = qv::FourCC("prWx");
constexpr uint32_t kWindowY = qv::FourCC("prWy");
constexpr uint32_t kPreviewMode = qv::FourCC("prPm");
constexpr uint32_t kPreviewSplit = qv::FourCC("prPs");

// Action codes.
constexpr int32_t kFullWindow = 111;
// The split codes are consecutive from kFullWindow, because HandleAction takes the mode as the
// distance from it: 111, 112 and 113 give modes 0, 1 and 2.
constexpr int32_t kSplitVertically = 113;
constexpr int32_t kBracketingDialog = 7136;
constexpr int32_t kAbout = 7140;
constexpr int32_t kAbort = 7141;
constexpr int32_t kHistoryRefresh = 40025;
constexpr int32_t kSave = 40001;
constexpr int32_t kAddPreview = 40003;
constexpr int32_t kZoomIn = 40038;
constexpr int32_t kZoomOut = 40039;
constexpr int32_t kZoomFit = 40090;
constexpr int32_t kZoomTen = 40091;
constexpr int32_t kSliderReset = 40080;
constexpr int32_t kSliderUp = 40081;
constexpr int32_t kSliderDown = 40082;
// Zoom 40032 to 40036: 25, 50, 100, 200 and 400 %.
constexpr int32_t kZoomFirst = 40032;
// Indexed by the code's distance from kZoomFirst, so 40034 gives 100. HandleAction's range check
// has the count 5 written out and must change with this table.
constexpr int32_t kZoomPercents[] = {25, 50, 100, 200, 400};
constexpr int32_t kSliderStep = 10;

// A window without a dialog item leaves it alone.
constexpr int32_t kDialogItems[] = {1, 2, 3, 4};

// The count and step of a bracketing code, or count 0 for other codes.
struct Bracketing {
    int32_t count = 0;
    int32_t step = 0;
};

// Within each range the step grows with the code while the count stays. The first three ranges go
// in fives: 40041 gives 3 images with step 5 and 40046 step 30, then 40047 starts again at 5 with
// count 5.
Bracketing BracketingOf(int32_t code) {
    if (code >= 40041 && code <= 40046)
        return {3, 5 * (code - 40040)};
    if (code >= 40047 && code <= 40050)
        return {5, 5 * (code - 40046)};
    if (code >= 40051 && code <= 40053)
        return {7, 5 * (code - 40050)};
    // From here the steps go in twos, each offset chosen so that its range starts again at 2:
    // 40061 gives 80122 - 80120 = 2 and 40065 gives 10, 40066 gives 80132 - 80130 = 2, and 40072
    // gives 80144 - 80138 = 6.
    if (code >= 40061 && code <= 40065)
        return {3, 2 * code - 80120};
    if (code >= 40066 && code <= 40069)
        return {5, 2 * code - 80130};
    if (code >= 40070 && code <= 40072)
        return {7, 2 * code - 80138};
    // Count 0 is what HandleAction tests to tell that a code is no bracketing code; 40054 to
    // 40060, between the two groups, end here too.
    return {};
}

// The letter's virtual-key number or its lower-case character code.
bool IsLetter(int32_t key, char letter) {
    // The letter must be passed in upper case: 32 is the ASCII distance to lower case, so 'Z' (90)
    // also matches 122.
    return key == letter || key == letter + 32;
}

}  // namespace

CGenericFilterMob::CGenericFilterMob(CControlApplication* application)
    : CGenericDialog(application) {}

CGenericFilterMob::~CGenericFilterMob() = default;

// Null when there is no application or it is of another type, so callers test the result before
// using it.
CPhotoApplication* CGenericFilterMob::GetPhotoApplication() {
    return dynamic_cast<CPhotoApplication*>(GetApplication());
}

CSession* CGenericFilterMob::Session() {
    CPhotoApplication* photo = GetPhotoApplication();
    return photo ? photo->GetSession() : nullptr;
}

CSessionHistory* CGenericFilterMob::History() {
    CSession* session = Session();
    return session ? session->GetHistory() : nullptr;
}

// Reads the value at its own current level. A missing application, list or key gives 0, which a
// caller cannot tell from a stored 0.
int32_t CGenericFilterMob::ReadPreference(uint32_t key) {
    CControlApplication* app = GetApplication();
    CValueList* preferences = app ? app->GetPreferences() : nullptr;
    const CValue* value = preferences ? preferences->Find(key) : nullptr;
    return value ? value->GetValue(value->currentLevel) : 0;
}

void CGenericFilterMob::WritePreference(uint32_t key, int32_t value) {
    CControlApplication* app = GetApplication();
    if (CValueList* preferences = app ? app->GetPreferences() : nullptr)
        preferences->SetRawValue(key, value);
}

CValue* CGenericFilterMob::FindSessionValue(uint32_t key) {
    CPhotoApplication* photo = GetPhotoApplication();
    return photo ? photo->FindSessionValue(key) : nullptr;
}

void CGenericFilterMob::RestoreWindowPlacement() {
    startMaximized = ReadPreference(kMaximized) == 1;
    savedWidth = ReadPreference(kWindowWidth);
    savedHeight = ReadPreference(kWindowHeight);
    savedX = ReadPreference(kWindowX);
    savedY = ReadPreference(kWindowY);
    previewMode = ReadPreference(kPreviewMode);
    SetPreviewSplit(ReadPreference(kPreviewSplit));
    bracketingMode = ReadPreference(CBracketingDialog::kReplaceKey);
}

void CGenericFilterMob::SaveWindowPlacement() {
    const bool maximized = IsMaximized();
    WritePreference(kMaximized, maximized ? 1 : 0);
    // Without a window there is no geometry to keep; the stored one stays.
    if (dialogWindow != nullptr) {
        // The size of a maximized window is not written, so the last normal size stays stored for
        // when the window is opened unmaximized; the position is written either way.
        if (!maximized) {
            UiRect client;
            GetClientRect(client);
            WritePreference(kWindowWidth, client.Width());
            WritePreference(kWindowHeight, client.Height());
        }
        // The client area's origin is what MoveOntoMonitor places, so the window reopens
        // where it was whatever frame the window manager adds.
        const pf::WindowPoint origin = pf::ClientToScreen(dialogWindow, {0, 0});
        WritePreference(kWindowX, origin.x);
        WritePreference(kWindowY, origin.y);
    }
    WritePreference(kPreviewMode, previewMode);
    WritePreference(kPreviewSplit, GetPreviewSplit());
}

// The order matters: the placement is read before the window is made, the size limits are set
// before Create, and the layout and the first value pass come only once the window has its size
// and place.
void CGenericFilterMob::OnInitDialog() {
    CControlApplication* app = GetApplication();
    CValueList* preferences = app ? app->GetPreferences() : nullptr;
    const CValue* width = preferences ? preferences->Find(kWindowWidth) : nullptr;
    const CValue* height = preferences ? preferences->Find(kWindowHeight) : nullptr;
    savedWidth = width ? width->defaultValue : 0;
    savedHeight = height ? height->defaultValue : 0;
    RestoreWindowPlacement();
    SetButtonBar(nullptr);
    CreateControls();
    const DisplayScale scale = GetDisplayScale();
    // The limits come from the width and height preferences in logical units and are scaled for
    // the display; a missing preference gives 0 for both its limits.
    SetMinMaxSize(LogicalToDevice(width ? width->min : 0, scale.x),
                  LogicalToDevice(height ? height->min : 0, scale.y),
                  LogicalToDevice(width ? width->max : 0, scale.x),
                  LogicalToDevice(height ? height->max : 0, scale.y));
    Create(true);
    if (startMaximized) {
        UiRect r;
        GetWindowRect(r);
        savedWidth = r.Width();
        savedHeight = r.Height();
    } else {
        SetSizeAndPlace(savedWidth, savedHeight, true);
    }
    // A first start has y = -1 and stays centred.
    if (savedY != -1)
        MoveOntoMonitor(savedX, savedY);
    // Lays out from the client area as it is now, so it has to follow the sizing and the move
    // above.
    ResizeToClient();
    // Restart is set to fill the history display. With lastValues still empty, RecordChanges also
    // reports the parameters once although nothing was edited.
    OnValuesChanged(level, false, true);
    RestoreFocus();
    if (CSession* session = Session())
        CopyValueDataFromValues(session->GetHistory()->initialValues.entries,
                                session->GetValues()->entries);
}

void CGenericFilterMob::ResizeToClient() {
    const pf::WindowRect client = pf::GetWindowClientRect(dialogWindow);
    OnResize(client.Width(), client.Height());
    AfterResize();
}

// The common path after values change. The history is refreshed first when restart is set, kept
// values are passed on before anything is recorded, and the layout is updated before RecordChanges
// may report new parameters. AfterHistoryMove passes historyStep without restart, having refreshed
// the history itself.
void CGenericFilterMob::OnValuesChanged(int32_t newLevel, bool historyStep, bool restart) {
    // Until this holds the call has no effect at all: not even the level is stored, and no change
    // is recorded.
    if (!IsRelayoutOnSize())
        return;
    level = newLevel;
    if (restart)
        OnHistoryChanged(true);
    // Without a session there is nothing to keep, record or report.
    CSession* session = Session();
    if (session != nullptr)
        PropagateKeptValues(*session);
    if (historyStep)
        OnHistoryStep();
    AfterValuesChanged();
    if (session != nullptr)
        RecordChanges(*session);
}

// Values flagged as kept out of undo are handed to the history by key on every pass, changed or
// not, and before RecordChanges compares the lists.
void CGenericFilterMob::PropagateKeptValues(CSession& session) {
    for (const CValue& value : session.GetValues()->entries) {
        if (value.categoryFlags & kKeptOutOfUndo)
            session.GetHistory()->PropagateValue(value.key);
    }
}

void CGenericFilterMob::RecordChanges(CSession& session) {
    const CValueList& live = *session.GetValues();
    CValueDataList snapshot;
    CopyValueDataFromValues(snapshot.entries, live.entries);
    // An empty lastValues means that no snapshot was kept yet; the parameters are then reported
    // whatever the comparison says.
    const bool first = lastValues.entries.empty();
    const bool changed = RecordValueChanges(lastValues, snapshot, live, session.GetHistory());
    // Kept after every comparison, so a change is recorded once even when it is not one
    // the preview needs.
    lastValues = snapshot;
    if (first || changed)
        OnParametersChanged(snapshot);
}

void CGenericFilterMob::AfterValuesChanged() {
    UiRect client;
    GetClientRect(client);
    OnClientAreaChanged(client);
    // Cleared last, so the mark is still set while OnClientAreaChanged runs.
    changeMark = false;
}

bool CGenericFilterMob::CanUndo() {
    CSessionHistory* history = History();
    return history != nullptr && history->CanUndo();
}

bool CGenericFilterMob::CanRedo() {
    CSessionHistory* history = History();
    return history != nullptr && history->CanRedo();
}

bool CGenericFilterMob::Undo() {
    // The order of the tests carries the null check: CanUndo is true only with a history, so
    // History() can be used after it. A failed move skips AfterHistoryMove and leaves lastValues
    // alone.
    return CanUndo() && History()->Undo(1) && AfterHistoryMove();
}

bool CGenericFilterMob::Redo() {
    return CanRedo() && History()->Redo(1) && AfterHistoryMove();
}

bool CGenericFilterMob::GoToHistoryEntry(int32_t index) {
    CSessionHistory* history = History();
    return history != nullptr && history->Restore(index) && AfterHistoryMove();
}

// Reached only after a history was found, which needs a session, so Session() is used here without
// a test.
bool CGenericFilterMob::AfterHistoryMove() {
    OnHistoryChanged(true);
    // Must come before OnValuesChanged: against the old snapshot, RecordChanges would see the
    // restored values as a fresh edit and hand the undo itself to the history.
    CopyValueDataFromValues(lastValues.entries, Session()->GetValues()->entries);
    OnValuesChanged(level, true, false);
    return true;
}

bool CGenericFilterMob::CanOK() {
    // Comes before the base class ends the dialog, because the geometry is read from the window.
    SaveWindowPlacement();
    if (CPhotoApplication* photo = GetPhotoApplication())
        photo->OnFilterWindowOK();
    return CGenericDialog::CanOK();
}

// Has two roles. Closing the window, or Cancel outside reset mode, saves the placement and ends
// the dialog; Cancel in reset mode puts the start values back and returns false, so the dialog
// stays open. Without a session there is nothing to reset, and it cancels.
bool CGenericFilterMob::CanCancel(bool fromClose) {
    CSession* session = Session();
    if (fromClose || !resetMode || session == nullptr) {
        SaveWindowPlacement();
        return CGenericDialog::CanCancel(fromClose);
    }
    ApplyValueData(session->GetValues()->entries, session->GetStartValues()->entries);
    // The reset takes the same path as an edit, at level 0, so it is compared with lastValues and
    // can be recorded.
    OnValuesChanged(0, false, true);
    RestoreFocus();
    // If Alt is no longer down by now, reset mode is ended here, so that the button does not go on
    // reading Reset.
    if (!IsAltKeyDown())
        OnAltUp();
    return false;
}

void CGenericFilterMob::SetCancelText(const char16_t* text) {
    if (cancelButton == nullptr)
        return;
    cancelButton->SetText(text);
    cancelButton->Redraw(true, false);
}

void CGenericFilterMob::OnAltDown() {
    // Repeated calls while the key is held stop here, so the button is redrawn only when the mode
    // changes.
    if (resetMode)
        return;
    resetMode = true;
    SetCancelText(u"Reset");
}

void CGenericFilterMob::OnAltUp() {
    if (!resetMode)
        return;
    resetMode = false;
    SetCancelText(u"Cancel");
}

void CGenericFilterMob::OnRetryCommand() {
    if (CPhotoApplication* photo = GetPhotoApplication())
        photo->ShowAbout(false);
    RestoreFocus();
}

void CGenericFilterMob::OnAbortCommand() {
    if (CPhotoApplication* photo = GetPhotoApplication())
        photo->OnAbortCommand();
    RestoreFocus();
}

void CGenericFilterMob::OnNoCommand() {
    // Any value other than 1 becomes 1, and 1 becomes 0. The window keeps its size, so the layout
    // has to be asked for explicitly.
    panelToggle = panelToggle != 1 ? 1 : 0;
    ResizeToClient();
    RestoreFocus();
}

CGenericContainer* CGenericFilterMob::GetButtonContainer() {
    return buttonContainer != nullptr ? buttonContainer : CGenericDialog::GetButtonContainer();
}

void CGenericFilterMob::EnableChildren(bool enabled) {
    CGenericDialog::EnableChildren(enabled);
    for (const int32_t id : kDialogItems) {
        if (pf::NativeWindow* item = pf::FindChildWindow(dialogWindow, id))
            pf::EnableWindow(item, enabled);
    }
    if (!enabled)
        return;
    // Only enabling gets this far: the history display, the picture and the focus are brought up
    // to date once the controls can be used again.
    OnHistoryChanged(true);
    Redraw(true, false);
    if (focusControl != nullptr)
        focusControl->TakeFocus();
}

void CGenericFilterMob::SetMarkA() {
    markA = true;
    OnMarksChanged();
}

void CGenericFilterMob::ClearMarkA() {
    markA = false;
    OnMarksChanged();
}

void CGenericFilterMob::SetMarkB() {
    markB = true;
    OnMarksChanged();
}

void CGenericFilterMob::SetMarkC() {
    markC = true;
    OnMarksChanged();
}

void CGenericFilterMob::ClearMarksBC() {
    markB = false;
    markC = false;
    OnMarksChanged();
}

void CGenericFilterMob::ZoomTo(int32_t percent) {
    if (zoomController != nullptr)
        zoomController->SetZoom(percent, nullptr);
}

void CGenericFilterMob::ZoomToFit() {
    if (zoomController != nullptr)
        zoomController->SetZoom(zoomController->GetFitZoom(), nullptr);
}

void CGenericFilterMob::SetSplitMode(int32_t mode) {
    if (splitController != nullptr)
        splitController->SetSplitMode(mode);
}

// Resets the slider that sent the command or moves it by 10 up or down; a sender that is null or
// no slider is ignored.
void CGenericFilterMob::ApplySliderCommand(CGenericControl* sender, int32_t commandId) {
    auto* slider = dynamic_cast<CFilterTrackBar*>(sender);
    if (slider == nullptr)
        return;
    // Focus first goes back to its usual place and is given to the slider only after its value and
    // display have changed.
    RestoreFocus();
    if (commandId == kSliderReset)
        slider->ResetValue();
    else
        slider->StepValue(commandId == kSliderUp ? kSliderStep : -kSliderStep);
    slider->RefreshDisplay();
    slider->TakeFocus();
    // A reset keeps the dialog's current level, while a step moves to the level of the slider's
    // own value.
    const int32_t changeLevel =
        commandId == kSliderReset ? level : static_cast<int32_t>(slider->GetValueLevel());
    OnValuesChanged(changeLevel, false, true);
}

// Brackets the value behind the control that sent the command; a sender without a value source is
// ignored. Count and step come from the code, the mode from the last stored choice.
void CGenericFilterMob::BracketSender(CGenericControl* sender, int32_t commandId) {
    auto* holder = dynamic_cast<CValueHolder*>(sender);
    CValue* value = holder ? holder->GetValueSource() : nullptr;
    if (value == nullptr)
        return;
    const Bracketing bracketing = BracketingOf(commandId);
    RunBracketing(value->key, bracketing.count, bracketing.step, false, bracketingMode);
}

// The dialog's choices are not taken from the object but read back from the preferences after it
// is accepted. The key passes through uint32 so that widening to 64 bits does not extend a sign: a
// stored -2 becomes 4294967294, not -2.
void CGenericFilterMob::RunBracketingDialog() {
    CPhotoApplication* photo = GetPhotoApplication();
    CSession* session = Session();
    CBracketingDialog dialog(GetApplication(), photo ? photo->GetPreferences() : nullptr,
                             session ? session->GetValues() : nullptr);
    if (!dialog.DoModal(this, u"Parameter Bracketing", false))
        return;
    bracketingMode = ReadPreference(CBracketingDialog::kReplaceKey);
    // The parameter is a four-character key, kept as an int32 in the preferences.
    const auto key = static_cast<int64_t>(
        static_cast<uint32_t>(ReadPreference(CBracketingDialog::kParameterKey)));
    RunBracketing(key, ReadPreference(CBracketingDialog::kCountKey),
                  ReadPreference(CBracketingDialog::kStepKey), false, bracketingMode);
}

// Codes are matched by range or value, and the ranges do not overlap, so the order of the branches
// does not affect the outcome. The result is true even when the needed controller or sender is
// missing.
bool CGenericFilterMob::HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) {
    if (commandId >= kFullWindow && commandId <= kSplitVertically) {
        SetSplitMode(commandId - kFullWindow);
    } else if (commandId == kBracketingDialog) {
        RunBracketingDialog();
    } else if (commandId == kAbout) {
        OnRetryCommand();
    } else if (commandId == kAbort) {
        OnAbortCommand();
    } else if (commandId == kHistoryRefresh) {
        OnHistoryChanged(true);
    } else if (commandId >= kZoomFirst && commandId < kZoomFirst + 5) {
        ZoomTo(kZoomPercents[commandId - kZoomFirst]);
    } else if (commandId == kZoomIn) {
        if (zoomController != nullptr) {
            // The point is packed into arg, x in the low 32 bits and y in the high ones, which
            // takes a 64-bit intptr_t. Going through uint32 keeps a negative x: a low half of
            // 0xFFFFFFFF gives -1. An arg of 0 means that no point was given.
            UiPoint point{static_cast<int32_t>(static_cast<uint32_t>(arg & 0xFFFFFFFF)),
                          static_cast<int32_t>(arg >> 32)};
            zoomController->ZoomIn(arg != 0 ? &point : nullptr);
        }
    } else if (commandId == kZoomOut) {
        if (zoomController != nullptr)
            zoomController->ZoomOut(nullptr);
    } else if (commandId == kZoomFit) {
        ZoomToFit();
    } else if (commandId == kZoomTen) {
        ZoomTo(10);
    } else if (commandId >= kSliderReset && commandId <= kSliderDown) {
        ApplySliderCommand(sender, commandId);
    } else if (BracketingOf(commandId).count != 0) {
        BracketSender(sender, commandId);
    }
    // Everything else (40007, 40037 among them) is taken without effect.
    return true;
}

// Returns true when the key was taken, even if it had no effect, such as Ctrl+Z with nothing to
// undo. The letter shortcuts need their exact modifiers, so Ctrl+Shift+Z is not an undo.
bool CGenericFilterMob::OnAccelerator(bool ctrl, bool shift, bool alt, int32_t key) {
    const bool ctrlOnly = ctrl && !shift && !alt;
    const bool ctrlAlt = ctrl && alt && !shift;
    const bool altOnly = alt && !ctrl && !shift;
    if (ctrlOnly && IsLetter(key, 'Z')) {
        Undo();
    } else if (ctrlOnly && IsLetter(key, 'Y')) {
        Redo();
    } else if (ctrlOnly && IsLetter(key, 'N')) {
        HandleAction(nullptr, 0, kAddPreview);
    } else if (ctrlOnly && IsLetter(key, 'S')) {
        HandleAction(nullptr, 0, kSave);
    } else if (ctrlAlt && IsLetter(key, 'F')) {
        HandleAction(nullptr, 0, kFullWindow);
    } else if (ctrlAlt && IsLetter(key, 'H')) {
        HandleAction(nullptr, 0, kFullWindow + 1);
    } else if (ctrlAlt && IsLetter(key, 'V')) {
        // The zoom keys that follow test only Ctrl, so they also work with Shift held, which many
        // keyboard layouts need to type a plus.
        HandleAction(nullptr, 0, kSplitVertically);
    } else if (ctrl && (key == pf::kKeyPlus || key == pf::kKeyAdd)) {
        if (zoomController != nullptr)
            zoomController->ZoomIn(nullptr);
    } else if (ctrl && (key == pf::kKeyMinus || key == pf::kKeySubtract)) {
        if (zoomController != nullptr)
            zoomController->ZoomOut(nullptr);
    } else if (ctrl && !shift && (key == '0' || key == pf::kKeyNumpad0)) {
        if (alt)
            ZoomTo(100);
        else
            ZoomToFit();
    } else if (altOnly && key == pf::kKeyComma) {
        OnAltComma();
    } else if (altOnly && key == pf::kKeyPeriod) {
        // Alt with a square bracket is taken without doing anything; only keys that match no
        // branch at all return false below.
        OnAltPeriod();
    } else if (!(altOnly && (key == pf::kKeyOpenBracket || key == pf::kKeyCloseBracket))) {
        return false;
    }
    return true;
}
