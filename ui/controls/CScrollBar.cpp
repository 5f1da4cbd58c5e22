/*
 * Turns a bound value into the five parts of a scroll bar and mouse input on those parts back into
 * the value. GetPartRects derives the geometry afresh from the current value for painting,
 * pressing and dragging, so no rectangles need to be kept in step. A press records which part is
 * held; the repeat timer and later drags act on that record until the release clears it. Painting
 * reads the same flags to show the held part.
 */
#include "ui/controls/CScrollBar.h"

#include <algorithm>

#include "foundation/CValue.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/ControlDraw.h"

namespace {

// Left and top edges inside, right and bottom outside.
bool PartContains(const UiRect& r, UiPoint p) {
    // Neighbouring parts share an edge coordinate, and the half-open test gives a point on it to
    // just one of them.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool IsEmpty(const UiRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

CScrollBar::CScrollBar(CGenericControl* owner, CValueHolder* holder, bool horizontal)
    : CValueComponent(owner, holder), horizontal(horizontal), repeatTimer(this) {}

int32_t CScrollBar::Maximum() {
    if (!holder || !holder->GetValueSource())
        return 0;
    return holder->GetMax();
}

void CScrollBar::GetPartRects(UiRect& decArrow, UiRect& incArrow, UiRect& decPage, UiRect& incPage,
                              UiRect& thumb) {
    // The early return below relies on this: page areas and thumb stay empty when there is no room
    // or no range.
    decArrow = incArrow = decPage = incPage = thumb = UiRect{};
    UiRect r;
    GetWindowRect(r);
    const int32_t start = Start(r);
    const int32_t length = End(r) - start;
    // A span along the bar across its whole thickness.
    auto span = [&](int32_t from, int32_t to) {
        return horizontal ? UiRect{from, r.top, to, r.bottom} : UiRect{r.left, from, r.right, to};
    };
    // A bar shorter than two full arrows is split between them: a length of 20 gives 10 each.
    const int32_t arrow = std::min(kArrowLength, length / 2);
    decArrow = span(start, start + arrow);
    incArrow = span(start + length - arrow, start + length);
    const int32_t track = length - 2 * arrow;
    const int32_t max = Maximum();
    if (track <= kArrowLength || max <= 0)
        return;
    // The thumb takes the share of the track that the length has in maximum plus length. For
    // length 200 and maximum 300 the track is 166 and the thumb 166 * 200 / 500 = 66. The 64-bit
    // product keeps large ranges from overflowing.
    const int32_t thumbLength = std::max<int32_t>(
        kMinThumb, static_cast<int32_t>(int64_t{track} * length / (int64_t{max} + length)));
    const int64_t value = std::clamp(GetValue(), 0, max);
    // The value is scaled to the room the thumb can move in. In the same bar, value 150 gives 150
    // * (166 - 66) / 300 = 50, so with a start of 0 the thumb covers 67 to 133.
    const int32_t pos = static_cast<int32_t>(value * (track - thumbLength) / max);
    const int32_t trackStart = start + arrow;
    decPage = span(trackStart, trackStart + pos);
    thumb = span(trackStart + pos, trackStart + pos + thumbLength);
    incPage = span(trackStart + pos + thumbLength, start + length - arrow);
}

bool CScrollBar::IsPressed() {
    return thumbPressed ||
           std::any_of(std::begin(pressed), std::end(pressed), [](bool p) { return p; });
}

void CScrollBar::OnLButtonDown(UiPoint point) {
    if (Maximum() == 0)
        return;
    UiRect parts[5];
    GetPartRects(parts[0], parts[1], parts[2], parts[3], parts[4]);
    for (int i = 0; i < 4; ++i)
        pressed[i] = PartContains(parts[i], point);
    thumbPressed = PartContains(parts[4], point);
    // Remembers where in the thumb it was gripped, so that it does not jump to the pointer on the
    // first drag. Only arrows and page areas start the timer.
    if (thumbPressed)
        grabOffset = Along(point) - Start(parts[4]);
    else if (IsPressed())
        repeatTimer.Begin();
    // With the thumb held no flag is set, and this call changes nothing.
    StepPressedPart();
}

void CScrollBar::StepPressedPart() {
    const int32_t max = Maximum();
    // A maximum other than 0 also proves that the holder and its bound value exist, which the next
    // line depends on.
    if (max == 0)
        return;
    const int32_t step = holder->GetValueSource()->step;
    // Arrows move a quarter of a page but at least 1: a step of 40 gives 10, a step of 3 gives 1.
    const int32_t small = (step >> 2) != 0 ? step >> 2 : 1;
    const int32_t deltas[4] = {-small, small, -step, step};
    for (int i = 0; i < 4; ++i) {
        if (pressed[i]) {
            // Added in 64 bits, so a value near the limits of int32_t is clamped and does not
            // wrap.
            const int64_t value = int64_t{GetValue()} + deltas[i];
            SetValue(static_cast<int32_t>(std::clamp<int64_t>(value, 0, max)));
            return;
        }
    }
}

void CScrollBar::OnRepeat() {
    StepPressedPart();
    // The tick comes from the timer and not from a mouse event of the owner, so the repaint is
    // requested here.
    if (owner)
        owner->Redraw(true, false);
}

void CScrollBar::OnMouseDrag(UiPoint point) {
    if (!thumbPressed)
        return;
    UiRect decArrow, incArrow, decPage, incPage, thumb;
    GetPartRects(decArrow, incArrow, decPage, incPage, thumb);
    const int32_t travel = (End(incPage) - Start(decPage)) - (End(thumb) - Start(thumb));
    // Covers a bar that has no thumb, whose empty rectangles give 0, and guards the division
    // below.
    if (travel <= 0)
        return;
    // In the bar of length 200 the thumb can travel 100. Gripped 3 units in and dragged to 95, p
    // is 95 - 3 - 17 = 75 and the value 300 * 75 / 100 = 225.
    const int32_t p = std::clamp(Along(point) - grabOffset - Start(decPage), 0, travel);
    SetValue(static_cast<int32_t>(int64_t{Maximum()} * p / travel));
}

void CScrollBar::OnLButtonUp(UiPoint) {
    thumbPressed = false;
    std::fill(std::begin(pressed), std::end(pressed), false);
    repeatTimer.End();
}

void CScrollBar::DrawScrollArrow(ControlDraw& draw, const UiRect& rect, int32_t angle,
                                 uint32_t fill, uint32_t line) {
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    const bool across = angle == 90 || angle == 270;  // pointing down or up
    UiPoint p[4];
    // This size has fixed corners; other sizes use fractions of the width and height. Both start
    // as a triangle pointing right or down, relative to the rectangle.
    if (w == 17 && h == 17) {
        if (across)
            p[0] = {4, 6}, p[1] = {12, 6}, p[2] = {8, 10};
        else
            p[0] = {6, 4}, p[1] = {6, 12}, p[2] = {10, 8};
    } else if (across) {
        p[0] = {w / 4, h / 3}, p[1] = {w - w / 4 - 1, h / 3}, p[2] = {w / 2, h - h / 3 - 1};
    } else {
        p[0] = {w / 3, h / 4}, p[1] = {w / 3, h - h / 4 - 1}, p[2] = {w - w / 3 - 1, h / 2};
    }
    for (int i = 0; i < 3; ++i) {
        // Mirrors the right or down triangle into left or up. At width 17, x = 6 becomes 10 and x
        // = 10 becomes 6.
        if (angle == 180)
            p[i].x = w - p[i].x - 1;
        if (angle == 270)
            p[i].y = h - p[i].y - 1;
        p[i].x += rect.left;
        p[i].y += rect.top;
    }
    p[3] = p[0];
    draw.FillPolygon(p, 4, fill);
    draw.DrawPolyline(p, 4, line);
}

void CScrollBar::Paint(ControlDraw& draw) {
    if (Maximum() == 0)
        return;
    UiRect r;
    GetWindowRect(r);
    uint32_t black;
    // Between the arrows of a bar too short for a thumb, this fill is what remains visible.
    draw.FillRect(r, *draw.BlackColor(black));
    UiRect parts[5];
    GetPartRects(parts[0], parts[1], parts[2], parts[3], parts[4]);
    uint32_t theme4, c[2];
    draw.DarkenColor(c[0], *draw.ThemeColor4(theme4));
    draw.MakeColor(c[1], 0x3FFF, 0x3FFF, 0x3FFF);
    uint32_t defaultColor;
    draw.DefaultColor(defaultColor);
    // The arrows and the thumb: a gradient across the bar, lighter at the top or left edge
    // unless pressed, framed.
    const int faces[3] = {0, 1, 4};
    for (int index : faces) {
        const UiRect& part = parts[index];
        if (IsEmpty(part))
            continue;
        const bool down = index == 4 ? thumbPressed : pressed[index];
        uint32_t a, b;
        // The pair c is indexed by the pressed state: c[0] for a part at rest, c[1] for a held
        // one. The frame below uses the opposite entry to stand out.
        draw.LightenColor(a, c[down]);
        if (down)
            b = a;
        else
            draw.LightenColor(b, a);
        draw.GradientFill(part, b, a, horizontal);
        draw.DrawRect(part, down ? c[0] : c[1]);
        if (index == 4)
            continue;
        const int32_t angle = index == 0 ? (horizontal ? 180 : 270) : (horizontal ? 0 : 90);
        DrawScrollArrow(draw, part, angle, down ? c[0] : defaultColor, down ? c[0] : c[1]);
    }
    for (int index : {2, 3})
        if (!IsEmpty(parts[index]))
            draw.FillRect(parts[index], c[pressed[index]]);
    const UiRect& thumb = parts[4];
    if (IsEmpty(thumb))
        return;
    // The grip: up to three short lines across the thumb's middle, 4 units apart.
    const uint32_t grip = thumbPressed ? c[0] : c[1];
    const int32_t middle =
        horizontal ? (thumb.left + thumb.right) / 2 : (thumb.top + thumb.bottom) / 2;
    const int32_t first = Start(thumb);
    const int32_t last = End(thumb);
    // The middle line is drawn for any thumb, the outer two only if they fall inside it. A thumb
    // from 20 to 28 gets just the line at 24, since 20 and 28 are its edges.
    for (int32_t offset : {0, -4, 4}) {
        const int32_t at = middle + offset;
        if (offset < 0 && at <= first)
            continue;
        if (offset > 0 && at >= last)
            continue;
        if (horizontal)
            draw.DrawLine({at, thumb.top + 4}, {at, thumb.bottom - 5}, grip);
        else
            draw.DrawLine({thumb.left + 4, at}, {thumb.right - 5, at}, grip);
    }
}
