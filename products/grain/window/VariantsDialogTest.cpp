// The variants dialog in a real window over a film-grain session on a test photo: five live
// variant previews, rolls undone and redone, OK refused without a selection and handing back
// the selected variants' values, the state that comes back when the dialog opens again in
// the same window, and CANCEL stopping the previews' jobs. CTest runs it under xvfb-run with
// the X11 platform (offscreen where no xvfb-run is installed). Set QV_SCREENSHOT_DIR to keep
// the window's pictures.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CImageStandaloneDataProvider.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/CRandomizeDialog.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/RandomizeDialogUX.h"
#include "products/grain/RandomizeHistory.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/OpenedTestPhoto.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/WindowShot.h"
#include "ui/declarative/UxControls.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"
#include "ui/viewer/FilterQueue.h"

namespace {

namespace ui = qv::platform;
using namespace kelvadi;
using qv::controls::test::After;
using ux2::test::Click;

constexpr uint32_t kPhotoWidth = 900, kPhotoHeight = 600;
constexpr int32_t kVariants = ux::RandomizeDialogUX::kVariantCount;

// Records the refusal of OK instead of showing the message box.
class TestDialog : public CRandomizeDialog {
public:
    using CRandomizeDialog::CRandomizeDialog;
    void ShowNoSelection() override { ++refusals; }
    int refusals = 0;
};

class VariantsDialogTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
        image = kdproduct::OpenTestPhoto(folders.root() / "photo.jpg", kPhotoWidth, kPhotoHeight,
                                         application);
        ASSERT_NE(image, nullptr);
        function->PrepareRun();
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);
        application.SetDataProvider(drawer.get());
        queue = std::make_unique<FilterQueue>(FilmGrainEngineKeys());
    }
    void TearDown() override {
        qv::controls::test::DropWaiting();
        queue.reset();
        application.SetDataProvider(nullptr);
        application.source = nullptr;
    }

    // One step of a script: once ready answers true (at once when it is empty), act runs.
    // The steps run from the dialog's own loop, which routes the input they send.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    using Script = std::function<std::vector<Step>(TestDialog&)>;

    // Runs the dialog on the window's queue and the history and its script's steps in turn,
    // each after the loop took in what the one before sent; a dialog still open after the
    // last step (or after two minutes) is cancelled. True after OK.
    bool Run(RandomizeHistory& rolls, const Script& script) {
        TestDialog dialog(&application);
        dialog.SetFilterQueue(queue.get());
        dialog.SetHistory(&rolls);
        std::vector<Step> steps;
        size_t next = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // A tick still waiting when the dialog has ended finds this cleared and does nothing.
        auto running = std::make_shared<bool>(true);
        std::function<void()> tick = [&, running] {
            if (!*running || !CGenericDialog::IsLiveDialog(&dialog) || dialog.GetResult() != 0)
                return;
            if (steps.empty() && next == 0)
                steps = script(dialog);
            if (next < steps.size() && std::chrono::steady_clock::now() < deadline) {
                Step& step = steps[next];
                if (!step.ready || step.ready()) {
                    ++next;
                    step.act();
                }
                After(20, tick);
                return;
            }
            EXPECT_EQ(next, steps.size()) << "a step waited in vain";
            dialog.EndWithCancel();
        };
        After(20, tick);
        const bool ok = dialog.DoModal(nullptr, CRandomizeDialog::kTitle, false);
        *running = false;
        chosen = dialog.GetChosenValues();
        refusals = dialog.refusals;
        return ok;
    }
    static void Press(TestDialog& dialog, const char16_t* text) {
        Click(ux2::test::FindControl<CPushButtonUX>(dialog, text));
    }
    // Every variant shows its result.
    static bool AllDelivered(ux::RandomizeDialogUX& panel) {
        for (int32_t i = 0; i < kVariants; ++i)
            if (!panel.Providers(i)->GetFilteredProvider().IsReady())
                return false;
        return true;
    }
    static std::vector<CValueList> AllValues(ux::RandomizeDialogUX& panel) {
        std::vector<CValueList> values;
        for (int32_t i = 0; i < kVariants; ++i)
            values.push_back(panel.Randomizer().VariantValues(i));
        return values;
    }
    // The values of the randomized parameters of each variant, to compare rolls.
    static std::vector<std::vector<int32_t>> Rolled(const std::vector<CValueList>& lists) {
        std::vector<std::vector<int32_t>> rows;
        for (const CValueList& list : lists) {
            rows.emplace_back();
            for (const CValue& entry : list.entries)
                if (ValueIdOf(entry.key) != 0)
                    rows.back().push_back(entry.GetValue(entry.currentLevel));
        }
        return rows;
    }
    // The mean colour of the middle of each variant's preview in the window's picture.
    static std::vector<ui::CanvasColor> PreviewColours(TestDialog& dialog,
                                                       const std::string& name) {
        ux::RandomizeDialogUX& panel = *dialog.GetPanel();
        auto picture =
            qv::controls::test::WindowShot(*panel.control(), dialog.GetDialogWindow(), name);
        std::vector<ui::CanvasColor> colours;
        if (picture == nullptr)
            return colours;
        for (int32_t i = 0; i < kVariants; ++i) {
            const UiRect r = panel.Viewer(i)->control()->GetRect();
            int sums[3] = {};
            int count = 0;
            for (int32_t y = r.top + r.Height() / 4; y < r.bottom - r.Height() / 4; y += 7)
                for (int32_t x = r.left + r.Width() / 4; x < r.right - r.Width() / 4; x += 7) {
                    const ui::CanvasColor c = picture->PixelAt(x, y);
                    sums[0] += c.r;
                    sums[1] += c.g;
                    sums[2] += c.b;
                    ++count;
                }
            colours.push_back({static_cast<uint8_t>(sums[0] / count),
                               static_cast<uint8_t>(sums[1] / count),
                               static_cast<uint8_t>(sums[2] / count), 255});
        }
        return colours;
    }
    static int Distance(ui::CanvasColor a, ui::CanvasColor b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    std::unique_ptr<FilterQueue> queue;
    std::vector<CValueList> chosen;
    int refusals = 0;
};

