/*
 * Keeps two scroll positions, their bars and the content size consistent, and shares out painting
 * and mouse events between bars and content. A change of control or content size runs
 * UpdateScrollBars, which sets ranges and bar rectangles from GetViewSize. Presses, double clicks
 * and moves go to the shown bar under the pointer, drags to the bar being held, and otherwise to
 * the content hooks with the point also converted to content coordinates. The mouse handlers end
 * with a redraw, because the bars have no window of their own.
 */
#include "ui/controls/CScrollableView.h"

#include <algorithm>

#include "ui/controls/ControlDraw.h"

CScrollableView::CScrollableView(CGenericContainer* parent, const char16_t* caption)
    : CGenericButton(parent, caption),
      horizontalBar(this, &horizontalHolder, true),
      verticalBar(this, &verticalHolder, false),
      horizontalHolder(&horizontalPosition, 0),
      verticalHolder(&verticalPosition, 0) {}

// The bars refer to the holders and the holders to the values: all go before the button.
CScrollableView::~CScrollableView() = default;

void CScrollableView::GetViewSize(int32_t& viewWidth, int32_t& viewHeight) {
    UiRect r;
    GetPaintRect(r);
    const int32_t width = std::max(0, r.Width());
    const int32_t height = std::max(0, r.Height());
    // A bar along one side narrows the view along the other, which may then need its bar.
    bool vertical = contentHeight > height;
    // In a 100 by 100 area, content of 90 by 150 needs the vertical bar; that leaves a width of
    // 83, so the horizontal bar appears too and the view is 83 by 83.
    bool horizontal = contentWidth > width - (vertical ? kBarThickness : 0);
    // The second look at the height is enough: it can only add the vertical bar, and a horizontal
    // bar already chosen stays needed in the narrower view.
    vertical = vertical || contentHeight > height - (horizontal ? kBarThickness : 0);
    viewWidth = std::max(0, width - (vertical ? kBarThickness : 0));
    viewHeight = std::max(0, height - (horizontal ? kBarThickness : 0));
}

void CScrollableView::UpdateScrollBars() {
    int32_t viewWidth, viewHeight;
    GetViewSize(viewWidth, viewHeight);
    auto setRange = [](CValue& position, int32_t content, int32_t view) {
        position.min = 0;
        position.max = std::max(0, content - view);
        // The bar uses the step as its page size, so a click on a page area scrolls by one whole
        // view.
        position.step = view;
        // Pulls the position back when the content shrinks or the view grows. With content 150 and
        // view 83 the maximum is 67, and an old position of 90 becomes 67.
        if (position.GetValue(position.currentLevel) > position.max)
            position.SetValue(position.max);
    };
    setRange(horizontalPosition, contentWidth, viewWidth);
    setRange(verticalPosition, contentHeight, viewHeight);
    const UiRect& r = GetRect();
    // An empty rectangle hides the bar from BarAt; a shown one ends where the view ends, which
    // leaves the corner free when both are present.
    horizontalBar.SetRect(
        horizontalPosition.max == 0 ? UiRect{} : UiRect{0, viewHeight, viewWidth, r.Height()});
    verticalBar.SetRect(verticalPosition.max == 0 ? UiRect{}
                                                  : UiRect{viewWidth, 0, r.Width(), viewHeight});
}

void CScrollableView::SetContentSize(int32_t width, int32_t height) {
    contentWidth = width;
    contentHeight = height;
    UpdateScrollBars();
}

void CScrollableView::SetRect(const UiRect& rect) {
    CGenericButton::SetRect(rect);
    UpdateScrollBars();
}

void CScrollableView::ScrollTo(int32_t x, int32_t y) {
    // The inner maximum keeps the upper bound from falling below 0, as std::clamp requires ordered
    // bounds.
    horizontalPosition.SetValue(std::clamp(x, 0, std::max(0, horizontalPosition.max)));
    verticalPosition.SetValue(std::clamp(y, 0, std::max(0, verticalPosition.max)));
}

UiPoint CScrollableView::GetScrollPos() {
    return {horizontalHolder.GetValue(), verticalHolder.GetValue()};
}

