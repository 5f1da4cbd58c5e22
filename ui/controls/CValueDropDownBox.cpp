/*
 * Keeps a list of choices and shows the one whose value matches the bound holder's value. Texts,
 * values and shown flags sit in parallel vectors joined by index, while disabled entries are held
 * apart as a set of values. OpenList turns the entries into a popup menu and writes the picked
 * value back through SetValue; Paint finds the current text again from the holder's value on each
 * call, so no selected index is stored.
 */
#include "ui/controls/CValueDropDownBox.h"

#include <algorithm>
#include <cwctype>

#include "ui/controls/CContextMenu.h"
#include "ui/controls/CGenericButton.h"
#include "ui/controls/ControlDraw.h"

void CValueDropDownBox::AddItemText(const char16_t* text) {
    AddItem(text, ItemCount(), true);
}

void CValueDropDownBox::AddItem(const char16_t* text, int32_t value, bool isShown) {
    texts.emplace_back(text ? text : u"");
    values.push_back(value);
    shown.push_back(isShown);
}

void CValueDropDownBox::AddSeparator() {
    AddItem(u"", kSeparatorValue, true);
}

void CValueDropDownBox::ClearItems() {
    texts.clear();
    values.clear();
    shown.clear();
}

// Disabling goes by value, not index, so items sharing a value are disabled together, and a value
// may be disabled before its item is added.
void CValueDropDownBox::SetItemEnabled(int32_t value, bool enabled) {
    if (enabled)
        disabled.erase(value);
    else
        disabled.insert(value);
}

int32_t CValueDropDownBox::GetItemValue(int32_t index) {
    if (values.empty())
        return 0;
    if (index < 0 || index >= ItemCount())
        return values.back();
    return values[index];
}

int32_t CValueDropDownBox::FindValue(int32_t value) const {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value)
            return static_cast<int32_t>(i);
    return -1;
}

// Falls back to 0 even for an empty list, so GetItemText tests for emptiness before it indexes.
int32_t CValueDropDownBox::GetCurrentIndex() {
    const int32_t found = FindValue(GetValue());
    return found < 0 ? 0 : found;
}

void CValueDropDownBox::GetItemText(std::u16string& out) {
    out = texts.empty() ? std::u16string() : texts[GetCurrentIndex()];
}

void CValueDropDownBox::OpenList() {
    if (!owner)
        return;
    // Entries are numbered by item index + 1, so every item value (negative ones and those
    // next to the separator mark included) can be chosen; 0 stays "no choice".
    CContextMenu menu;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!shown[i])
            continue;
        if (values[i] == kSeparatorValue || texts[i].empty()) {
            menu.AddSeparator();
            continue;
        }
        const int32_t id = static_cast<int32_t>(i) + 1;
        menu.AddContextMenuItem(texts[i].c_str(), id, 0, 0, nullptr);
        if (IsItemDisabled(values[i]))
            menu.EnableItem(id, false);
    }
    // Uses FindValue rather than GetCurrentIndex, whose fallback to 0 would tick the first entry
    // when no item holds the value.
    const int32_t current = FindValue(GetValue());
    if (current >= 0)
        menu.CheckItem(current + 1, true);
    UiRect r;
    GetWindowRect(r);
    // Track scales the logical point to the window's pixels itself.
    const int32_t chosen = Track(&menu, owner, {r.left, r.bottom});
    // A menu closed without a choice gives 0 and is dropped here; otherwise id 3 stands for index
    // 2, whose value goes to the holder.
    if (chosen > 0 && chosen <= ItemCount() && values[chosen - 1] != kSeparatorValue &&
        !IsItemDisabled(values[chosen - 1]))
        SetValue(values[chosen - 1]);
}

void CValueDropDownBox::Paint(ControlDraw& draw) {
    if (!owner)
        return;
    draw.BeginDraw();
    UiRect r;
    GetWindowRect(r);
    r = {r.left + inset, r.top + inset, r.right - 1 - inset, r.bottom - 1 - inset};
    // The arrow part is as wide as the box is high: a 100 by 20 area leaves 80 for the text, and
    // alignment 0 then moves the text area's left edge in by 20 / 4 = 5.
    int32_t arrowWidth = r.Height();
    int32_t arrowSize = 2;
    const int32_t fontKind = owner->GetFontKind();
    if (cornerShape == 0 && fontKind >= 7 && fontKind <= 9) {
        arrowWidth = 15;
        arrowSize = 1;
    }
    UiRect textArea{r.left, r.top, r.right - arrowWidth, r.bottom};
    if (GetAlignment() == 0)
        textArea.left += r.Height() / 4;
    uint32_t background;
    const uint32_t* bg = owner->GetBackgroundColor(background, draw);
    auto* button = dynamic_cast<CGenericButton*>(owner);
    const bool pressed = button && button->IsPressed();
    const bool enabled = owner->IsEnabled();
    const bool hot = owner->IsHighlighted();
    const bool focused = owner->HasFocus();
    // Flat while neither highlighted nor pressed, a button face otherwise.
    auto flatOrFace = [&](const UiRect& area) {
        if (!hot && !pressed) {
            uint32_t light;
            draw.FillRect(area, *bg);
            draw.DrawRect(area, *draw.LightenColor(light, *bg));
        } else {
            draw.DrawButtonFace(area, enabled, hot, pressed, false, false, bg, 0, nullptr);
        }
    };
    if (style == kStyleFlat) {
        flatOrFace(textArea);
    } else if (style == kStyleRound) {
        // One separator line where the arrow part begins.
        std::vector<float> ticks{1.0f - static_cast<float>(arrowWidth) / std::max(1, r.Width())};
        // The tick is a fraction of the width: an arrow part of 20 in 100 puts the line at 0.8.
        // The std::max above keeps an empty width from dividing by zero.
        draw.DrawRoundButton(r, ticks, false, enabled, hot, pressed, false, focused, 4, cornerShape,
                             bg, nullptr);
    } else {
        draw.DrawButtonFace(textArea, enabled, hot, pressed, false, focused, bg, style, nullptr);
    }
    UiRect arrowArea{textArea.right, r.top, r.right, r.bottom};
    if (style == 1 || style == 2)
        arrowArea.left -= 2;
    if (style == kStyleFlat)
        flatOrFace(arrowArea);
    else if (style != kStyleRound)
        draw.DrawButtonFace(arrowArea, enabled, hot, pressed, false, false, bg, style, nullptr);
    uint32_t color;
    if (!enabled) {
        draw.DisabledTextColor(color);
    } else {
        draw.TextColor(color);
        if (hot)
            draw.LightenColor(color, color);
    }
    const int32_t cx = (arrowArea.left + arrowArea.right) / 2;
    const int32_t cy = (r.top + r.bottom) / 2;
    const int32_t s = arrowSize;
    // A triangle pointing down, with the first point repeated to close the outline for
    // DrawPolyline. Around centre (90, 10) with s = 2 the tip is (90, 12) and the upper corners
    // are (86, 8) and (94, 8).
    const UiPoint arrow[4] = {
        {cx, cy + s}, {cx - 2 * s, cy - s}, {cx + 2 * s, cy - s}, {cx, cy + s}};
    draw.FillPolygon(arrow, 4, color);
    draw.DrawPolyline(arrow, 4, color);
    std::u16string text;
    GetItemText(text);
    for (char16_t& c : text)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    draw.DrawText(text.c_str(), GetFontKind(),
                  {textArea.left + 4, textArea.top + 4, textArea.right - 3, textArea.bottom - 2},
                  color, GetAlignment(), false, 0, false, 0);
    draw.EndDraw();
}
