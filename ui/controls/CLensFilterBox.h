#pragma once
// A hue picker for a colour-filter parameter: a strip showing the colour wheel from red
// through yellow, green, cyan, blue and magenta back to red, with a marker at the current
// angle. Clicking or dragging along the strip writes an angle of 0 to 360 into the value.

#include <cstdint>

#include "ui/controls/CFilterParameterControl.h"

class CLensFilterBox : public CFilterParameterControl {
public:
    CLensFilterBox(CGenericContainer* parent, const char16_t* caption, CValue* value);
    ~CLensFilterBox() override;

    const NativeWindowClassInfo* NativeWindowClass() override;
    void RefreshDisplay() override;
    bool IsMouseTarget() override { return true; }
    void OnMouseMove(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void Paint(ControlDraw& draw) override;
    int32_t GetPanelValue() override { return angle; }
    void SetPanelValue(int32_t v) override { angle = v; }

    // The angle under x of the control's own space: the strip runs from x = 2 to W - 2.
    int32_t AngleAt(int32_t x);
    // A control that takes the focus on a press and is notified while dragging; not owned.
    void SetLinkedControl(CGenericControl* control) { linkedControl = control; }
    CGenericControl* GetLinkedControl() const { return linkedControl; }

private:
    // The angle into the edited value, at its current level and the default level.
    void WriteAngle();
    int32_t ShownValue();

    int32_t angle = 0;
    CGenericControl* linkedControl = nullptr;
};
