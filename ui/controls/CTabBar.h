#pragma once
// A row of tabs drawn by one owner-drawn bar. The bar has its own child window; the tabs
// are windowless controls that the bar lays out and paints at every paint. A tab usually
// has a page, a parameter group in a page host that the bar makes beside itself in its
// parent container; selecting a tab shows its page and hides the others. Tabs of a closable
// bar carry a small close button whose click reaches OnCloseTab.

#include <cstdint>
#include <string>

#include "ui/controls/CGenericContainer.h"
#include "ui/controls/CPushButton.h"

class CFilterParamGroup;
class CTabBar;
class CTabStrip;

// The close button of a tab: outside the control tree and never a window; the bar places
// it in its own coordinates, paints it and hands it the mouse.
class CTabCloseButton : public CPushButton {
public:
    explicit CTabCloseButton(CTabStrip* tab);

    bool IsEnabled() override;
    bool IsHighlighted() override { return hot; }
    bool IsPressed() override { return pressed; }
    void OnClick(UiPoint point) override { clicked = true; }
    void PaintCaption(ControlDraw& draw, const UiRect& rect) override;
    // The tab's ground, which the button stands on.
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;

    CTabStrip* GetTab() const { return tab; }

    bool pressed = false;
    bool hot = false;
    bool clicked = false;

private:
    CTabStrip* tab;
};

// One tab: a caption, the caller's data, an optional page and the close button.
class CTabStrip : public CGenericControl {
public:
    CTabStrip(CTabBar* bar, const char16_t* text, void* userData);

    // A tab has no window; showing, enabling and refreshing reach its page only.
    void Create(bool refresh) override {}
    void Show(bool visible) override;
    void Enable(bool enabled) override;
    void RefreshDisplay() override;

    void* GetUserData() const { return userData; }
    CFilterParamGroup* GetPage() const { return page; }
    void SetPage(CFilterParamGroup* group) { page = group; }
    CTabCloseButton& GetCloseButton() { return closeButton; }

private:
    void* userData;
    CFilterParamGroup* page = nullptr;  // owned by the page host
    CTabCloseButton closeButton;
};

class CTabBar : public CGenericContainer {
public:
    explicit CTabBar(CGenericContainer* parent);

    virtual bool IsClosable() { return closable; }
    virtual bool& ClosableRef() { return closable; }
    virtual void SetClosable(bool v) { closable = v; }
    virtual bool HasTopLine() { return topLine; }
    virtual bool& TopLineRef() { return topLine; }
    virtual void SetTopLine(bool v) { topLine = v; }
    virtual CGenericContainer* GetPageHost() { return pageHost; }
    virtual void SetPageHost(CGenericContainer* host) { pageHost = host; }
    // The close button of the tab at index was clicked. Empty here.
    virtual void OnCloseTab(int32_t index) {}
    virtual void DrawTab(ControlDraw& draw, CTabStrip* tab, const char16_t* text,
                         const UiRect& rect, bool selected, int32_t index);
    virtual CGenericContainer* EnsurePageHost();
    virtual void SetPageHeight(int32_t height);
    // Null when the tab cannot be added.
    virtual CTabStrip* AddTab(const char16_t* text, void* userData, const char16_t* tooltip,
                              bool withPage);
    virtual bool SelectTab(int32_t index);
    // The tab's data when userData is set, else its caption; null for an index off the tabs.
    virtual const void* GetTabText(int32_t index, bool userData);
    virtual int32_t GetSelectedIndex() { return selectedIndex; }
    virtual void SetSelectedIndex(int32_t index) { selectedIndex = index; }
    // The tabs do not scroll.
    virtual void ScrollToTab(int32_t index, bool redraw) {}
    // Collapses the last expanded group of the first tab with the tallest page; tabs
    // without a page are passed over.
    virtual bool CollapseTallestPage();
    virtual bool CollapseLastExpandedGroup(CTabStrip* tab);

    const NativeWindowClassInfo* NativeWindowClass() override;
    void SetRect(const UiRect& rect) override;
    void Create(bool refresh) override;
    void Show(bool visible) override;
    // The bar's own tooltip; the text shown follows the tab under the mouse.
    void SetTooltipText(const char16_t* text) override;
    using CGenericControl::GetTooltipText;
    // The tooltip of the tab under the point (edges included), else the bar's own.
    const std::u16string& GetTooltipText(UiPoint point);
    using CGenericControl::CopyRect;
    // The rectangle of the tab under the point, else the bar's.
    void CopyRect(UiPoint point, UiRect& out);
    void Paint(ControlDraw& draw) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnMouseMove(UiPoint point) override;
    void OnMouseLeave() override;
    void OnRButtonDown(UiPoint point) override;
    bool IsMouseTarget() override { return true; }

    CTabStrip* GetTab(int32_t index);
    int32_t GetPageHeight() const { return pageHeight; }
    int32_t GetLeftMargin() const { return leftMargin; }
    void SetLeftMargin(int32_t v) { leftMargin = v; }
    int32_t GetTabHeight() const { return tabHeight; }
    void SetTabHeight(int32_t v) { tabHeight = v; }

private:
    // Sizes and places every tab and decides which close buttons show, as the paint needs.
    void LayoutTabs(const UiRect& paint);
    // The tab under the point, and its index; null when none is.
    CTabStrip* TabAt(UiPoint point, int32_t* index = nullptr);
    // The first tab whose close button shows and holds the point.
    CTabCloseButton* CloseButtonAt(UiPoint point);
    int32_t IndexOf(CTabStrip* tab);

    bool closable = false;
    bool topLine = true;
    CGenericContainer* pageHost = nullptr;
    int32_t selectedIndex = 0;
    int32_t leftMargin = 6;
    int32_t tabHeight = 32;
    int32_t pageHeight = 0;
    std::u16string ownTooltip;
};
