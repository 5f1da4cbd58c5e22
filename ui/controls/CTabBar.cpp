/*
 * Draws a row of tabs inside one control and switches between their pages. The tab strips are
 * children that the bar itself lays out, draws and finds by rectangle, and the pages sit in a host
 * group beside the bar. Paint lays the tabs out before drawing, so hit tests work with the
 * rectangles and close buttons of the last paint. Close buttons are members of their tabs and no
 * one's children: the bar forwards mouse events to them, keeps their pressed and hot flags, and
 * reports a completed click to OnCloseTab.
 */
#include "ui/controls/CTabBar.h"

#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"

namespace {

// All four edges count as inside; the gap between tabs keeps two neighbours from both claiming a
// point.
bool Holds(const UiRect& r, UiPoint p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// The close button's space beside the caption, and the room every tab takes around it.
constexpr int32_t kCloseWidth = 15;
constexpr int32_t kFitExtra = 17;
constexpr int32_t kTabGap = 3;

}  // namespace

// The button has no parent and starts hidden; LayoutTabs decides at each paint whether it shows.
CTabCloseButton::CTabCloseButton(CTabStrip* owner) : CPushButton(nullptr, u"x"), tab(owner) {
    Show(false);
}

bool CTabCloseButton::IsEnabled() {
    // The button follows the bar's enabled state, and a tab without a parent counts as disabled.
    CGenericContainer* bar = tab->GetParent();
    return bar != nullptr && bar->IsEnabled();
}

uint32_t* CTabCloseButton::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return tab->GetBackgroundColor(out, surface);
}

void CTabCloseButton::PaintCaption(ControlDraw& draw, const UiRect& rect) {
    UiRect r = rect;
    if (pressed)
        r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    uint32_t color = 0;
    if (IsEnabled())
        draw.TextColor(color);
    else
        draw.DisabledTextColor(color);
    // Centres a cross 5 pixels wide: in a rectangle from 100 to 115 it starts at 105, and the hot
    // frame runs from 102 to 114.
    const int32_t x0 = r.left + (r.right - r.left - 5) / 2;
    const int32_t y0 = r.top + (r.bottom - r.top - 5) / 2 - 1;
    draw.DrawLine({x0, y0}, {x0 + 5, y0 + 5}, color);
    draw.DrawLine({x0 + 5, y0}, {x0, y0 + 5}, color);
    if (hot)
        draw.DrawRect({x0 - 3, y0 - 3, x0 + 9, y0 + 9}, color);
}

CTabStrip::CTabStrip(CTabBar* bar, const char16_t* text, void* data)
    : CGenericControl(bar, text), userData(data), closeButton(this) {}

// Show, Enable and RefreshDisplay act on the page alone, so hiding a tab hides its page while the
// bar goes on drawing the tab.
void CTabStrip::Show(bool value) {
    if (page != nullptr)
        page->Show(value);
}

void CTabStrip::Enable(bool value) {
    if (page != nullptr)
        page->Enable(value);
}

void CTabStrip::RefreshDisplay() {
    if (page != nullptr)
        page->RefreshDisplay();
}

CTabBar::CTabBar(CGenericContainer* parent) : CGenericContainer(parent, nullptr) {
    SetHeight(35);
}

const NativeWindowClassInfo* CTabBar::NativeWindowClass() {
    return &kOwnerDrawnButtonClass;
}

CTabStrip* CTabBar::GetTab(int32_t index) {
    // This cast and the similar ones in the bar rely on every child being a CTabStrip, so no other
    // control may be added.
    return static_cast<CTabStrip*>(GetChild(index));
}

int32_t CTabBar::IndexOf(CTabStrip* tab) {
    int32_t i = 0;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling(), ++i)
        if (c == tab)
            return i;
    return -1;
}

CGenericContainer* CTabBar::EnsurePageHost() {
    // The host is created when the first page needs it. Without a parent, or when the parent
    // refuses the host, the result is null and a later call tries again.
    if (pageHost != nullptr || GetParent() == nullptr)
        return pageHost;
    auto* host = new CFilterParamGroup(GetParent(), u"");
    if (GetParent()->AddChildOrDelete(host) == nullptr)
        return nullptr;
    host->SetFramePadding(0);
    host->SetFramed(false);
    host->SetDirection(2);
    // Applies a height that SetPageHeight stored before the host existed.
    host->SetHeight(pageHeight);
    pageHost = host;
    return pageHost;
}

void CTabBar::SetPageHeight(int32_t height) {
    pageHeight = height;
    if (pageHost != nullptr)
        pageHost->SetHeight(height);
}

