/*
 * Checks how CImageViewerEx lays out its panes, draws tiles, shows progress and split labels, and
 * passes on events. The fixture puts a 1000 x 600 viewer into a test root and paints it onto an
 * off-screen canvas of the same size, so viewer coordinates are also canvas pixels. Painting
 * leaves three records to compare: the tiles handed to the drawer, the texts and translucent fills
 * caught by the surface, and the pixels on the canvas. A test sets the panes and the mode first,
 * then calls Paint, then reads the records. The tile record grows over several paints, while the
 * surface's record starts anew with each.
 */
#include "ui/viewer/CImageViewerEx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CImageDataProvider.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DisplayBitmap.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/viewer/CViewImage.h"

namespace {

namespace ui = qv::platform;
using qv::controls::test::TestRoot;
using qv::controls::test::TextRecorder;
using Tiles = CViewImage<RRGGBB8Info>;

// Remembers where it was asked to draw each tile.
class RecordingDrawer : public CImageDataProvider {
public:
    // The tile still belongs to its grid; tests compare only the pointer and the rectangle, cut to
    // whole pixels.
    struct Call {
        CViewImageTileBase* tile;
        UiRect to;
    };
    int32_t DrawTile(WinControlDC*, CViewImageTileBase* tile, float left, float top, float right,
                     float bottom, bool recreate) override {
        calls.push_back({tile, TruncateRect({left, top, right, bottom})});
        // Stays true once a call has asked for recreation, so one check after painting covers
        // every tile.
        recreated = recreated || recreate;
        return 1;
    }
    // Paint does not empty this list; a test that paints again must clear it to count only the new
    // calls.
    std::vector<Call> calls;
    bool recreated = false;
};

// A grid of tiles of tileSize over width x height.
std::unique_ptr<Tiles> Grid(int32_t width, int32_t height, int32_t tileSize) {
    auto image = std::make_unique<Tiles>();
    image->width = width;
    image->height = height;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a pointer cannot do.
    EXPECT_TRUE(image->SplitIntoTiles(tileSize, tileSize, false));
    return image;
}

// A surface that remembers its translucent fills.
class FillRecorder : public TextRecorder {
public:
    using TextRecorder::TextRecorder;
    // Records the fill and then passes it on, so TextRecorder's own handling still takes place.
    void FillRectAlpha(const UiRect& rect, uint32_t color, int32_t alpha) override {
        fills.push_back({rect, alpha});
        TextRecorder::FillRectAlpha(rect, color, alpha);
    }
    struct Fill {
        UiRect rect;
        int32_t alpha;
    };
    std::vector<Fill> fills;
};

class CImageViewerExTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs with a missing
        // application or canvas.
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        viewer = new CImageViewerEx(&root, u"viewer");
        root.AddChild(viewer);
        viewer->SetRect({0, 0, 1000, 600});
        canvas = ui::Canvas::Create(1000, 600);
        ASSERT_NE(canvas, nullptr);
    }
    // Paints onto the canvas; the surface's record is kept.
    FillRecorder& Paint() {
        // Replaces the surface of the last Paint, so a reference returned earlier dangles from
        // here on. Read it before painting again.
        surface = std::make_unique<FillRecorder>(viewer, canvas.get());
        viewer->Paint(*surface);
        return *surface;
    }
    // Both panes show the same two grids, so the drawer gets the same tile pointers for each; only
    // the target rectangles tell the panes apart. Mode 0 gives the full window to one pane, 1
    // stacks the panes and 2 sets them side by side.
    void TwoPanes(int32_t mode) {
        viewer->SetTileDrawer(&drawer);
        viewer->SetPaneImages(0, pixels.get(), layout.get());
        viewer->SetPaneImages(1, pixels.get(), layout.get());
        viewer->SetSplitMode(mode);
    }

    TestRoot root;
    CImageViewerEx* viewer = nullptr;  // owned by the root
    // Declared before the surface, which is built on its raw pointer, and so destroyed after it.
    std::unique_ptr<ui::Canvas> canvas;
    std::unique_ptr<FillRecorder> surface;
    RecordingDrawer drawer;
    // Four tiles, numbered row by row: 0 and 1 are 200 high, 2 and 3 only the remaining 100.
    std::unique_ptr<Tiles> pixels = Grid(400, 300, 200);
    // Kept apart from the pixels: the flip test turns this grid alone, and the tiles of the other
    // one move.
    std::unique_ptr<Tiles> layout = Grid(400, 300, 200);
};

