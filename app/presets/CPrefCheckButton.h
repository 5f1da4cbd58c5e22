#pragma once
// The preference check boxes: 32 x 32 skinned boxes bound to one value, drawn as the empty
// box while unchecked and as the box with its check mark while checked. A click makes any
// value other than 1 into 1 and 1 into 0, and tells the dialog. The save-preset dialog's
// subset boxes are the same control (CSaveParamCheckButton).

#include <cstdint>

#include "ui/controls/CFilterCheckbox.h"

class CPrefCheckButton : public CImageCheckbox {
public:
    static constexpr int32_t kSize = 32;
    static constexpr int64_t kUncheckedImage = 10004;
    static constexpr int64_t kCheckedImage = 20004;

    CPrefCheckButton(CGenericContainer* parent, CValue* value);

    int64_t GetImage() override;
    int64_t GetDisabledImage() override { return GetImage(); }
};

// A settings subset's box of the save-preset dialog.
using CSaveParamCheckButton = CPrefCheckButton;

// The box of a consent preference, which holds -1 until the user was asked: unchecked for
// -1 and 0; the first click gives 1, the next 0.
class CDCCheckBox : public CPrefCheckButton {
public:
    using CPrefCheckButton::CPrefCheckButton;
};
