/*
 * Fixes the box at kSize square and picks its picture from the checked state.
 */
#include "app/presets/CPrefCheckButton.h"

CPrefCheckButton::CPrefCheckButton(CGenericContainer* parent, CValue* value)
    : CImageCheckbox(parent, u"", value) {
    SetWidth(kSize);
    SetHeight(kSize);
}

int64_t CPrefCheckButton::GetImage() {
    return IsChecked() ? kCheckedImage : kUncheckedImage;
}