// The expected edges follow one pattern: a pane starts share + remainder + 2 after the one before.
// With three panes 997 / 3 is 332, remainder 1, so pane 2 starts at 1 + 2 x (332 + 1 + 2) = 671.
TEST_F(CImageViewerExTest, PanesShareTheInsetRectangleWithTheRemainderInTheFirst) {
    struct Case {
        int32_t mode, panes, n;
        UiRect expected;
    };
    // Inset of (0, 0, 1000, 600): (1, 1, 998, 598), 997 wide and 597 high.
    const std::vector<Case> cases = {
        {0, 2, 0, {1, 1, 998, 598}},
        {0, 2, 1, {1, 1, 998, 598}},
        {2, 2, 0, {1, 1, 498, 598}},  // 1 + 997 / 2 + 997 % 2 - 2
        {2, 2, 1, {502, 1, 999, 598}},
        {1, 2, 0, {1, 1, 998, 298}},  // 1 + 597 / 2 + 597 % 2 - 2
        {1, 2, 1, {1, 302, 998, 599}},
        {2, 3, 0, {1, 1, 332, 598}},  // 1 + 332 + 1 - 2
        {2, 3, 2, {671, 1, 1002, 598}},
        {2, 0, 0, {1, 1, 996, 598}},  // no panes: one pane's share, nothing divided by 0
        {1, 0, 0, {1, 1, 998, 596}},
    };
    for (const Case& c : cases) {
        CImageViewerEx fresh(&root, nullptr);
        fresh.SetRect({0, 0, 1000, 600});
        // Null images still count as a pane, which is how a case sets its pane count. A new viewer
        // for each case keeps the counts from adding up.
        for (int32_t i = 0; i < c.panes; ++i)
            fresh.SetPaneImages(i, nullptr, nullptr);
        fresh.SetSplitMode(c.mode);
        EXPECT_EQ(fresh.PaneRect(c.n), c.expected) << c.mode << " " << c.panes << " " << c.n;
    }
}

// A miss answers pane 0 and point (0, 0), the same as a hit on the first pane's corner at (1, 1),
// so a caller cannot tell the two apart by the result.
TEST_F(CImageViewerExTest, PaneAtFindsThePaneWithInclusiveEdges) {
    TwoPanes(2);
    struct Case {
        UiPoint point;
        int32_t pane;
        UiPoint inPane;
    };
    const std::vector<Case> cases = {
        {{1, 1}, 0, {0, 0}},      {{498, 598}, 0, {497, 597}},  // bottom-right corner, inclusive
        {{499, 300}, 0, {0, 0}},                                // in the gap
        {{500, 300}, 0, {0, 0}},  {{502, 10}, 1, {0, 9}},
        {{600, 50}, 1, {98, 49}}, {{0, 0}, 0, {0, 0}},  // outside every pane
    };
    for (const Case& c : cases) {
        const auto [pane, inPane] = viewer->PaneAt(c.point);
        EXPECT_EQ(pane, c.pane) << c.point.x << "," << c.point.y;
        EXPECT_EQ(inPane, c.inPane) << c.point.x << "," << c.point.y;
    }
}

TEST_F(CImageViewerExTest, SideBySidePanesDrawTheirTilesMovedByPaneAndOriginWithAGroove) {
    TwoPanes(2);
    viewer->SetViewOrigin({-100, 10}, false);
    Paint();
    // Tiles at x 0, 200 of width 200, moved by -100 + pane left: pane 0 at 1, pane 1 at 502.
    // Every tile reaches its pane except none; 4 tiles a pane.
    ASSERT_EQ(drawer.calls.size(), 8u);
    // Calls 0 to 3 belong to pane 0 and 4 to 7 to pane 1. Tile 0 starts at 0 - 100 + 1 = -99
    // across and 0 + 10 + 1 = 11 down.
    EXPECT_EQ(drawer.calls[0].to, (UiRect{-99, 11, 101, 211}));
    EXPECT_EQ(drawer.calls[3].to, (UiRect{101, 211, 301, 311}));
    EXPECT_EQ(drawer.calls[4].to, (UiRect{402, 11, 602, 211}));
    EXPECT_FALSE(drawer.recreated);
    // The expected colours come from the surface itself, so the test holds no fixed colour values.
    uint32_t background = 0, dark = 0, light = 0;
    surface->PreviewBackgroundColor(background);
    surface->DarkenColor(dark, background);
    surface->LightenColor(light, background);
    // Takes the bytes from the lowest up: 0x332211 gives {0x11, 0x22, 0x33}.
    auto rgb = [](uint32_t c) {
        return ui::CanvasColor{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8 & 0xFF),
                               static_cast<uint8_t>(c >> 16 & 0xFF)};
    };
    // The groove is two columns in the gap between pane 0, which ends at 498, and pane 1, which
    // starts at 502.
    EXPECT_EQ(canvas->PixelAt(499, 400), rgb(dark));
    EXPECT_EQ(canvas->PixelAt(500, 400), rgb(light));
    // Inside pane 1 but below its tiles, which end at y 311.
    EXPECT_EQ(canvas->PixelAt(700, 500), rgb(background));
}

