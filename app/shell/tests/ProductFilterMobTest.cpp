// The window operations the products' filter windows share, through a small product
// window: the shared slider menu's commands on the session with their history, the
// post-update refresh, the shortcuts, the layout commands, the fit check, the viewer group
// and the button looks.

#include "app/shell/CProductFilterMob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/FilterContextMenus.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/PopupMenu.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"
#include "ui/viewer/CImageViewerZoomBase.h"
#include "ui/viewer/CSplitModeControllerBase.h"

namespace {

namespace pf = qv::platform;
using dialogtest::After;
using dialogtest::DropWaiting;
using qv::FourCC;
using Log = std::vector<std::string>;

// Two keys, so a test can send a command from one slider's menu and see its effect on the other's
// value.
constexpr uint32_t kAmount = FourCC("tsAm");
constexpr uint32_t kDetail = FourCC("tsDe");

// Holds a mode and arranges nothing. The layout test writes the mode directly and asks the window
// which command is checked.
class FixedSplit : public CSplitModeControllerBase {
public:
    void SetSplitMode(int32_t m) override { mode = m; }
    int32_t GetSplitMode() override { return mode; }
    int32_t mode = 0;
};

class PlainZoomGroup : public CImageViewerZoomBase {
public:
    using CImageViewerZoomBase::CImageViewerZoomBase;
    void RefreshControls() override {}
    // Counted because BuildViewerGroup has to make the zoom controls itself, and just once.
    void CreateControls() override { ++creations; }
    bool HasZoomTarget() override { return false; }
    void ZoomIn() override {}
    void ZoomOut() override {}
    int creations = 0;
};

// Two sliders with the shared slider menu in a settings column, a right-hand area.
class SharedWindow : public CProductFilterMob {
public:
    // The window keeps a reference to the log and a pointer to the application, so both have to
    // outlive it. On the right side of the initialisers the names mean the parameters.
    SharedWindow(CPhotoApplication* application, Log& log)
        : CProductFilterMob(application), log(log), application(application) {}

    // Runs while the window is being created, and the sliders look their values up in the session
    // here, so the session has to be filled before that.
    void CreateControls() override {
        SetButtonBar(this);
        column = AddFilterParamGroup(this, u"Settings");
        section = AddFilterParamGroup(column, u"Grain");
        // Only a collapsible section can be closed by AutoCollapseGroups, which one of the tests
        // relies on.
        section->SetCollapsible(true);
        amount = AddSlider(section, kAmount);
        detail = AddSlider(section, kDetail);
        right =
            static_cast<CGenericContainer*>(AddChildOrDelete(new CGenericContainer(this, nullptr)));
        AddOKButton();
        AddCancelButton();
        SetFocusControl(amount);
        SetRelayoutOnSize(true);
    }
    // The size passed in is ignored and the places are fixed, apart from the column's height and
    // rightBottom. A test can therefore change rightBottom and call this with zeros to apply it.
    void OnResize(int32_t, int32_t) override {
        column->SetRect({10, 10, 210, 10 + column->GetLayoutHeight()});
        right->SetRect({220, 10, 400, rightBottom});
        LayoutButtonBar(nullptr, false);
    }
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t code) override {
        // These three codes are logged and end here, so the shortcut test sees just the
        // translation from key to action. Other codes go on to the shared handling under test.
        if (code >= 131 && code <= 133) {
            log.push_back("action " + std::to_string(code));
            return true;
        }
        return CProductFilterMob::HandleAction(sender, arg, code);
    }
    // A counter instead of a log entry, so refreshes of the history list do not disturb tests that
    // compare the whole log.
    void RefreshHistoryList() override { ++historyRefreshes; }
    void Relayout() override { log.push_back("relayout"); }
    CGenericContainer* GetSettingsPanel() override { return column; }
    CGenericContainer* GetRightColumn() override { return right; }
    void OnParametersChanged(const CValueDataList&) override {}
    void RestoreFocus() override {}
    bool StopEngine() override { return true; }
    void RefreshPreview() override {}
    void RedrawPreviewArea() override {}
    void UpdatePreview() override {}
    void ApplyValueList(const CValueDataList&) override {}
    void ApplyPreviewZoomPreference() override {}
    bool IsActionEnabled(int32_t) override { return true; }
    void ApplyPreviewMode(int32_t) override {}

