#include "ui/controls/CControlWindowLink.h"

#include "ui/controls/CGenericControl.h"
#include "ui/controls/WinControlDC.h"

void CControlWindowLink::OnPaintWindow(qv::platform::NativeWindow*, qv::platform::Canvas& canvas) {
    if (!control_->IsOwnerDrawn())
        return;
    WinControlDC surface(control_, &canvas);
    surface.ApplyDisplayScale();
    UiRect paintRect;
    control_->GetPaintRect(paintRect);
    uint32_t background = 0;
    surface.FillRect(paintRect, *control_->GetBackgroundColor(background, surface));
    if (control_->IsDrawingEnabled())
        control_->Paint(surface);
}
