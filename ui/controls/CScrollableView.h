#pragma once
// A button-based control with a scrolled content area: it owns a horizontal and a vertical
// scroll bar on two position values, shows each bar only while the content is larger than
// the view along that bar, converts window points to content points and hands painting and
// mouse events of the content area to the operations derived controls implement.

#include <cstdint>

#include "foundation/CValue.h"
#include "ui/controls/CGenericButton.h"
#include "ui/controls/CScrollBar.h"
#include "ui/controls/CValueHolder.h"

class CScrollableView : public CGenericButton {
public:
    static constexpr int32_t kBarThickness = 17;

    CScrollableView(CGenericContainer* parent, const char16_t* caption);
    ~CScrollableView() override;

    // Content hooks; the view itself does nothing in them.
    virtual void PaintScrolledContent(ControlDraw& draw, int32_t scrollX, int32_t scrollY,
                                      int32_t visibleWidth, int32_t visibleHeight) {}
    virtual void OnContentLButtonDown(UiPoint point, UiPoint content) {}
    virtual void OnContentLButtonUp(UiPoint point, UiPoint content) {}
    virtual void OnContentMouseMove(UiPoint point, UiPoint content) {}
    virtual void OnContentMouseEnter() {}
    virtual void OnContentMouseLeave() {}
    virtual void OnContentDrag(UiPoint point, UiPoint content) {}
    virtual void OnContentDblClick(UiPoint point, UiPoint content) {}
    virtual void PaintBackground(ControlDraw& draw) {}

    void SetRect(const UiRect& rect) override;
    void OnMouseMove(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnMouseLeave() override;
    void OnMouseEnter() override;
    void OnLButtonDblClk(UiPoint point) override;
    void Paint(ControlDraw& draw) override;

    void SetContentSize(int32_t contentWidth, int32_t contentHeight);
    // Clamped to each position's range.
    void ScrollTo(int32_t x, int32_t y);
    UiPoint GetScrollPos();
    // The visible part of the content: the paint rectangle less each shown bar.
    void GetViewSize(int32_t& viewWidth, int32_t& viewHeight);
    // The point plus the scroll position, less the paint rectangle's top-left.
    UiPoint ContentPoint(UiPoint point);
    // Ranges, page sizes and places of the two bars from the content and view sizes.
    void UpdateScrollBars();

    CScrollBar& HorizontalBar() { return horizontalBar; }
    CScrollBar& VerticalBar() { return verticalBar; }
    const CValue& HorizontalPosition() const { return horizontalPosition; }
    const CValue& VerticalPosition() const { return verticalPosition; }

private:
    // The bar under the point, the horizontal one first; null over the content.
    CScrollBar* BarAt(UiPoint point);

    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    CScrollBar horizontalBar;
    CScrollBar verticalBar;
    CValue horizontalPosition;
    CValue verticalPosition;
    CValueHolder horizontalHolder;
    CValueHolder verticalHolder;
    UiPoint contentPoint;
};
