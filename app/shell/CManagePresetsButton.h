#pragma once
// The preset row's Manage Presets button: its click runs the window's preset manager, after
// which the window's preset drop-down lists the presets again. UI thread only.

#include "ui/controls/CPushButton.h"

class CManagePresetsButton : public CPushButton {
public:
    CManagePresetsButton(CGenericContainer* parent, const char16_t* caption);
    ~CManagePresetsButton() override;

    void OnClick(UiPoint point) override;
};
