// The film-grain filter window in a real window on the film-grain test application: the
// tree it builds (the settings column's preset row and five tabs, the header, the thumbnail
// column), the rules that enable and show controls and turn drop-downs to "Custom", the
// history list's refresh after a run of changes, the keyboard shortcuts and the zoom
// commands' states. CTest runs it under xvfb-run (offscreen where no xvfb-run is
// installed).

#include "products/grain/CKelvadiFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CPreviewManager.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"
#include "products/grain/KDMainPreviewUI.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/OpenedTestPhoto.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterPreviewButton.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/WindowShot.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/FilterImageProvider.h"

namespace {

namespace ui = qv::platform;
using kdproduct::KeyOf;
using kelvadi::CKelvadiFilter;

constexpr int32_t kWidth = 1280, kHeight = 860;

class KelvadiFilterWindowTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        FilmGrainApplicationTest::SetUp();
        application.LoadPresets(true, nullptr);
        image = kdproduct::OpenTestPhoto(folders.root() / "photo.jpg", 1200, 800, application);
        ASSERT_NE(image, nullptr);
        drawer = std::make_unique<CImageStandaloneDataProvider>(image.get(), false);
        application.SetDataProvider(drawer.get());
        function->PrepareRun();
        window.reset(static_cast<CKelvadiFilter*>(function->CreateFilterWindow()));
        ASSERT_NE(window, nullptr);
        application.SetCurrentWindow(window.get());
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Kelvadi", true));
        window->SetSizeAndPlace(kWidth, kHeight, false);
        ui::ShowWindow(window->GetDialogWindow(), true);
        qv::controls::test::DropWaiting();
        ASSERT_TRUE(window->IsReady());
    }
    void TearDown() override {
        if (window) {
            window->StopEngine();
            window->EndWithCancel();
            application.SetCurrentWindow(nullptr);
            window.reset();
        }
        function->StopFilter();
        application.SetDataProvider(nullptr);
        application.source = nullptr;
    }
    // Waits until the filtered pane has the result of the values last sent.
    bool WaitForPreview() {
        FilterImageProvider* filtered = window->GetPreviewPanel()->GetFilteredProvider();
        return ui::test::PumpUntil([&] { return filtered->IsReady(); }, std::chrono::seconds(120));
    }
    std::unique_ptr<ui::Canvas> Shot(const std::string& name) {
        CImageViewerEx* viewer = window->GetPreviewPanel()->GetNativeViewer();
        return qv::controls::test::WindowShot(*viewer, window->GetDialogWindow(), name);
    }
    int32_t Get(const char* key) { return Values().GetLevelValue(-1, KeyOf(key)); }
    // A control's change: the value, then the window's notification.
    void Change(const char* key, int32_t value, bool immediate = false) {
        Values().Find(KeyOf(key))->SetValue(value);
        window->OnValuesChanged(0, immediate, true);
    }
    void SelectTab(CKelvadiFilter::Tab tab) {
        window->GetTabBar()->SelectTab(tab);
        window->OnHistoryChanged(true);
    }
    bool Enabled(CKelvadiFilter::Section section) {
        return window->GetSection(section)->IsEnabled();
    }

    std::unique_ptr<CFileStandaloneImage> image;
    std::unique_ptr<CImageStandaloneDataProvider> drawer;
    std::unique_ptr<CKelvadiFilter> window;
};

