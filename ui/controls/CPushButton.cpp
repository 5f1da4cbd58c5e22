/*
 * Gives a default button its emphasised look and lets the OK and Cancel buttons end their dialog,
 * provided there is one and it agrees.
 */
#include "ui/controls/CPushButton.h"

#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"

CPushButton::CPushButton(CGenericContainer* parent, const char16_t* caption)
    : CGenericButton(parent, caption) {
    SetStyleValue(1);  // centred caption
}

uint32_t* CPushButton::GetFocusColor(uint32_t& out, ControlDraw& draw) {
    // The twice lightened theme colour marks the default button only while it lacks the focus;
    // with the focus it looks like other buttons.
    if (isDefault && !HasFocus()) {
        uint32_t theme = 0, once = 0;
        return draw.LightenColor(out, *draw.LightenColor(once, *draw.ThemeColor8(theme)));
    }
    return CGenericButton::GetFocusColor(out, draw);
}

bool CPushButton::IsEmphasized() {
    return HasFocus() || isDefault;
}

void COKButton::OnClick(UiPoint) {
    CGenericDialog* dialog = GetDialog();
    if (dialog != nullptr && dialog->CanOK())
        dialog->EndDialog(1);
}

void CCancelButton::OnClick(UiPoint) {
    CGenericDialog* dialog = GetDialog();
    if (dialog != nullptr && dialog->CanCancel(false))
        dialog->EndDialog(2);
}
