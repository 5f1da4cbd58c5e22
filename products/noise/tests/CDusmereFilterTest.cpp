// The noise filter window on a test photo: its preset buttons apply their presets and the
// window recognises which built-in preset the values match, the zoom commands follow the
// viewer's range, and its controller falls back to 100 % and one pane without a viewer.

#include "products/noise/CDusmereFilter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/presets/CPreset.h"
#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CManagePresetsButton.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/CImageViewerZoom.h"
#include "products/noise/tests/NoiseApplication.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace {

using dusmere::CDusmereFilter;
using qv::FourCC;

class CDusmereFilterTest : public dmproduct::NoiseApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        NoiseApplicationTest::SetUp();
        application.LoadPresets(true, nullptr);
        image = OpenSource(std::filesystem::path(QV_TESTDATA_DIR) / "grace_hopper_512x512.jpg");
        ASSERT_NE(application.source, nullptr);
        window.reset(static_cast<CDusmereFilter*>(function->CreateFilterWindow()));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Dusmere", true));
        window->SetSizeAndPlace(1200, 800, false);
        qv::platform::ShowWindow(window->GetDialogWindow(), true);
        qv::controls::test::DropWaiting();
    }
    void TearDown() override {
        if (window) {
            window->StopEngine();
            window->EndWithCancel();
            window.reset();
        }
        function->StopFilter();
        application.source = nullptr;
    }
    int32_t Session(uint32_t key) { return Values().GetLevelValue(-1, key); }
    // The session's noise values become those of the built-in preset.
    void Take(uint32_t presetKey) {
        window->ApplyValueList(*application.FindPreset(presetKey));
        window->UpdateSelectedPreset();
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CDusmereFilter> window;
};

TEST_F(CDusmereFilterTest, BuildsThePresetRowTheSlidersAndTheLinkedZoomGroup) {
    const uint32_t ids[] = {FourCC("setA"), FourCC("setB"), FourCC("setC"), FourCC("setD"),
                            FourCC("setJ")};
    for (int32_t i = 0; i < CDusmereFilter::kPresetButtons; ++i)
        EXPECT_EQ(window->GetPresetButton(i)->GetPresetId(), static_cast<int32_t>(ids[i])) << i;
    // Side by side under the column's caption, each as wide as its caption asks.
    const int32_t widths[] = {75, 42, 42, 42, 75};
    for (int32_t i = 0; i < CDusmereFilter::kPresetButtons; ++i) {
        const UiRect r = window->GetPresetButton(i)->GetRect();
        EXPECT_EQ(r.Width(), widths[i]) << i;
        EXPECT_EQ(r.Height(), 32) << i;
        if (i > 0) {
            EXPECT_EQ(r.left, window->GetPresetButton(i - 1)->GetRect().right) << i;
        }
        EXPECT_GE(r.left, window->GetSettingsPanel()->GetRect().left);
        EXPECT_LE(r.right, window->GetSettingsPanel()->GetRect().right);
        EXPECT_GT(r.top, window->GetSettingsPanel()->GetRect().top);
    }
    // Above them the preset drop-down, Save Settings and Manage Presets side by side, all
    // inside the column.
    CGenericControl* row[] = {window->GetPresetDropDown(), window->GetSaveSettingsButton(),
                              window->GetManagePresetsButton()};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(row[i], nullptr) << i;
        const UiRect r = row[i]->GetRect();
        EXPECT_GE(r.left, window->GetSettingsPanel()->GetRect().left) << i;
        EXPECT_LE(r.right, window->GetSettingsPanel()->GetRect().right) << i;
        EXPECT_LT(r.bottom, window->GetPresetButton(0)->GetRect().top) << i;
        if (i > 0) {
            EXPECT_GE(r.left, row[i - 1]->GetRect().right) << i;
        }
    }
    // The preset drop-down, the five preset buttons and the ten parameter sliders.
    EXPECT_EQ(window->GetControlList().size(), 16u);
    ASSERT_NE(window->GetViewer(), nullptr);
    EXPECT_EQ(window->GetZoomGroup()->GetZoomSlider()->GetViewer(), window->GetViewer());
    EXPECT_EQ(window->GetZoomGroup()->GetCombo()->GetViewer(), window->GetViewer());
    EXPECT_TRUE(window->GetViewer()->IsImagesShown());
    // One image in view: neither navigation button shows.
    EXPECT_FALSE(window->GetPreviousButton()->IsVisible());
    EXPECT_FALSE(window->GetNextButton()->IsVisible());
}

