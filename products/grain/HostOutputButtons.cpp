/*
 * Builds the row's three image buttons through one helper, so they share size and images and
 * differ only in label, key, radio mode and checked value.
 */
#include "products/grain/HostOutputButtons.h"

#include "foundation/FourCC.h"
#include "ui/controls/CImageCheckButton.h"

namespace kelvadi {

namespace {

constexpr int32_t kButtonSize = 34;
constexpr int64_t kUncheckedImage = 10004;
constexpr int64_t kCheckedImage = 20004;

CImageCheckButton* AddOutputButton(CGenericContainer& row, CValueList& list, const char16_t* label,
                                   uint32_t key, bool radio, int32_t onValue) {
    CImageCheckButton* button = row.AddImageCheckButton(label, key, list);
    // Without a button there is nothing to set up: the null goes back to the caller, and the
    // remaining buttons are still added.
    if (button == nullptr) {
        return nullptr;
    }
    button->SetRadioMode(radio);
    button->SetCheckedValue(onValue);
    button->SetWidth(kButtonSize);
    button->SetHeight(kButtonSize);
    button->SetImage(kUncheckedImage);
    button->SetCheckedImage(kCheckedImage);
    return button;
}

}  // namespace

HostOutputButtons AddHostOutputButtons(CGenericContainer& row, CValueList& list) {
    HostOutputButtons buttons;
    // Both layer buttons edit 'pdOu': value 0 checks this one, value 1 the next.
    buttons.sameLayer = AddOutputButton(row, list, u"Same\nLayer", qv::FourCC("pdOu"), true, 0);
    buttons.newLayer = AddOutputButton(row, list, u"New\nLayer", qv::FourCC("pdOu"), true, 1);
    buttons.outputAll = AddOutputButton(row, list, u"Ouput\nAll", qv::FourCC("pdOp"), false, 1);
    return buttons;
}

}  // namespace kelvadi
