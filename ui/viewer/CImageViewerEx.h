#pragma once
// The windowless preview control of the filter windows: one or more panes, each showing a
// tiled image, either one pane filling the control (split mode 0) or all panes stacked top
// to bottom (1) or side by side (2) with a 4-unit groove between neighbours. It draws what
// it is given and decides nothing: the pixel tile i of a pane is stretched onto the
// rectangle of tile i of the pane's layout grid (display units at the current zoom), moved
// by one view origin shared by all panes. It shows a progress box and, for a second after a
// split view is switched on, "Before" and "After" labels that then fade out; every input
// event goes to a replaceable callback.
//
// The viewer owns none of its images: callers set a pane's images again before deleting an
// image the pane holds. Tiles are drawn by the tile drawer (the application's image data
// provider), which keeps one display bitmap per tile until the tile's pixels change;
// RefreshPanes(true, ...) and a change of monitor drop those bitmaps. UI thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/CTimer.h"
#include "ui/controls/CGenericButton.h"

class CImageDataProviderBase;
namespace ui::image {
class CImage;
}

using CDPoint = UiPoint;

class CImageViewerEx : public CGenericButton, public qv::util::CTimer {
public:
    static constexpr int32_t kPaneGap = 4;
    static constexpr int32_t kLabelSteps = 10;
    static constexpr int32_t kLabelHoldMilliseconds = 1000;
    static constexpr int32_t kLabelFadeMilliseconds = 10;

    CImageViewerEx(CGenericContainer* parent, const char16_t* caption);
    ~CImageViewerEx() override;

    // The event callbacks, each called when set. The answers of empty ones: key down and up
    // false (not handled), set cursor true, the context-menu queries 0 (every item disabled
    // and unchecked).
    std::function<void()> onMouseLeave;
    std::function<void(CDPoint*)> onMouseMove;  // while the mouse is not captured
    std::function<void()> onMouseEnter;
    std::function<void(CDPoint*)> onLButtonDown;
    std::function<void(CDPoint*)> onLButtonUp;
    std::function<void(CDPoint*)> onMouseDrag;  // mouse moves while captured
    std::function<void(CDPoint*, int)> onWheel;
    std::function<void(CDPoint*, int)> onSecondWheel;  // the library's step operation
    std::function<void(CDPoint*)> onRButtonDown;
    std::function<bool(int)> onKeyDown;
    std::function<bool(int)> onKeyUp;
    std::function<bool(CDPoint*)> onSetCursor;
    std::function<int(int)> isMenuItemEnabled;
    std::function<int(int)> isMenuItemChecked;

    // Pane n gets the two images, the list growing with empty panes up to n. No repaint.
    void SetPaneImages(int32_t n, ui::image::CImage* pixels, ui::image::CImage* layout);
    void SetActivePane(int32_t n) { activePane = n; }
    int32_t GetActivePane() const { return activePane; }
    // A split mode other than 0 shows the labels: fully for a second, then fading out in
    // nine steps 10 ms apart.
    void SetSplitMode(int32_t mode);
    int32_t GetSplitMode() const { return splitMode; }
    void SetViewOrigin(UiPoint point, bool repaint);
    UiPoint GetViewOrigin() const { return origin; }
    void SetTileDrawer(CImageDataProviderBase* drawer) { tileDrawer = drawer; }
    CImageDataProviderBase* GetTileDrawer() const { return tileDrawer; }
    // -1 hides the progress box; written with atomic stores.
    void SetProgress(int32_t percent);
    int32_t GetProgress() const { return progress.load(); }
    bool IsProgressChanged() const { return progressChanged; }
    int32_t GetLabelCountdown() const { return labelCountdown; }
    int32_t GetPaneCount() const { return static_cast<int32_t>(panes.size()); }

    // Pane n's rectangle in the control's client space. The control's rectangle inset by 1
    // at the top left and 2 at the bottom right is shared out along the split direction,
    // the first pane taking the remainder; with no panes it is taken as one pane.
    UiRect PaneRect(int32_t n);
    // The first pane whose rectangle holds the point (edges included), and the point
    // relative to that pane's top-left corner; pane 0 and (0, 0) when none does.
    std::pair<int32_t, UiPoint> PaneAt(UiPoint point);
    // Drops the display bitmaps of every ready pane's pixel image (dropBitmaps) and repaints
    // (repaint).
    void RefreshPanes(bool dropBitmaps, bool repaint);
    // The pane's images are there with tiles, and a tile drawer is set.
    bool IsPaneReady(int32_t n);

    bool IsMenuCommandEnabled(int32_t id) override;
    bool IsMenuCommandChecked(int32_t id) override;
    void OnMouseMove(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnRButtonDown(UiPoint point) override;
    void OnMouseLeave() override;
    void OnMouseEnter() override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    void OnStep(UiPoint point, int32_t delta) override;
    bool OnKeyDown(int32_t key) override;
    bool OnKeyUp(int32_t key) override;
    bool OnSetCursor(UiPoint point) override;
    void Paint(ControlDraw& surface) override;
    // The bitmaps were colour-converted for the monitor before.
    void OnMonitorChanged() override;
    virtual bool IsControlDown();
    virtual bool IsAltDown();
    virtual bool IsSpaceDown();

    // The label countdown's tick.
    void OnTimer() override;

private:
    struct Pane {
        ui::image::CImage* pixels = nullptr;
        ui::image::CImage* layout = nullptr;
    };

    void DrawPane(ControlDraw& surface, int32_t n);
    void DrawGrooves(ControlDraw& surface);
    void DrawProgressBox(ControlDraw& surface, const UiRect& control);
    void DrawLabels(ControlDraw& surface);

    std::atomic<int32_t> progress{-1};
    bool progressChanged = false;
    std::vector<Pane> panes;
    CImageDataProviderBase* tileDrawer = nullptr;  // not owned
    UiPoint origin;
    bool progressShown = false;
    int32_t splitMode = 0;
    int32_t labelCountdown = 0;
    int32_t activePane = 1;
};