CTabStrip* CTabBar::AddTab(const char16_t* text, void* userData, const char16_t* tooltip,
                           bool withPage) {
    auto* tab = new CTabStrip(this, text, userData);
    tab->SetTooltipText(tooltip);
    if (withPage) {
        // If the host or the page cannot be added, the tab is still created, just without a page.
        if (CGenericContainer* host = EnsurePageHost()) {
            auto* page = new CFilterParamGroup(host, u"");
            if (host->AddChildOrDelete(page) != nullptr) {
                page->SetHAlign(4);
                page->SetVAlign(1);
                page->SetFramed(false);
                page->SetFramePadding(0);
                tab->SetPage(page);
            }
        }
    }
    // A refused tab has no other owner, so it is deleted here.
    if (!AddChild(tab)) {
        delete tab;
        return nullptr;
    }
    return tab;
}

bool CTabBar::SelectTab(int32_t index) {
    // An index out of range leaves the selection and the visible page as they were.
    if (index < 0 || index >= ChildCount())
        return false;
    // All pages are hidden before one is shown, so pages never share the host's space. The bar's
    // own redraw and the history notice are left to the caller, as in OnLButtonDown.
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->Show(false);
    selectedIndex = index;
    CTabStrip* tab = GetTab(index);
    tab->Show(true);
    if (CFilterParamGroup* page = tab->GetPage())
        page->Redraw(true, false);
    return true;
}

const void* CTabBar::GetTabText(int32_t index, bool userData) {
    CTabStrip* tab = index >= 0 && index < ChildCount() ? GetTab(index) : nullptr;
    if (tab == nullptr)
        return nullptr;
    // The flag decides what the untyped result points to: the caller's own data or the UTF-16
    // caption.
    return userData ? tab->GetUserData() : static_cast<const void*>(tab->GetText().c_str());
}

bool CTabBar::CollapseTallestPage() {
    CTabStrip* tallest = nullptr;
    int32_t tallestHeight = 0;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling()) {
        auto* tab = static_cast<CTabStrip*>(c);
        if (tab->GetPage() == nullptr)
            continue;
        const int32_t height = tab->GetPage()->GetLayoutHeight();
        // The null test lets a page of height 0 count, and the strict comparison keeps the first
        // of equals: heights 200, 300, 300 pick the second tab. Without any page the result stays
        // null, and the call below returns false.
        if (tallest == nullptr || height > tallestHeight) {
            tallest = tab;
            tallestHeight = height;
        }
    }
    return CollapseLastExpandedGroup(tallest);
}

bool CTabBar::CollapseLastExpandedGroup(CTabStrip* tab) {
    return tab != nullptr && tab->GetPage() != nullptr &&
           tab->GetPage()->CollapseLastExpanded(false);
}

void CTabBar::SetRect(const UiRect& r) {
    // The control covers only the bar's own height at the top of the given area, 35 at first,
    // while rect is then set to the whole area.
    CGenericControl::SetRect({r.left, r.top, r.right, r.top + GetHeight()});
    rect = r;
}

void CTabBar::Create(bool refresh) {
    CGenericContainer::Create(refresh);
    CGenericControl::Create(refresh);
    SetRect(rect);
}

void CTabBar::Show(bool value) {
    if (!value) {
        CGenericContainer::Show(false);
        return;
    }
    // Showing goes past the container's Show and brings back the selected tab's page only, so the
    // other pages stay as they are.
    CGenericControl::Show(true);
    if (CTabStrip* tab =
            selectedIndex >= 0 && selectedIndex < ChildCount() ? GetTab(selectedIndex) : nullptr)
        tab->Show(true);
}

CTabStrip* CTabBar::TabAt(UiPoint point, int32_t* index) {
    int32_t i = 0;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling(), ++i) {
        if (Holds(c->GetRect(), point)) {
            if (index != nullptr)
                *index = i;
            return static_cast<CTabStrip*>(c);
        }
    }
    return nullptr;
}

CTabCloseButton* CTabBar::CloseButtonAt(UiPoint point) {
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling()) {
        CTabCloseButton& button = static_cast<CTabStrip*>(c)->GetCloseButton();
        if (button.IsVisible() && Holds(button.GetRect(), point))
            return &button;
    }
    return nullptr;
}

void CTabBar::SetTooltipText(const char16_t* value) {
    // The bar's text is kept apart because OnMouseMove replaces the control's tooltip with that of
    // the tab under the pointer.
    ownTooltip = value != nullptr ? value : u"";
    CGenericControl::SetTooltipText(value);
}

