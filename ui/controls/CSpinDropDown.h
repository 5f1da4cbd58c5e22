#pragma once
// A drop-down with two step buttons in its caption area: back on the left half, forward on
// the right half, beside the arrow button and its list. Derived drop-downs say whether and
// how they step.

#include "ui/controls/CGenericDropDown.h"
#include "ui/controls/CPushButton.h"

class CMenuButton;
class CSpinDropDown;

class CSpinDropDownButton : public CPushButton {
public:
    CSpinDropDownButton(CGenericContainer* parent, CSpinDropDown* owner, bool isForward);

    void OnLButtonDown(UiPoint point) override;
    void OnClick(UiPoint point) override;
    // Placed by Layout.
    void SetRect(const UiRect& rect) override {}
    void Paint(ControlDraw& draw) override;

    // The back button takes the left half of the owner's caption area, the forward button
    // the right half.
    void Layout();
    // Steps the owner when it can step this button's way.
    void Step();
    bool IsForward() const { return isForward; }

private:
    CSpinDropDown* owner;
    bool isForward;
};

class CSpinDropDown : public CGenericDropDown {
public:
    CSpinDropDown(CGenericContainer* parent, const char16_t* caption, CGenericDialog* ownerDialog);

    virtual void StepForward() = 0;
    virtual void StepBack() = 0;
    virtual bool CanStepForward() = 0;
    virtual bool CanStepBack() = 0;
    virtual bool HasSteps() { return CanStepForward() || CanStepBack(); }

    void SetRect(const UiRect& rect) override;
    void Enable(bool enabled) override;
    void Show(bool visible) override;
    void RefreshDisplay() override;

    // Each step button is enabled when the drop-down is and it can step its way; the arrow
    // button when either way is possible.
    void UpdateButtonStates();
    void SetButtonsImageMargin(int32_t margin);
    void SetButtonsFaceStyle(int32_t style);
    CSpinDropDownButton* GetForwardButton() { return forwardButton; }
    CSpinDropDownButton* GetBackButton() { return backButton; }

private:
    template <typename Work>
    void ForEachButton(Work work);

    CSpinDropDownButton* forwardButton = nullptr;
    CSpinDropDownButton* backButton = nullptr;
};
