/*
 * Picks checkedImage while checked, unless it is 0.
 */
#include "ui/controls/CImageCheckButton.h"

int64_t CImageCheckButton::GetImage() {
    return IsChecked() && checkedImage != 0 ? checkedImage : CImageCheckbox::GetImage();
}