TEST_F(VariantsDialogTest, ShowsFiveLiveVariantsRollsUndoesRedoesAndHandsBackTheChosen) {
    RandomizeHistory rolls;
    std::vector<CValueList> first, second, expected;
    std::vector<ui::CanvasColor> shown;
    const bool ok = Run(rolls, [&](TestDialog& dialog) {
        ux::RandomizeDialogUX& panel = *dialog.GetPanel();
        auto delivered = [&panel] { return AllDelivered(panel); };
        return std::vector<Step>{
            {nullptr,
             [&] {
                 UiRect client;
                 dialog.GetClientRect(client);
                 EXPECT_EQ(client.Width(), CRandomizeDialog::kWidth);
                 EXPECT_EQ(client.Height(), CRandomizeDialog::kHeight);
                 // The previews render on the photo reduced to a variant's room.
                 ASSERT_NE(panel.VariantSource(), nullptr);
                 EXPECT_LE(panel.VariantSource()->GetWidth(), 250u);
                 EXPECT_FALSE(panel.UndoButton()->control()->IsEnabled());
             }},
            {delivered,
             [&] {
                 first = AllValues(panel);
                 shown = PreviewColours(dialog, "variants");
                 ASSERT_EQ(shown.size(), static_cast<size_t>(kVariants));
                 int differing = 0;
                 for (int32_t i = 1; i < kVariants; ++i)
                     differing += Distance(shown[0], shown[static_cast<size_t>(i)]) > 6 ? 1 : 0;
                 EXPECT_GE(differing, 2) << "the variants should not all look alike";
                 Press(dialog, u"RANDOMIZE");
             }},
            {nullptr,
             [&] {
                 second = AllValues(panel);
                 EXPECT_NE(Rolled(second), Rolled(first));
                 EXPECT_TRUE(panel.UndoButton()->control()->IsEnabled());
             }},
            {delivered,
             [&] {
                 const auto rolled = PreviewColours(dialog, "variants-rolled");
                 int changed = 0;
                 for (size_t i = 0; i < rolled.size(); ++i)
                     changed += Distance(shown[i], rolled[i]) > 6 ? 1 : 0;
                 EXPECT_GE(changed, 2);
                 Press(dialog, u"Undo");
             }},
            {nullptr,
             [&] {
                 EXPECT_EQ(Rolled(AllValues(panel)), Rolled(first));
                 EXPECT_TRUE(panel.RedoButton()->control()->IsEnabled());
             }},
            {delivered,
             [&] {
                 const auto undone = PreviewColours(dialog, "variants-undone");
                 for (size_t i = 0; i < undone.size(); ++i)
                     EXPECT_LE(Distance(shown[i], undone[i]), 3) << i;
                 Press(dialog, u"Redo");
             }},
            {nullptr,
             [&] {
                 EXPECT_EQ(Rolled(AllValues(panel)), Rolled(second));
                 // OK without a selection is refused and the dialog stays open.
                 Press(dialog, u"OK");
             }},
            {nullptr,
             [&] {
                 EXPECT_TRUE(CGenericDialog::IsLiveDialog(&dialog));
                 // Variants 2 and 4 selected by their boxes (one click a step: the loop
                 // routes a click to where the pointer is when it takes it in).
                 Click(panel.SelectBox(1)->control());
             }},
            {nullptr, [&] { Click(panel.SelectBox(3)->control()); }},
            {nullptr,
             [&] {
                 EXPECT_TRUE(panel.IsSelected(1));
                 EXPECT_TRUE(panel.IsSelected(3));
                 expected = {panel.Randomizer().VariantValues(1),
                             panel.Randomizer().VariantValues(3)};
                 // A roll leaves the selected variants as they were.
                 Press(dialog, u"RANDOMIZE");
             }},
            {nullptr, [&] { Press(dialog, u"OK"); }},
        };
    });
    EXPECT_EQ(refusals, 1);
    ASSERT_TRUE(ok);
    ASSERT_EQ(chosen.size(), 2u);
    for (size_t i = 0; i < chosen.size(); ++i)
        EXPECT_EQ(Rolled({chosen[i]}), Rolled({expected[i]})) << i;
    // Nothing of the dialog is left in the queue.
    EXPECT_EQ(queue->GetCurrentId(), 0u);
    EXPECT_EQ(queue->GetPendingCount(), 0u);
}

