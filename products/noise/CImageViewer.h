#pragma once
// The noise filter's preview: the session's photo before and after the noise reduction, one
// of them over the whole control or both side by side (split mode 2) or one above the other
// (1), zoomed between 10 % and 400 % and panned by dragging; holding the left button on the
// after view shows the before image there (in one-pane mode anywhere). It keeps a preview
// pyramid of four levels for each image and renders the visible scale of each into a
// display image tile by tile on worker threads (below 100 % from the smallest adequate
// level; above it level 0's tiles are stretched and nothing is rendered). It asks the
// function object for a preview run when it paints, shows the run's progress, and polls
// every 10 ms for the finished run, whose result it takes into the after pyramid (at once
// when the function object tells it that the run has ended); below 100 % it tells the
// function object the size it shows the after image at, and a result of that size goes
// straight into the after display image. A full-size result at a scale drawn from level 0
// is rendered into the display image straight from its own rows when level 0 would hold
// its bytes as they are, and painted; level 0 takes it after that paint, or before anything
// else reads level 0 or a new run may write the result anew. Any other full-size result
// goes into level 0 first. The coarser levels are made from level 0 after the paint, or
// before anything draws from them.
//
// The drawing of the panes, the grooves, the progress box and the Before and After labels is
// the multi-pane viewer's (CImageViewerEx): pane 0 shows the before image, pane 1 the after
// image, and the view origin is the scroll offset of the images' top-left corner inside a
// pane. A four-channel source is shown with its alpha (RRGGBBAA8 view images), any other as
// RRGGBB8. UI thread only; the engine's worker writes the preview progress.

#include <cstdint>
#include <memory>

#include "app/shell/PreviewProgress.h"
#include "app/shell/PreviewRunSource.h"
#include "foundation/CTimer.h"
#include "ui/viewer/CImagePyramidInfo.h"
#include "ui/viewer/CImageScaleDown.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"
#include "ui/viewer/xImageProviderBase.h"

namespace qv::filter {
class xImage;
}

