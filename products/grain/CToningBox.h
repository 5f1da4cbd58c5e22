#pragma once
// The split-toning balance strip of the film-grain window: a horizontal gradient from the
// highlights' toning colour to the shadows' with a marker at the mid point 'kdSm'. Clicking
// or dragging along its middle half sets the mid point (-100 .. 100); the window fills the
// two toning curves the gradient is coloured from (BuildToningCurves).

#include <cstdint>

#include "products/grain/ToneCurves.h"
#include "ui/controls/CFilterParameterControl.h"

namespace kelvadi {

// A colour in 16-bit components (0..65535 each).
struct Colour16 {
    int32_t red, green, blue;
    bool operator==(const Colour16&) const = default;
};

// The two ends of the strip for the mid point v: the left one is a mid grey tinted by the
// curves' level-255 entries, the right one black tinted by their level-0 entries.
struct ToningGradient {
    Colour16 left;
    Colour16 right;
};
ToningGradient ComputeToningGradient(int32_t midPoint, const ToningCurves& curves);

class CToningBox;
// Fills the box's two curves from the list's toning values; nothing without a box.
void ComputeToningCurves(CToningBox* box, const CValueList& values);

class CToningBox : public CFilterParameterControl {
public:
    CToningBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CToningBox() override;

    const NativeWindowClassInfo* NativeWindowClass() override;
    void RefreshDisplay() override;
    bool IsMouseTarget() override { return true; }
    void OnMouseMove(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void Paint(ControlDraw& draw) override;
    int32_t GetPanelValue() override { return value; }
    void SetPanelValue(int32_t v) override { value = v; }

    // The mid point under x of the box's own space: the middle half of the box spans
    // -100 .. 100, the outer quarters give the limits.
    int32_t ValueAt(int32_t x);
    // The balance slider, told about changes made with the mouse; not owned.
    void SetLinkedControl(CGenericControl* control) { linkedControl = control; }
    CGenericControl* GetLinkedControl() const { return linkedControl; }
    ToningCurves& Curves() { return curves; }

private:
    // The value into the edited value, at its current level and the default level.
    void WriteValue();
    void NotifyWindow();
    int32_t ShownValue();

    int32_t value = 0;
    CGenericControl* linkedControl = nullptr;
    ToningCurves curves;
};

}  // namespace kelvadi
