// The dialog's window: creation with the template's geometry, initialisation, the modal
// loop with its routing of every message, and the dialog procedure.

#include <memory>
#include <vector>

#include "platform/ui/CanvasImage.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CDialogWindowLink.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/DialogFonts.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/ModuleInstance.h"
#include "ui/controls/WinControlDC.h"

namespace ui = qv::platform;
using ui::MessageKind;
using ui::WindowMessage;

namespace {

// The template's place and size of a new dialog window, before the dialog sizes itself.
constexpr int kTemplateX = 100;
constexpr int kTemplateY = 100;
constexpr int kTemplateWidth = 600;
constexpr int kTemplateHeight = 400;

// Tooltips: tips up to 400 pixels wide, shown after the cursor rested for a second.
constexpr int kTooltipWidth = 400;
constexpr int kTooltipDelay = 1000;

// The module's icon resource.
constexpr int kIconId = 101;

// Nested modal loops; a quit request ends them all and is cleared by the outermost.
int gModalDepth = 0;

bool IsMouseMessage(MessageKind kind) {
    switch (kind) {
        case MessageKind::kMouseMove:
        case MessageKind::kLButtonDown:
        case MessageKind::kLButtonUp:
        case MessageKind::kLButtonDblClk:
        case MessageKind::kRButtonDown:
        case MessageKind::kRButtonUp:
        case MessageKind::kMouseWheel:
            return true;
        default:
            return false;
    }
}

bool IsKeyDownMessage(MessageKind kind) {
    return kind == MessageKind::kKeyDown || kind == MessageKind::kSysKeyDown;
}

// A multi-line or return-taking text box keeps Enter for itself.
bool WantsEnter(CGenericControl* control) {
    if (control == nullptr || !control->HasWindow())
        return false;
    const NativeWindowClassInfo* info = control->NativeWindowClass();
    return info != nullptr && std::u16string_view(info->className) == u"EDIT" &&
           (info->style & (kEditMultiLine | kEditWantReturn)) != 0;
}

// When the dialog's window holds the capture for a captured control, both are let go.
void ReleaseCaptureOf(CGenericDialog& dialog) {
    // The window capture is released only if this dialog's window holds it, so another window's
    // capture stays untouched. The recorded control is forgotten in either case.
    if (dialog.GetCapturedControl() != nullptr && ui::GetMouseCapture() == dialog.GetDialogWindow())
        ui::ReleaseMouseCapture();
    dialog.SetCapturedControl(nullptr);
}

// The key handling of the modal loop. True when the key goes no further.
bool RouteKey(CGenericDialog& modal, CGenericDialog& target, CGenericControl* focused,
              CGenericControl* hit, UiPoint point, const WindowMessage& m) {
    const int32_t key = m.key;
    if (m.kind == MessageKind::kSysKeyDown && key == ui::kKeyAlt)
        modal.OnAltDown();
    if (m.kind == MessageKind::kSysKeyUp && key == ui::kKeyAlt)
        modal.OnAltUp();
    // For these keys the control under the cursor is asked for its cursor again on press and
    // release, since the mouse need not move in between.
    const bool cursorKey = key == ui::kKeySpace || key == ui::kKeyControl || key == ui::kKeyAlt;
    if (IsKeyDownMessage(m.kind)) {
        if (key == ui::kKeyTab) {
            modal.MoveFocus(m.shift);
            return true;
        }
        bool handled = false;
        // A modeless target offers Enter and Escape to the focused control, then to itself. After
        // that the key stops here, handled or not, so it can't reach the commands that close the
        // dialog. Only an unhandled Enter for a text box that wants it goes on to the
        // accelerators.
        if ((key == ui::kKeyEnter || key == ui::kKeyEscape) && target.IsModeless()) {
            handled = focused != nullptr && focused->OnKeyDown(key);
            if (!handled)
                handled = target.OnKeyDown(key);
            if (handled || !(key == ui::kKeyEnter && WantsEnter(focused)))
                return true;
        } else {
            if (cursorKey && hit != nullptr)
                hit->OnSetCursor(point);
            handled = focused != nullptr && focused->OnKeyDown(key);
            if (!handled)
                handled = target.OnKeyDown(key);
            if (handled)
                return true;
        }
        // Accelerators come last, so a key that the focused control or the target handled can't
        // also fire one.
        return modal.OnAccelerator(m.control, m.shift, m.alt, key);
    }
    if (cursorKey && hit != nullptr)
        hit->OnSetCursor(point);
    bool handled = focused != nullptr && focused->OnKeyUp(key);
    if (!handled)
        handled = target.OnKeyUp(key);
    return handled;
}

// What the dialog manager does with a message for the dialog: Enter sends the OK command,
// Escape the Cancel command. True when it took the message.
bool DialogManagerTakes(CGenericDialog& target, const WindowMessage& m) {
    if (m.kind != MessageKind::kKeyDown)
        return false;
    if (m.key == ui::kKeyEnter)
        return target.OnDialogCommand(1);
    if (m.key == ui::kKeyEscape)
        return target.OnDialogCommand(2);
    return false;
}

}  // namespace

