#pragma once
// A button of the filter window's built-in preset row. The buttons of a row share the
// window's selected-preset variable as a radio group: a click applies the button's preset
// to the session, records its id in the session value 'stvS' and tells the window that the
// values changed; the button whose id the variable holds draws its caption highlighted.
// Until it is given a preset id (-1) the button is a plain radio box. UI thread only.

#include <cstdint>
#include <string>

#include "ui/controls/CFilterCheckbox.h"

namespace dusmere {

class CFilterPresetButton : public CFilterCheckbox {
public:
    static constexpr int32_t kNoPreset = -1;
    // The session value that keeps the id of the preset last applied.
    static constexpr uint32_t kSelectionKey = 0x73747653;  // 'stvS'

    CFilterPresetButton(CGenericContainer* parent, const char16_t* caption, int32_t* selected);
    ~CFilterPresetButton() override;

    // The preset id is the box's checked value.
    int32_t GetPresetId() { return GetCheckedValue(); }
    void SetPresetId(int32_t id) { SetCheckedValue(id); }

    // The built-in preset with the id goes to the session and 'stvS' at the default level,
    // and the control's window hears of the change; nothing outside a photo application.
    static void ApplyBuiltinPreset(CGenericControl* control, int32_t id);

    void OnClick(UiPoint point) override;
    // Caption in theme colour 1 while selected, the default caption colour otherwise.
    void Paint(ControlDraw& draw) override;

    virtual const std::u16string& GetPresetName() { return presetName; }
    virtual void SetPresetName(const std::u16string& name) { presetName = name; }
    virtual void SetPresetName(const char16_t* name) { presetName = name ? name : u""; }
    virtual const std::u16string& GetPresetPath() { return presetPath; }
    virtual void SetPresetPath(const std::u16string& path) { presetPath = path; }
    virtual void SetPresetPath(const char16_t* path) { presetPath = path ? path : u""; }

private:
    std::u16string presetName;
    std::u16string presetPath;
};

}  // namespace dusmere
