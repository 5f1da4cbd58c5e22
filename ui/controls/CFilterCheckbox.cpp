/*
 * Turns clicks into value changes and draws the box from the value. OnClick reads the bound value,
 * writes the new one, notifies, and then runs the base button's click. Paint reads the same value
 * afresh each time, so the box holds no checked state of its own.
 */
#include "ui/controls/CFilterCheckbox.h"

#include "ui/controls/ControlDraw.h"

CFilterCheckbox::CFilterCheckbox(CGenericContainer* parent, const char16_t* caption,
                                 int32_t* variable)
    : CFilterParameterButton(parent, caption, variable, 0) {
    SetHeight(kLayoutHeight);
    SetFlagB(true);
}

CFilterCheckbox::CFilterCheckbox(CGenericContainer* parent, const char16_t* caption, CValue* value)
    : CFilterParameterButton(parent, caption, value, 0) {
    SetHeight(kLayoutHeight);
    SetFlagB(true);
}

CFilterCheckbox::~CFilterCheckbox() = default;

// Compares for equality, while Paint goes by sign: with the default checked value of 1, a value of
// 2 draws a tick but is not reported as checked.
bool CFilterCheckbox::IsChecked() {
    return GetValue() == checkedValue;
}

void CFilterCheckbox::OnClick(UiPoint point) {
    if (!IsEnabled())
        return;
    const int32_t v = GetValue();
    if (radioMode) {
        // Choosing the box that is already selected changes nothing and sends no notification,
        // though the base click below still runs.
        if (v != checkedValue) {
            SetValue(checkedValue);
            NotifyValueChanged();
        }
    } else {
        SetValue(v != 1 ? 1 : 0);
        NotifyValueChanged();
    }
    CGenericButton::OnClick(point);
}

void CFilterCheckbox::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t color;
    draw.FillRect(r, *GetBackgroundColor(color, draw));
    r.left += 1;
    const int32_t kind = GetFontKind();
    // Side of the square in pixels, smaller for font kinds 7 to 9. In a row 16 high a side of 14
    // leaves one pixel above and one below.
    const int32_t a = kind >= 7 && kind <= 9 ? 12 : 14;
    const bool enabled = IsEnabled();
    UiRect box{r.left, r.top + (r.Height() - a) / 2, 0, 0};
    box.right = box.left + a;
    box.bottom = box.top + a;
    draw.DrawRect(box, *draw.DefaultColor(color));
    box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    draw.BrightTextColor(color);
    if (!enabled)
        draw.DarkenColor(color, color);
    draw.FillRect(box, color);
    const UiRect tick{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    const int32_t value = GetValue();
    if (value > 0) {
        if (enabled)
            draw.DefaultColor(color);
        else
            draw.ThemeColor9(color);
        // Both sides give g = 1; h is 5 for a side of 14 and 4 for 12.
        const int32_t g = static_cast<uint32_t>(a - 3) >> 3;
        const int32_t h = static_cast<uint32_t>(a - 3) >> 1;
        // The strokes run at 45 degrees, so each end point follows from the one before. With a
        // side of 14 and the box at 0, 0 the tick area is {2, 2, 12, 12}, which gives p1 = 2, 7,
        // then p2 = 5, 10, then p3 = 11, 4.
        const UiPoint p1{tick.left + g - 1, tick.top + h};
        const UiPoint p2{p1.x + (tick.bottom - g - 1 - p1.y), tick.bottom - g - 1};
        const UiPoint p3{tick.right - g, p2.y - (tick.right - g - p2.x)};
        // Three strokes thicken the tick: as computed, drawn inwards, and one pixel lower.
        auto stroke = [&](UiPoint a1, UiPoint a2, UiPoint a3) {
            draw.DrawLine(a1, a2, color);
            draw.DrawLine(a2, a3, color);
        };
        stroke(p1, p2, p3);
        stroke({p1.x + 1, p1.y}, {p2.x, p2.y - 1}, {p3.x - 1, p3.y});
        stroke({p1.x, p1.y + 1}, {p2.x, p2.y + 1}, {p3.x, p3.y + 1});
    } else if (value < 0) {
        if (enabled)
            draw.ThemeColor9(color);
        else
            draw.ThemeColor12(color);
        draw.FillRect({tick.left + 1, tick.top + 1, tick.right - 1, tick.bottom - 1}, color);
    }
    if (!GetText().empty()) {
        UiRect caption = r;
        // The box begins at r.left, so the text starts five pixels after its right edge.
        caption.left += 5 + a;
        uint32_t text, shadow;
        if (enabled)
            draw.LightenColor(text, *draw.TextColor(color));
        else
            draw.DisabledTextColor(text);
        draw.TextShadowColor(shadow);
        draw.DrawText(GetText().c_str(), kind, caption, text, 0, GetFlagB() && enabled, shadow,
                      false, 0);
    }
    draw.EndDraw();
}

// Skips the plain box's drawing and goes straight to the button's; click handling and IsChecked
// stay inherited.
void CImageCheckbox::Paint(ControlDraw& draw) {
    CGenericButton::Paint(draw);
}
