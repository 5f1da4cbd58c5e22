/*
 * Shows a source image and its filtered result in two panes that share one zoom and one scroll
 * offset. Each side has a pyramid of reduced levels and a display image: below full scale a scaler
 * fills the display image from a suitable level, otherwise level 0 is stretched while drawing.
 * Paint asks the function object for a run, a timer polls for its end, and OnPoll takes the result
 * and renders the after side again. A result may be rendered from its own rows first, so code that
 * reads level 0 or starts a run must call CopyPendingResult before.
 */
#include "products/noise/CImageViewer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>
#include <type_traits>

#include "compute/PixelFormat.h"
#include "compute/xImage.h"
#include "platform/loop/UiLoop.h"
#include "ui/controls/KeyState.h"
#include "ui/viewer/XImageToViewImage.h"

namespace dusmere {

namespace {

using Pyramid = ui::image::CImagePyramid;

// The 5 is only a lower bound: ZoomInStep returns the entry after the match, so 5 to 24 % go to 25
// %.
constexpr int32_t kZoomInSteps[] = {5, 25, 50, 100, 200, 400};
constexpr int32_t kZoomOutSteps[] = {10, 25, 50, 100, 200, 400};
constexpr double kWheelZoomFactor = 1.2;
constexpr int32_t kFitMargin = 5;
// Start value of the search for the smallest tile side in SetScale, and so its upper limit.
constexpr int32_t kLargestSnapTile = 2048;

// Every tile job of a render pass on its own worker, as many as the machine runs at once.
int32_t RenderThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the scalers still get one
    // thread then.
    return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

// Copies the view's size, row order and pixel layout into a display image.
void DescribeLike(ui::image::CImage& display, const ui::image::CImage& view) {
    display.width = view.width;
    display.height = view.height;
    display.flipped = view.flipped;
    display.formatCode = view.formatCode;
    display.bitsPerPixel = view.bitsPerPixel;
    display.channels = view.channels;
}

}  // namespace

CImageViewer::CImageViewer(CGenericContainer* parent, const char16_t* caption)
    : CImageViewerEx(parent, caption), beforeScaler(RenderThreads()), afterScaler(RenderThreads()) {
    // The flag tells OnRenderDone which side has finished: false for before, true for after.
    beforeScaler.onComplete = [this] { OnRenderDone(false); };
    afterScaler.onComplete = [this] { OnRenderDone(true); };
    pollTimer.SetCallback([this] { OnPoll(); });
    onLButtonDown = [this](UiPoint* point) { OnPress(*point); };
    onMouseDrag = [this](UiPoint* point) { OnDrag(*point, false); };
    onLButtonUp = [this](UiPoint* point) { OnDrag(*point, true); };
    onWheel = [this](UiPoint* point, int notches) { OnWheelNotches(*point, notches); };
    onSecondWheel = [this](UiPoint*, int notches) { OnScrollNotches(notches); };
    onSetCursor = [this](UiPoint*) { return OnCursor(); };
    // The end of a run, told on the engine's worker: the result is taken at once on the UI
    // thread instead of at the next poll, unless it was taken meanwhile.
    progress.runEnded = [viewer = alive] {
        // The posted task holds the alive cell instead of this. The destructor sets the pointer in
        // it to null, so a task that arrives later does nothing, and a stopped poll timer shows
        // that the result was already taken.
        qv::platform::PostToUiThread([viewer] {
            if (*viewer != nullptr && (*viewer)->IsPolling())
                (*viewer)->OnPoll();
        });
    };
}

CImageViewer::~CImageViewer() {
    *alive = nullptr;
    resultPending = false;  // level 0 goes with the viewer
    // With resultPending already cleared, this copies nothing and only detaches the progress
    // record, a member that is about to go, from the function object.
    SetFunction(nullptr);
    pollTimer.Stop();
    // The scalers' callbacks capture this and their jobs write to the display images, so both are
    // cancelled before the members are destroyed.
    beforeScaler.Cancel();
    afterScaler.Cancel();
}

// Setting the same function object again changes nothing. CopyPendingResult reads through the old
// pointer, so it must run before the pointer is replaced.
void CImageViewer::SetFunction(PreviewRunSource* newFunction) {
    if (function != newFunction)
        CopyPendingResult();  // while the result is still there
    if (function && function != newFunction)
        function->DetachViewer(&progress);
    function = newFunction;
}

// Empties the viewer, then builds new images. It returns false with the viewer left empty when the
// image is null or its view cannot be built.
bool CImageViewer::SetSourceImage(const qv::filter::xImage* engineImage) {
    // Rendering stops and the panes give up their pointers before the images they use are
    // destroyed. The pyramids go before the source, because the before pyramid's level 0 is the
    // source itself.
    CancelRendering();
    SetPaneImages(0, nullptr, nullptr);
    SetPaneImages(1, nullptr, nullptr);
    beforePyramid.reset();
    afterPyramid.reset();
    beforeDisplay.reset();
    afterDisplay.reset();
    resultRows.reset();
    source.reset();
    afterLevelsPending = false;
    resultPending = false;
    // The grid records hold the address of a level. Left as they were, a new level at the same
    // address could pass for the old one and RenderLevel would keep an outdated grid.
    beforeGrid = afterGrid = {};
    imagesShown = false;
    renderStarted = false;
    SetViewOrigin({0, 0}, false);
    scale = 100;
    if (!engineImage)
        return false;
    // Four-channel formats keep their fourth channel in the view; other formats become a
    // three-channel view.
    const bool fourChannels =
        qv::filter::GetPixelFormatInfo(engineImage->GetFormat()).channels == 4;
    if (!(fourChannels ? MakeImages<RRGGBBAA8Info>(*engineImage)
                       : MakeImages<RRGGBB8Info>(*engineImage)))
        return false;
    beforeReady = afterReady = false;
    return true;
}

template <class P>
bool CImageViewer::MakeImages(const qv::filter::xImage& engineImage) {
    // The one step that can fail comes before any member is set, so a failure leaves the viewer as
    // empty as SetSourceImage made it.
    auto view = std::make_unique<CViewImage<P>>();
    constexpr bool threeChannels = std::is_same_v<P, RRGGBB8Info>;
    if (!BuildViewImageFromXImage(&engineImage, nullptr, nullptr, view.get(), threeChannels))
        return false;
    // The levels and the display tiles are ready where the tiles they come from are.
    view->SetTilesReady(true);
    auto before = std::make_unique<ui::image::CImagePyramidInfo<P>>();
    auto after = std::make_unique<ui::image::CImagePyramidInfo<P>>();
    // The before pyramid's level 0 is the source itself; the after pyramid has a copy of it,
    // so that the after view shows the source until the first result arrives.
    before->CreateLevels(view.get(), kPyramidLevels, true, true, view->formatCode,
                         view->bitsPerPixel, view->channels);
    after->CreateLevels(view.get(), kPyramidLevels, true, false, view->formatCode,
                        view->bitsPerPixel, view->channels);
    beforeDisplay = std::make_unique<CViewImage<P>>();
    afterDisplay = std::make_unique<CViewImage<P>>();
    resultRows = std::make_unique<CViewImage<P>>();
    DescribeLike(*beforeDisplay, *view);
    DescribeLike(*afterDisplay, *view);
    // Moving the unique_ptr does not move the image, so the address the before pyramid took for
    // its level 0 stays valid.
    source = std::move(view);
    beforePyramid = std::move(before);
    afterPyramid = std::move(after);
    return true;
}

int32_t CImageViewer::GetZoomPercent() const {
    // The scale counts in 1024ths. Adding 0.5 rounds, which undoes the truncation in SetScale: 33
    // % is cut to 337, which is 32.9 % and reads as 33 again, if no snapping follows.
    return static_cast<int32_t>(scale * 100 / 1024.0 + 0.5);
}

// Returns the next larger step, also from a value between steps: 30 gives 50, and 50 gives 100. At
// 400 no pair matches and the maximum is returned.
int32_t CImageViewer::ZoomInStep(int32_t percent) {
    for (size_t i = 0; i + 1 < std::size(kZoomInSteps); ++i) {
        if (percent >= kZoomInSteps[i] && percent < kZoomInSteps[i + 1])
            return kZoomInSteps[i + 1];
    }
    return kMaxZoom;
}

// The mirror image of ZoomInStep, with the upper bound included: 100 gives 50, 30 gives 25, and 10
// falls through to the minimum.
int32_t CImageViewer::ZoomOutStep(int32_t percent) {
    for (size_t i = 0; i + 1 < std::size(kZoomOutSteps); ++i) {
        if (percent > kZoomOutSteps[i] && percent <= kZoomOutSteps[i + 1])
            return kZoomOutSteps[i];
    }
    return kMinZoom;
}

// Picks the smallest level that is still at least as large as the wanted size, as far as the
// pyramid has it, so the scaler has little left to reduce. Scale 300 gives level 1, to be scaled
// by 600/1024; scale 512 gives level 1 at exactly its own size.
int32_t CImageViewer::LevelForScale(int32_t scale, int32_t levelCount) {
    if (scale > 512 || levelCount < 2)
        return 0;
    if (scale > 256 || levelCount < 3)
        return 1;
    if (scale > 128 || levelCount < 4)
        return 2;
    return 3;
}

// Clamps the zoom and, below 100 %, snaps it so that full tiles shrink to whole pixel sizes. The
// resulting zoom can therefore differ from the requested one, and callers must read it back with
// GetZoomPercent.
void CImageViewer::SetScale(double percent) {
    percent = std::clamp(percent, double(kMinZoom), double(kMaxZoom));
    scale = static_cast<int32_t>(percent * kFullScale / 100);
    if (scale >= kFullScale || !beforePyramid || beforePyramid->GetLevelCount() == 0)
        return;
    // The sizes of level 0's full tiles (those of the last column and row are cut).
    const ui::image::CImage* level0 = beforePyramid->GetLevel(0);
    int32_t columns = 0, rows = 0;
    for (int32_t i = 0; i < level0->TileCount(); ++i) {
        columns = std::max(columns, level0->GetTile(i)->column + 1);
        rows = std::max(rows, level0->GetTile(i)->row + 1);
    }
    int32_t smallest = kLargestSnapTile, divisor = 0;
    for (int32_t i = 0; i < level0->TileCount(); ++i) {
        const ui::image::CImageTile* tile = level0->GetTile(i);
        // The cut tiles at the right and bottom edges have arbitrary sides that would spoil the
        // common divisor.
        if (tile->column == columns - 1 || tile->row == rows - 1)
            continue;
        for (const int32_t side : {tile->right - tile->left, tile->bottom - tile->top}) {
            smallest = std::min(smallest, side);
            divisor = std::gcd(divisor, side);
        }
    }
    // If the image has just one row or column of tiles, all of them were skipped and the divisor
    // is still 0; the scale then stays unsnapped. A divisor of 1 gives no useful step either.
    if (divisor <= 1)
        return;
    // Example with 256-pixel tiles and 33 %: the divisor becomes 32 and the scale is 337. A tile
    // would be 84.25 pixels, which is 2.6 steps and rounds to 3, so the scale becomes 3 * 32 *
    // 1024 / 256 = 384, or 37.5 %, and a tile is exactly 96 pixels.
    divisor = divisor % 32 == 0 ? 32 : divisor % 16 == 0 ? 16 : divisor;
    const auto steps = static_cast<int32_t>(double(smallest) * scale / 1024 / divisor + 0.5);
    scale = steps * divisor * kFullScale / smallest;
}

// The tighter direction decides: a 2000 x 1000 image in an 805 x 605 pane gives 40 % across and 60
// % down, so 40 %. Small images are enlarged, up to the maximum zoom. Without a usable source the
// answer is 100.
double CImageViewer::FitZoomPercent() {
    if (!source || source->width <= 0 || source->height <= 0)
        return 100;
    const UiRect pane = FirstPaneRect();
    const double across = double(pane.Width() - kFitMargin) * 100 / source->width;
    const double down = double(pane.Height() - kFitMargin) * 100 / source->height;
    return std::clamp(std::min(across, down), double(kMinZoom), double(kMaxZoom));
}

// The rectangle is in image coordinates. An empty one has no fit zoom and is shown at 100 % about
// its centre.
void CImageViewer::ZoomToRect(const UiRect& rect, bool wait) {
    const UiRect pane = FirstPaneRect();
    double percent = 100;
    if (rect.Width() > 0 && rect.Height() > 0) {
        percent = std::clamp(std::min(double(pane.Width() - kFitMargin) * 100 / rect.Width(),
                                      double(pane.Height() - kFitMargin) * 100 / rect.Height()),
                             double(kMinZoom), double(kMaxZoom));
    }
    // ZoomTo expects a screen point at the old scale, so the centre is converted before the zoom
    // changes.
    const UiPoint centre =
        ImageToScreen({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, false);
    ZoomTo(percent, &centre, wait);
}

void CImageViewer::CenterAt100() {
    SetScale(100);
    if (source) {
        const UiRect pane = FirstPaneRect();
        // The offset is negative when the image is larger than the pane: 2000 pixels in a pane of
        // 800 start at -600.
        SetViewOrigin({(pane.Width() - source->width) / 2, (pane.Height() - source->height) / 2},
                      false);
    }
    RequestRender(false, false, true);
    InvalidateWithLinked();
}

// The flag forces the second pane. Otherwise the point decides, and a point outside both panes
// counts as in the first.
UiRect CImageViewer::PaneOf(UiPoint point, bool secondPane) {
    const UiRect second = SecondPaneRect();
    const bool inSecond = point.x >= second.left && point.x < second.right &&
                          point.y >= second.top && point.y < second.bottom;
    return secondPane || inSecond ? second : FirstPaneRect();
}

int32_t CImageViewer::ScaleToScreen(int32_t size) const {
    return static_cast<int32_t>(std::lround(double(size) * scale / kFullScale));
}

// Both conversions round, so below 100 % a round trip need not return the same value: at 50 %,
// image position 5 becomes 3 on screen and 6 on the way back.
int32_t CImageViewer::ScaleToImage(int32_t size) const {
    return static_cast<int32_t>(std::lround(double(size) * kFullScale / scale));
}

// The view origin is the position of the image's top left corner inside a pane. Both panes use the
// same one, which keeps them showing the same part.
UiPoint CImageViewer::ImageToScreen(UiPoint point, bool secondPane) {
    const UiRect pane = secondPane ? SecondPaneRect() : FirstPaneRect();
    const UiPoint offset = GetViewOrigin();
    return {ScaleToScreen(point.x) + offset.x + pane.left,
            ScaleToScreen(point.y) + offset.y + pane.top};
}

UiPoint CImageViewer::ScreenToImage(UiPoint point, bool secondPane) {
    const UiRect pane = PaneOf(point, secondPane);
    const UiPoint offset = GetViewOrigin();
    return {ScaleToImage(point.x - pane.left - offset.x),
            ScaleToImage(point.y - pane.top - offset.y)};
}

// The anchor is a screen point in either pane; the image point under it moves to the centre of
// that pane. Without an anchor the pane's centre stays where it is.
void CImageViewer::ZoomTo(double percent, const UiPoint* anchor, bool wait) {
    const int32_t old = GetZoomPercent();
    SetScale(percent);
    const int32_t now = GetZoomPercent();
    // With an anchor the work goes on even at an unchanged zoom, because the view still has to
    // move to the anchor.
    if (now == old && !anchor)
        return;
    UiRect pane = FirstPaneRect();
    if (anchor && !(anchor->x >= pane.left && anchor->x < pane.right && anchor->y >= pane.top &&
                    anchor->y < pane.bottom))
        pane = SecondPaneRect();
    const UiPoint centre{pane.Width() / 2, pane.Height() / 2};
    const UiPoint at = anchor ? UiPoint{anchor->x - pane.left, anchor->y - pane.top} : centre;
    const UiPoint offset = GetViewOrigin();
    // Example: offset 0, anchor at 300 in a pane 800 wide, zoom from 50 to 100 %. The new offset
    // is (0 - 300) * 2 + 400 = -200. The anchor was over image column 600, which now lies at 400,
    // the centre.
    SetViewOrigin({static_cast<int32_t>(double(offset.x - at.x) * now / old + centre.x),
                   static_cast<int32_t>(double(offset.y - at.y) * now / old + centre.y)},
                  false);
    RequestRender(false, false, wait);
    // RequestRender returns without clamping when a pass is already running, so the new offset is
    // clamped here as well.
    ClampScrollOffset();
    InvalidateWithLinked();
}

void CImageViewer::SetZoom(int32_t percent, UiPoint* point) {
    ZoomTo(percent, point, true);
}

void CImageViewer::ZoomIn(UiPoint* point) {
    ZoomTo(ZoomInStep(GetZoomPercent()), point, true);
}

void CImageViewer::ZoomOut(UiPoint* point) {
    ZoomTo(ZoomOutStep(GetZoomPercent()), point, true);
}

// The split changes the size of the panes but not the scale, so the offset needs clamping and
// nothing has to be rendered again.
void CImageViewer::SetSplitMode(int32_t mode) {
    CImageViewerEx::SetSplitMode(mode);
    ClampScrollOffset();
    InvalidateWithLinked();
}

// Centres an image that is smaller than the pane and otherwise keeps its edges from leaving a gap.
// In a pane of 800, an image shown 600 wide sits at 100, and one shown 1200 wide may move between
// -400 and 0.
void CImageViewer::ClampScrollOffset() {
    if (!beforeDisplay)
        return;
    const UiRect pane = FirstPaneRect();
    // The product is formed in 64 bits, since a large side times the scale can exceed 32 bits.
    const int32_t shownWidth = static_cast<int32_t>(int64_t{source->width} * scale / kFullScale);
    const int32_t shownHeight = static_cast<int32_t>(int64_t{source->height} * scale / kFullScale);
    const auto clamp = [](int32_t offset, int32_t space, int32_t size) {
        if (size < space)
            return (space - size) / 2;
        return std::clamp(offset, space - size, 0);
    };
    const UiPoint offset = GetViewOrigin();
    SetViewOrigin(
        {clamp(offset.x, pane.Width(), shownWidth), clamp(offset.y, pane.Height(), shownHeight)},
        false);
}

// Prepares one side's display image for the current scale and returns true only when the scaler
// took a job. False also covers cases with nothing to wait for: full scale and above, or a result
// that already has the shown size.
bool CImageViewer::RenderLevel(ui::image::CImage& display, Pyramid& pyramid,
                               CImageScaleDown& scaler, bool& rendering, DisplayGrid& grid) {
    // An earlier job may still be writing to this display image, so it is stopped before the tiles
    // or the grid change.
    scaler.Cancel();
    rendering = false;
    if (pyramid.GetLevelCount() == 0)
        return false;
    // The take renders the result from its own rows; any other render reads level 0, which
    // must hold it by then.
    if (&display == afterDisplay.get() && !renderingFromResult)
        CopyPendingResult();
    display.InvalidateTiles();
    if (scale >= kFullScale) {
        // Level 0's tiles are stretched when drawn; the display grid only places them.
        grid = {};
        ui::image::CImage::CreateScaledTileGrid(display, *pyramid.GetLevel(0), scale, kFullScale,
                                                true, false);
        return false;
    }
    const int32_t level = LevelForScale(scale, pyramid.GetLevelCount());
    ui::image::CImage* from = pyramid.GetLevel(level);
    // The level is already reduced by halves, so the remaining ratio is larger than the scale:
    // scale 300 on level 1 leaves 600/1024.
    const int32_t ratio = scale << level;
    // The tile grid is rebuilt only when the level or the ratio has changed. The record is cleared
    // first, so that a failed build is not mistaken for a valid grid next time.
    if (grid.from != from || grid.ratio != ratio) {
        grid = {};
        if (!ui::image::CImage::CreateScaledTileGrid(display, *from, ratio, kFullScale, true, true))
            return false;
        grid = {from, ratio};
    }
    // This needs the display image's new size, which the grid step above has just set, to compare
    // it with the result's.
    if (&display == afterDisplay.get() && TakeShownSizeResult())
        return false;
    display.SetTilesReady(false);
    // The rows of the result stand in for level 0 only. A coarser level has been built by then and
    // is read itself.
    const bool fromResult = renderingFromResult && &display == afterDisplay.get() && level == 0;
    rendering = scaler.ScaleDown(fromResult ? resultRows.get() : from, &display, ratio);
    return rendering;
}

// Renders both sides for the current scale, or the after side alone with skipBefore. Passes do not
// nest: a request made during a pass only sets renderAgain.
void CImageViewer::RequestRender(bool skipBefore, bool dropBitmaps, bool wait) {
    if (inRenderPass) {
        // Asked for while a pass pumps on this thread (a repaint, a zoom): it runs after.
        renderAgain = true;
        return;
    }
    if (!beforePyramid || !afterPyramid)
        return;
    if (dropBitmaps) {
        for (Pyramid* pyramid : {beforePyramid.get(), afterPyramid.get()}) {
            for (int32_t i = 0; i < pyramid->GetLevelCount(); ++i)
                pyramid->GetLevel(i)->InvalidateTiles();
        }
    }
    inRenderPass = true;
    do {
        renderAgain = false;
        bool queued = false;
        if (!skipBefore) {
            // Until the scaler reports back, PanePixels falls back from the display image to a
            // pyramid level.
            beforeReady = false;
            queued |= RenderLevel(*beforeDisplay, *beforePyramid, beforeScaler, renderingBefore,
                                  beforeGrid);
        }
        afterReady = false;
        // If the scale needs a coarser level, it must be rebuilt from the new result before the
        // scaler reads it.
        BuildPendingLevels(DrawnLevel(*afterPyramid));
        queued |= RenderLevel(*afterDisplay, *afterPyramid, afterScaler, renderingAfter, afterGrid);
        if (queued) {
            if (!renderStarted) {
                renderStarted = true;
                renderDone = false;
            }
            if (renderingBefore)
                beforeScaler.WaitForJob(wait);
            if (renderingAfter)
                afterScaler.WaitForJob(wait);
        }
        // A postponed request does not keep its arguments, and it may have come from a zoom that
        // affects both sides, so the repeated pass includes the before side.
        skipBefore = false;
    } while (renderAgain);
    inRenderPass = false;
    ClampScrollOffset();
}

void CImageViewer::OnRenderDone(bool after) {
    (after ? renderingAfter : renderingBefore) = false;
    (after ? afterReady : beforeReady) = true;
    if (after)
        afterDisplay->InvalidateTiles();
    renderDone = true;
    // During a pass the callers in this code repaint once RequestRender has returned. A job that
    // finishes after its pass has to ask for the repaint itself.
    if (!inRenderPass)
        InvalidateWithLinked();
}

void CImageViewer::CancelRendering() {
    beforeScaler.Cancel();
    afterScaler.Cancel();
    renderingBefore = renderingAfter = false;
    // The next paint then passes -1 to SetProgress instead of the percentage of an abandoned run.
    progress.percent.store(-1);
    progress.changed.store(false);
}

// With afterReady cleared, the after pane draws from its pyramid until a new result or render
// arrives.
void CImageViewer::RefreshFiltered() {
    if (afterDisplay)
        afterDisplay->SetTilesReady(false);
    afterReady = false;
    StartPendingPreviewRun();
}

// Called by each paint as well, so it must cost little when no run is due. It returns true only if
// the function object started one, and the poll timer then runs until OnPoll takes the result.
bool CImageViewer::StartPendingPreviewRun() {
    if (!function)
        return false;
    // Below 100 % the after image is shown at its display image's size.
    const bool reducedView =
        scale < kFullScale && afterDisplay && source &&
        (afterDisplay->width != source->width || afterDisplay->height != source->height);
    // A size of 0 x 0 stands for no reduced size. The reduced size lets the result go straight to
    // the display image, which TakeShownSizeResult checks for.
    function->SetPreviewShownSize(reducedView ? static_cast<uint64_t>(afterDisplay->width) : 0,
                                  reducedView ? static_cast<uint64_t>(afterDisplay->height) : 0);
    // A run writes its result anew: level 0 takes the last one first.
    CopyPendingResult();
    if (!function->UpdatePreview(&progress))
        return false;
    // Restarting the timer gives the new run a full interval before its first poll.
    pollTimer.Stop();
    pollTimer.Start(kPollMilliseconds);
    return true;
}

void CImageViewer::OnPoll() {
    // A finished result also waits while a render job is active. Until then only progress is
    // passed on, and exchange(false) makes each reported change cause one repaint.
    if (!function || !function->IsPreviewDone() || IsRendering()) {
        if (progress.changed.exchange(false)) {
            SetProgress(progress.percent.load());
            Redraw(true, false);
        }
        return;
    }
    // The render below can pump messages, and a timer still running could enter this method again.
    pollTimer.Stop();
    SetProgress(progress.percent.load());
    ui::image::CImage* level0 = afterPyramid ? afterPyramid->GetLevel(0) : nullptr;
    const qv::filter::xImage* result = function->GetPreviewResult();
    if (!level0 || !result)
        return;
    if (result->GetWidth() != static_cast<uint64_t>(level0->width) ||
        result->GetHeight() != static_cast<uint64_t>(level0->height)) {
        // A run at the size shown goes to the display image alone; one for a zoom left
        // meanwhile is dropped (the next paint asks for the new size).
        if (TakeShownSizeResult())
            InvalidateWithLinked();
        return;
    }
    // A scale drawn from level 0 renders the result from its own rows, and level 0 takes it
    // after the paint; otherwise level 0 takes it first.
    resultPending = scale < kFullScale && DrawnLevel(*afterPyramid) == 0 && !inRenderPass &&
                    ShowXImageRowsInGrid(result, *level0, *resultRows);
    if (!resultPending) {
        // The plain copy into the existing tiles is tried first; if it fails, level 0 is built
        // anew from the result and the second image.
        if (!CopyXImageToViewImageTiles(result, level0))
            BuildViewImageFromXImage(result, nullptr, function->GetPreviewSecondImage(), level0,
                                     true);
        level0->SetTilesReady(true);
    }
    // The coarser levels wait until the result is on screen, unless the render needs them.
    afterLevelsPending = afterPyramid->GetLevelCount() > 1;
    // Set for this one pass: it makes RenderLevel read resultRows and leave the pending result
    // uncopied.
    renderingFromResult = resultPending;
    // A new result does not touch the source, so the before side is skipped.
    RequestRender(true, false, true);
    renderingFromResult = false;
    if (resultPending)
        afterScaler.Cancel();  // the finished job forgets the rows it was given
    // These rows belong to the result, which the next run writes anew, so no reference to them is
    // kept beyond the render.
    resultRows->DeleteTiles();
    resultRows->source = nullptr;
    InvalidateWithLinked();
}

// Takes a finished result that was computed at exactly the display image's size, without the
// scaler. A result of the source's size is refused here because it belongs in level 0. The copy is
// the last condition, so it is tried only when the sizes fit.
bool CImageViewer::TakeShownSizeResult() {
    if (!function || !afterDisplay || scale >= kFullScale || !function->IsPreviewDone())
        return false;
    const qv::filter::xImage* result = function->GetPreviewResult();
    if (!result || result->GetWidth() != static_cast<uint64_t>(afterDisplay->width) ||
        result->GetHeight() != static_cast<uint64_t>(afterDisplay->height) ||
        (source && afterDisplay->width == source->width &&
         afterDisplay->height == source->height) ||
        !CopyXImageToViewImageTiles(result, afterDisplay.get()))
        return false;
    // A scaler job still under way would overwrite the tiles just copied.
    afterScaler.Cancel();
    renderingAfter = false;
    afterDisplay->SetTilesReady(true);
    afterReady = true;
    return true;
}

// Brings level 0 up to date with a result that has so far been shown from its own rows. The flag
// is cleared first, so repeated calls cost nothing.
void CImageViewer::CopyPendingResult() {
    if (!resultPending)
        return;
    resultPending = false;
    ui::image::CImage* level0 = afterPyramid ? afterPyramid->GetLevel(0) : nullptr;
    const qv::filter::xImage* result = function ? function->GetPreviewResult() : nullptr;
    if (level0 && result && CopyXImageToViewImageTiles(result, level0))
        level0->SetTilesReady(true);
}

// The argument is the level about to be read. Level 0 needs no coarser levels, so the work stays
// pending. kPyramidLevels lies past the real indexes and marks the call posted by Paint, which
// completes all that is still pending.
void CImageViewer::BuildPendingLevels(int32_t level) {
    if (level == kPyramidLevels)
        CopyPendingResult();  // after the paint
    if (!afterLevelsPending || level == 0 || !afterPyramid)
        return;
    // The coarser levels are made from level 0, so it must hold the result first.
    CopyPendingResult();
    afterLevelsPending = false;
    afterPyramid->BuildLevels(false, 0);
}

int32_t CImageViewer::DrawnLevel(const ui::image::CImagePyramid& pyramid) const {
    return scale < kFullScale ? LevelForScale(scale, pyramid.GetLevelCount()) : 0;
}

ui::image::CImage* CImageViewer::PanePixels(ui::image::CImage& display, bool ready,
                                            Pyramid& pyramid) {
    if (scale < kFullScale && ready)
        return &display;
    // While the display image is not ready, the pane draws the level nearest to the scale, so it
    // has something to show during a render.
    return pyramid.GetLevel(scale < kFullScale ? LevelForScale(scale, pyramid.GetLevelCount()) : 0);
}

void CImageViewer::Paint(ControlDraw& surface) {
    // Asking on each paint is what turns a changed value into a run: a repaint is enough to start
    // it.
    StartPendingPreviewRun();
    if (imagesShown && beforePyramid && afterPyramid) {
        ClampScrollOffset();
        ui::image::CImage* before = PanePixels(*beforeDisplay, beforeReady, *beforePyramid);
        // A ready display image needs no pyramid level, hence 0; otherwise the level drawn
        // directly must be current.
        BuildPendingLevels(afterReady ? 0 : DrawnLevel(*afterPyramid));
        ui::image::CImage* after = PanePixels(*afterDisplay, afterReady, *afterPyramid);
        if (after != afterDisplay.get())
            CopyPendingResult();  // the pane draws level 0's tiles
        SetPaneImages(0, before, beforeDisplay.get());
        // While the mouse is held in the second pane, that pane shows the source in place of the
        // result.
        if (showBefore)
            SetPaneImages(1, before, beforeDisplay.get());
        else
            SetPaneImages(1, after, afterDisplay.get());
        SetActivePane(showBefore && GetSplitModeValue() == 0 ? 0 : 1);
    } else {
        SetPaneImages(0, nullptr, nullptr);
        SetPaneImages(1, nullptr, nullptr);
    }
    SetProgress(progress.percent.load());
    CImageViewerEx::Paint(surface);
    // The result is on screen: level 0 and the coarser levels are made from it next.
    if (afterLevelsPending || resultPending) {
        // Posted so that the slower level building runs after this paint has returned. As in the
        // constructor, the alive cell covers a viewer destroyed in between.
        qv::platform::PostToUiThread([viewer = alive] {
            if (*viewer != nullptr)
                (*viewer)->BuildPendingLevels(CImageViewer::kPyramidLevels);
        });
    }
}

void CImageViewer::OnMonitorChanged() {
    RequestRender(false, true, true);
    InvalidateWithLinked();
}

// With Ctrl or Alt a press zooms about the point and starts no drag or comparison; Ctrl wins if
// both are down.
void CImageViewer::OnPress(UiPoint point) {
    if (IsControlDown()) {
        ZoomIn(&point);
        return;
    }
    if (IsAltDown()) {
        ZoomOut(&point);
        return;
    }
    lastPoint = point;
    ClampScrollOffset();
    const UiRect second = SecondPaneRect();
    showBefore = point.x >= second.left && point.x < second.right && point.y >= second.top &&
                 point.y < second.bottom;
    InvalidateWithLinked();
}

void CImageViewer::OnDrag(UiPoint point, bool release) {
    const UiPoint offset = GetViewOrigin();
    SetViewOrigin({offset.x + point.x - lastPoint.x, offset.y + point.y - lastPoint.y}, false);
    ClampScrollOffset();
    // The position is stored even if the offset was clamped. Travel past the edge is dropped, and
    // the image follows as soon as the pointer turns back.
    lastPoint = point;
    if (release)
        showBefore = false;
    InvalidateWithLinked();
}

void CImageViewer::OnWheelNotches(UiPoint point, int32_t notches) {
    const int32_t percent = GetZoomPercent();
    if (IsAltDown()) {
        const double factor = std::pow(kWheelZoomFactor, std::abs(notches));
        // One notch up takes 100 % to 120, one down to 83, since the fraction is cut.
        const auto next = static_cast<int32_t>(notches > 0 ? percent * factor : percent / factor);
        ZoomTo(next, &point, true);
        return;
    }
    // The scroll distance grows with the zoom: one notch is 10 pixels at 100 % and 20 at 200 %.
    // Ctrl turns it from vertical to horizontal.
    const UiPoint before = GetViewOrigin();
    UiPoint offset = before;
    (IsControlDown() ? offset.x : offset.y) += percent * notches / 10;
    if (offset.x == before.x && offset.y == before.y)
        return;
    SetViewOrigin(offset, false);
    ClampScrollOffset();
    InvalidateWithLinked();
}

// The second wheel has the axes the other way round: horizontal by default, vertical with Ctrl.
void CImageViewer::OnScrollNotches(int32_t notches) {
    UiPoint offset = GetViewOrigin();
    (IsControlDown() ? offset.y : offset.x) += GetZoomPercent() * notches / 10;
    SetViewOrigin(offset, false);
    ClampScrollOffset();
    InvalidateWithLinked();
}

bool CImageViewer::OnCursor() {
    // A drag in progress comes first, so pressing a key during it does not change the hand. The
    // keys follow the same order as in OnPress, so the cursor shows what a click would do.
    if (IsCaptured())
        SetClosedHandCursor();
    else if (IsControlDown())
        SetZoomInCursor();
    else if (IsAltDown())
        SetZoomOutCursor();
    else
        SetOpenHandCursor();
    return true;
}

void CImageViewer::InvalidateWithLinked() {
    Redraw(true, false);
    if (zoomControl)
        zoomControl->Redraw(true, false);
}

}  // namespace dusmere