TEST_F(VariantsDialogTest, OpeningAgainInTheSameWindowContinuesItsHistory) {
    RandomizeHistory rolls;
    Run(rolls, [&](TestDialog& dialog) {
        ux::RandomizeDialogUX& panel = *dialog.GetPanel();
        return std::vector<Step>{
            {nullptr,
             [&] {
                 panel.Randomize();
                 panel.SetStrength(2, 40);
                 panel.SetBlackAndWhite(true);
                 panel.SelectAll();
                 Press(dialog, u"CANCEL");
             }},
        };
    });
    // CANCEL stopped every preview job of the dialog before it closed.
    EXPECT_EQ(queue->GetCurrentId(), 0u);
    EXPECT_EQ(queue->GetPendingCount(), 0u);
    EXPECT_EQ(rolls.UndoDepth(), 4u);
    Run(rolls, [&](TestDialog& dialog) {
        ux::RandomizeDialogUX& panel = *dialog.GetPanel();
        return std::vector<Step>{
            {nullptr,
             [&] {
                 EXPECT_EQ(panel.Randomizer().GetStrength(2), 20);
                 EXPECT_TRUE(panel.Randomizer().IsBlackAndWhite());
                 EXPECT_FALSE(panel.IsSelected(0));
                 EXPECT_TRUE(panel.UndoButton()->control()->IsEnabled());
             }},
            // Black-and-white mode shows the filter kinds in place of the colour ones.
            {[&panel] { return AllDelivered(panel); },
             [&] {
                 PreviewColours(dialog, "variants-black-and-white");
                 EXPECT_TRUE(panel.ValueBox(KD_RAND::kHue)->control() == nullptr ||
                             !panel.ValueBox(KD_RAND::kHue)->control()->IsVisible());
                 EXPECT_TRUE(panel.ValueBox(KD_RAND::kFilter)->control()->IsVisible());
                 panel.Undo();  // back over black-and-white mode
                 EXPECT_FALSE(panel.Randomizer().IsBlackAndWhite());
                 EXPECT_TRUE(panel.ValueBox(KD_RAND::kHue)->control()->IsVisible());
             }},
            {[&panel] { return AllDelivered(panel); },
             [&] { PreviewColours(dialog, "variants-reopened"); }},
        };
    });
    // A new window starts a history of its own.
    RandomizeHistory fresh;
    Run(fresh, [&](TestDialog& dialog) {
        return std::vector<Step>{{nullptr, [&] {
                                      EXPECT_FALSE(
                                          dialog.GetPanel()->UndoButton()->control()->IsEnabled());
                                      EXPECT_EQ(fresh.UndoDepth(), 1u);
                                  }}};
    });
}