TEST_F(CDusmereFilterTest, APresetButtonAppliesItsPresetAndAnyChangeDeselectsIt) {
    window->GetPresetButton(3)->OnClick({1, 1});  // "3": luminance 85, detail 50
    EXPECT_EQ(Session(FourCC("stvK")), 85);
    EXPECT_EQ(Session(FourCC("st4S")), 50);
    EXPECT_EQ(Session(FourCC("stvS")), static_cast<int32_t>(FourCC("setD")));
    window->UpdateSelectedPreset();
    EXPECT_EQ(window->GetSelectedPreset(), static_cast<int32_t>(FourCC("setD")));
    // Any one of the ten keys away from the preset selects none.
    for (const char* key : {"stvB", "stvM", "stEp"}) {
        Take(FourCC("setD"));
        const uint32_t code = static_cast<uint32_t>(key[0]) << 24 | key[1] << 16 | key[2] << 8 |
                              static_cast<uint32_t>(key[3]);
        Values().SetValue(code, Session(code) + 1);
        window->UpdateSelectedPreset();
        EXPECT_EQ(window->GetSelectedPreset(), 0) << key;
    }
}

TEST_F(CDusmereFilterTest, OnlyBuiltInKeysWithAllTenValuesCountAndTheEarliestButtonWins) {
    Take(FourCC("setE"));
    EXPECT_TRUE(window->IsPresetCurrent(FourCC("setE")));  // a built-in key without a button
    EXPECT_EQ(window->GetSelectedPreset(), 0);
    EXPECT_FALSE(window->IsPresetCurrent(FourCC("setG")));
    // A preset that lacks one of the ten keys is never current.
    CPreset* oneStop = application.FindPreset(FourCC("setB"));
    Take(FourCC("setB"));
    EXPECT_TRUE(window->IsPresetCurrent(FourCC("setB")));
    auto& entries = oneStop->entries;
    std::erase_if(entries, [](const CValueData& d) { return d.key == FourCC("stvU"); });
    EXPECT_FALSE(window->IsPresetCurrent(FourCC("setB")));
    // "1" made equal to "Default": Default comes first.
    *oneStop = *application.FindPreset(FourCC("setA"));
    oneStop->SetId(FourCC("setB"));
    Take(FourCC("setA"));
    EXPECT_TRUE(window->IsPresetCurrent(FourCC("setB")));
    EXPECT_EQ(window->GetSelectedPreset(), static_cast<int32_t>(FourCC("setA")));
}

TEST_F(CDusmereFilterTest, ZoomCommandsFollowTheViewersRange) {
    dusmere::CImageViewer* viewer = window->GetViewer();
    struct Case {
        int32_t percent;
        bool in, out;
    };
    const Case cases[] = {{400, false, true}, {100, true, true}, {10, true, false}};
    for (const Case& c : cases) {
        viewer->ZoomTo(c.percent, nullptr, true);
        EXPECT_EQ(window->IsActionEnabled(CDusmereFilter::kZoomInCommand), c.in) << c.percent;
        EXPECT_EQ(window->IsActionEnabled(CDusmereFilter::kZoomOutCommand), c.out) << c.percent;
    }
    viewer->ZoomTo(100, nullptr, true);
    window->HandleAction(nullptr, 0, CDusmereFilter::kZoomInCommand);
    EXPECT_EQ(viewer->GetZoomPercent(), 200);
    window->HandleAction(nullptr, 0, 113);
    EXPECT_EQ(viewer->GetSplitMode(), 2);
    EXPECT_EQ(window->GetPreviewMode(), 2);
}

