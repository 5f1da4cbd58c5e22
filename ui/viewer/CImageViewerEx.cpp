/*
 * Paints tiled images in one pane, stacked panes or side-by-side panes, and passes input on to
 * replaceable callbacks. The setters mostly just store state, and a later Paint reads it:
 * background first, then the ready panes, the grooves, the progress box and the labels on top.
 * PaneRect is the single source of pane geometry for drawing, hit testing, grooves and labels, so
 * they agree on where a pane lies. The split mode and the label countdown are shared between
 * painting and the timer, which fades the labels and then stops itself.
 */
#include "ui/viewer/CImageViewerEx.h"

#include <algorithm>
#include <string>

#include "foundation/CImageDataProviderBase.h"
#include "image/CImage.h"
#include "image/CImageTile.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/KeyState.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImageTileBase.h"

namespace {

constexpr int32_t kProgressWidth = 100;
constexpr int32_t kProgressHeight = 50;
constexpr int32_t kProgressBottomGap = 100;
constexpr int32_t kProgressFont = 3;
constexpr int32_t kProgressAlpha = 128;
constexpr int32_t kLabelWidth = 70;
// Top and bottom are both offsets from the pane's top edge, so the label box is 25 units high.
constexpr int32_t kLabelTop = 10;
constexpr int32_t kLabelBottom = 35;
constexpr int32_t kLabelFont = 9;
constexpr int32_t kCentred = 1;

// Whether the rectangles overlap, every edge included.
bool Reaches(const UiRect& a, const UiRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

CImageViewerEx::CImageViewerEx(CGenericContainer* parent, const char16_t* caption)
    : CGenericButton(parent, caption) {}

CImageViewerEx::~CImageViewerEx() {
    // No tick may reach the viewer while its members go.
    Unregister();
}

void CImageViewerEx::SetPaneImages(int32_t n, ui::image::CImage* pixels,
                                   ui::image::CImage* layout) {
    if (n < 0)
        return;
    // The list only grows. Setting null images makes a pane not ready, but it still counts in
    // GetPaneCount and keeps its share of the split area.
    if (panes.size() <= static_cast<size_t>(n))
        panes.resize(static_cast<size_t>(n) + 1);
    panes[static_cast<size_t>(n)] = {pixels, layout};
}

void CImageViewerEx::SetSplitMode(int32_t mode) {
    splitMode = mode;
    if (mode == 0)
        return;  // the next tick stops the timer
    // Setting a non-zero mode again, even the same one, starts the labels over at full strength.
    // The running timer is stopped first because it may already be at the short fade interval.
    labelCountdown = kLabelSteps;
    Stop();
    Start(kLabelHoldMilliseconds);
}

void CImageViewerEx::SetViewOrigin(UiPoint point, bool repaint) {
    origin = point;
    if (repaint)
        Redraw(false, false);
}

void CImageViewerEx::SetProgress(int32_t percent) {
    // The exchange stores the value and yields the old one in one step, so setting an equal value
    // does not raise the flag. No repaint is requested here; the box follows at the next Paint.
    if (progress.exchange(percent) != percent)
        progressChanged = true;
}

UiRect CImageViewerEx::PaneRect(int32_t n) {
    UiRect control;
    GetPaintRect(control);
    UiRect pane{control.left + 1, control.top + 1, control.right - 2, control.bottom - 2};
    // Without panes the whole area is one pane, so nothing divides by zero.
    const int32_t count = std::max<int32_t>(GetPaneCount(), 1);
    // For two panes in a control from 0 to 803, the inset area runs from 1 to 801, 800 wide. Pane
    // 0 becomes 1 to 399, the step is 398 + 4 = 402, and pane 1 becomes 403 to 801. In split mode
    // 0 neither branch runs and n has no effect: every pane gets the whole area.
    if (splitMode == 2) {
        const int32_t width = pane.right - pane.left;
        pane.right = pane.left + width / count + width % count - 2;
        const int32_t step = pane.right - pane.left + kPaneGap;
        pane.left += n * step;
        pane.right += n * step;
    } else if (splitMode == 1) {
        const int32_t height = pane.bottom - pane.top;
        pane.bottom = pane.top + height / count + height % count - 2;
        const int32_t step = pane.bottom - pane.top + kPaneGap;
        pane.top += n * step;
        pane.bottom += n * step;
    }
    return pane;
}

std::pair<int32_t, UiPoint> CImageViewerEx::PaneAt(UiPoint point) {
    // In split mode 0 all panes share one rectangle, so a hit reports pane 0 whichever pane is
    // active. A point in a groove falls through to the default answer.
    for (int32_t n = 0; n < GetPaneCount(); ++n) {
        const UiRect r = PaneRect(n);
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return {n, {point.x - r.left, point.y - r.top}};
    }
    return {0, {0, 0}};
}

// Guards DrawPane, which uses the pane's images and the tile drawer without checking them. The
// index is tested before the list is read, so an active pane beyond the list is simply not ready.
bool CImageViewerEx::IsPaneReady(int32_t n) {
    if (n < 0 || n >= GetPaneCount() || tileDrawer == nullptr)
        return false;
    const Pane& pane = panes[static_cast<size_t>(n)];
    return pane.pixels != nullptr && pane.layout != nullptr && pane.pixels->TileCount() > 0 &&
           pane.layout->TileCount() > 0;
}

void CImageViewerEx::RefreshPanes(bool dropBitmaps, bool repaint) {
    if (dropBitmaps) {
        for (int32_t n = 0; n < GetPaneCount(); ++n) {
            if (IsPaneReady(n))
                panes[static_cast<size_t>(n)].pixels->InvalidateTiles();
        }
    }
    if (repaint)
        Redraw(false, false);
}

void CImageViewerEx::OnMonitorChanged() {
    RefreshPanes(true, true);
}

bool CImageViewerEx::IsMenuCommandEnabled(int32_t id) {
    return isMenuItemEnabled ? isMenuItemEnabled(id) != 0 : false;
}

bool CImageViewerEx::IsMenuCommandChecked(int32_t id) {
    return isMenuItemChecked ? isMenuItemChecked(id) != 0 : false;
}

void CImageViewerEx::OnMouseMove(UiPoint point) {
    // The callback gets the address of this call's own copy of the point, so it must not keep the
    // pointer after returning. The other mouse callbacks work the same way.
    if (onMouseMove)
        onMouseMove(&point);
}

void CImageViewerEx::OnMouseDrag(UiPoint point) {
    if (onMouseDrag)
        onMouseDrag(&point);
}

void CImageViewerEx::OnLButtonDown(UiPoint point) {
    if (onLButtonDown)
        onLButtonDown(&point);
}

void CImageViewerEx::OnLButtonUp(UiPoint point) {
    if (onLButtonUp)
        onLButtonUp(&point);
}

void CImageViewerEx::OnRButtonDown(UiPoint point) {
    if (onRButtonDown)
        onRButtonDown(&point);
}

void CImageViewerEx::OnMouseLeave() {
    if (onMouseLeave)
        onMouseLeave();
}

void CImageViewerEx::OnMouseEnter() {
    if (onMouseEnter)
        onMouseEnter();
}

void CImageViewerEx::OnMouseWheel(UiPoint point, int32_t notches) {
    if (onWheel)
        onWheel(&point, notches);
}

void CImageViewerEx::OnStep(UiPoint point, int32_t delta) {
    if (onSecondWheel)
        onSecondWheel(&point, delta);
}

bool CImageViewerEx::OnKeyDown(int32_t key) {
    return onKeyDown ? onKeyDown(key) : false;
}

bool CImageViewerEx::OnKeyUp(int32_t key) {
    return onKeyUp ? onKeyUp(key) : false;
}

bool CImageViewerEx::OnSetCursor(UiPoint point) {
    return onSetCursor ? onSetCursor(&point) : true;
}

bool CImageViewerEx::IsControlDown() {
    return IsControlKeyDown();
}

bool CImageViewerEx::IsAltDown() {
    return IsAltKeyDown();
}

bool CImageViewerEx::IsSpaceDown() {
    return IsKeyDown(qv::platform::kKeySpace);
}

void CImageViewerEx::Paint(ControlDraw& surface) {
    surface.BeginDraw();
    UiRect control;
    GetPaintRect(control);
    uint32_t background = 0;
    surface.FillRect(control, *surface.PreviewBackgroundColor(background));
    if (splitMode == 0) {
        // A lone pane is shown whatever the active index says, since that index starts at 1 and
        // would otherwise select nothing.
        const int32_t shown = GetPaneCount() == 1 ? 0 : activePane;
        if (IsPaneReady(shown))
            DrawPane(surface, shown);
    } else {
        for (int32_t n = 0; n < GetPaneCount(); ++n) {
            if (IsPaneReady(n))
                DrawPane(surface, n);
        }
        DrawGrooves(surface);
    }
    DrawProgressBox(surface, control);
    DrawLabels(surface);
    surface.EndDraw();
}

void CImageViewerEx::DrawPane(ControlDraw& surface, int32_t n) {
    const Pane& pane = panes[static_cast<size_t>(n)];
    const UiRect area = PaneRect(n);
    surface.SetClipRect(area);
    // The two grids are paired by index, so tiles that only one of them has are left out.
    const int32_t tiles = std::min(pane.pixels->TileCount(), pane.layout->TileCount());
    const int32_t gridHeight = pane.layout->height;
    // The drawers paint through the window surface; other surfaces get nothing.
    auto* windowSurface = dynamic_cast<WinControlDC*>(&surface);
    for (int32_t i = 0; i < tiles; ++i) {
        ui::image::CImageTile* pixelTile = pane.pixels->GetTile(i);
        const ui::image::CImageTile* place = pane.layout->GetTile(i);
        UiRect to{place->left, place->top, place->right, place->bottom};
        // A flipped layout counts rows from the bottom. In a grid 300 high, a tile from 0 to 100
        // lands at 200 to 300; top and bottom swap roles so that the rectangle stays upright.
        if (pane.layout->flipped) {
            to.top = gridHeight - place->bottom;
            to.bottom = gridHeight - place->top;
        }
        const UiPoint shift{origin.x + area.left, origin.y + area.top};
        ShiftRect(to, shift, true);
        auto* viewTile = dynamic_cast<CViewImageTileBase*>(pixelTile);
        if (viewTile == nullptr || !Reaches(to, area))
            continue;
        tileDrawer->DrawTile(windowSurface, viewTile, static_cast<float>(to.left),
                             static_cast<float>(to.top), static_cast<float>(to.right),
                             static_cast<float>(to.bottom), false);
    }
    // Widens the clip to the whole control again; otherwise the grooves, progress box and labels
    // drawn later would be cut to this pane.
    UiRect control;
    GetPaintRect(control);
    surface.SetClipRect(control);
}

void CImageViewerEx::DrawGrooves(ControlDraw& surface) {
    uint32_t background = 0, dark = 0, light = 0;
    surface.PreviewBackgroundColor(background);
    surface.DarkenColor(dark, background);
    surface.LightenColor(light, background);
    for (int32_t k = 0; k + 1 < GetPaneCount(); ++k) {
        const UiRect r = PaneRect(k);
        if (splitMode == 2) {
            // The two lines fill the middle of the 4-unit gap: with a pane ending at 399 and the
            // next starting at 403, they lie at 400 and 401.
            surface.DrawLine({r.right + 1, r.top}, {r.right + 1, r.bottom - 1}, dark);
            surface.DrawLine({r.right + 2, r.top}, {r.right + 2, r.bottom - 1}, light);
        } else {
            surface.DrawLine({r.left, r.bottom + 1}, {r.right - 1, r.bottom + 1}, dark);
            surface.DrawLine({r.left, r.bottom + 2}, {r.right - 1, r.bottom + 2}, light);
        }
    }
}

void CImageViewerEx::DrawProgressBox(ControlDraw& surface, const UiRect& control) {
    const int32_t percent = progress.load();
    // Hiding the box also forgets that it was shown, so the next run is again judged by the test
    // below. A box already shown keeps being drawn at 100 or more until the progress is set to -1.
    if (percent == -1) {
        progressShown = false;
        return;
    }
    // A run that ends before the box was ever shown shows none.
    if (!progressShown && percent >= 100)
        return;
    UiRect box;
    box.left = control.left + (control.Width() - kProgressWidth) / 2;
    box.right = box.left + kProgressWidth;
    box.bottom = control.bottom - kProgressBottomGap;
    box.top = box.bottom - kProgressHeight;
    uint32_t shade = 0, text = 0;
    surface.FillRectAlpha(box, *surface.BlackColor(shade), kProgressAlpha);
    // Other negative values than -1 draw the shaded box without a number.
    if (percent >= 0) {
        // 99 reads as done.
        const std::string digits = std::to_string(percent == 99 ? 100 : percent);
        std::u16string label(digits.begin(), digits.end());
        label += u"%";
        surface.DrawText(label.c_str(), kProgressFont, box, *surface.BrightTextColor(text),
                         kCentred, false, 0, false, 0);
    }
    progressShown = true;
}

void CImageViewerEx::DrawLabels(ControlDraw& surface) {
    if (splitMode == 0 || labelCountdown == 0)
        return;
    uint32_t shade = 0, text = 0;
    surface.BlackColor(shade);
    surface.BrightTextColor(text);
    for (int32_t n = 0; n < GetPaneCount(); ++n) {
        const UiRect pane = PaneRect(n);
        UiRect box;
        box.left = pane.left + (pane.Width() - kLabelWidth) / 2;
        box.right = box.left + kLabelWidth;
        box.top = pane.top + kLabelTop;
        box.bottom = pane.top + kLabelBottom;
        // Only the shade behind the text fades: step 10 gives 128, step 9 gives 115 and step 1
        // gives 12. The text colour stays the same until the countdown reaches 0.
        surface.FillRectAlpha(box, shade, labelCountdown * 128 / kLabelSteps);
        surface.DrawText(n == 0 ? u"Before" : u"After", kLabelFont, box, text, kCentred, false, 0,
                         false, 0);
    }
}

void CImageViewerEx::OnTimer() {
    if (splitMode == 0 || labelCountdown == 0) {
        Stop();
        return;
    }
    // True only on the first tick, which ends the hold, swaps the interval and lowers the count to
    // 9. Nine short ticks then bring it to 0.
    if (labelCountdown == kLabelSteps) {
        // The labels were held for a second; now they fade.
        Stop();
        Start(kLabelFadeMilliseconds);
    }
    labelCountdown = std::max(labelCountdown - 1, 0);
    if (labelCountdown == 0)
        Stop();
    // Also needed on the tick that reaches 0, because that repaint removes the last faint labels.
    Redraw(false, false);
}
