#pragma once
// The slider row of the filter windows, painted by one control into its own window: a
// caption at the left, a slider bar, a numeric edit box and, for percentages, a "%" unit
// column at the right, all editing one bound value. Presses, drags and releases go to the
// part under the pointer (the bar keeps a drag it started); every change of the value is
// notified, a drag on every intermediate value. CFilterSliderWithText adds a line of text
// under the bar that a product class writes.

#include <cstdint>
#include <memory>

#include "ui/controls/CFilterTrackBar.h"
#include "ui/controls/CSliderBar.h"
#include "ui/controls/CValueEditBox.h"

class CFilterSlider : public CFilterTrackBar {
public:
    static constexpr int32_t kRowHeight = 26;

    // Bound to the variable with its own limits.
    CFilterSlider(CGenericContainer* parent, const char16_t* caption, int32_t* variable,
                  const char16_t* tooltip, int32_t min, int32_t max, int32_t unused, int32_t kind);
    // Bound to the value; kind -1 takes the value's own.
    CFilterSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                  int32_t kind = 0);
    ~CFilterSlider() override;

    virtual bool GetEditFlag() { return editFlag; }
    virtual void SetEditFlag(bool v) { editFlag = v; }
    virtual bool IsWideUnit() { return wideUnit; }
    virtual void SetWideUnit(bool v) { wideUnit = v; }
    virtual void SetLabelWidth(int32_t v) { labelWidth = v; }
    virtual void SetEditWidth(int32_t v) { editWidth = v; }

    void SetRect(const UiRect& rect) override;
    void Enable(bool enabled) override;
    bool IsTabStop() override { return true; }
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    bool OnKeyDown(int32_t key) override;
    bool OnSetCursor(UiPoint point) override;
    void Paint(ControlDraw& draw) override;

    // The track's colours: left end, middle, right end.
    void SetTrackColors(const uint32_t& low, const uint32_t& middle, const uint32_t& high);
    // The middle becomes white.
    void SetTrackGradient(const uint32_t& low, const uint32_t& high);
    void SetTrackFillMode(int32_t mode);

    CSliderBarTouch& Bar() { return *bar; }
    CValueEditBox& EditBox() { return *editBox; }
    CLabel& Caption() { return *caption; }
    CLabel* UnitLabel() { return unitLabel.get(); }
    void SetUnitColumn(bool v) { unitColumn = v; }

protected:
    // The parts of the row after the bound base is made.
    void MakeParts();
    // Whether a gesture reaches the parts at all.
    bool TakesPointer();
    // Notifies when the value differs from the one before the gesture.
    void NotifyIfChanged(int32_t before);
    void PaintParts(ControlDraw& draw);
    int32_t GetLabelWidthValue() const { return labelWidth; }
    bool HasUnitColumn() const { return unitColumn; }

    bool editFlag = false;
    bool wideUnit = false;
    bool dragging = false;
    int32_t labelWidth = 80;
    int32_t editWidth = 40;
    std::unique_ptr<CLabel> caption;
    std::unique_ptr<CLabel> unitLabel;
    std::unique_ptr<CValueEditBox> editBox;
    bool unitColumn = true;
    std::unique_ptr<CSliderBarTouch> bar;
};

class CFilterSliderWithText : public CFilterSlider {
public:
    static constexpr int32_t kTextRowHeight = 44;

    CFilterSliderWithText(CGenericContainer* parent, const char16_t* caption, CValue* value,
                          int32_t kind);
    ~CFilterSliderWithText() override;

    // Writes the text label's content.
    virtual void UpdateText() = 0;

    void SetRect(const UiRect& rect) override;
    void Paint(ControlDraw& draw) override;

    CLabel& TextLabel() { return *textLabel; }

private:
    std::unique_ptr<CLabel> textLabel;
};
