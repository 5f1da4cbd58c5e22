/*
 * Turns a holder's value into a thumb position and a pointer position back into a value, and draws
 * track and thumb from the same mapping. Both classes share MapValue and MapPosition and differ in
 * the stretch of track they pass in: the full width, or the width less one thumb. A press either
 * jumps the value or stores the pointer's distance from the thumb in grabOffset, OnMouseDrag
 * subtracts that distance, and the release clears it. The mouse methods call the virtual mapping
 * methods, so they serve both looks unchanged.
 */
#include "ui/controls/CSliderBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/controls/CGenericControl.h"
#include "ui/controls/ControlDraw.h"

namespace {

// Halves round up.
int32_t RoundHalfUp(float h) {
    // This holds for negative numbers too: -2.5 has floor -3 and remainder 0.5, which gives -2,
    // where std::round would give -3.
    const float f = std::floor(h);
    return static_cast<int32_t>(h - f >= 0.5f ? f + 1.0f : f);
}

}  // namespace

// On a track from 10 over 200 with the range 0 to 100, value 25 lands at 10 + 200 / 100 * 25 = 60.
// The value is not clamped, so one outside the range maps beyond the track.
int32_t CSliderBar::MapValue(float start, float length, int32_t v) {
    const int32_t min = HolderMin();
    const int32_t max = HolderMax();
    if (max == min)
        return RoundHalfUp(start);
    // The subtraction is done in 64 bits because the span of a wide range can exceed int32_t.
    const float span = static_cast<float>(int64_t{max} - min);
    return RoundHalfUp(start + length / span * static_cast<float>(int64_t{v} - min));
}

// The inverse of MapValue: on a track from 10 over 200 with the range 0 to 100, position 61 gives
// 100 * 51 / 200 = 25.5, rounded to 26. An empty or reversed range and a track without length give
// the minimum, which also keeps the division away from zero.
int32_t CSliderBar::MapPosition(float start, float length, int32_t x) {
    const int32_t min = HolderMin();
    const int32_t max = HolderMax();
    if (max <= min || length <= 0.0f)
        return min;
    const float span = static_cast<float>(int64_t{max} - min);
    const float h = static_cast<float>(min) + span * (static_cast<float>(x) - start) / length;
    // Clamped before the conversion so positions far outside cannot overflow it.
    return RoundHalfUp(std::clamp(h, static_cast<float>(min), static_cast<float>(max)));
}

int32_t CSliderBar::ValueToPosition() {
    UiRect r;
    GetWindowRect(r);
    return MapValue(static_cast<float>(r.left), static_cast<float>(r.Width()), GetValue());
}

int32_t CSliderBar::PositionToValue(int32_t x) {
    UiRect r;
    GetWindowRect(r);
    // The integer clamp is needed after the float one, since a float cannot hold every large
    // bound: 16777217 becomes 16777216. std::max keeps the upper limit from falling below the
    // lower one, which std::clamp requires.
    return std::clamp(MapPosition(static_cast<float>(r.left), static_cast<float>(r.Width()), x),
                      HolderMin(), std::max(HolderMin(), HolderMax()));
}

bool CSliderBar::HitTest(UiPoint point) {
    UiRect r;
    GetWindowRect(r);
    const int32_t half = ThumbWidth() / 2;
    return r.left - half <= point.x && point.x <= r.right + half && r.top <= point.y &&
           point.y <= r.bottom;
}

void CSliderBar::OnLButtonDown(UiPoint point) {
    const int32_t d = point.x - ValueToPosition();
    // With a thumb 8 wide, distances from -4 to 4 count as on the thumb.
    if (std::abs(d) > ThumbWidth() / 2) {
        grabOffset = 0;
        SetValue(PositionToValue(point.x));
        return;
    }
    // An off-centre press leaves the value alone until the drag. With the thumb at 100 and a press
    // at 103 the offset is 3, so dragging to 113 asks for the value at 110.
    grabOffset = d;
    if (d == 0)
        SetValue(PositionToValue(point.x));
}

void CSliderBar::OnMouseDrag(UiPoint point) {
    SetValue(PositionToValue(point.x - grabOffset));
}

void CSliderBar::OnLButtonUp(UiPoint) {
    grabOffset = 0;
}