const std::u16string& CTabBar::GetTooltipText(UiPoint point) {
    if (CTabStrip* tab = TabAt(point))
        return tab->GetTooltipText();
    return ownTooltip;
}

void CTabBar::CopyRect(UiPoint point, UiRect& out) {
    CTabStrip* tab = TabAt(point);
    // Off the tabs the whole bar's rectangle is given.
    out = tab != nullptr ? tab->GetRect() : rect;
}

void CTabBar::LayoutTabs(const UiRect& paint) {
    const int32_t count = ChildCount();
    // A single tab gets no close button, so the last one cannot be closed from the bar.
    const bool withButtons = closable && count >= 2;
    auto measure = [this](CTabStrip* tab, int32_t& width, int32_t& h) {
        int32_t textWidth = 0;
        int32_t textHeight = 0;
        MeasureText(tab->GetText().c_str(), GetFontKind(), textWidth, textHeight, false);
        // For text 40 wide and 14 high without a fixed height, h is 20 and the width 40 + 2 + 10 =
        // 52, or 50 when tabs are closable.
        h = tabHeight != 0 ? tabHeight : textHeight + 6;
        width = textWidth + (closable ? 0 : 2) + h / 2;
    };
    bool allFit = false;
    // The first pass adds up the widths to see whether every tab has room for a button; if not,
    // only the selected tab gets one. Three tabs of width 50 with a left margin of 10 need 10 + 3
    // * 67 = 211 pixels.
    if (withButtons) {
        int64_t total = leftMargin;
        for (int32_t i = 0; i < count; ++i) {
            int32_t width = 0, h = 0;
            measure(GetTab(i), width, h);
            total += width + kFitExtra;
        }
        UiRect client;
        GetClientRect(client);
        allFit = client.Width() >= total;
    }
    int32_t x = paint.left + leftMargin;
    for (int32_t i = 0; i < count; ++i) {
        CTabStrip* tab = GetTab(i);
        const bool buttonShown = withButtons && (allFit || i == selectedIndex);
        tab->GetCloseButton().Show(buttonShown);
        int32_t width = 0, h = 0;
        measure(tab, width, h);
        if (buttonShown)
            width += kCloseWidth;
        // The tab is 2 pixels lower than h because the selected tab's second outline reaches 2
        // pixels above its rectangle.
        tab->SetRect({x, paint.bottom - (h - 2), x + width, paint.bottom});
        x += width + kTabGap;
    }
}

void CTabBar::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    draw.SetClipRect(paint);
    uint32_t ground = 0;
    uint32_t scratch = 0;
    draw.ThemeColor5(ground);
    draw.FillRect({paint.left, paint.top, paint.right, paint.bottom - 1}, ground);
    if (topLine)
        draw.DrawLine({paint.left, paint.top}, {paint.right, paint.top},
                      *draw.DarkenColor(scratch, ground));
    const int32_t count = ChildCount();
    if (count > 0) {
        LayoutTabs(paint);
        for (int32_t i = count - 1; i >= 0; --i) {
            CTabStrip* tab = GetTab(i);
            DrawTab(draw, tab, tab->GetText().c_str(), tab->GetRect(), i == selectedIndex, i);
        }
        draw.DrawLine({paint.left, paint.bottom - 1}, {paint.right, paint.bottom - 1},
                      *draw.ThemeColor10(scratch));
        if (IsEnabled())
            draw.DrawLine({paint.left, paint.bottom - 2}, {paint.right, paint.bottom - 2},
                          *draw.ThemeColor9(scratch));
        // The selected tab is drawn a second time, after its neighbours and the bottom lines, so
        // that its outline lies over theirs and its fill interrupts the lines, joining it to the
        // page below.
        if (selectedIndex >= 0 && selectedIndex < count) {
            CTabStrip* tab = GetTab(selectedIndex);
            DrawTab(draw, tab, tab->GetText().c_str(), tab->GetRect(), true, selectedIndex);
        }
    }
    draw.EndDraw();
}

