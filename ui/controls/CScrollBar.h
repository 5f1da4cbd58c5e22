#pragma once
// A windowless scroll bar: two arrows, a track split into two page areas around a thumb,
// auto-repeat while an arrow or page area is held (first step at once, again after 500 ms,
// then every 100 ms) and thumb dragging. The position is the holder's value, the range
// 0..the holder's maximum and the page size the step of the holder's bound value; a bar
// whose maximum is 0 (or that has no bound value) is hidden and ignores clicks.

#include <cstdint>

#include "foundation/CRepeatTimer.h"
#include "foundation/CTimerRepeatable.h"
#include "ui/controls/CValueComponent.h"

class CScrollBar : public CValueComponent, public qv::util::CTimerRepeatable {
public:
    // Arrow length when the bar is long enough, and the shortest track with a thumb.
    static constexpr int32_t kArrowLength = 17;
    static constexpr int32_t kMinThumb = 8;

    CScrollBar(CGenericControl* owner, CValueHolder* holder, bool horizontal);

    void Paint(ControlDraw& draw) override;
    void OnLButtonUp(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;

    // In window coordinates; the parts a bar too short for a thumb lacks stay empty.
    void GetPartRects(UiRect& decArrow, UiRect& incArrow, UiRect& decPage, UiRect& incPage,
                      UiRect& thumb);
    bool IsPressed();
    // A triangle pointing right (0), down (90), left (180) or up (270).
    static void DrawScrollArrow(ControlDraw& draw, const UiRect& rect, int32_t angle, uint32_t fill,
                                uint32_t line);
    // The repeat tick: the held parts step again and the owner repaints.
    void OnRepeat() override;

private:
    // The holder's maximum, 0 when the holder has no bound value.
    int32_t Maximum();
    // One step of every part flagged pressed, in the order decrement arrow, increment
    // arrow, decrement page, increment page (the first that is pressed).
    void StepPressedPart();
    // The coordinate along the bar.
    int32_t Along(UiPoint point) const { return horizontal ? point.x : point.y; }
    int32_t Start(const UiRect& r) const { return horizontal ? r.left : r.top; }
    int32_t End(const UiRect& r) const { return horizontal ? r.right : r.bottom; }

    bool horizontal;
    bool thumbPressed = false;
    int32_t grabOffset = 0;
    // Decrement arrow, increment arrow, decrement page, increment page.
    bool pressed[4] = {false, false, false, false};
    qv::util::CRepeatTimer repeatTimer;
};