TEST_F(KelvadiFilterWindowTest, BuildsTheSettingsColumnTheHeaderAndTheThumbnailColumn) {
    // Five tabs, the Grain tab shown.
    CTabBar* tabs = window->GetTabBar();
    ASSERT_EQ(tabs->ChildCount(), CKelvadiFilter::kTabCount);
    const char16_t* captions[] = {u"Grain", u"Tone", u"Color", u"B&W", u"Tint/Toning"};
    for (int32_t i = 0; i < CKelvadiFilter::kTabCount; ++i) {
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(tabs->GetTabText(i, false))),
                  captions[i]);
        EXPECT_EQ(tabs->GetTab(i)->GetPage()->IsVisible(), i == 0) << i;
    }
    EXPECT_EQ(window->GetSelectedTab(), CKelvadiFilter::kGrainTab);
    // The settings column: 290 units from x = 10; the right column from 310 up to the
    // thumbnail column's 116 units.
    const UiRect column = window->GetSettingsPanel()->GetRect();
    EXPECT_EQ(column.left, 10);
    EXPECT_EQ(column.Width(), 290);
    const UiRect right = window->GetRightColumn()->GetRect();
    EXPECT_EQ(right.left, 310);
    UiRect client;
    window->GetClientRect(client);  // device pixels, the same as units at the test's scale
    const int32_t width = client.Width();
    EXPECT_EQ(right.right, width - 116);
    // The session holds 'stvS': the preset drop-down is there, bound to it.
    ASSERT_NE(window->GetPresetDropDown(), nullptr);
    EXPECT_GE(window->GetPresetDropDown()->GetRect().left, column.left);
    ASSERT_NE(window->GetUndoRedoDropDown(), nullptr);
    // The first preview holds the opening values; its button stays hidden while it is alone.
    ASSERT_NE(window->GetPreviewManager(), nullptr);
    EXPECT_EQ(window->GetPreviewManager()->GetCurrent(), 0);
    EXPECT_FALSE(window->GetPreviewManager()->GetRecord(0)->button->IsVisible());
    // Not the standalone program: the strip stays empty and both navigation buttons hidden.
    EXPECT_FALSE(window->GetPreviousButton()->IsVisible());
    EXPECT_FALSE(window->GetNextButton()->IsVisible());
    EXPECT_GE(window->GetImageStrip()->GetRect().left, width - 116);
    EXPECT_TRUE(window->GetAboutButton()->IsVisible());
}

TEST_F(KelvadiFilterWindowTest, AutomaticResolutionSwapsTheSlidersForTheFilmFormat) {
    for (int32_t automatic : {1, 0, 1}) {
        SCOPED_TRACE(automatic);
        Change("kdAr", automatic);
        EXPECT_EQ(window->GetResolutionSlider()->IsEnabled(), automatic == 0);
        EXPECT_EQ(window->GetBlurSlider()->IsEnabled(), automatic == 0);
        EXPECT_EQ(window->GetFilmFormatDropDown()->IsEnabled(), automatic == 1);
    }
    // With it on the window writes the resolution its image gives (none here: the test
    // application's provider has no size, so the values stay in their range).
    EXPECT_GE(Get("kdRs"), 1800);
    EXPECT_LE(Get("kdRs"), 7200);
}

TEST_F(KelvadiFilterWindowTest, TheGrainStyleChoosesWhichGrainSizeBlockShows) {
    Change("kdGs", 0);  // "Film Grain": the automatic resolution block
    EXPECT_TRUE(window->GetAutoResolutionBlock()->IsVisible());
    EXPECT_FALSE(window->GetGrainSizeBlock()->IsVisible());
    // The section holds the whole block, and the block its last slider.
    const UiRect section = window->GetSection(CKelvadiFilter::kGrainSizeSection)->GetRect();
    const UiRect block = window->GetAutoResolutionBlock()->GetRect();
    EXPECT_LE(block.bottom, section.bottom);
    EXPECT_LE(window->GetBlurSlider()->GetRect().bottom, block.bottom);
    Change("kdGs", 1);  // "Digital Noise": the three size sliders
    EXPECT_FALSE(window->GetAutoResolutionBlock()->IsVisible());
    EXPECT_TRUE(window->GetGrainSizeBlock()->IsVisible());
    // A collapsed section shows neither.
    window->GetSection(CKelvadiFilter::kGrainSizeSection)->SetExpanded(false);
    EXPECT_FALSE(window->GetAutoResolutionBlock()->IsVisible());
    EXPECT_FALSE(window->GetGrainSizeBlock()->IsVisible());
    window->GetSection(CKelvadiFilter::kGrainSizeSection)->SetExpanded(true);
    EXPECT_TRUE(window->GetGrainSizeBlock()->IsVisible());
}