void CTabBar::DrawTab(ControlDraw& draw, CTabStrip* tab, const char16_t* text, const UiRect& r,
                      bool selected, int32_t index) {
    uint32_t color = 0;
    if (GetParent() != nullptr)
        GetParent()->GetBackgroundColor(color, draw);
    else
        draw.BlackColor(color);
    draw.FillRect(r, color);
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    if (selected)
        draw.ThemeColor10(color);
    else
        draw.ThemeColor9(color);
    // The path is open at the bottom and cuts the upper corners by one pixel.
    const UiPoint outline[] = {{L, B - 1},     {L, T}, {L + 1, T - 1},
                               {R - 1, T - 1}, {R, T}, {R, B - 1}};
    draw.DrawPolyline(outline, 6, color);
    const bool enabled = IsEnabled();
    // A second outline one pixel further out marks the selected tab, but only while the bar is
    // enabled.
    if (selected && enabled) {
        const UiPoint inner[] = {{L - 1, B - 2}, {L - 1, T - 1}, {L, T - 2},
                                 {R, T - 2},     {R + 1, T - 1}, {R + 1, B - 2}};
        draw.DrawPolyline(inner, 6, *draw.ThemeColor9(color));
    }
    CTabCloseButton& button = tab->GetCloseButton();
    // The caption gives up 15 pixels on the right for a visible close button, which is placed in
    // exactly that space below.
    UiRect caption{L + (closable ? 5 : 2), T + 1, R - (button.IsVisible() ? kCloseWidth : 0), B};
    if (selected && enabled)
        caption = {caption.left - 1, caption.top - 1, caption.right - 1, caption.bottom - 1};
    uint32_t textColor = 0;
    uint32_t shadow = 0;
    if (enabled)
        draw.TextColor(textColor);
    else
        draw.DisabledTextColor(textColor);
    draw.TextShadowColor(shadow);
    draw.DrawText(text, GetFontKind(), caption, textColor, 1, selected && enabled, shadow, false,
                  0);
    if (button.IsVisible()) {
        // CloseButtonAt tests this rectangle, so it has to be set at each drawing.
        button.SetRect({caption.right, caption.top, caption.right + kCloseWidth, caption.bottom});
        button.Paint(draw);
    }
}

void CTabBar::OnLButtonDown(UiPoint point) {
    TakeFocus();
    // Close buttons are tested before tabs because they lie inside them; otherwise a press on one
    // would select its tab.
    if (closable) {
        if (CTabCloseButton* button = CloseButtonAt(point)) {
            button->pressed = true;
            button->OnLButtonDown(point);
            Redraw(true, false);
            return;
        }
    }
    int32_t index = -1;
    // SelectTab also succeeds for the tab already selected, so the dialog gets its notice then
    // too.
    if (TabAt(point, &index) != nullptr && SelectTab(index)) {
        Redraw(true, false);
        if (CGenericDialog* dialog = GetDialog())
            dialog->OnHistoryChanged(true);
    }
}

void CTabBar::OnLButtonUp(UiPoint point) {
    if (!closable)
        return;
    CTabCloseButton* button = CloseButtonAt(point);
    // A release counts only on the button that took the press; anywhere else it cancels the press
    // by clearing all flags.
    if (button == nullptr || !button->pressed) {
        OnMouseLeave();
        return;
    }
    button->pressed = false;
    button->OnLButtonUp(point);
    Redraw(true, false);
    if (button->clicked) {
        // The button belongs to its tab, which OnCloseTab may remove, so the flag is cleared and
        // the index looked up beforehand, and the button is not used again.
        button->clicked = false;
        OnCloseTab(IndexOf(button->GetTab()));
        Redraw(true, false);
    }
}

void CTabBar::OnMouseMove(UiPoint point) {
    if (closable) {
        if (CTabCloseButton* button = CloseButtonAt(point)) {
            button->hot = true;
            button->OnMouseMove(point);
            Redraw(true, false);
            return;
        }
        // Off the close buttons each move clears the flags, so dragging away from a pressed button
        // cancels it.
        OnMouseLeave();
    }
    // The shown text changes without touching the bar's own, so leaving the tabs brings it
    // back.
    const std::u16string tip = GetTooltipText(point);
    // The comparison avoids setting the same text at every move. The base class is called by name,
    // since the bar's own SetTooltipText would overwrite ownTooltip.
    if (tip != GetTooltipText())
        CGenericControl::SetTooltipText(tip.c_str());
}

void CTabBar::OnMouseLeave() {
    bool changed = false;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling()) {
        CTabCloseButton& button = static_cast<CTabStrip*>(c)->GetCloseButton();
        // The old flags are collected before they are cleared, so the bar redraws once at most and
        // not at all when nothing changed, which matters as OnMouseMove calls this often.
        changed = changed || button.pressed || button.hot;
        button.pressed = false;
        button.hot = false;
    }
    if (changed)
        Redraw(true, false);
}

void CTabBar::OnRButtonDown(UiPoint point) {
    // The left-button handling comes first, so the base class sees the right press with the tab
    // under the pointer already selected.
    OnLButtonDown(point);
    CGenericControl::OnRButtonDown(point);
}