// Routes one message of the loop that modal runs. Posted codes go straight to their dialog; input
// goes first to the control under the cursor or the focused one and then, unless something took
// it, to the window itself. The target can be another live dialog, because its messages pass
// through this loop too.
void CGenericDialog::RouteMessage(CGenericDialog& modal, const WindowMessage& m) {
    if (m.kind == MessageKind::kUser) {
        // A posted code goes to the dialog of the window it was posted to, also while
        // another dialog's loop runs.
        CGenericDialog* to = CGenericDialog::FromWindow(m.window);
        // A code whose window is gone is dropped and doesn't fall back to the modal dialog as
        // other messages do.
        if (to != nullptr && ui::IsLiveWindow(m.window))
            to->OnUserMessage(m.userCode);
        return;
    }
    CGenericDialog* found = CGenericDialog::FromWindow(m.window);
    CGenericDialog& target =
        found != nullptr && (found == &modal || CGenericDialog::IsLiveDialog(found)) ? *found
                                                                                     : modal;
    CGenericControl* focused = target.FocusedControl();
    UiPoint point;
    // The hit is found before any capture is released below, so the control that took the button
    // press also gets the release when the cursor has left it.
    CGenericControl* hit = target.HitControl(point);
    ui::TooltipService* tips = target.GetTooltips();

    switch (m.kind) {
        case MessageKind::kMouseMove:
            if (hit != nullptr) {
                if (hit == target.GetCapturedControl())
                    hit->OnMouseDrag(point);
                else
                    hit->OnMouseMove(point);
                hit->OnSetCursor(point);
            }
            break;
        case MessageKind::kLButtonDown:
            if (tips != nullptr)
                tips->Activate(false);
            if (hit != nullptr) {
                // Recorded before the handler runs, so a hit test made during it already answers
                // with this control. The window capture lets later moves and the release arrive
                // from outside the window.
                target.SetCapturedControl(hit);
                hit->OnLButtonDown(point);
                ui::SetMouseCapture(target.GetDialogWindow());
            }
            if (tips != nullptr)
                tips->Activate(true);
            if (hit != nullptr)
                hit->OnSetCursor(point);
            break;
        case MessageKind::kLButtonUp:
            ReleaseCaptureOf(target);
            if (hit != nullptr) {
                hit->OnLButtonUp(point);
                // If the click left the focus on a control that is no tab stop, the loop's dialog
                // takes it back.
                if (hit->HasFocus() && !hit->IsTabStop())
                    modal.TakeFocus();
                hit->OnSetCursor(point);
            }
            break;
        // The second press of a double click comes as this message instead of another button-down,
        // so the capture has to be set up here as well.
        case MessageKind::kLButtonDblClk:
            if (hit != nullptr) {
                target.SetCapturedControl(hit);
                hit->OnLButtonDblClk(point);
                ui::SetMouseCapture(target.GetDialogWindow());
            }
            break;
        case MessageKind::kRButtonDown:
            ReleaseCaptureOf(target);
            if (hit != nullptr)
                hit->OnRButtonDown(point);
            break;
        case MessageKind::kRButtonUp:
            ReleaseCaptureOf(target);
            if (hit != nullptr)
                hit->OnRButtonUp(point);
            break;
        case MessageKind::kMouseWheel: {
            // A control under the cursor gets the wheel if it is not value-bound. Otherwise the
            // wheel goes to the focused control if that one is value-bound, or to nobody, so
            // pointing at a value-bound control is not enough to turn it.
            CGenericControl* receiver = hit;
            if (receiver == nullptr || receiver->IsValueBound())
                receiver = focused != nullptr && focused->IsValueBound() ? focused : nullptr;
            // One wheel notch is 120, so a delta of -240 is passed on as -2.
            if (receiver != nullptr)
                receiver->OnMouseWheel(point, m.wheelDelta / 120);
            break;
        }
        case MessageKind::kKeyDown:
        case MessageKind::kSysKeyDown:
        case MessageKind::kKeyUp:
        case MessageKind::kSysKeyUp:
            if (RouteKey(modal, target, focused, hit, point, m))
                return;
            break;
        default:
            break;
    }

    // Tested before the dialog manager, which would answer a plain Escape with the Cancel command
    // instead.
    if (!target.IsModeless() && IsKeyDownMessage(m.kind) && m.key == ui::kKeyEscape) {
        target.EndWithCancel();
        return;
    }
    if (!IsMouseMessage(m.kind) && DialogManagerTakes(target, m))
        return;
    ui::DispatchWindowMessage(m);
}

