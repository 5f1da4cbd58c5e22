/*
 * Joins a caption, a slider bar, a number box and an optional percent label into one row that
 * behaves as a single control. MakeParts builds the parts, SetRect places them, and the input
 * handlers pass events on to the bar or the box. The pointer handlers note the value first and
 * notify only when it differs afterwards. CFilterSliderWithText adds a line of text below the bar.
 */
#include "ui/controls/CFilterSlider.h"

#include "ui/controls/ControlDraw.h"

CFilterSlider::CFilterSlider(CGenericContainer* parent, const char16_t* caption, int32_t* variable,
                             const char16_t* tooltip, int32_t min, int32_t max, int32_t unused,
                             int32_t kind)
    : CFilterTrackBar(parent, caption, variable, tooltip, min, max, unused, kind) {
    SetTooltipText(tooltip);
    MakeParts();
}

CFilterSlider::CFilterSlider(CGenericContainer* parent, const char16_t* caption, CValue* value,
                             int32_t kind)
    : CFilterTrackBar(parent, caption, value, kind) {
    MakeParts();
}

CFilterSlider::~CFilterSlider() = default;

// Runs in the constructor body, after the track bar base is built, because it needs the kind. For
// kinds other than 1 and 3 unitLabel stays null, so later code tests it before use.
void CFilterSlider::MakeParts() {
    SetHeight(kRowHeight);
    caption = std::make_unique<CLabel>(this);
    const int32_t kind = GetKind();
    if (kind == 1 || kind == 3) {
        unitLabel = std::make_unique<CLabel>(this);
        unitLabel->SetText(u"%");
        unitLabel->SetAlignment(0);
    }
    bar = std::make_unique<CSliderBarTouch>(this, this);
    editBox = std::make_unique<CValueEditBox>(this, this);
}

void CFilterSlider::SetTrackColors(const uint32_t& low, const uint32_t& middle,
                                   const uint32_t& high) {
    bar->lowColor = low;
    bar->middleColor = middle;
    bar->highColor = high;
}

void CFilterSlider::SetTrackGradient(const uint32_t& low, const uint32_t& high) {
    SetTrackColors(low, 0xFFFFFF, high);
}

void CFilterSlider::SetTrackFillMode(int32_t mode) {
    bar->fillMode = mode;
}

void CFilterSlider::SetRect(const UiRect& rect) {
    CFilterTrackBar::SetRect(rect);
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    const int32_t unit = unitColumn ? 12 : 0;
    const int32_t gap = unitColumn ? 7 : 0;
    // The row is filled from the right. With width 300, a unit column, labelWidth 100 and
    // editWidth 40, editRight is 300 - 12 - 7 = 281, the box spans 241 to 281, the bar 100 to 234
    // and the unit 288 to 300. Without the unit column the box ends at 300.
    const int32_t editRight = w - unit - gap;
    caption->SetRect({0, 0, labelWidth, h});
    editBox->SetRect({editRight - editWidth, 0, editRight, h});
    bar->SetRect({labelWidth, 0, editRight - editWidth - 7, h});
    // The wide form adds 2 pixels on each side, 286 to 302 in a row 300 wide, so it reaches past
    // the slider's right edge.
    if (unitLabel)
        unitLabel->SetRect(wideUnit ? UiRect{w - unit - 2, 0, w + 2, h}
                                    : UiRect{w - unit, 0, w, h});
}

void CFilterSlider::Enable(bool enabled) {
    CFilterTrackBar::Enable(enabled && IsInteractive());
}

bool CFilterSlider::TakesPointer() {
    return IsInteractive() && IsDrawingEnabled() && IsEnabled();
}

void CFilterSlider::NotifyIfChanged(int32_t before) {
    if (GetValue() != before)
        NotifyValueChanged();
}

void CFilterSlider::OnLButtonDown(UiPoint point) {
    if (!TakesPointer())
        return;
    // Read before TakeFocus, so a change of value made while the focus moves is notified too.
    const int32_t before = GetValue();
    TakeFocus();
    if (bar->HitTest(point)) {
        bar->OnLButtonDown(point);
        dragging = true;
        Redraw(true, false);
    } else if (editBox->HitTest(point)) {
        editBox->OnLButtonDown(point);
        Redraw(true, false);
    }
    NotifyIfChanged(before);
}