UiPoint CScrollableView::ContentPoint(UiPoint point) {
    UiRect r;
    GetPaintRect(r);
    const UiPoint scroll = GetScrollPos();
    // With the paint rectangle at (0, 0) and a scroll position of (0, 67), the window point (10,
    // 20) is the content point (10, 87).
    contentPoint = {point.x + scroll.x - r.left, point.y + scroll.y - r.top};
    return contentPoint;
}

namespace {

// A hidden bar has an empty rectangle, which a hit test with its edges inside would still
// find at one point.
bool HitsShownBar(CScrollBar& bar, UiPoint point) {
    const UiRect& r = bar.GetRect();
    return r.right > r.left && r.bottom > r.top && bar.HitTest(point);
}

}  // namespace

CScrollBar* CScrollableView::BarAt(UiPoint point) {
    if (HitsShownBar(horizontalBar, point))
        return &horizontalBar;
    if (HitsShownBar(verticalBar, point))
        return &verticalBar;
    return nullptr;
}

void CScrollableView::Paint(ControlDraw& draw) {
    PaintBackground(draw);
    UiRect r;
    GetPaintRect(r);
    draw.BeginDraw();
    draw.SetClipRect(r);
    int32_t viewWidth, viewHeight;
    GetViewSize(viewWidth, viewHeight);
    const UiPoint scroll = GetScrollPos();
    // Painted before the bars, so that content reaching past the visible size is covered by them.
    PaintScrolledContent(draw, scroll.x, scroll.y, viewWidth, viewHeight);
    horizontalBar.Paint(draw);
    verticalBar.Paint(draw);
    // With both bars shown neither covers the square where they meet, so it is filled separately.
    if (horizontalPosition.max != 0 && verticalPosition.max != 0) {
        const UiRect& own = GetRect();
        uint32_t corner;
        draw.FillRect(
            {r.left + viewWidth, r.top + viewHeight, r.left + own.Width(), r.top + own.Height()},
            *draw.ThemeColor9(corner));
    }
    draw.EndDraw();
}

void CScrollableView::OnLButtonDown(UiPoint point) {
    if (CScrollBar* bar = BarAt(point))
        bar->OnLButtonDown(point);
    else
        OnContentLButtonDown(point, ContentPoint(point));
    Redraw(true, false);
}

void CScrollableView::OnLButtonDblClk(UiPoint point) {
    // The second press of a double click counts as an ordinary press on a bar, so quick clicks on
    // an arrow each move it one step.
    if (CScrollBar* bar = BarAt(point))
        bar->OnLButtonDown(point);
    else
        OnContentDblClick(point, ContentPoint(point));
    Redraw(true, false);
}

void CScrollableView::OnMouseMove(UiPoint point) {
    if (CScrollBar* bar = BarAt(point)) {
        // The pointer is still inside the control here, so OnMouseLeave cannot be relied on to
        // tell the content. The hook runs on every move over a bar and has to bear repeated calls.
        OnContentMouseLeave();
        bar->OnMouseMove(point);
    } else {
        OnContentMouseMove(point, ContentPoint(point));
    }
    Redraw(true, false);
}

void CScrollableView::OnMouseDrag(UiPoint point) {
    // Chosen by what is held and not by the pointer's place, so the thumb keeps following after
    // the pointer slides off the bar, and a drag begun in the content stays with the content when
    // it crosses a bar.
    CScrollBar* bar = horizontalBar.IsPressed() ? &horizontalBar
                      : verticalBar.IsPressed() ? &verticalBar
                                                : nullptr;
    if (bar)
        bar->OnMouseDrag(point);
    else
        OnContentDrag(point, ContentPoint(point));
    Redraw(true, false);
}

void CScrollableView::OnLButtonUp(UiPoint point) {
    CScrollBar* bar = nullptr;
    for (CScrollBar* candidate : {&horizontalBar, &verticalBar}) {
        if (HitsShownBar(*candidate, point) || candidate->IsPressed()) {
            bar = candidate;
            break;
        }
    }
    if (bar)
        bar->OnLButtonUp(point);
    else
        OnContentLButtonUp(point, ContentPoint(point));
    Redraw(true, false);
}

void CScrollableView::OnMouseEnter() {
    OnContentMouseEnter();
    Redraw(true, false);
}

void CScrollableView::OnMouseLeave() {
    OnContentMouseLeave();
    Redraw(true, false);
}