TEST_F(KelvadiFilterWindowTest, MovingAToningValueTurnsTheTonerCustomAndCustomBringsItBack) {
    SelectTab(CKelvadiFilter::kToningTab);
    // "Sepia" sets (40, 40); moving green/red to 55 turns the toner to "Custom".
    Values().Find(KeyOf("kdCz"))->SetValue(1);
    window->GetShadowsToner()->NotifyValueChanged();
    EXPECT_EQ(Get("kdTr"), 40);
    EXPECT_EQ(Get("kdCz"), 1);
    Change("kdTr", 55);
    EXPECT_EQ(Get("kdCz"), kelvadi::kCustomToner);
    EXPECT_EQ(window->GetCustomChoices().shadows, (kelvadi::ToningPair{55, 40}));
    // "Sepia" again, then "Custom": the remembered pair comes back.
    Values().Find(KeyOf("kdCz"))->SetValue(1);
    window->GetShadowsToner()->NotifyValueChanged();
    EXPECT_EQ(Get("kdTr"), 40);
    Values().Find(KeyOf("kdCz"))->SetValue(kelvadi::kCustomToner);
    window->GetShadowsToner()->NotifyValueChanged();
    EXPECT_EQ(Get("kdTr"), 55);
    EXPECT_EQ(Get("kdTb"), 40);
    // "None" with both values at 0 stays "None".
    Values().Find(KeyOf("kdCz"))->SetValue(0);
    window->GetShadowsToner()->NotifyValueChanged();
    Change("kdTi", 10);
    EXPECT_EQ(Get("kdCz"), 0);
}

TEST_F(KelvadiFilterWindowTest, BlackAndWhiteEnablesItsSectionsAndDisablesTheColourOnes) {
    for (int32_t blackWhite : {1, 0}) {
        SCOPED_TRACE(blackWhite);
        Change("kdFs", blackWhite);
        SelectTab(CKelvadiFilter::kBlackWhiteTab);
        for (auto s : {CKelvadiFilter::kColorBalanceSection, CKelvadiFilter::kColorResponseSection,
                       CKelvadiFilter::kFilterSection})
            EXPECT_EQ(Enabled(s), blackWhite == 1) << s;
        SelectTab(CKelvadiFilter::kColorTab);
        for (auto s : {CKelvadiFilter::kMasterSection, CKelvadiFilter::kHueSection,
                       CKelvadiFilter::kSaturationSection, CKelvadiFilter::kBrightnessSection})
            EXPECT_EQ(Enabled(s), blackWhite == 0) << s;
        SelectTab(CKelvadiFilter::kGrainTab);
        for (CFilterSlider* slider : window->GetColourGrainSliders())
            EXPECT_EQ(slider->IsEnabled(), blackWhite == 0);
    }
    // The same toner for both: the highlights section follows the shadows'.
    SelectTab(CKelvadiFilter::kToningTab);
    Change("kdSt", 1);
    EXPECT_FALSE(Enabled(CKelvadiFilter::kHighlightsToningSection));
    Change("kdSt", 0);
    EXPECT_TRUE(Enabled(CKelvadiFilter::kHighlightsToningSection));
}

// The provider of a single-channel picture of the same photo (8 or 16 bits per pixel).
class SingleChannelProvider : public CImageStandaloneDataProvider {
public:
    SingleChannelProvider(CStandaloneImage* image, int32_t bits)
        : CImageStandaloneDataProvider(image, false), bits(bits) {}
    int32_t GetBitsPerPixel() override { return bits; }

private:
    int32_t bits;
};

