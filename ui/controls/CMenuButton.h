#pragma once
// The arrow button at the right end of a drop-down: its input goes on to the drop-down, and
// the drop-down places it on the square at its right end.

#include "ui/controls/CPushButton.h"

class CGenericDropDown;

class CMenuButton : public CPushButton {
public:
    CMenuButton(CGenericContainer* parent, const char16_t* caption, CGenericDropDown* dropDown);

    void OnClick(UiPoint point) override;
    bool OnKeyDown(int32_t key) override;
    bool OnKeyUp(int32_t key) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    // Placed by the drop-down through Layout.
    void SetRect(const UiRect& rect) override {}
    bool IsTabStop() override { return true; }
    void Paint(ControlDraw& draw) override;

    // The square (right - height, top, right, bottom) of the drop-down's rectangle.
    void Layout();

private:
    CGenericDropDown* dropDown;
};
