#pragma once
// The titled parameter group of the filter windows: a container that stacks its children
// vertically (or horizontally), paints one of seven looks (0 to 6), and carries a caption
// strip into which small image buttons can be put. A collapsible group toggles 200 ms after
// a click on its arrow (a second click within that time cancels the toggle); its collapsed
// state lives in one bit of the preference 'prCg', handed out in the order the window
// creates its collapsible groups.

#include <cstdint>
#include <memory>

#include "foundation/CTimer.h"
#include "ui/controls/CGenericButton.h"
#include "ui/controls/CGenericContainer.h"

class CFilterParamGroup;
class CValue;

// The caption strip of a titled group: a container laid out in its own mode (4, right to
// left, unless set) over the group's caption band.
class CFilterParamGroupCaption : public CGenericContainer {
public:
    explicit CFilterParamGroupCaption(CFilterParamGroup* group);
    ~CFilterParamGroupCaption() override;

    virtual int32_t GetStyle() { return style; }
    virtual int32_t& StyleRef() { return style; }
    virtual void SetStyle(int32_t v) { style = v; }
    // The group's background, or its frame colour for the style-0 look.
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;

private:
    CFilterParamGroup* group;
    int32_t style = 4;
};

// The pending toggle of a group.
class CFilterParamGroupTimer : public qv::util::CTimer {
public:
    explicit CFilterParamGroupTimer(CFilterParamGroup* owner) : owner(owner) {}
    ~CFilterParamGroupTimer() override;
    void OnTimer() override;

private:
    CFilterParamGroup* owner;
};

// The image button of a caption strip.
class CImagePushButton : public CGenericButton {
public:
    using CGenericButton::CGenericButton;
    ~CImagePushButton() override;
};

class CFilterParamGroup : public CGenericContainer {
public:
    static constexpr int32_t kToggleMilliseconds = 200;
    // The bits of 'prCg' the collapse states can take.
    static constexpr int32_t kCollapseBits = 31;

    CFilterParamGroup(CGenericContainer* parent, const char16_t* title);
    ~CFilterParamGroup() override;

    virtual int32_t GetStyle() { return style; }
    virtual int32_t& StyleRef() { return style; }
    virtual void SetStyle(int32_t v) { style = v; }
    virtual int32_t GetCornerDiameter() { return cornerDiameter; }
    virtual int32_t& CornerDiameterRef() { return cornerDiameter; }
    virtual void SetCornerDiameter(int32_t v) { cornerDiameter = v; }
    virtual int32_t GetLeadPadding() { return leadPadding; }
    virtual int32_t& LeadPaddingRef() { return leadPadding; }
    virtual void SetLeadPadding(int32_t v) { leadPadding = v; }
    virtual int32_t GetGap() { return gap; }
    virtual int32_t& GapRef() { return gap; }
    virtual void SetGap(int32_t v) { gap = v; }
    virtual int32_t GetFramePadding() { return framePadding; }
    virtual int32_t& FramePaddingRef() { return framePadding; }
    virtual void SetFramePadding(int32_t v) { framePadding = v; }
    virtual int32_t GetEndPadding() { return endPadding; }
    virtual int32_t& EndPaddingRef() { return endPadding; }
    virtual void SetEndPadding(int32_t v) { endPadding = v; }
    // 0 stacks the children vertically, 1 horizontally.
    virtual int32_t GetDirection() { return direction; }
    virtual int32_t& DirectionRef() { return direction; }
    virtual void SetDirection(int32_t v) { direction = v; }
    virtual bool IsCreated() { return created; }
    virtual bool& CreatedRef() { return created; }
    virtual void SetCreated(bool v) { created = v; }
    virtual CFilterParamGroupCaption* GetCaptionStrip() { return captionStrip; }
    virtual void SetCaptionStrip(CFilterParamGroupCaption* strip) { captionStrip = strip; }
    virtual bool IsCollapsible() { return collapsible; }
    virtual void SetCollapsible(bool v) { collapsible = v; }
    virtual bool IsOutlined() { return outlined; }
    virtual void SetOutlined(bool v) { outlined = v; }
    virtual bool IsPinned() { return pinned; }
    virtual void SetPinned(bool v) { pinned = v; }
    virtual bool IsNoAutoLayout() { return noAutoLayout; }
    virtual void SetNoAutoLayout(bool v) { noAutoLayout = v; }
    virtual int32_t GroupQuery() { return 0; }
    // A 17 x 17 image button in the caption strip; null for an untitled group.
    virtual CImagePushButton* AddCaptionButton(int32_t commandId, int64_t image,
                                               int64_t disabledImage, const char16_t* tooltip);
    virtual uint32_t* GetGroupColor(uint32_t& out, ControlDraw& surface);
    virtual uint32_t* GetFrameColor(uint32_t& out, ControlDraw& surface);
    // Adds the control to the caption strip; deletes it when there is none.
    virtual CGenericControl* AddToCaptionStrip(CGenericControl* control);
    virtual int32_t GetCaptionHeight();

