/*
 * Turns the events of a control's window into calls on the control. Painting wraps the canvas in a
 * scaled surface, fills the background and then lets the control draw; messages drive focus,
 * cursor and hover. The hot flag is kept in the control and changed just before the enter or leave
 * call, so those handlers already see the new state.
 */
#include "ui/controls/CControlWindowLink.h"

#include "platform/ui/WindowMessages.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/WinControlDC.h"

void CControlWindowLink::OnPaintWindow(qv::platform::NativeWindow*, qv::platform::Canvas& canvas) {
    if (!control_->IsOwnerDrawn())
        return;
    WinControlDC surface(control_, &canvas);
    // Has to precede the drawing, so that the fill and the control's own painting can both use
    // logical units.
    surface.ApplyDisplayScale();
    UiRect paintRect;
    control_->GetPaintRect(paintRect);
    uint32_t background = 0;
    surface.FillRect(paintRect, *control_->GetBackgroundColor(background, surface));
    // With drawing switched off the background is still filled, so the area shows plain ground.
    if (control_->IsDrawingEnabled())
        control_->Paint(surface);
}

namespace {

// Whether the window is the pop-up's window or lies inside it.
bool IsInsidePopup(qv::platform::NativeWindow* window, CGenericDialog* popup) {
    qv::platform::NativeWindow* popupWindow = popup->GetDialogWindow();
    // Climbs the parent chain from the given window. A null window ends the loop at once and
    // counts as outside, so focus going to no known window is treated as a loss.
    for (qv::platform::NativeWindow* w = window; w != nullptr; w = qv::platform::ParentWindow(w)) {
        if (w == popupWindow)
            return true;
    }
    return false;
}

}  // namespace

void CControlWindowLink::OnMessage(qv::platform::NativeWindow*,
                                   const qv::platform::WindowMessage& message) {
    using qv::platform::MessageKind;
    CGenericDialog* dialog = control_->GetDialog();
    switch (message.kind) {
        case MessageKind::kSetFocus:
            control_->OnFocusChanged(true);
            break;
        case MessageKind::kKillFocus: {
            // Focus moving into the dialog's open pop-up (a drop-down's list) is no loss.
            CGenericDialog* popup = dialog != nullptr ? dialog->GetActivePopup() : nullptr;
            if (popup == nullptr || !IsInsidePopup(message.otherWindow, popup))
                control_->OnFocusChanged(false);
            break;
        }
        case MessageKind::kMouseMove:
            // Mouse moves keep arriving, so the hot test lets only the first one count as
            // entering. While any window holds the capture, the hover state stays as it is.
            if (qv::platform::GetMouseCapture() == nullptr && !control_->IsHot()) {
                control_->SetHot(true);
                control_->OnMouseEnter();
            }
            if (dialog != nullptr) {
                UiPoint point;
                // The dialog decides which control lies under the pointer, which need not be this
                // one, and fills in the point to pass on.
                if (CGenericControl* hit = dialog->HitControl(point))
                    hit->OnSetCursor(point);
            }
            break;
        case MessageKind::kMouseLeave:
            if (qv::platform::GetMouseCapture() == nullptr && control_->IsHot()) {
                control_->SetHot(false);
                control_->OnMouseLeave();
            }
            break;
        default:
            break;
    }
}