void CSliderBar::Paint(ControlDraw& draw) {
    if (!owner)
        return;
    draw.BeginDraw();
    UiRect r;
    GetWindowRect(r);
    const int32_t mid = (r.top + r.bottom) / 2;
    UiRect track{r.left + 1, mid - 1, r.right, mid + 3};
    const bool enabled = owner->IsEnabled();
    uint32_t background;
    draw.DrawButtonFrame(track, enabled, false, owner->GetBackgroundColor(background, draw));
    const UiRect fill{r.left + 2, mid, r.right - 2, mid + 1};
    uint32_t color;
    if (!enabled) {
        draw.FillRect(fill, *draw.ThemeColor9(color));
    } else {
        // The gradients stop 10 pixels short of the middle on either side, which leaves a band of
        // 20 pixels in the plain centre colour.
        const int32_t c = (fill.left + fill.right) / 2;
        // A centre colour with gradients towards both ends.
        auto centred = [&](uint32_t left, uint32_t centre, uint32_t right) {
            draw.FillRect(fill, centre);
            draw.GradientFill({fill.left, fill.top, c - 10, fill.bottom}, left, centre, false);
            draw.GradientFill({c + 10, fill.top, fill.right, fill.bottom}, centre, right, false);
        };
        // Automatic mode looks at the minimum alone: 0 to 100 gets one gradient, while -100 to 100
        // and 10 to 20 both get the low, high, low fill.
        if (fillMode == kFillThreeColors)
            centred(lowColor, middleColor, highColor);
        else if (fillMode == kFillAutomatic && HolderMin() != 0)
            centred(lowColor, highColor, lowColor);
        else
            draw.GradientFill(fill, lowColor, highColor, false);
    }
    const int32_t x = ValueToPosition();
    const int32_t h = ThumbWidth() / 2;
    const int32_t cy = mid;
    // A pentagon with its tip pointing up at the value; the sixth point repeats the tip to close
    // the outline.
    const UiPoint outline[6] = {{x, cy - 1 - h},     {x + h, cy - 1}, {x + h, cy + h + 1},
                                {x - h, cy + h + 1}, {x - h, cy - 1}, {x, cy - 1 - h}};
    uint32_t bright, shade, edge;
    draw.BrightTextColor(bright);
    draw.ThemeColor10(shade);
    draw.FillPolygon(outline, 6, enabled ? bright : shade);
    if (enabled)
        draw.GradientFill({x - h + 1, cy, x + h, cy + h + 1}, bright, shade, true);
    draw.DrawPolyline(outline, 6, *draw.ThemeColor11(edge));
    draw.EndDraw();
}

CSliderBarTouch::CSliderBarTouch(CGenericControl* owner, CValueHolder* holder)
    : CSliderBar(owner, holder) {
    fillMode = kFillTheme;
}

int32_t CSliderBarTouch::ValueToPosition() {
    UiRect r;
    GetWindowRect(r);
    const float t = static_cast<float>(thumbSize);
    // The track is shortened by half a thumb at either end so that the thumb, without its halo,
    // stays inside the bar. A bar from 0 to 114 with thumb size 14 puts the centre between 7 and
    // 107.
    return MapValue(static_cast<float>(r.left) + t / 2.0f, static_cast<float>(r.Width()) - t,
                    GetValue());
}

int32_t CSliderBarTouch::PositionToValue(int32_t x) {
    UiRect r;
    GetWindowRect(r);
    const float t = static_cast<float>(thumbSize);
    return std::clamp(
        MapPosition(static_cast<float>(r.left) + t / 2.0f, static_cast<float>(r.Width()) - t, x),
        HolderMin(), std::max(HolderMin(), HolderMax()));
}

void CSliderBarTouch::Paint(ControlDraw& draw) {
    if (!owner)
        return;
    draw.BeginDraw();
    UiRect r;
    GetWindowRect(r);
    const int32_t t = thumbSize;
    const int32_t top = (r.top + r.bottom - t) / 2;
    const UiRect track{r.left, top, r.right, top + t};
    const bool enabled = owner->IsEnabled();
    uint32_t color, frame, theme8;
    draw.LightenColor(frame, *draw.ThemeColor8(theme8));
    if (!enabled) {
        draw.FillRoundRect(track, *draw.ThemeColor9(color), -1, false);
    } else if (fillMode == kFillTheme) {
        draw.FillRoundRect(track, *draw.ThemeColor7(color), -1, false);
        draw.DrawRoundRect(track, frame, -1);
    } else {
        draw.FillRoundRect(track, lowColor, -1, false);
        if (fillMode == kFillThreeColors)
            draw.FillRoundRectGradient3(track, lowColor, middleColor, highColor, false, -1);
        else if (fillMode == kFillAutomatic && HolderMin() != 0)
            draw.FillRoundRectGradient3(track, lowColor, highColor, lowColor, false, -1);
        else
            draw.FillRoundRectGradient(track, lowColor, highColor, false, -1);
        draw.DrawRoundRect(track, frame, -1);
    }
    const int32_t x = ValueToPosition();
    const int32_t cy = (track.top + track.bottom) / 2;
    // ThumbWidth includes the halo, so with thumb size 14 the circle is 18 across and stands out 2
    // pixels above and below the track.
    const int32_t h = ThumbWidth() / 2;
    const UiRect circle{x - h, cy - h, x + h, cy + h};
    if (enabled)
        draw.BrightTextColor(color);
    else
        draw.ThemeColor10(color);
    draw.FillEllipse(circle, color, true, false);
    if (enabled) {
        uint32_t edge;
        draw.DrawEllipse(circle, *draw.DarkenColor(edge, lowColor));
    }
    draw.EndDraw();
}