// The history list in the header follows the session's changes, its Undo button steps
// back, and choosing a row in its open list moves the window there: the list is rebuilt
// while the tree that reported the choice is still handling it, and its old rows (freed by
// the rebuild) are never laid out again.
TEST_F(CDusmereFilterTest, HistoryListFollowsChangesUndoAndAChosenRow) {
    CUndoRedoDropDown* history = window->GetUndoRedoDropDown();
    ASSERT_NE(history, nullptr);
    CTreeItem& rows = history->GetList()->root;
    EXPECT_EQ(rows.GetChildCount(), 1);
    for (const int32_t amount : {40, 60}) {
        Values().SetValue(FourCC("stvK"), amount);
        window->OnValuesChanged(0, false, true);
        // Past the history's merge window, so that each change is an entry of its own.
        qv::platform::test::PumpFor(std::chrono::milliseconds(600));
    }
    ASSERT_EQ(rows.GetChildCount(), 3);
    EXPECT_EQ(rows.GetChild(2)->GetName(), u"Noise Reduction");
    EXPECT_EQ(rows.GetChild(2)->GetDescription(), u"Luminance from 40% to 60%");
    history->StepBack();
    EXPECT_EQ(Session(FourCC("stvK")), 40);
    EXPECT_EQ(history->GetList()->GetSelectedItem(), rows.GetChild(1));
    history->ShowDropList(true);
    qv::controls::test::DropWaiting();
    history->GetList()->SetSelectedItem(rows.GetChild(0), true, true);
    EXPECT_EQ(Session(FourCC("stvK")), 100);
    EXPECT_EQ(rows.GetChildCount(), 3);
    EXPECT_EQ(history->GetList()->GetSelectedItem(), rows.GetChild(0));
    // Three sections changed in one step: one row with the changes listed by section, shown
    // and painted in the open list, undone and redone.
    Values().SetValue(FourCC("stvK"), 30);
    Values().SetValue(FourCC("st4S"), 20);
    Values().SetValue(FourCC("stvB"), 5);
    window->OnValuesChanged(0, true, true);
    ASSERT_EQ(rows.GetChildCount(), 2);
    EXPECT_EQ(rows.GetChild(1)->GetName(), u"Multiple Group Changes");
    ASSERT_NE(history->GetDetailLines(rows.GetChild(1)), nullptr);
    EXPECT_EQ(history->GetDetailLines(rows.GetChild(1))->size(), 6u);
    history->ShowDropList(true);
    qv::platform::test::PumpFor(std::chrono::milliseconds(100));
    history->StepBack();
    history->StepForward();
    EXPECT_EQ(Session(FourCC("st4S")), 20);
    history->ShowDropList(false);
    // A change just before the window closes: the refresh that was due comes after it.
    Values().SetValue(FourCC("stvK"), 70);
    window->OnValuesChanged(0, false, true);
    window->EndWithCancel();
    qv::platform::test::PumpFor(std::chrono::milliseconds(200));
    const CSessionHistory* entries = application.GetSession()->GetHistory();
    EXPECT_EQ(rows.GetChildCount(), static_cast<int32_t>(entries->entries.size()) + 1);
}

// In a window too low for the whole column, opening a section closes the last other open
// sections until the column ends at least 10 units above the window's bottom; the section
// just opened stays open. Opening or closing a section lays the window out at its own size
// (it was laid out at an empty size, which left the preview without height).
TEST_F(CDusmereFilterTest, OpeningASectionInALowWindowClosesTheLastOtherOpenOnes) {
    window->SetMinMaxSize(0, 0, 0, 0);
    window->SetSizeAndPlace(1200, 330, false);
    qv::controls::test::DropWaiting();
    CFilterParamGroup* noiseReduction = window->GetSection(1);
    CFilterParamGroup* enhancement = window->GetSection(3);
    ASSERT_NE(enhancement, nullptr);
    enhancement->SetExpanded(false);
    window->GetSection(2)->SetExpanded(false);
    noiseReduction->SetExpanded(false);
    noiseReduction->SetExpanded(true);
    ASSERT_TRUE(noiseReduction->IsExpanded());
    enhancement->SetExpanded(true);
    EXPECT_TRUE(enhancement->IsExpanded());
    EXPECT_FALSE(noiseReduction->IsExpanded());
    EXPECT_FALSE(window->GetSection(2)->IsExpanded());
    // The column ends 10 units above the bottom, or every other section is closed.
    CGenericContainer* column = window->GetSettingsPanel();
    const int32_t bottom = column->GetChild(column->ChildCount() - 1)->GetRect().bottom;
    EXPECT_TRUE(bottom <= window->GetRightColumn()->GetRect().bottom - 10 ||
                !window->GetSection(0)->IsExpanded())
        << bottom;
    EXPECT_FALSE(enhancement->IsPinned());
    // A window that is tall enough closes nothing; the layout keeps the window's height.
    window->SetSizeAndPlace(1200, 800, false);
    qv::controls::test::DropWaiting();
    noiseReduction->SetExpanded(true);
    EXPECT_TRUE(enhancement->IsExpanded());
    EXPECT_TRUE(noiseReduction->IsExpanded());
    EXPECT_GT(window->GetViewer()->GetRect().Height(), 600);
}

TEST(CDusmereFilterController, WithoutAViewerTheZoomIsHundredAndTheSplitOnePane) {
    CDusmereFilter window(nullptr, nullptr);
    CDusmereFilter::CDMZoomController* controller = window.GetController();
    controller->ZoomIn(nullptr);
    controller->SetZoom(250, nullptr);
    controller->SetSplitMode(2);
    EXPECT_EQ(controller->GetZoom(), 100);
    EXPECT_EQ(controller->GetFitZoom(), 100);
    EXPECT_EQ(controller->GetSplitMode(), 0);
    EXPECT_TRUE(window.IsActionEnabled(CDusmereFilter::kZoomInCommand));
}

}  // namespace