    Log& log;
    int historyRefreshes = 0;
    // The lower edge of the right column, the limit the settings column is measured against. It
    // takes effect at the next OnResize.
    int32_t rightBottom = 300;
    CFilterParamGroup *column = nullptr, *section = nullptr;
    CFilterSlider *amount = nullptr, *detail = nullptr;
    CGenericContainer* right = nullptr;

private:
    CFilterSlider* AddSlider(CGenericContainer* group, uint32_t key) {
        // The value is used without a check, so its key has to be in the session already; SetUp
        // adds both keys before it creates the window.
        CValue* value = application->FindSessionValue(key);
        auto* slider = static_cast<CFilterSlider*>(
            group->AddChildOrDelete(new CFilterSlider(group, value->label.c_str(), value, 0)));
        // This provider supplies the shared slider menu whose commands Pick chooses.
        slider->SetContextMenuProvider(
            C1239ContextMenuProvider::Instance(C1239ContextMenuProvider::kName));
        return slider;
    }
    CPhotoApplication* application;
};

class ProductFilterMobTest : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Amount starts at 50 and detail at 20. Both carry the same label, so the key is what
        // tells them apart.
        for (const auto& [key, value] : {std::pair{kAmount, 50}, std::pair{kDetail, 20}})
            application.AddSessionValue(CValue(key, u"Amount", u"Amount", u"Amount", 0, 100, value,
                                               1, 100, 0, 2, -1, -1, u"", false));
        // Copied before anything changes, so the start values are 50 and 20, the same numbers the
        // undo checks expect to come back.
        CValueDataList start;
        CopyValueDataFromValues(start.entries, Live().entries);
        application.GetSession()->SetStartValues(start);
        ASSERT_TRUE(window.CreateModeless(nullptr, u"Shared", true));
        pf::ShowWindow(window.GetDialogWindow(), true);
        DropWaiting();
    }
    void TearDown() override {
        // The window is ended and its waiting messages are worked off while the application and
        // the log still exist.
        window.EndWithCancel();
        DropWaiting();
    }
    CValueList& Live() { return *application.GetSession()->GetValues(); }
    int32_t Value(uint32_t key) { return Live().GetLevelValue(-1, key); }
    size_t HistoryLength() { return application.GetSession()->GetHistory()->entries.size(); }
    // The slider's context menu with the command picked as the user would.
    bool Pick(CFilterSlider* slider, int32_t command) {
        bool taken = false;
        // Queued before the menu opens, because ShowContextMenu does not return until the menu is
        // closed. That is also why the lambda may write to a local variable.
        After(30, [command, &taken] {
            taken = pf::ChooseInOpenMenu(command);
            // If the command is not on offer, choosing 0 closes the menu. Without it the menu
            // would stay open and the test would hang instead of failing.
            if (!taken)
                pf::ChooseInOpenMenu(0);
        });
        slider->ShowContextMenu({20, 10});
        DropWaiting();
        return taken;
    }
    // Pumps until the condition holds, for at most five seconds.
    template <typename Condition>
    bool PumpUntil(Condition done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            DropWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more after the loop, so a condition that came true in the last round before
        // the deadline still counts.
        return done();
    }

    // Declared first and so destroyed last: the application starts and ends with the test's own
    // user folders in place.
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application;
    Log log;
    // Declared last and so destroyed first, since it refers to the application and the log above.
    SharedWindow window{&application, log};
};