void CDialogWindowLink::OnPaintWindow(ui::NativeWindow*, ui::Canvas& canvas) {
    dialog_->UpdateControlMonitors(false);
    WinControlDC surface(dialog_, &canvas);
    surface.ApplyDisplayScale();
    if (!dialog_->PaintsBackground())
        return;
    UiRect paint;
    dialog_->GetPaintRect(paint);
    uint32_t background = 0;
    surface.FillRect(paint, *dialog_->GetBackgroundColor(background, surface));
}

void CDialogWindowLink::OnMessage(ui::NativeWindow*, const WindowMessage& message) {
    dialog_->HandleWindowMessage(message);
}

// Climbs from a child window to its top-level window and takes the dialog from the handler there.
// The answer is null when that handler is no dialog link, so callers must check it.
CGenericDialog* CGenericDialog::FromWindow(ui::NativeWindow* window) {
    ui::NativeWindow* top = window;
    while (ui::IsChildWindow(top))
        top = ui::ParentWindow(top);
    auto* link = dynamic_cast<CDialogWindowLink*>(ui::GetWindowHandler(top));
    return link != nullptr ? link->Dialog() : nullptr;
}

void CGenericDialog::Create(bool refresh) {
    tooltips = std::make_unique<ui::TooltipService>(this, kTooltipWidth, kTooltipDelay);
    CGenericContainer::Create(refresh);
}

// Creates and initialises the window and shows it if asked; null means creation failed and the
// user has been told. The window gets the link as a raw pointer, so the dialog must keep it while
// the window uses it. A second call replaces the link, so the earlier window must be gone by then.
ui::NativeWindow* CGenericDialog::BuildDialogWindow(CGenericDialog* owner, const char16_t* title,
                                                    bool modal, bool showNow) {
    ui::NativeWindow* ownerWindow = owner != nullptr ? owner->GetDialogWindow() : nullptr;
    windowLink_ = std::make_unique<CDialogWindowLink>(this);
    ui::NativeWindow* created = ui::CreateTopLevelWindow(
        ownerWindow, windowLink_.get(), kTemplateX, kTemplateY, kTemplateWidth, kTemplateHeight);
    if (created == nullptr) {
        const std::u16string text =
            u"The window could not be created.\r\nPlease re-start the Dusmere fiter.";
        ui::ShowMessageBox(nullptr, GetProductName(), text, ui::MessageBoxIcon::kInformation,
                           ui::MessageBoxButtons::kOk);
        return nullptr;
    }
    InitDialog(created);
    ui::SetWindowText(created, title != nullptr ? title : u"");
    ui::SetWindowMinimumSize(created, minWidth, minHeight);
    (void)modal;
    // Top-level dialogs carry the module's icon.
    if (IsTopLevel()) {
        const auto bytes = ui::FindResource(GetModuleInstance(), ui::kResourceTypeIcon, kIconId);
        if (auto icon = ui::CanvasImage::DecodePng(bytes))
            ui::SetWindowIcon(created, *icon);
    }
    if (showNow) {
        if (startMaximized)
            ui::ShowWindowMaximized(created);
        else
            ui::ShowWindow(created, true);
    }
    return created;
}

