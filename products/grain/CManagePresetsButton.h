#pragma once
// The film-grain window's "Manage Presets" button: a click runs the preset manager over the
// window, and afterwards the window's preset drop-down lists the presets anew, since the
// manager may have renamed, deleted, imported them or changed their folder. UI thread only.

#include "ui/controls/CPushButton.h"

namespace kelvadi {

class CManagePresetsButton : public CPushButton {
public:
    using CPushButton::CPushButton;
    ~CManagePresetsButton() override;
    void OnClick(UiPoint point) override;

    // The manager's title.
    static constexpr char16_t kTitle[] = u"Preset Manager";
};

}  // namespace kelvadi
