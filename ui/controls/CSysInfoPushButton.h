#pragma once
// The "System Info" button: shows the application's system-information dialog over the
// button's dialog, captioned "System Info" and not resizable, and frees it when it closes.
// Nothing happens without an application or when it shows no such dialog. UI thread only.

#include "ui/controls/CPushButton.h"

class CSysInfoPushButton : public CPushButton {
public:
    using CPushButton::CPushButton;
    void OnClick(UiPoint point) override;
};