void CGenericDialog::InitDialog(ui::NativeWindow* created) {
    dialogWindow = created;
    AttachWindow(created);
    // The window's own handler is the dialog link, not a control link.
    ui::SetWindowHandler(created, windowLink_.get());
    // The flag limits the dialog to one share of the fonts, so initialising again can't take a
    // second one that OnWindowDestroyed would not give back.
    if (!holdsFonts_) {
        AcquireDialogFonts();
        holdsFonts_ = true;
    }
    OnInitDialog();
    // For example, waiting codes 7, 3 and 7 are handed out as 3 and then 7.
    std::set<int32_t> early;
    {
        // One lock makes setting the flag and emptying the pending set a single step for others
        // that take it. The codes run after its release, so a handler may take the lock itself.
        std::lock_guard lock(pendingMutex);
        initialised.store(true);
        early.swap(pendingUserCodes);
    }
    // In ascending order, each code once.
    for (const int32_t code : early)
        OnUserMessage(code);
    if (!resizable) {
        if (ui::NativeWindow* first = ui::FindChildWindow(created, 1))
            ui::SetKeyboardFocus(first);
    }
}

// Gives back what the dialog held for its window. Clearing holdsFonts_ keeps a second call from
// lowering the shared count twice.
void CGenericDialog::OnWindowDestroyed() {
    moveTimer->Stop();
    tooltips.reset();
    if (holdsFonts_) {
        ReleaseDialogFonts();
        holdsFonts_ = false;
    }
}

// May be called repeatedly: a command can call it inside the modal loop, and DoModal calls it
// again afterwards, when the null handle makes it return at once.
void CGenericDialog::DestroyDialogWindow() {
    if (dialogWindow == nullptr)
        return;
    OnWindowDestroyed();
    // The controls' windows go with the dialog's.
    for (int32_t i = 0; i < registeredControls.Count(); ++i)
        registeredControls.At(i)->DestroyNativeWindow();
    // The handler is detached first, so messages sent during the destruction no longer reach the
    // dialog.
    ui::SetWindowHandler(dialogWindow, nullptr);
    ui::DestroyWindow(dialogWindow);
    dialogWindow = nullptr;
    window = nullptr;
}

// Runs the dialog until its window is gone or a quit request arrives, and answers true for result
// 1. False can also mean that the window could not be created; then neither end handler runs.
bool CGenericDialog::DoModal(CGenericDialog* owner, const char16_t* title, bool isResizable) {
    // The scale is refreshed before the window is built, because InitDialog may make the scaled
    // fonts from it.
    UpdateDisplayScaleFromScreen();
    resizable = isResizable;
    modeless = false;
    ui::NativeWindow* created = BuildDialogWindow(owner, title, true, true);
    if (created == nullptr)
        return false;
    OnWindowCreated();
    ui::NativeWindow* ownerWindow = owner != nullptr ? owner->GetDialogWindow() : nullptr;
    // A top-level dialog leaves its owner usable; any other blocks the owner's window until the
    // loop has ended.
    if (!IsTopLevel() && ownerWindow != nullptr)
        ui::EnableWindow(ownerWindow, false);
    ui::ActivateWindow(created);

    ++gModalDepth;
    WindowMessage message;
    // The loop ends as soon as the window is gone, also when a timer or posted work ended
    // the dialog while no input was waiting.
    const auto windowLives = [created] { return ui::IsLiveWindow(created); };
    // The check uses the handle captured at creation, because DestroyDialogWindow sets the member
    // to null while the loop is still running.
    while (ui::GetWindowMessage(message, windowLives))
        RouteMessage(*this, message);
    // With two nested loops, a quit leaves the inner one at depth 1 without being cleared, so the
    // outer loop ends too and clears it at depth 0.
    if (--gModalDepth == 0)
        ui::ClearQuit();
    // A quit request ends the dialog as its end would.
    DestroyDialogWindow();

    if (result == 1)
        OnEndOK();
    else
        OnEndCancel();
    if (owner != nullptr) {
        // The owner's window may have been destroyed while the loop ran, so the saved handle is
        // tested again.
        if (!IsTopLevel() && ui::IsLiveWindow(ownerWindow)) {
            ui::EnableWindow(ownerWindow, true);
            ui::ActivateWindow(ownerWindow);
        }
        owner->EnableChildren(true);
    }
    return result == 1;
}