TEST_F(ProductFilterMobTest, TheSliderMenusCommandsChangeTheSessionAndRecordHistory) {
    ASSERT_TRUE(Pick(window.amount, filtermenu::kIncreaseBy10));
    EXPECT_EQ(Value(kAmount), 60);
    EXPECT_EQ(HistoryLength(), 1u);
    EXPECT_TRUE(window.CanUndo());
    ASSERT_TRUE(Pick(window.amount, filtermenu::kUndo));
    EXPECT_EQ(Value(kAmount), 50);
    // Redo is picked from the other slider's menu and still brings amount back to 60, because the
    // history belongs to the session and not to a slider.
    ASSERT_TRUE(Pick(window.detail, filtermenu::kRedo));
    EXPECT_EQ(Value(kAmount), 60);
    // Changes within the history's merge window join the last entry.
    ASSERT_TRUE(Pick(window.detail, filtermenu::kDecreaseBy10));
    EXPECT_EQ(Value(kDetail), 10);
    ASSERT_TRUE(Pick(window.detail, filtermenu::kSetToZero));
    EXPECT_EQ(Value(kDetail), 0);
    // Detail went from 20 to 10 to 0 within one entry; its snapshot has to show the last of these
    // values, not the first.
    const CHistoryEntry& last = application.GetSession()->GetHistory()->entries.back();
    EXPECT_EQ(last.snapshot.Find(kDetail)->GetValue(-1), 0);
    ASSERT_TRUE(Pick(window.amount, filtermenu::kUndo));
    // A single undo takes both steps back at once, from 0 to 20 without stopping at 10.
    EXPECT_EQ(Value(kDetail), 20);
}

TEST_F(ProductFilterMobTest, ARunOfChangesRefreshesTheHistoryListOnceAfterItsLast) {
    // Creating the window may already have refreshed the list, so counting starts anew.
    window.historyRefreshes = 0;
    // Sets the value without telling the window; OnValuesChanged is the notice. Its second
    // argument decides between a refresh after the timer (false) and one at once (true).
    Live().SetRawValue(kAmount, 70);
    window.OnValuesChanged(0, false, true);
    Live().SetRawValue(kAmount, 71);
    window.OnValuesChanged(0, false, true);
    EXPECT_EQ(window.historyRefreshes, 0);  // no tick without the loop running
    ASSERT_TRUE(PumpUntil([&] { return window.historyRefreshes > 0; }));
    // Two notices but one refresh: the second change joins the wait of the first instead of adding
    // a tick of its own.
    EXPECT_EQ(window.historyRefreshes, 1);
    EXPECT_EQ(window.GetPostUpdateTimer()->GetTimerId(), 0);  // stopped after its tick
    // An immediate change refreshes at once.
    Live().SetRawValue(kAmount, 72);
    window.OnValuesChanged(0, true, true);
    EXPECT_EQ(window.historyRefreshes, 2);
}

TEST_F(ProductFilterMobTest, CtrlShiftShortcutsBecomeTheirActions) {
    EXPECT_TRUE(window.OnAccelerator(true, true, false, 'N'));
    // A lower-case letter counts as well. N, W and B become 131, 132 and 133.
    EXPECT_TRUE(window.OnAccelerator(true, true, false, 'w'));
    EXPECT_TRUE(window.OnAccelerator(true, true, false, 'B'));
    EXPECT_EQ(log, (Log{"action 131", "action 132", "action 133"}));
    // Emptied so that only the attempt with Alt could leave an entry.
    log.clear();
    window.OnAccelerator(true, true, true, 'N');  // with Alt: not these
    EXPECT_TRUE(log.empty());
}

TEST_F(ProductFilterMobTest, LayoutCommandsAreCheckedInTheirPreviewMode) {
    EXPECT_TRUE(window.IsActionChecked(111));  // no split controller: mode 0
    FixedSplit split;
    window.SetSplitController(&split);
    for (int32_t mode = 0; mode < 3; ++mode) {
        split.mode = mode;
        // Codes 111 to 113 stand for modes 0 to 2: in mode 1 only 112 is checked, as 112 - 111 =
        // 1.
        for (int32_t code = 111; code <= 113; ++code)
            EXPECT_EQ(window.IsActionChecked(code), code - 111 == mode) << mode << " " << code;
        // A command outside the three layouts stays unchecked in every mode tried here.
        EXPECT_FALSE(window.IsActionChecked(40038));
    }
    // The controller is a local of this test while the window lives on into TearDown, so the
    // window has to let go of it first.
    window.SetSplitController(nullptr);
}

