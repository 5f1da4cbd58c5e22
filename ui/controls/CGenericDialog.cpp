/*
 * Runs the root of a control tree: it opens, sizes and places the dialog's native window, lays out
 * its controls and button strip, and ends it with a result code. Controls register in a fixed
 * array whose order decides hit tests, the focus search and Tab movement. OnInitDialog builds the
 * controls and then creates them; later, size events and the move timer lead to a check of which
 * monitor each tracked control is on. Ending through EndWithOK or EndWithCancel asks CanOK or
 * CanCancel first, and these also remember the work area in which a later dialog may open. A
 * process-wide list of existing dialogs lets a held pointer be tested before it is used.
 */
#include "ui/controls/CGenericDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/DesktopServices.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CDialogWindowLink.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"

namespace ui = qv::platform;

namespace {

// The constructor adds to this list and the destructor removes from it. Being a function-local
// static, it is built at its first use, so it does not depend on the initialisation order of other
// source files.
std::vector<CGenericDialog*>& LiveDialogs() {
    static std::vector<CGenericDialog*> dialogs;
    return dialogs;
}

// Where the last dialog was accepted or cancelled, so the next one opens there.
struct LastWorkArea {
    UiRect area;
    // Stays false until the base CanOK or CanCancel has run once; until then SetSizeAndPlace
    // cannot use the area and falls back to the dialog's own monitor.
    bool valid = false;
};

LastWorkArea& LastArea() {
    static LastWorkArea last;
    return last;
}

UiRect FromWindowRect(const ui::WindowRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// All four edges count as inside. Two monitors that meet at x = 1920 therefore both contain a
// point on that edge, and a caller that loops takes the first one.
bool Contains(const UiRect& r, UiPoint p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// The centre of the outer window rectangle decides. A window from x = 1800 to 2200 has its centre
// at 2000, so with monitors meeting at 1920 it belongs to the right one although it starts on the
// left one.
ui::MonitorId MonitorOfWindow(ui::NativeWindow* window) {
    const ui::WindowRect r = ui::GetWindowScreenRect(window);
    return ui::MonitorFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

}  // namespace

// The array borrows the pointers and does not look for duplicates; a control added twice takes two
// places. False means full, with nothing stored.
bool CDialogControlCollection::Add(CGenericControl* control) {
    if (count >= kCapacity)
        return false;
    controls[count++] = control;
    return true;
}

// Closes the gap by shifting the later entries down, so the order that Tab and hit tests follow
// survives. Copying forward over the overlap is valid because the destination starts before the
// source. An unknown control is ignored, which the dialog's destructor relies on.
void CDialogControlCollection::Remove(CGenericControl* control) {
    const int32_t at = IndexOf(control);
    if (at < 0)
        return;
    std::copy(controls + at + 1, controls + count, controls + at);
    --count;
}

int32_t CDialogControlCollection::IndexOf(const CGenericControl* control) const {
    for (int32_t i = 0; i < count; ++i) {
        if (controls[i] == control)
            return i;
    }
    return -1;
}

// Works as a one-shot: the monitors are checked once, with notification, and the timer stops
// itself until the next Start.
void CDialogMoveTimer::OnTimer() {
    if (dialog_ != nullptr)
        dialog_->UpdateControlMonitors(true);
    Stop();
}

CGenericDialog::CGenericDialog(CControlApplication* app)
    : CGenericContainer(nullptr, nullptr),
      moveTimer(std::make_unique<CDialogMoveTimer>(this)),
      application(app) {
    LiveDialogs().push_back(this);
}

// The timer stops first so that it cannot call into a half-destroyed dialog.
CGenericDialog::~CGenericDialog() {
    moveTimer->Stop();
    auto& live = LiveDialogs();
    auto found = std::find(live.begin(), live.end(), this);
    if (found != live.end())
        live.erase(found);
    // The tree goes while the dialog is still whole, so that its controls can leave the
    // registered array; then the window.
    registeredControls.Clear();
    // Left to the base destructor, the children would go when the virtual calls that climb to the
    // root no longer reach this class. Their UnregisterControl calls find the array already
    // cleared and do nothing. The window goes last because the child windows belong to it.
    DeleteChildren();
    DestroyDialogWindow();
}

// Both values are passed on as the new position; they are not added to the present one.
void CGenericDialog::MoveBy(int32_t x, int32_t y) {
    const ui::WindowRect client = ui::GetWindowClientRect(dialogWindow);
    ui::SetWindowGeometry(dialogWindow, x, y, client.Width(), client.Height());
}

ui::NativeWindow* CGenericDialog::GetDialogWindow() {
    return dialogWindow;
}

ui::NativeWindow* CGenericDialog::GetSecondaryWindow() {
    return secondaryWindow;
}

CGenericDialog* CGenericDialog::GetDialog() {
    return this;
}

CControlApplication* CGenericDialog::GetApplication() {
    return application;
}

void CGenericDialog::GetClientRect(UiRect& out) {
    const ui::WindowRect r = ui::GetWindowClientRect(dialogWindow);
    out = DeviceToLogicalRect(FromWindowRect(r));
}

void CGenericDialog::GetWindowRect(UiRect& out) {
    out = DeviceToLogicalRect(FromWindowRect(ui::GetWindowScreenRect(dialogWindow)));
}

uint32_t* CGenericDialog::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return surface.WindowColor(out);
}

// Besides the tree's controls, native child windows of the dialog with these ids are switched too;
// an id with no window is skipped.
void CGenericDialog::EnableChildren(bool enable) {
    CGenericContainer::EnableChildren(enable);
    for (const int id : {1, 2, 6, 7}) {
        if (ui::NativeWindow* item = ui::FindChildWindow(dialogWindow, id))
            ui::EnableWindow(item, enable);
    }
}

// The first registered control that qualifies wins, so registration order settles overlaps. With
// no match the arrow is set and false is returned.
bool CGenericDialog::OnSetCursor(UiPoint point) {
    for (int32_t i = 0; i < registeredControls.Count(); ++i) {
        CGenericControl* c = registeredControls.At(i);
        if (c->HasWindow() && c->IsMouseTarget() && c->IsEnabled() && c->ContainsPoint(point))
            return c->OnSetCursor(point);
    }
    SetArrowCursor();
    return false;
}

void CGenericDialog::RegisterControl(CGenericControl* control) {
    // A full array refuses the control: it is then left out of hit tests, focus and Tab.
    registeredControls.Add(control);
}

void CGenericDialog::UnregisterControl(CGenericControl* control) {
    registeredControls.Remove(control);
}

bool CGenericDialog::Undo() {
    return false;
}

bool CGenericDialog::Redo() {
    return false;
}

bool CGenericDialog::GoToHistoryEntry(int32_t) {
    return false;
}

void CGenericDialog::OnHistoryChanged(bool) {}

void CGenericDialog::RestartMoveTimer() {
    moveTimer->Start(500);
}

// OnResize runs on every size event, AfterResize only when relayoutOnSize is set. The monitor
// check is left to the timer, so it does not run inside the size event itself.
void CGenericDialog::OnSize(int32_t w, int32_t h) {
    OnResize(w, h);
    moveTimer->Start(500);
    if (relayoutOnSize)
        AfterResize();
}

void CGenericDialog::AfterResize() {}

bool CGenericDialog::IsMaximized() {
    return ui::IsWindowMaximized(dialogWindow);
}

void CGenericDialog::Maximize() {
    ui::ShowWindowMaximized(dialogWindow);
}

void CGenericDialog::OnResize(int32_t, int32_t) {}

// Sizes the window from logical units. Without place, the top-left corner stays where it is; with
// place, the frame is added and the window is centred in a work area.
void CGenericDialog::SetSizeAndPlace(int32_t w, int32_t h, bool place) {
    const DisplayScale s = GetDisplayScale();
    int32_t dw = LogicalToDevice(w, s.x);
    int32_t dh = LogicalToDevice(h, s.y);
    const ui::WindowRect client = ui::GetWindowClientRect(dialogWindow);
    const ui::WindowRect outer = ui::GetWindowScreenRect(dialogWindow);
    if (!place) {
        ui::SetWindowGeometry(dialogWindow, outer.left, outer.top, dw, dh);
        return;
    }
    // The difference between outer and client size is the frame. A client width of 600 in a window
    // with 16 pixels of frame gives 616.
    dw += outer.Width() - client.Width();
    dh += outer.Height() - client.Height();
    UiRect work;
    CGenericDialog* mainWindow = application != nullptr ? application->GetMainWindow() : nullptr;
    // A dialog that is not top level follows the main window's monitor. Otherwise the area
    // remembered by the last accepted or cancelled dialog is used, and failing that the monitor
    // this window is on.
    if (!IsTopLevel() && mainWindow != nullptr && mainWindow->GetDialogWindow() != nullptr)
        work = FromWindowRect(ui::MonitorWorkArea(MonitorOfWindow(mainWindow->GetDialogWindow())));
    else if (LastArea().valid)
        work = LastArea().area;
    else
        work = GetMonitorWorkArea();
    // The minimum is applied last and so wins over the work area. With a work width of 1000 and a
    // minimum of 1200, dw is 1200 and the left edge becomes (0 + 1000 - 1200) / 2 = -100,
    // overhanging both sides equally. Width 616 in a 1920 wide area starts at 652.
    dw = std::max(std::min(dw, work.Width()), minWidth);
    dh = std::max(std::min(dh, work.Height()), minHeight);
    ui::SetWindowGeometry(dialogWindow, (work.left + work.right - dw) / 2,
                          (work.top + work.bottom - dh) / 2, dw, dh);
}

// Moves the window only when the new top-left corner lies on some monitor, so a position saved for
// a screen that is gone leaves the window where it is. The rest of the window is not checked.
void CGenericDialog::MoveOntoMonitor(int32_t x, int32_t y) {
    for (int m = 0; m < ui::MonitorCount(); ++m) {
        if (Contains(FromWindowRect(ui::MonitorRect(m)), {x, y})) {
            const ui::WindowRect client = ui::GetWindowClientRect(dialogWindow);
            ui::SetWindowGeometry(dialogWindow, x, y, client.Width(), client.Height());
            return;
        }
    }
}

void CGenericDialog::SetMinMaxSize(int32_t minW, int32_t minH, int32_t maxW, int32_t maxH) {
    minWidth = minW;
    minHeight = minH;
    maxWidth = maxW;
    maxHeight = maxH;
    // The minimum holds for the user's sizing too (device pixels); the maximum is kept only.
    ui::SetWindowMinimumSize(dialogWindow, minWidth, minHeight);
}

// The result is stored before the window goes. The parent is enabled and activated first, because
// destroying the dialog while its parent is still disabled would make the system activate some
// other window.
void CGenericDialog::EndDialog(int32_t code) {
    result = code;
    if (!IsTopLevel()) {
        if (ui::NativeWindow* parentWindow = ui::ParentWindow(dialogWindow)) {
            ui::EnableWindow(parentWindow, true);
            ui::ActivateWindow(parentWindow);
        }
    }
    DestroyDialogWindow();
}

// The button bar is reset first, so CreateButtonBar, if called while the controls are made, puts
// its group in the dialog and not in a bar set earlier. Create follows once the tree has been
// filled.
void CGenericDialog::OnInitDialog() {
    SetButtonBar(nullptr);
    CreateControls();
    Create(true);
}

bool CGenericDialog::GetExtraFlag() {
    return extraFlag;
}

void CGenericDialog::ActivateSecondaryWindow() {
    ui::ActivateWindow(secondaryWindow);
}

void CGenericDialog::BringToForeground() {
    ui::BringWindowToFront(dialogWindow);
}

void CGenericDialog::NotifyValuesChanged() {
    OnValuesChanged(0, false, true);
}

void CGenericDialog::OnValuesChanged(int32_t, bool, bool) {}
void CGenericDialog::SelectPreview(int32_t) {}
void CGenericDialog::OnDragEnd(bool, bool) {}
void CGenericDialog::OnEndOK() {}
void CGenericDialog::OnEndCancel() {}

// An override that returns true stops SetSizeAndPlace from following the main window and EndDialog
// from enabling and activating the parent.
bool CGenericDialog::IsTopLevel() {
    return false;
}

bool CGenericDialog::EndsWithEndDialog() {
    return false;
}

void CGenericDialog::OnWindowCreated() {}

// More than a question: clearing initialised makes PostUserMessage queue codes again instead of
// posting them, and the work area is recorded for the next dialog. It must run while the window
// still exists, since its monitor is read here. An override that skips the base loses both
// effects.
bool CGenericDialog::CanOK() {
    initialised.store(false);
    LastArea() = {GetMonitorWorkArea(), true};
    return true;
}

bool CGenericDialog::CanCancel(bool) {
    initialised.store(false);
    LastArea() = {GetMonitorWorkArea(), true};
    return true;
}

void CGenericDialog::OnRetryCommand() {}
void CGenericDialog::OnAbortCommand() {}
void CGenericDialog::OnIgnoreCommand() {}
void CGenericDialog::OnYesCommand() {}
void CGenericDialog::OnNoCommand() {}

void CGenericDialog::OpenDocument(const char16_t* path) {
    if (path != nullptr)
        ui::OpenWithDesktop(path);
}

void CGenericDialog::OpenUrlA(const char* url) {
    if (url == nullptr)
        return;
    // Addresses are ASCII; the narrow text is taken byte for byte.
    const std::string narrow(url);
    OpenUrl(std::u16string(narrow.begin(), narrow.end()).c_str());
}

void CGenericDialog::OpenUrl(const char16_t* url) {
    OpenDocument(url);
}

// Gaining and losing activation both count as Alt released, because the key-up may go to another
// window while this one is inactive.
void CGenericDialog::OnActivate(bool) {
    OnAltUp();
}

bool CGenericDialog::CanUndo() {
    return true;
}

bool CGenericDialog::CanRedo() {
    return true;
}

bool CGenericDialog::OnAccelerator(bool, bool, bool, int32_t) {
    return false;
}

CGenericControl* CGenericDialog::FocusedControl() {
    for (int32_t i = 0; i < registeredControls.Count(); ++i) {
        CGenericControl* c = registeredControls.At(i);
        if (c->HasFocus() && c->IsVisible() && c->IsEnabled())
            return c;
    }
    return nullptr;
}

// Takes screen coordinates and returns the first registered match. Hidden, disabled and non-mouse
// controls are passed over, so a control registered later can be found beneath them.
CGenericControl* CGenericDialog::ControlAtPoint(UiPoint screenPoint) {
    for (int32_t i = 0; i < registeredControls.Count(); ++i) {
        CGenericControl* c = registeredControls.At(i);
        if (!c->IsMouseTarget() || !c->IsVisible() || !c->IsEnabled())
            continue;
        UiRect r;
        c->GetWindowRect(r);
        if (Contains(r, screenPoint))
            return c;
    }
    return nullptr;
}

// Nests a new group in the present button bar, or in the dialog when there is none, and makes that
// group the bar. The settings below go to whatever GetButtonBar then returns; the style is set
// only if that is a CFilterParamGroup.
void CGenericDialog::CreateButtonBar() {
    CGenericContainer* holder = GetButtonBar();
    CFilterParamGroup* group = AddFilterParamGroup(holder ? holder : this, u"");
    if (group == nullptr)
        return;
    group->SetHAlign(1);
    group->SetVAlign(1);
    SetButtonBar(group);
    CGenericContainer* bar = GetButtonBar();
    if (bar == nullptr)
        return;
    if (auto* barGroup = dynamic_cast<CFilterParamGroup*>(bar))
        barGroup->SetStyle(2);
    bar->SetHAlign(4);
    bar->SetVAlign(4);
    bar->SetInnerMargin(0);
    bar->SetMarginLeft(0);
    bar->SetMarginTop(0);
    bar->SetMarginRight(0);
    bar->SetMarginBottom(0);
}

void CGenericDialog::OnAltDown() {}
void CGenericDialog::OnAltUp() {}

CGenericContainer* CGenericDialog::GetButtonContainer() {
    return GetButtonBar();
}

// Lays out the two button lists separately over the same strip. Without an area the strip is the
// bottom 43 logical units of the client area: for 400 by 300 it runs from y = 257 to 300 and, when
// horizontal, from x = 20 to 380. Only the right-hand list in a horizontal strip can be reversed.
void CGenericDialog::LayoutButtonBar(const UiRect* area, bool vertical) {
    CGenericContainer* container = GetButtonContainer();
    if (container == nullptr)
        return;
    UiRect strip;
    if (area != nullptr) {
        strip = *area;
    } else {
        GetClientRect(strip);
        strip.top = strip.bottom - 43;
        if (!vertical) {
            strip.left += 20;
            strip.right -= 20;
        }
    }
    container->LayoutChildren(&strip, vertical ? 0 : 4, 5, nullptr, &rightButtons,
                              !vertical && ReversesButtons());
    container->LayoutChildren(&strip, vertical ? 3 : 1, 5, nullptr, &leftButtons, false);
}

// The button goes into the button container, or straight into the dialog without one. A null from
// AddChildOrDelete leaves rightButtons and okButton unchanged. The list holds the buttons in the
// order they were added, and LayoutButtonBar passes it on to the layout.
void CGenericDialog::AddOKButton() {
    CGenericContainer* target = GetButtonContainer();
    if (target == nullptr)
        target = this;
    auto* button =
        static_cast<CPushButton*>(target->AddChildOrDelete(new COKButton(target, u"OK")));
    if (button == nullptr)
        return;
    button->SetWidth(90);
    button->SetHeight(22);
    rightButtons.push_back(button);
    button->SetDefault(true);
    okButton = button;
    button->SetInnerMargin(1);
}

void CGenericDialog::AddCancelButton() {
    CGenericContainer* target = GetButtonContainer();
    if (target == nullptr)
        target = this;
    auto* button = target->AddChildOrDelete(new CCancelButton(target, u"Cancel"));
    if (button == nullptr)
        return;
    button->SetWidth(90);
    button->SetHeight(22);
    rightButtons.push_back(button);
    cancelButton = button;
    button->SetInnerMargin(1);
}

// Runs in two passes: the whole dialog with the right-hand buttons frozen, then the buttons
// through LayoutButtonBar. The order matters, because the second pass reads the container
// rectangle that the first one set.
void CGenericDialog::LayoutDialog(int32_t mode, int32_t gap, const UiRect* insets, bool vertical) {
    for (CGenericControl* button : rightButtons)
        button->SetFrozen(true);
    UiRect client;
    GetClientRect(client);
    LayoutChildren(&client, mode, gap, nullptr, nullptr, false);
    for (CGenericControl* button : rightButtons)
        button->Thaw(false);
    if (insets != nullptr) {
        CGenericContainer* container = GetButtonContainer();
        if (container == nullptr)
            return;
        // The buttons stay below a titled container's caption.
        auto* group = dynamic_cast<CFilterParamGroup*>(container);
        const int32_t caption = group ? group->GetCaptionHeight() : 0;
        const UiRect& r = container->GetRect();
        // Insets are added to every edge, so right and bottom need negative values to shrink the
        // area. A container at (10, 250, 390, 300) with insets (5, 5, -5, -5) and a caption of 12
        // gives (15, 267, 385, 295).
        const UiRect area{r.left + insets->left, r.top + insets->top + caption,
                          r.right + insets->right, r.bottom + insets->bottom};
        LayoutButtonBar(&area, vertical);
        return;
    }
    LayoutButtonBar(nullptr, vertical);
}

bool CGenericDialog::ReversesButtons() {
    return false;
}

bool CGenericDialog::PaintsBackground() {
    return true;
}

void CGenericDialog::OnUserMessage(int32_t) {}

// A false from CanOK keeps the dialog open. Code 1 stands for acceptance here and code 2 for
// cancelling in EndWithCancel.
void CGenericDialog::EndWithOK() {
    if (CanOK())
        EndDialog(1);
}

void CGenericDialog::EndWithCancel() {
    if (CanCancel(false))
        EndDialog(2);
}

// Tab order is registration order, wrapping at both ends. If no control has the focus, the search
// starts at the first entry in either direction.
void CGenericDialog::MoveFocus(bool backward) {
    const int32_t n = registeredControls.Count();
    auto qualifies = [](CGenericControl* c) {
        return c->IsTabStop() && c->IsVisible() && c->IsEnabled();
    };
    CGenericControl* chosen = nullptr;
    const int32_t current = registeredControls.IndexOf(FocusedControl());
    if (current >= 0) {
        // Stopping before n keeps the current control from being chosen again; if no other
        // qualifies, the focus stays put.
        for (int32_t step = 1; step < n; ++step) {
            // Adding n keeps the dividend from going negative, as % in C++ takes its sign. Going
            // back from entry 0 of 5 gives (0 - 1 + 5) % 5 = 4.
            const int32_t i = backward ? (current - step + n) % n : (current + step) % n;
            if (qualifies(registeredControls.At(i))) {
                chosen = registeredControls.At(i);
                break;
            }
        }
    } else {
        for (int32_t i = 0; i < n && chosen == nullptr; ++i) {
            if (qualifies(registeredControls.At(i)))
                chosen = registeredControls.At(i);
        }
    }
    if (chosen == nullptr)
        return;
    chosen->TakeFocus();
    chosen->Redraw(true, false);
}

UiRect CGenericDialog::GetMonitorWorkArea() {
    return FromWindowRect(ui::MonitorWorkArea(MonitorOfWindow(dialogWindow)));
}

// Compares addresses and never reads through the pointer, so it may be asked about a dialog that
// has already been deleted.
bool CGenericDialog::IsLiveDialog(const CGenericDialog* dialog) {
    const auto& live = LiveDialogs();
    return std::find(live.begin(), live.end(), dialog) != live.end();
}

// Compares the monitors under the two top corners of each tracked control that has a window. While
// they differ, the control keeps its old monitor, so nothing switches halfway through a move
// across the boundary.
void CGenericDialog::UpdateControlMonitors(bool notify) {
    for (int32_t i = 0; i < registeredControls.Count(); ++i) {
        CGenericControl* c = registeredControls.At(i);
        if (!c->TracksMonitor() || !c->HasWindow())
            continue;
        UiRect screen;
        c->GetScreenRect(screen);
        const ui::MonitorId left = ui::MonitorFromPoint({screen.left, screen.top});
        const ui::MonitorId right = ui::MonitorFromPoint({screen.right, screen.top});
        if (left != right || left == c->GetMonitor())
            continue;  // spanning two monitors, or unchanged
        const ui::MonitorId previous = c->GetMonitor();
        c->SetMonitor(left);
        c->UpdateMonitorProfiles();
        if (notify) {
            c->OnMonitorChanged();
            c->Redraw(false, false);
        } else {
            // Without notification the colour profiles are updated for the new monitor but the old
            // id is put back. A later call with notify set still sees the change and then calls
            // OnMonitorChanged.
            c->SetMonitor(previous);
        }
    }
}

void CGenericDialog::PostUserMessage(int32_t code) {
    // The lock orders a post against the replay: a code is either queued before the replay
    // takes the queue, or posted to the window after initialisation finished.
    std::lock_guard lock(pendingMutex);
    // The test and the post or insert must stay under the one lock; releasing it between them
    // could leave a code in a queue that has already been replayed.
    if (initialised.load())
        ui::PostUserCode(dialogWindow, code);
    else
        pendingUserCodes.insert(code);
}

// Finds the registered control that owns the tool window and gives its text only while the cursor
// is over that window; both are compared in screen coordinates. An unknown window or a cursor that
// has moved away gives an empty text.
std::u16string CGenericDialog::TooltipText(ui::NativeWindow* tool) {
    for (int32_t i = 0; i < registeredControls.Count(); ++i) {
        CGenericControl* c = registeredControls.At(i);
        if (c->GetWindow() != tool)
            continue;
        const ui::WindowRect r = ui::GetWindowScreenRect(tool);
        const ui::WindowPoint cursor = ui::GetCursorScreenPos();
        const bool inside =
            r.left <= cursor.x && cursor.x <= r.right && r.top <= cursor.y && cursor.y <= r.bottom;
        return inside ? c->GetTooltipText() : std::u16string();
    }
    return {};
}