// Builds and initialises the window but neither shows it nor runs a loop. The modeless flag
// matters later, when the key routing decides what Enter and Escape do.
bool CGenericDialog::CreateModeless(CGenericDialog* owner, const char16_t* title,
                                    bool isResizable) {
    UpdateDisplayScaleFromScreen();
    resizable = isResizable;
    modeless = true;
    return BuildDialogWindow(owner, title, false, false) != nullptr;
}

// Answers the captured control, or else the one under the cursor, and gives the cursor in logical
// units relative to the control's own window or its windowed ancestor's. Without a hit it returns
// null and leaves point unchanged.
CGenericControl* CGenericDialog::HitControl(UiPoint& point) {
    const ui::WindowPoint cursor = ui::GetCursorScreenPos();
    CGenericControl* hit = GetCapturedControl();
    if (hit == nullptr)
        hit = ControlAtPoint({cursor.x, cursor.y});
    if (hit == nullptr)
        return nullptr;
    CGenericControl* windowed = hit->HasWindow() ? hit : hit->GetWindowedAncestor();
    const ui::WindowPoint client = ui::ScreenToClient(windowed->GetWindow(), cursor);
    const DisplayScale s = GetDisplayScale();
    point = {DeviceToLogical(client.x, s.x), DeviceToLogical(client.y, s.y)};
    return hit;
}

// The answer tells the dialog manager whether the command was taken. Commands 1 and 2 count as
// taken even when the dialog refuses and stays open; 3 to 7 run their hook and answer false.
bool CGenericDialog::OnDialogCommand(int32_t id) {
    switch (id) {
        case 1:
            if (CanOK()) {
                // Set before the window goes, since DoModal reads the result once its loop has
                // ended.
                result = 1;
                DestroyDialogWindow();
            }
            return true;
        case 2:
            if (CanCancel(false)) {
                result = 2;
                DestroyDialogWindow();
            }
            return true;
        case 3:
            OnAbortCommand();
            return false;
        case 4:
            OnRetryCommand();
            return false;
        case 5:
            OnIgnoreCommand();
            return false;
        case 6:
            OnYesCommand();
            return false;
        case 7:
            OnNoCommand();
            return false;
        default:
            return true;
    }
}

void CGenericDialog::HandleWindowMessage(const WindowMessage& m) {
    UiPoint point;
    CGenericControl* hit = HitControl(point);
    switch (m.kind) {
        case MessageKind::kResized:
            OnSize(m.client.x, m.client.y);
            break;
        case MessageKind::kMoved:
            if (activePopup != nullptr)
                activePopup->OnActivate(false);
            RestartMoveTimer();
            break;
        case MessageKind::kActivated:
            // For this message userCode holds the activation state, nonzero meaning active. The
            // children are enabled before OnActivate runs, and losing activation doesn't disable
            // them here.
            if (m.userCode != 0)
                EnableChildren(true);
            OnActivate(m.userCode != 0);
            break;
        case MessageKind::kClose:
            // The result stays as it was.
            if (CanCancel(true))
                DestroyDialogWindow();
            break;
        case MessageKind::kMouseMove:
            if (hit != nullptr)
                hit->OnSetCursor(point);
            break;
        case MessageKind::kLButtonDown:
            if (CGenericControl* focused = FocusedControl())
                focused->OnOutsideClick();
            break;
        default:
            break;
    }
}