TEST_F(KelvadiFilterWindowTest, ASingleChannelPictureHasNoToningNorColourToMix) {
    for (int32_t bits : {8, 16}) {
        SCOPED_TRACE(bits);
        SingleChannelProvider grey(image.get(), bits);
        application.SetDataProvider(&grey);
        SelectTab(CKelvadiFilter::kToningTab);
        for (auto s : {CKelvadiFilter::kSplitToningSection, CKelvadiFilter::kShadowsToningSection,
                       CKelvadiFilter::kHighlightsToningSection})
            EXPECT_FALSE(Enabled(s)) << s;
        EXPECT_FALSE(window->GetSection(CKelvadiFilter::kHighlightsToningSection)->IsVisible());
        SelectTab(CKelvadiFilter::kBlackWhiteTab);
        EXPECT_FALSE(window->GetBlackWhiteSwitch()->IsEnabled());
        EXPECT_FALSE(Enabled(CKelvadiFilter::kFilterSection));
        SelectTab(CKelvadiFilter::kColorTab);
        EXPECT_FALSE(Enabled(CKelvadiFilter::kHueSection));
        application.SetDataProvider(drawer.get());
        SelectTab(CKelvadiFilter::kGrainTab);
    }
    // A colour picture again (the next image of the program may be one): everything comes
    // back, the highlights section and the black-and-white switch too.
    SelectTab(CKelvadiFilter::kColorTab);
    EXPECT_TRUE(Enabled(CKelvadiFilter::kHueSection));
    SelectTab(CKelvadiFilter::kToningTab);
    EXPECT_TRUE(window->GetSection(CKelvadiFilter::kHighlightsToningSection)->IsVisible());
    EXPECT_TRUE(Enabled(CKelvadiFilter::kHighlightsToningSection));
    SelectTab(CKelvadiFilter::kBlackWhiteTab);
    EXPECT_TRUE(window->GetBlackWhiteSwitch()->IsEnabled());
}

TEST_F(KelvadiFilterWindowTest, ARunOfChangesRebuildsTheHistoryListOnceAndAnImmediateOneAtOnce) {
    const int32_t before = window->GetHistoryRebuilds();
    // Two moves with no turn of the loop between them are within 50 ms of each other.
    Change("stvK", 30);
    Change("stvK", 31);
    EXPECT_EQ(window->GetHistoryRebuilds(), before);
    ASSERT_TRUE(ui::test::PumpUntil([&] { return window->GetHistoryRebuilds() > before; },
                                    std::chrono::seconds(30)));
    ui::test::PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(window->GetHistoryRebuilds(), before + 1);
    // An immediate change (the mid-point slider, the immediate drop-downs) rebuilds now.
    Change("kdGp", 10, true);
    EXPECT_EQ(window->GetHistoryRebuilds(), before + 2);
}

TEST_F(KelvadiFilterWindowTest, CtrlShiftNRerunsTheValueRoadWAndBAreTakenWithoutEffect) {
    const int32_t before = window->GetHistoryRebuilds();
    for (int32_t key : {'W', 'b'}) {
        EXPECT_TRUE(window->OnAccelerator(true, true, false, key));
        EXPECT_EQ(window->GetHistoryRebuilds(), before);
    }
    EXPECT_TRUE(window->OnAccelerator(true, true, false, 'n'));
    EXPECT_EQ(window->GetHistoryRebuilds(), before + 1);
    // Without Ctrl and Shift together the letters are not the window's.
    EXPECT_FALSE(window->OnAccelerator(false, true, false, 'N'));
    EXPECT_FALSE(window->OnAccelerator(true, true, true, 'W'));
}

TEST_F(KelvadiFilterWindowTest,
       TheZoomCommandsStopAtTheRangesEndsAndTheLayoutCommandsFollowTheMode) {
    struct Case {
        int32_t zoom;
        bool in, out;
    };
    for (const Case& c : {Case{400, false, true}, Case{100, true, true}, Case{10, true, false}}) {
        SCOPED_TRACE(c.zoom);
        window->HandleAction(nullptr, 0, c.zoom == 400 ? 40036 : c.zoom == 100 ? 40034 : 40091);
        EXPECT_EQ(window->GetPreviewPanel()->GetZoom(), c.zoom);
        EXPECT_EQ(window->IsActionEnabled(CKelvadiFilter::kZoomInAction), c.in);
        EXPECT_EQ(window->IsActionEnabled(CKelvadiFilter::kZoomOutAction), c.out);
    }
    EXPECT_TRUE(window->IsActionEnabled(CKelvadiFilter::kSaveAction));
    // Ctrl+Alt+H splits the preview horizontally; Ctrl+Alt+F brings back the one pane.
    EXPECT_TRUE(window->IsActionChecked(111));
    EXPECT_TRUE(window->OnAccelerator(true, false, true, 'H'));
    EXPECT_EQ(window->GetPreviewMode(), 1);
    EXPECT_TRUE(window->IsActionChecked(112));
    EXPECT_FALSE(window->IsActionChecked(111));
    EXPECT_TRUE(window->OnAccelerator(true, false, true, 'F'));
    EXPECT_EQ(window->GetPreviewMode(), 0);
}

