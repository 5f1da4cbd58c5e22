#pragma once
// A choice parameter: a caption column and a windowless list box of the value's items. A
// click on the box opens the list; Home, End and the arrow keys and the wheel step through
// the range; every change is notified. An enumeration value lists its item labels.

#include <cstdint>
#include <memory>

#include "ui/controls/CControlComponent.h"
#include "ui/controls/CFilterParameterButton.h"
#include "ui/controls/CValueDropDownBox.h"

class CFilterDropDown : public CFilterParameterButton {
public:
    static constexpr int32_t kLayoutHeight = 23;

    // Bound to the variable, always with a caption label.
    CFilterDropDown(CGenericContainer* parent, const char16_t* caption, int32_t* variable);
    // Bound to the value, with a caption label when the caption is not empty; the second
    // form takes over a box made by the caller (a derived control builds it on itself).
    CFilterDropDown(CGenericContainer* parent, const char16_t* caption, CValue* value);
    CFilterDropDown(CGenericContainer* parent, const char16_t* caption, CValue* value,
                    CValueDropDownBox* box);
    ~CFilterDropDown() override;

    virtual void AddItem(const char16_t* text);
    virtual void AddValueItem(const char16_t* text, int32_t value, bool enabled);
    virtual void AddSeparator();
    virtual void ClearItems();
    virtual void SetBoxValue(int32_t value);
    // Disables the item with the value when remove is set, enables it otherwise.
    virtual void SetItemDisabled(int32_t value, bool remove);
    virtual int32_t GetItemCount();
    virtual void SetLabelWidth(int32_t v) { labelWidth = v; }
    virtual void SetCaptionAlignment(int32_t alignment);

    void SetRect(const UiRect& rect) override;
    // The caption keeps its alignment while the box follows the control's new one.
    void SetStyleValue(int32_t value) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    void OnClick(UiPoint point) override;
    bool OnKeyDown(int32_t key) override;
    void Paint(ControlDraw& draw) override;
    // The box's style, not the button's face style.
    int32_t GetFaceStyle() override { return boxStyle; }
    int32_t& FaceStyleRef() override { return boxStyle; }
    void SetFaceStyle(int32_t v) override { boxStyle = v; }

    CValueDropDownBox* Box() { return box.get(); }
    CLabel* CaptionLabel() { return captionLabel.get(); }

private:
    void SetUp();
    // The value moved to the new one clamped to the range, then notified.
    void MoveTo(int64_t value);

    int32_t boxStyle = 0;
    std::unique_ptr<CValueDropDownBox> box;
    int32_t labelWidth = 80;
    std::unique_ptr<CLabel> captionLabel;
};
