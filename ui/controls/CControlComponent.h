#pragma once
// A windowless piece of a control (a caption, a slider's bar, a scroll bar, an edit field):
// a rectangle relative to its owner control's top-left corner, painted through the owner's
// surface while the owner paints, fed with the mouse and key events the owner forwards.
// Components belong to the control that makes them and are deleted through this class.

#include <cstdint>
#include <string>

#include "ui/controls/UiGeometry.h"

class CGenericControl;
class ControlDraw;

class CControlComponent {
public:
    explicit CControlComponent(CGenericControl* owner) : owner(owner) {}
    virtual ~CControlComponent() = default;
    CControlComponent(const CControlComponent&) = delete;
    CControlComponent& operator=(const CControlComponent&) = delete;

    virtual const UiRect& GetRect() { return rect; }
    virtual void SetRect(const UiRect& r) { rect = r; }
    // The rectangle in the owner window's coordinates: moved by the top-left corner of the
    // owner's paint rectangle.
    virtual void GetWindowRect(UiRect& out);
    virtual void Paint(ControlDraw& draw) {}
    virtual void OnMouseMove(UiPoint point) {}
    virtual void OnLButtonUp(UiPoint point) {}
    virtual void OnLButtonDown(UiPoint point) {}
    virtual void OnMouseDrag(UiPoint point) {}
    virtual bool OnSetCursor(UiPoint point) { return false; }
    virtual bool OnKeyDown(int32_t key) { return false; }
    // Inside GetWindowRect, all four edges included.
    virtual bool HitTest(UiPoint point);
    virtual bool GetStateFlag() { return stateFlag; }
    virtual void SetStateFlag(bool value) { stateFlag = value; }
    // The owner's caption, or null without owner.
    virtual const char16_t* GetText();
    // The owner's style value (its text alignment), 0 without owner.
    virtual int32_t GetAlignment();
    virtual int32_t GetFontKind();
    virtual CGenericControl* GetOwner() { return owner; }

protected:
    bool stateFlag = false;
    UiRect rect;
    CGenericControl* owner;
};

// A text component: its own text and alignment, or its owner's.
class CLabel : public CControlComponent {
public:
    static constexpr int32_t kOwnersAlignment = -1;

    using CControlComponent::CControlComponent;

    // Null empties the label.
    virtual void SetText(const char16_t* value);
    virtual void SetAlignment(int32_t value) { alignment = value; }
    const char16_t* GetText() override;
    int32_t GetAlignment() override;
    // The text vertically centred in the rectangle, in the text colour (lightened while the
    // owner is highlighted, the disabled colour while the owner is disabled).
    void Paint(ControlDraw& draw) override;

private:
    std::u16string text;
    int32_t alignment = kOwnersAlignment;
};
