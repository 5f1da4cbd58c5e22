#pragma once
// The portrait filter window's own controls: the auto-mask switch (Auto and Custom), the On
// and Off switches of the sections, the picker buttons that light up in the colour theme,
// the button that opens the preset manager, the enhancement preset drop-down and the
// portrait size slider that names its size; and the two container helpers that add the
// switches and the picker buttons. UI thread only.

#include <cstdint>
#include <string>

#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"

class CValueList;

namespace velisse {

// Bound to 'vlMn' with the checked value 1: a click switches between Auto (1) and Custom (2),
// from Last Used (0) to Auto, and sends its command (the window re-applies the automatic
// mask values); in radio mode it selects its checked value as a check box does.
class CAutoMaskCheckBox : public CImageCheckbox {
public:
    static constexpr int32_t kAuto = 1;
    static constexpr int32_t kCustom = 2;

    CAutoMaskCheckBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CAutoMaskCheckBox() override;

    // "AutoMask On" while checked, else "AutoMask Off".
    const std::u16string& GetText() override;
    void OnClick(UiPoint point) override;
};

// A section's switch: "On" while checked, else "Off".
class COnOffCheckBox : public CImageCheckbox {
public:
    COnOffCheckBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~COnOffCheckBox() override;

    const std::u16string& GetText() override;
};

// The pick and expand buttons: in the colour theme 1 a checked button shows its image
// 1000 further on (10008 becomes 11008).
class CPickerButton : public CImageCheckbox {
public:
    static constexpr uint32_t kThemePreference = 0x7072546D;  // 'prTm'

    CPickerButton(CGenericContainer* parent, const char16_t* caption, int32_t* variable);
    ~CPickerButton() override;

    // (i mod 1000) + (i div 10000) x 10000 for the normal image i, plus 1000 when the theme
    // is 1 and the button is checked.
    static int64_t ThemedImage(int64_t image, int32_t theme, bool checked);
    // The image painted: the normal image themed by 'prTm' and the checked state.
    int64_t GetImage() override;
};

// The enhancement presets (Glamour, Tones, High Key, Low Key) on the window's current
// enhancement preset key: choosing one records it in 'stvS', applies it and publishes the
// window's values; "Custom" (0) applies nothing.
class CFilterEnhPresetDropDown : public CFilterDropDown {
public:
    CFilterEnhPresetDropDown(CGenericContainer* parent, const char16_t* caption, int32_t* variable);
    ~CFilterEnhPresetDropDown() override;

    void NotifyValueChanged() override;
    // The size goes to the caption label, when there is one.
    void SetLabelWidth(int32_t width) override;
};

// 'stnP': "Auto" at 0, then "Small", "Medium" and "Large" by thirds of the range.
class CPortaitSizeSlider : public CFilterSliderWithText {
public:
    CPortaitSizeSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                       int32_t kind);
    ~CPortaitSizeSlider() override;

    // With t = (max - min) / 3: "Auto" for 0 while zero means automatic, "Small" up to t,
    // "Medium" up to 2t, "Large" above.
    static const char16_t* SizeText(int32_t value, int32_t min, int32_t max, bool zeroIsAuto);
    void UpdateText() override;
};

// A picker button on the variable with the caption, added to the container (null when
// refused).
CPickerButton* AddPickerButton(CGenericContainer* container, const char16_t* caption,
                               int32_t* variable);
// A switch for the key's value in the list, captioned with the caption or the value's own
// name; none when the list lacks the key or the container refused it.
COnOffCheckBox* AddOnOffCheckBox(CGenericContainer* container, const char16_t* caption,
                                 uint32_t key, CValueList& values);

}  // namespace velisse