TEST_F(KelvadiFilterWindowTest, OpensOnTheFittedImageAndASliderMoveRendersTheFilteredPreviewAgain) {
    ux::KDMainPreviewUI* panel = window->GetPreviewPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetZoom(), panel->GetFitZoom());
    ASSERT_TRUE(WaitForPreview());
    window->HandleAction(nullptr, 0, 112);  // side by side: before and after
    const UiRect before = panel->GetNativeViewer()->PaneRect(0);
    const UiRect after = panel->GetNativeViewer()->PaneRect(1);
    const auto centre = [](const UiRect& r) {
        return UiPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const auto difference = [&](const ui::Canvas& shot) {
        const ui::CanvasColor p = shot.PixelAt(centre(before).x, centre(before).y);
        const ui::CanvasColor q = shot.PixelAt(centre(after).x, centre(after).y);
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    };
    auto opening = Shot("kelvadi-window-opening");
    ASSERT_NE(opening, nullptr);
    // Shadows brightness all the way up: the filtered pane brightens, the other stays.
    Change("kdBs", 100);
    EXPECT_FALSE(panel->GetFilteredProvider()->IsReady());
    ASSERT_TRUE(WaitForPreview());
    auto changed = Shot("kelvadi-window-shadows-up");
    ASSERT_NE(changed, nullptr);
    EXPECT_GT(difference(*changed), difference(*opening));
}

// Escape in whatever dialog runs modally then: a key sent to a window of no dialog goes to
// the running modal loop's own dialog.
void EscapeModalDialogLater(int32_t milliseconds, bool& ran) {
    qv::controls::test::After(milliseconds, [&ran] {
        static ui::NativeWindow* stray = ui::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 20, 20);
        ran = true;
        ui::SendKey(stray, ui::kKeyEscape, true);
    });
}

TEST_F(KelvadiFilterWindowTest, TheSaveAndManageButtonsRunTheirDialogsOverTheWindow) {
    for (CPushButton* button : {window->GetSaveButton(), window->GetManageButton()}) {
        ASSERT_NE(button, nullptr);
        bool ran = false;
        EscapeModalDialogLater(200, ran);
        button->OnClick(UiPoint{1, 1});
        EXPECT_TRUE(ran);  // the click returned only once the dialog had been ended
        EXPECT_TRUE(window->IsReady());
    }
    // The preset row: the drop-down, Save, then Manage at the row's right end.
    const UiRect row = window->GetSettingsPanel()->GetRect();
    EXPECT_LT(window->GetPresetDropDown()->GetRect().right,
              window->GetSaveButton()->GetRect().left);
    EXPECT_GT(window->GetManageButton()->GetRect().left, window->GetSaveButton()->GetRect().right);
    EXPECT_LE(window->GetManageButton()->GetRect().right, row.right);
    EXPECT_GE(window->GetManageButton()->GetRect().right, row.right - 10);
}

TEST_F(KelvadiFilterWindowTest, APresetIsAppliedThroughTheOpenWindow) {
    CValueDataList list;
    CValueData luminance;
    luminance.key = KeyOf("stvK");
    luminance.SetValue(77);
    list.entries.push_back(luminance);
    function->ApplyValues(list);
    EXPECT_EQ(Get("stvK"), 77);
}

}  // namespace