TEST_F(VariantsDialogTest, OneZoomServesAllFivePreviews) {
    RandomizeHistory rolls;
    Run(rolls, [&](TestDialog& dialog) {
        ux::RandomizeDialogUX& panel = *dialog.GetPanel();
        return std::vector<Step>{
            {[&panel] { return AllDelivered(panel); },
             [&] {
                 CViewerController& viewers = panel.ViewerController();
                 for (int32_t i = 0; i < kVariants; ++i)
                     EXPECT_EQ(viewers.GetViewerLink(viewers.FindViewer(panel.Viewer(i))),
                               panel.Link())
                         << i;
                 // The dialog opens at the fit zoom: 250 x 167 pixels in a preview about
                 // 249 wide.
                 EXPECT_NEAR(viewers.GetScale(panel.Link()), viewers.GetFitZoom(panel.Link()),
                             0.01f);
                 struct Case {
                     int32_t position, zoom, shownPosition;
                     const char* how;
                 };
                 const Case cases[] = {
                     {-100, 10, -100, "100 - 90"},
                     {100, 400, 100, "100 + 300"},
                     {-55, 50, -55, "100 - 49.5, truncated; back: (5000 - 10000) / 90"},
                     {33, 199, 33, "100 + 99; back: (19900 - 10000) / 300"},
                     {0, 100, 0, "100"},
                 };
                 for (const Case& c : cases) {
                     panel.ZoomSlider(c.position);
                     EXPECT_EQ(viewers.GetScale(panel.Link()), static_cast<float>(c.zoom)) << c.how;
                     EXPECT_EQ(panel.ZoomValue().GetValue(-1), c.zoom) << c.how;
                     EXPECT_EQ(panel.ZoomSliderValue().GetValue(-1), c.shownPosition) << c.how;
                 }
                 panel.ZoomStep(true);
                 EXPECT_EQ(viewers.GetScale(panel.Link()), 200.0f);
                 panel.ZoomItem(25);
                 EXPECT_EQ(panel.ZoomValue().GetValue(-1), 25);
                 panel.ZoomItem(0);  // "Best Fit"
                 EXPECT_NEAR(viewers.GetScale(panel.Link()), viewers.GetFitZoom(panel.Link()),
                             0.01f);
             }},
        };
    });
}

}  // namespace