    const NativeWindowClassInfo* NativeWindowClass() override;
    void SetRect(const UiRect& rect) override;
    void Create(bool refresh) override;
    void Show(bool visible) override;
    int32_t GetLayoutHeight() override;
    int32_t GetLayoutWidth() override;
    bool IsMouseTarget() override { return true; }
    void SetAuxValue(int32_t value) override {}
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;
    void OnLButtonUp(UiPoint point) override;
    void OnLButtonDblClk(UiPoint point) override;
    void Paint(ControlDraw& surface) override;
    void PaintContent(ControlDraw& surface) override;

    void SetFramed(bool v) { framed = v; }
    void SetKeepFramePadding(bool v) { keepFramePadding = v; }
    void SetCaptionStyle(int32_t v);
    // Shows the new state, lays the window out again and keeps the state in 'prCg'.
    void SetExpanded(bool value);
    bool IsExpanded() const { return expanded; }
    // Takes the next collapse bit and collapses the group when 'prCg' has it set.
    void RegisterCollapseState();
    int32_t GetCollapseBit() const { return collapseBit; }
    void SetLayoutPending(bool v) { layoutPending = v; }
    bool IsTogglePending() const { return toggleTimer != nullptr; }
    // Collapses the last collapsible child group (searching child groups first when
    // recursive) or lets a tab bar among the children collapse one of its pages; true when
    // something was collapsed.
    bool CollapseLastExpanded(bool recursive);
    const UiRect& GetToggleRect() const { return toggleRect; }

private:
    bool IsButtonBar();
    bool HasPadding() const { return framed || keepFramePadding; }
    int32_t FarPadding() const { return endPadding != -1 ? endPadding : framePadding; }
    // The area the children are laid out in for the rectangle.
    UiRect ChildArea(const UiRect& rect);
    // The bounds of the children laid out in the group's rectangle, the caption strip held
    // still while they are measured.
    UiRect ChildBounds();
    void ToggleSoon();
    // The 'prCg' entry of the application's preferences, null when there is none.
    CValue* CollapsePreference();
    void PaintCaption(ControlDraw& draw, UiRect band, int32_t arrowRight, bool shadow, bool upper,
                      int32_t fontKind);

    int32_t style = 0;
    int32_t cornerDiameter = 0;
    int32_t leadPadding = 0;
    int32_t gap = 2;
    int32_t framePadding = 5;
    int32_t endPadding = -1;
    int32_t direction = 0;
    bool created = false;
    CFilterParamGroupCaption* captionStrip = nullptr;
    bool collapsible = false;
    bool outlined = true;
    bool pinned = false;
    bool noAutoLayout = false;
    bool framed = true;
    bool keepFramePadding = false;
    bool expanded = true;
    int32_t collapseBit = -1;
    UiRect toggleRect;
    bool layoutPending = false;
    std::unique_ptr<CFilterParamGroupTimer> toggleTimer;
};

class CTabBar;

// A group with the title made on the container and added to it; null when refused.
CFilterParamGroup* AddFilterParamGroup(CGenericContainer* container, const char16_t* title);
// A tab bar made on the container and added to it; null when refused.
CTabBar* AddTabBar(CGenericContainer* container);