TEST_F(ProductFilterMobTest, TheSettingsColumnCollapsesItsLastSectionWhenItRunsTooLow) {
    CGenericControl* last = window.column->GetChild(window.column->ChildCount() - 1);
    // Read while the section is still open; collapsing it would change this edge.
    const int32_t bottom = last->GetRect().bottom;
    window.rightBottom = bottom + 10;  // exactly 10 units: fits
    window.OnResize(0, 0);
    window.AutoCollapseGroups();
    EXPECT_TRUE(window.section->IsExpanded());
    EXPECT_TRUE(log.empty());
    // One unit less than the margin that still fits, which pins the limit to exactly 10.
    window.rightBottom = bottom + 9;
    window.OnResize(0, 0);
    window.AutoCollapseGroups();
    EXPECT_FALSE(window.section->IsExpanded());
    // The layout is redone once for the collapse; the earlier call that changed nothing left the
    // log empty.
    EXPECT_EQ(log, (Log{"relayout"}));
}

TEST_F(ProductFilterMobTest, TheViewerGroupAddsViewerZoomAndTheThreeLayoutButtons) {
    // The viewer and the zoom group are only created here; BuildViewerGroup gets them to place in
    // the right column.
    auto* viewer = new CGenericControl(window.right, nullptr);
    auto* zoom = new PlainZoomGroup(window.right, nullptr);
    const CProductFilterMob::ViewerGroup group =
        window.BuildViewerGroup(window.right, viewer, window.right, zoom);
    EXPECT_EQ(group.viewer, viewer);
    EXPECT_EQ(group.zoom, zoom);
    EXPECT_EQ(zoom->creations, 1);
    // The images do not run in step with the modes: mode 1, the horizontal split, has 10012 and
    // mode 2 has 10011.
    const int32_t images[] = {10010, 10012, 10011};
    const char16_t* tips[] = {u"Full Window Preview", u"Split Preview Window Horizontally",
                              u"Split Preview Window Vertically"};
    for (int32_t mode = 0; mode < 3; ++mode) {
        CImageCheckbox* box = group.layouts[mode];
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetImage(), images[mode]);
        EXPECT_EQ(box->GetTooltipText(), tips[mode]);
        // The same codes that IsActionChecked knows, so a button and the check for its command
        // agree on the mode.
        EXPECT_EQ(box->GetCommandId(), 111 + mode);
        EXPECT_EQ(box->GetWidth(), 38);
        EXPECT_EQ(box->GetHeight(), 38);
        EXPECT_TRUE(box->IsRadioMode());
        EXPECT_EQ(box->GetCheckedValue(), mode);
    }
    // One of them shows the window's preview mode.
    int checked = 0;
    // As radio buttons they exclude each other, so the sum has to be 1: none checked would give 0,
    // and a button left checked would give 2.
    for (CImageCheckbox* box : group.layouts)
        checked += box->IsChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

TEST(ProductFilterMobButtons, DialogButtonsAndNavigationFollowTheirRules) {
    CGenericContainer root(nullptr, nullptr);
    CPushButton* ok = root.AddPushButton(u"OK");
    CProductFilterMob::StyleDialogButton(ok);
    EXPECT_EQ(ok->GetWidth(), 88);
    EXPECT_EQ(ok->GetHeight(), 40);
    EXPECT_EQ(ok->GetContentInset(), 3);
    // A missing button has to be accepted without a crash.
    CProductFilterMob::StyleDialogButton(nullptr);

    CPushButton* previous = root.AddPushButton(u"<");
    CPushButton* next = root.AddPushButton(u">");
    // With several items, the first one in view hides the back button and the last one in view
    // hides the forward button. The row with count 0 shows why the count matters: neither end is
    // in view, yet both buttons stay hidden.
    struct {
        int32_t count;
        bool firstInView, lastInView, previousShown, nextShown;
    } const cases[] = {
        {0, false, false, false, false}, {1, true, true, false, false},
        {5, true, false, false, true},   {5, false, true, true, false},
        {5, false, false, true, true},
    };
    for (const auto& c : cases) {
        CProductFilterMob::RefreshNavigation(previous, next, c.count, c.firstInView, c.lastInView);
        EXPECT_EQ(previous->IsVisible(), c.previousShown) << c.count;
        EXPECT_EQ(next->IsVisible(), c.nextShown) << c.count;
    }
}

}  // namespace