void CFilterSlider::OnMouseDrag(UiPoint point) {
    if (!TakesPointer())
        return;
    const int32_t before = GetValue();
    // A drag that began on the bar keeps feeding it even when the pointer has left its rectangle.
    if (dragging) {
        bar->OnMouseDrag(point);
        Redraw(true, false);
    }
    if (editBox->HitTest(point))
        editBox->OnMouseDrag(point);
    NotifyIfChanged(before);
}

void CFilterSlider::OnLButtonUp(UiPoint point) {
    if (!TakesPointer())
        return;
    const int32_t before = GetValue();
    // A release ends the drag wherever it happens. The number box gets the release only when no
    // drag was running and the bar is not hit.
    if (dragging || bar->HitTest(point)) {
        dragging = false;
        bar->OnLButtonUp(point);
        Redraw(true, false);
    } else if (editBox->HitTest(point)) {
        editBox->OnLButtonUp(point);
        Redraw(true, false);
    }
    NotifyIfChanged(before);
}

bool CFilterSlider::OnKeyDown(int32_t key) {
    // The track bar has first claim on a key; one it takes never reaches the number box and is not
    // notified from here.
    if (CFilterTrackBar::OnKeyDown(key))
        return true;
    const int32_t before = GetValue();
    if (!editBox->OnKeyDown(key))
        return false;
    // A key the box took without altering the value still needs a redraw, since what the box shows
    // may have changed.
    if (GetValue() == before)
        Redraw(true, false);
    else
        NotifyValueChanged();
    return true;
}

bool CFilterSlider::OnSetCursor(UiPoint point) {
    if (editBox->HitTest(point))
        return editBox->OnSetCursor(point);
    CFilterTrackBar::OnSetCursor(point);
    // Outside the number box the answer is false, whatever the base class returned.
    return false;
}

// Leaves BeginDraw and EndDraw to the caller, so a derived slider can paint more inside the same
// pair. The background goes first because it covers the whole rectangle.
void CFilterSlider::PaintParts(ControlDraw& draw) {
    UiRect r;
    GetPaintRect(r);
    uint32_t background;
    draw.FillRect(r, *GetBackgroundColor(background, draw));
    bar->Paint(draw);
    caption->Paint(draw);
    // Passed on at each paint, so a later change of editFlag shows without further calls.
    editBox->SetShowsAuto(editFlag);
    editBox->Paint(draw);
    if (unitLabel)
        unitLabel->Paint(draw);
}

void CFilterSlider::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    PaintParts(draw);
    draw.EndDraw();
}

CFilterSliderWithText::CFilterSliderWithText(CGenericContainer* parent, const char16_t* caption,
                                             CValue* value, int32_t kind)
    : CFilterSlider(parent, caption, value, kind) {
    textLabel = std::make_unique<CLabel>(this);
    textLabel->SetAlignment(0);
    SetFontKind(7);
    SetHeight(kTextRowHeight);
    editFlag = true;
}

CFilterSliderWithText::~CFilterSliderWithText() = default;

void CFilterSliderWithText::SetRect(const UiRect& rect) {
    // Skips CFilterSlider's layout, since every part is placed here. The parts keep to the first
    // kRowHeight pixels and the text gets the rest, under the bar.
    CFilterTrackBar::SetRect(rect);
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    const int32_t unit = HasUnitColumn() ? 12 : 0;
    const int32_t gap = HasUnitColumn() ? 7 : 0;
    const int32_t editRight = w - unit - gap;
    const int32_t row = kRowHeight;
    caption->SetRect({0, 0, labelWidth, row});
    // The 47 is the 40 pixel box plus a gap of 7: with editRight 281 the bar ends at 234 and the
    // box starts at 241.
    bar->SetRect({labelWidth, 0, editRight - 47, row});
    editBox->SetRect({editRight - 40, 0, editRight, row});
    if (unitLabel)
        unitLabel->SetRect({w - unit, 0, w, row});
    textLabel->SetRect({labelWidth, row, editRight - 47, h});
}

void CFilterSliderWithText::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    PaintParts(draw);
    // Must come before the label is painted, so that new text appears in this same pass.
    UpdateText();
    textLabel->Paint(draw);
    draw.EndDraw();
}