namespace dusmere {

class CImageViewer : public CImageViewerEx,
                     public CZoomController,
                     public CSplitModeControllerBase {
public:
    static constexpr int32_t kMinZoom = 10;
    static constexpr int32_t kMaxZoom = 400;
    static constexpr int32_t kFullScale = 1024;  // the scale of 100 %
    static constexpr int32_t kPyramidLevels = 4;
    static constexpr int32_t kPollMilliseconds = 10;

    CImageViewer(CGenericContainer* parent, const char16_t* caption);
    ~CImageViewer() override;

    // The function object asked for preview runs and their results; not owned. The viewer
    // detaches itself from the one before (and from the last one when it goes), so that no
    // run reports to it after.
    void SetFunction(PreviewRunSource* newFunction);
    PreviewProgress& GetPreviewProgress() { return progress; }

    // Rebuilds the source view image, both pyramids and the display images from the engine
    // image (the after pyramid shows the source until the first result arrives); stops all
    // rendering, hides the images, scroll offset (0, 0). False, showing nothing, when the
    // image cannot be shown.
    bool SetSourceImage(const qv::filter::xImage* source);
    void SetImagesShown(bool shown) { imagesShown = shown; }
    bool IsImagesShown() const { return imagesShown; }

    // CZoomController: percentages; a null point anchors at the pane's centre.
    void SetZoom(int32_t percent, UiPoint* point) override;
    void ZoomIn(UiPoint* point) override;
    void ZoomOut(UiPoint* point) override;
    int32_t GetZoom() override { return GetZoomPercent(); }
    int32_t GetFitZoom() override { return static_cast<int32_t>(FitZoomPercent()); }
    // Zooms to percent (held to 10..400): the image point under the anchor (or the first
    // pane's centre) moves to the centre of the pane it lies in, then a render pass (waited
    // for with wait) and a repaint.
    void ZoomTo(double percent, const UiPoint* anchor, bool wait);
    // The percentage at which the whole source fits the first pane (5 units spare), held to
    // 10..400; 100 without a source.
    double FitZoomPercent();
    // Zooms so that the rectangle (image pixels) fits the first pane, anchored at the screen
    // position of its centre (100 % for an empty rectangle).
    void ZoomToRect(const UiRect& rect, bool wait);
    // 100 %, the image centred in the first pane, rendered at once.
    void CenterAt100();
    // Image pixels to control coordinates and back: screen = image x scale / 1024, rounded,
    // plus the scroll offset and the pane's origin. Without secondPane a point is taken in
    // the first pane unless it lies in the second.
    UiPoint ImageToScreen(UiPoint point, bool secondPane);
    UiPoint ScreenToImage(UiPoint point, bool secondPane);
    int32_t ScaleToScreen(int32_t size) const;
    int32_t ScaleToImage(int32_t size) const;
    // The zoom group repainted with the viewer; not owned, may be null.
    void SetZoomControl(CGenericControl* control) { zoomControl = control; }
    // Repaints the viewer and its zoom group.
    void InvalidateWithLinked();
    // truncation of scale x 100 / 1024 + 0.5.
    int32_t GetZoomPercent() const;
    int32_t GetScale() const { return scale; }
    // The next step up from percent (5, 25, 50, 100, 200, 400) and down (10, 25, 50, 100,
    // 200, 400); 400 and 10 beyond the last steps.
    static int32_t ZoomInStep(int32_t percent);
    static int32_t ZoomOutStep(int32_t percent);

    // CSplitModeControllerBase: 0 one pane, 1 one above the other, 2 side by side.
    void SetSplitMode(int32_t mode) override;
    int32_t GetSplitMode() override { return CImageViewerEx::GetSplitMode(); }

    // Marks the after image not ready and asks for a preview run.
    void RefreshFiltered();
    // Asks the function object for a run (it starts one when its values changed); when one
    // started, the 10 ms poll runs until its result has been taken. True when one started.
    bool StartPendingPreviewRun();
    // The poll runs: a preview run's result has not been taken yet.
    bool IsPolling() const { return pollTimer.GetTimerId() != 0; }
    // Stops all rendering and forgets the preview run's progress.
    void CancelRendering();
    // Level 0 of the after pyramid still has to take the result, or levels 1 to 3 still
    // have to be made from it.
    bool AreLevelsPending() const { return afterLevelsPending || resultPending; }
    // One render pass: the before display image (unless skipBefore) and the after display
    // image from their pyramids at the current scale; dropBitmaps first drops every cached
    // device bitmap; wait pumps on this thread until the pass is done. A pass asked for while
    // one is pumped is run once that one has ended, never inside it.
    void RequestRender(bool skipBefore, bool dropBitmaps, bool wait);
    bool IsRendering() const { return renderingBefore || renderingAfter; }
    // The pyramid level a scale renders from: 0 above 512, 1 above 256, 2 above 128, else 3
    // (never beyond the levels there are).
    static int32_t LevelForScale(int32_t scale, int32_t levelCount);

    // The first pane and the second (the same in one-pane mode).
    UiRect FirstPaneRect() { return PaneRect(0); }
    UiRect SecondPaneRect() { return PaneRect(GetSplitModeValue() == 0 ? 0 : 1); }
    void ClampScrollOffset();
    bool IsShowingBefore() const { return showBefore; }
    ui::image::CImage* GetBeforeDisplay() { return beforeDisplay.get(); }
    ui::image::CImage* GetAfterDisplay() { return afterDisplay.get(); }
    ui::image::CImagePyramid* GetAfterPyramid() { return afterPyramid.get(); }
    ui::image::CImagePyramid* GetBeforePyramid() { return beforePyramid.get(); }
    // The point a following drag pans from.
    void SetLastMousePoint(UiPoint point) { lastPoint = point; }

    void Paint(ControlDraw& surface) override;
    void OnMonitorChanged() override;

private:
    int32_t GetSplitModeValue() const { return CImageViewerEx::GetSplitMode(); }
    // Scale = percent x 1024 / 100, snapped below 100 % so that a full tile of level 0 maps
    // to a whole multiple of 32 or 16 screen pixels where its tiles allow.
    void SetScale(double percent);
    // The level and ratio a display image's pixel block was laid out for (none: null).
    struct DisplayGrid {
        const ui::image::CImage* from = nullptr;
        int32_t ratio = 0;
    };
    // Lays the display image out for the scale and queues its tiles; true when it queued.
    // A display laid out for the same level and ratio before keeps its block and tiles
    // (their bitmaps are refilled when drawn next) and is rendered into them again.
    bool RenderLevel(ui::image::CImage& display, ui::image::CImagePyramid& pyramid,
                     CImageScaleDown& scaler, bool& rendering, DisplayGrid& grid);
    // The image a pane draws its tiles from.
    ui::image::CImage* PanePixels(ui::image::CImage& display, bool ready,
                                  ui::image::CImagePyramid& pyramid);
    // The view images and pyramids of pixel type P for the engine image.
    template <class P>
    bool MakeImages(const qv::filter::xImage& engineImage);
    void OnPoll();
    // A finished preview run made at the size the after image is shown at (below 100 %) goes
    // straight into the after display image; the after pyramid keeps the last full-size
    // result. False, taking nothing, for a result of another size or none.
    bool TakeShownSizeResult();
    // Makes the after pyramid's pending levels when level (the one something draws from)
    // is one of them; level 0 first, when the result is still to be copied there.
    void BuildPendingLevels(int32_t level);
    // Copies the taken result into level 0 of the after pyramid when it is still shown
    // from its own rows.
    void CopyPendingResult();
    // The level the scale draws from below 100 %, 0 above it.
    int32_t DrawnLevel(const ui::image::CImagePyramid& pyramid) const;
    void OnRenderDone(bool after);
    void OnPress(UiPoint point);
    void OnDrag(UiPoint point, bool release);
    void OnWheelNotches(UiPoint point, int32_t notches);
    // The second scroll handler: with Ctrl the offset y, otherwise x.
    void OnScrollNotches(int32_t notches);
    // The pane that holds the point (the first one unless the point lies in the second).
    UiRect PaneOf(UiPoint point, bool secondPane);
    bool OnCursor();

    PreviewRunSource* function = nullptr;
    CGenericControl* zoomControl = nullptr;
    PreviewProgress progress;
    bool imagesShown = false;
    bool renderStarted = false;
    bool renderDone = false;
    std::unique_ptr<ui::image::CImage> source;
    std::unique_ptr<ui::image::CImage> beforeDisplay;
    std::unique_ptr<ui::image::CImage> afterDisplay;
    std::unique_ptr<ui::image::CImagePyramid> beforePyramid;
    std::unique_ptr<ui::image::CImagePyramid> afterPyramid;
    // Declared after the images, so that they stop before the images go.
    CImageScaleDown beforeScaler;
    CImageScaleDown afterScaler;
    bool renderingBefore = false;
    bool renderingAfter = false;
    bool beforeReady = false;
    bool afterReady = false;
    bool inRenderPass = false;
    bool afterLevelsPending = false;
    // The taken result is in the after display but not yet in level 0; resultRows lays
    // level 0's grid over the result's rows while the take renders from them, and lets go
    // of them when the take's render is done.
    bool resultPending = false;
    bool renderingFromResult = false;
    std::unique_ptr<ui::image::CImage> resultRows;
    DisplayGrid beforeGrid;
    DisplayGrid afterGrid;
    bool renderAgain = false;
    qv::util::CTimer pollTimer;
    UiPoint lastPoint{0, 0};
    bool showBefore = false;
    int32_t scale = 100;
    // What work posted to the UI thread reaches the viewer through; the destructor clears it.
    std::shared_ptr<CImageViewer*> alive = std::make_shared<CImageViewer*>(this);
};

}  // namespace dusmere