TEST_F(CImageViewerExTest, TilesThatMissThePaneAreSkippedAndFlippedGridsAreTurned) {
    TwoPanes(0);
    viewer->SetActivePane(1);
    viewer->SetViewOrigin({-300, 0}, false);  // the left column lies left of the pane
    layout->flipped = true;
    Paint();
    // The left column lands at x -299 to -99 and is skipped, which leaves tiles 1 and 3.
    ASSERT_EQ(drawer.calls.size(), 2u);
    // Tile 1 (x 200..400, y 0..200) flipped in a 300-high grid: y 100..300.
    EXPECT_EQ(drawer.calls[0].tile, dynamic_cast<CViewImageTileBase*>(pixels->GetTile(1)));
    EXPECT_EQ(drawer.calls[0].to, (UiRect{-99, 101, 101, 301}));
    // Tile 3 (y 200..300) turns to y 0..100, then moves down by the pane's 1. Calls keep the tile
    // order, though this tile now lies above tile 1.
    EXPECT_EQ(drawer.calls[1].to, (UiRect{-99, 1, 101, 101}));
}

TEST_F(CImageViewerExTest, FullWindowModeShowsTheOnlyPaneOrTheActiveOne) {
    viewer->SetTileDrawer(&drawer);
    viewer->SetPaneImages(0, pixels.get(), layout.get());
    viewer->SetActivePane(1);
    Paint();
    EXPECT_EQ(drawer.calls.size(), 4u);  // a single pane is always pane 0
    drawer.calls.clear();
    viewer->SetPaneImages(1, pixels.get(), layout.get());
    // With two panes the active index counts, and -1 selects none, so nothing is drawn.
    viewer->SetActivePane(-1);
    Paint();
    EXPECT_TRUE(drawer.calls.empty());
    viewer->SetActivePane(1);
    viewer->SetTileDrawer(nullptr);
    EXPECT_FALSE(viewer->IsPaneReady(1));
    // Painting must also get through with no drawer set.
    Paint();
    EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(CImageViewerExTest, TheProgressBoxShowsFromBelow100UntilMinusOne) {
    struct Step {
        int32_t percent;
        std::vector<std::u16string> texts;
    };
    // The order matters, as the viewer carries its state from step to step: 100 draws nothing at
    // first, but keeps the box after 99. The text for 99 already reads 100%.
    const std::vector<Step> steps = {
        {-1, {}},     {100, {}},  // 100 before any box was shown: nothing
        {0, {u"0%"}}, {50, {u"50%"}}, {99, {u"100%"}}, {100, {u"100%"}}, {-1, {}}, {100, {}},
    };
    for (const Step& step : steps) {
        viewer->SetProgress(step.percent);
        FillRecorder& painted = Paint();
        EXPECT_EQ(painted.texts, step.texts) << step.percent;
        EXPECT_EQ(painted.fills.size(), step.texts.size()) << step.percent;
        if (!painted.fills.empty()) {
            // Centred, its bottom 100 above the control's: (450, 450, 550, 500).
            EXPECT_EQ(painted.fills[0].rect, (UiRect{450, 450, 550, 500}));
            EXPECT_EQ(painted.fills[0].alpha, 128);
        }
    }
    EXPECT_TRUE(viewer->IsProgressChanged());
}

TEST_F(CImageViewerExTest, SplitLabelsHoldThenFadeInNineSteps) {
    TwoPanes(2);
    FillRecorder& painted = Paint();
    EXPECT_EQ(painted.texts, (std::vector<std::u16string>{u"Before", u"After"}));
    ASSERT_EQ(painted.fills.size(), 2u);
    EXPECT_EQ(painted.fills[0].rect, (UiRect{214, 11, 284, 36}));  // 1 + (497 - 70) / 2
    EXPECT_EQ(painted.fills[0].alpha, 128);
    // Ticks by hand: each takes one step; alpha = countdown x 128 / 10.
    const std::vector<int32_t> alphas = {115, 102, 89, 76, 64, 51, 38, 25, 12};
    for (int32_t alpha : alphas) {
        viewer->OnTimer();
        EXPECT_EQ(Paint().fills.at(0).alpha, alpha);
    }
    viewer->OnTimer();
    EXPECT_EQ(viewer->GetLabelCountdown(), 0);
    EXPECT_TRUE(Paint().fills.empty());
    // Full window mode shows no labels.
    viewer->SetSplitMode(1);
    // Coming from mode 1, which has labels of its own, shows that mode 0 hides them and not just
    // that the earlier fade is over.
    viewer->SetSplitMode(0);
    EXPECT_TRUE(Paint().texts.empty());
}

TEST_F(CImageViewerExTest, SplitLabelsGoByThemselvesOnTheLoop) {
    TwoPanes(1);
    EXPECT_EQ(viewer->GetLabelCountdown(), 10);
    // Nothing here calls OnTimer, so the countdown can fall only through the timer on the loop.
    EXPECT_TRUE(ui::test::PumpUntil([&] { return viewer->GetLabelCountdown() == 0; },
                                    std::chrono::seconds(20)));
}

TEST_F(CImageViewerExTest, EventsGoToTheCallbacksAndEmptyOnesGiveTheDefaultAnswers) {
    // These checks must come before any callback is set, as they pin the answers of an empty
    // viewer: keys and menu queries give false, the cursor query true.
    EXPECT_FALSE(viewer->OnKeyDown(65));
    EXPECT_FALSE(viewer->OnKeyUp(65));
    EXPECT_TRUE(viewer->OnSetCursor({1, 1}));
    EXPECT_FALSE(viewer->IsMenuCommandEnabled(40032));
    EXPECT_FALSE(viewer->IsMenuCommandChecked(40032));
    viewer->OnMouseMove({1, 2});  // nothing set: nothing happens
    std::vector<std::string> log;
    auto point = [&](const char* name) {
        // The name is captured by value because the parameter is gone once the lambda is returned;
        // the log outlives the calls and is taken by reference.
        return [&log, name](CDPoint* p) {
            log.push_back(std::string(name) + " " + std::to_string(p->x) + "," +
                          std::to_string(p->y));
        };
    };
    viewer->onMouseMove = point("move");
    viewer->onMouseDrag = point("drag");
    viewer->onLButtonDown = point("down");
    viewer->onLButtonUp = point("up");
    viewer->onRButtonDown = point("rdown");
    viewer->onWheel = [&](CDPoint*, int notches) {
        log.push_back("wheel " + std::to_string(notches));
    };
    viewer->onSecondWheel = [&](CDPoint*, int d) { log.push_back("step " + std::to_string(d)); };
    viewer->onMouseEnter = [&] { log.push_back("enter"); };
    viewer->onMouseLeave = [&] { log.push_back("leave"); };
    viewer->onKeyDown = [](int key) { return key == 32; };
    viewer->onSetCursor = [](CDPoint*) { return false; };
    viewer->isMenuItemEnabled = [](int id) { return id == 7 ? 1 : 0; };
    viewer->isMenuItemChecked = [](int) { return 1; };
    viewer->OnMouseEnter();
    viewer->OnMouseMove({1, 2});
    viewer->OnLButtonDown({3, 4});
    viewer->OnMouseDrag({5, 6});
    viewer->OnLButtonUp({7, 8});
    viewer->OnRButtonDown({9, 10});
    viewer->OnMouseWheel({0, 0}, -2);
    viewer->OnStep({0, 0}, 3);
    viewer->OnMouseLeave();
    // Comparing the whole log also shows that no event reaches a second callback, such as a drag
    // that would report a move too.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "move 1,2", "down 3,4", "drag 5,6", "up 7,8",
                                             "rdown 9,10", "wheel -2", "step 3", "leave"}));
    EXPECT_TRUE(viewer->OnKeyDown(32));
    EXPECT_FALSE(viewer->OnSetCursor({0, 0}));
    EXPECT_TRUE(viewer->IsMenuCommandEnabled(7));
    EXPECT_FALSE(viewer->IsMenuCommandEnabled(8));
    EXPECT_TRUE(viewer->IsMenuCommandChecked(8));
}

TEST_F(CImageViewerExTest, RefreshAndAMonitorChangeDropTheKeptBitmaps) {
    TwoPanes(2);
    auto keep = [&](int32_t i) {
        auto* tile = dynamic_cast<CViewImageTileBase*>(pixels->GetTile(i));
        tile->SetBitmap(0, ui::WrapCanvasInDisplayBitmap(ui::Canvas::Create(2, 2)));
        return tile;
    };
    CViewImageTileBase* tile = keep(0);
    // The second argument is false in both calls, so the first alone decides whether the bitmaps
    // go.
    viewer->RefreshPanes(false, false);
    EXPECT_NE(tile->GetBitmap(0), nullptr);
    viewer->RefreshPanes(true, false);
    EXPECT_EQ(tile->GetBitmap(0), nullptr);
    // A new bitmap in another tile, so the monitor change has something of its own to drop.
    tile = keep(2);
    viewer->OnMonitorChanged();
    EXPECT_EQ(tile->GetBitmap(0), nullptr);
}

}  // namespace
