// The filter window base through a small product window: two collapsible groups of sliders
// and check boxes over the live values of a photo application's session, with recording
// zoom and split controllers. Keys and clicks go through the window's own message routing.

#include "app/shell/CGenericFilterMob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/presets/tests/DialogTestSupport.h"
#include "app/shell/CImageVLFilterMob.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/tests/TextFitCheck.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"

namespace {

namespace pf = qv::platform;
using dialogtest::After;
using dialogtest::Click;
using dialogtest::DropWaiting;
using dialogtest::KeyToModalDialog;
using qv::FourCC;
using qv::controls::test::RouteWaiting;
using Log = std::vector<std::string>;

// The tests drive CGenericFilterMob through ProductWindow, which supplies the controls and
// replaces the engine and preview hooks with counters, log entries or empty bodies. The fixture
// fills an application with preferences and session values before a window is created, and the
// controls work directly on those session values. An edit therefore passes from the control to the
// live value, on to the window's change report and into the history, and each stage can be read
// separately. The recording controllers, the window and the test share one log of strings, so
// comparing the whole log also catches calls that should not have happened. Preferences outlive a
// window, which lets a test open a second one to see what the first saved.
constexpr uint32_t kAmount = FourCC("tsAm");
constexpr uint32_t kDetail = FourCC("tsDe");
constexpr uint32_t kMono = FourCC("tsMo");
constexpr uint32_t kGlow = FourCC("tsGl");
constexpr uint32_t kPreviewSize = FourCC("tsPv");  // kept out of undo

// Differs from the 100 that GetZoom returns and from the fixed zoom steps in the tests, so "zoom
// 33" in the log can only have come from asking the controller for its fit zoom.
constexpr int32_t kFitZoom = 33;

// The range starts at 0, and one label serves for all three texts. The flags are set after
// construction because they are not among the constructor arguments used here; kKeptOutOfUndo
// arrives this way.
CValue Parameter(uint32_t key, const char16_t* label, int32_t max, int32_t value,
                 uint32_t flags = 0) {
    CValue parameter(key, label, label, label, 0, max, value, 1, 100, 0, 2, -1, -1, u"", false);
    parameter.categoryFlags = flags;
    return parameter;
}

// The array reference accepts exactly four letters plus the terminator, so a code of the wrong
// length does not compile. Unlike Parameter it takes a minimum, because positions may be negative
// and the minimum of a size preference becomes the window's size limit.
CValue Preference(const char (&code)[5], int32_t min, int32_t max, int32_t value) {
    return CValue(FourCC(code), u"p", u"p", u"p", min, max, value, 1, 100, 0, 0, -1, -1, u"",
                  false);
}

// A null point is written as "none", which keeps a zoom without a position apart from a zoom at
// 0,0.
std::string PointText(const UiPoint* point) {
    return point ? std::to_string(point->x) + "," + std::to_string(point->y) : "none";
}

// Turns each zoom request into one log line, for example "zoom 33 none" or "in -3,7". It keeps no
// state: GetZoom answers 100 whatever was set before.
class RecordingZoom : public CZoomController {
public:
    explicit RecordingZoom(Log& log) : log(log) {}
    void SetZoom(int32_t percent, UiPoint* point) override {
        log.push_back("zoom " + std::to_string(percent) + " " + PointText(point));
    }
    void ZoomIn(UiPoint* point) override { log.push_back("in " + PointText(point)); }
    void ZoomOut(UiPoint* point) override { log.push_back("out " + PointText(point)); }
    int32_t GetZoom() override { return 100; }
    int32_t GetFitZoom() override { return kFitZoom; }
    // Held by reference, so the log must outlive the controller; the fixture declares the log
    // first for that reason.
    Log& log;
};

// Logs the requested mode and keeps nothing, so GetSplitMode stays 0 after any SetSplitMode.
class RecordingSplit : public CSplitModeControllerBase {
public:
    explicit RecordingSplit(Log& log) : log(log) {}
    void SetSplitMode(int32_t mode) override { log.push_back("split " + std::to_string(mode)); }
    int32_t GetSplitMode() override { return 0; }
    Log& log;
};

// One recorded RunBracketing call without its bool argument. The defaulted comparison lets a test
// compare whole vectors of calls. The key is 64 bits wide, as in the hook.
struct BracketingCall {
    int64_t key;
    int32_t count, step, mode;
    bool operator==(const BracketingCall&) const = default;
};

// The product: "Grain" (two sliders, a check box) and "Tone" (a check box, a slider of a
// value kept out of undo), OK and Cancel below.
class ProductWindow : public CGenericFilterMob {
public:
    ProductWindow(CPhotoApplication* application, Log& log)
        : CGenericFilterMob(application), log(log), application(application) {}

    // Builds the controls from session values, so every key used here must have been added to the
    // application before the window is created.
    void CreateControls() override {
        SetButtonBar(this);
        // The order of the groups matters: the first one gets collapse bit 1 and the second bit 3,
        // and the saved preference is read back by those bits.
        grain = AddGroup(u"Grain");
        amount = AddSlider(grain, kAmount);
        detail = AddSlider(grain, kDetail);
        mono = AddBox(grain, kMono);
        tone = AddGroup(u"Tone");
        glow = AddBox(tone, kGlow);
        previewSize = AddSlider(tone, kPreviewSize);
        AddOKButton();
        AddCancelButton();
        // RestoreFocus hands the focus to this control, which is why the focus test expects it on
        // the amount slider.
        SetFocusControl(amount);
        // Comes last because OnResize dereferences both groups, and because OnValuesChanged
        // reports nothing while this setting is off.
        SetRelayoutOnSize(true);
    }
    // Ignores the size passed in and stacks the groups by the current client rectangle, with 10
    // units around and between them. If Grain is 100 high it takes 10 to 110 and Tone starts at
    // 120.
    void OnResize(int32_t, int32_t) override {
        UiRect client;
        GetClientRect(client);
        int32_t y = 10;
        for (CFilterParamGroup* group : {grain, tone}) {
            // Asked again on every layout, since a collapsed group needs less height and the one
            // below has to move up.
            const int32_t height = group->GetLayoutHeight();
            group->SetRect({10, y, client.right - 10, y + height});
            y += height + 10;
        }
        LayoutButtonBar(nullptr, false);
    }
    // Takes the two codes that the base passes on for Ctrl+S and Ctrl+N and leaves the rest to the
    // base, so the base's own handling is what the code tables test.
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t code) override {
        if (code == 40001 || code == 40003) {
            log.push_back("code " + std::to_string(code));
            return true;
        }
        return CGenericFilterMob::HandleAction(sender, arg, code);
    }
    // Logs before calling the base, so the entry appears even when there is nothing to undo. The
    // shortcut test depends on that, as its history is empty.
    bool Undo() override {
        log.push_back("undo");
        return CGenericFilterMob::Undo();
    }
    bool Redo() override {
        log.push_back("redo");
        return CGenericFilterMob::Redo();
    }
    // Counts reports, not changed values: resetting two values at once adds one.
    void OnParametersChanged(const CValueDataList&) override { ++parameterChanges; }
    void OnHistoryStep() override { ++historySteps; }
    // Dereferences the focus control without a check, so it may run only after CreateControls has
    // set one.
    void RestoreFocus() override { focusControl->TakeFocus(); }
    bool StopEngine() override { return true; }
    void RefreshPreview() override {}
    void RedrawPreviewArea() override {}
    void UpdatePreview() override {}
    void ApplyValueList(const CValueDataList&) override {}
    void ApplyPreviewZoomPreference() override {}
    bool IsActionEnabled(int32_t) override { return true; }
    bool IsActionChecked(int32_t) override { return false; }
    void ApplyPreviewMode(int32_t) override {}
    // Records the request in place of running it. The bool is dropped, so no test can tell its two
    // values apart.
    void RunBracketing(int64_t key, int32_t count, int32_t step, bool, int32_t mode) override {
        bracketing.push_back({key, count, step, mode});
    }
    void OnAltComma() override { log.push_back("alt comma"); }
    void OnAltPeriod() override { log.push_back("alt period"); }

    // This and the two size getters open base members to the tests, which could not reach them
    // otherwise.
    CGenericControl* CancelButton() { return cancelButton; }
    int32_t MinWidth() const { return minWidth; }
    int32_t MinHeight() const { return minHeight; }

    Log& log;
    std::vector<BracketingCall> bracketing;
    int parameterChanges = 0;
    int historySteps = 0;
    CFilterParamGroup *grain = nullptr, *tone = nullptr;
    CFilterSlider *amount = nullptr, *detail = nullptr, *previewSize = nullptr;
    CFilterCheckbox *mono = nullptr, *glow = nullptr;

private:
    CFilterParamGroup* AddGroup(const char16_t* title) {
        CFilterParamGroup* group = AddFilterParamGroup(this, title);
        group->SetCollapsible(true);
        return group;
    }
    // The slider gets the session's own CValue, not a copy made here, so moving it changes what
    // the fixture's Value() reads. An unknown key would fail at the label, as the lookup result is
    // dereferenced unchecked.
    CFilterSlider* AddSlider(CGenericContainer* group, uint32_t key) {
        CValue* value = application->FindSessionValue(key);
        return static_cast<CFilterSlider*>(
            group->AddChildOrDelete(new CFilterSlider(group, value->label.c_str(), value, 0)));
    }
    // Same wiring as AddSlider; the values used with it have the range 0 to 1.
    CFilterCheckbox* AddBox(CGenericContainer* group, uint32_t key) {
        CValue* value = application->FindSessionValue(key);
        return static_cast<CFilterCheckbox*>(
            group->AddChildOrDelete(new CFilterCheckbox(group, value->label.c_str(), value)));
    }

    CPhotoApplication* application;
};

// Members are constructed in the order written and destroyed in reverse, and the later ones depend
// on the earlier. A window is a local of each test, so it is gone before the application and the
// log are.
class GenericFilterMobTest : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The minima 380 and 300 return as the window's size limits, and the values 420 and 360
        // are the size of a first start.
        application.AddPreference(Preference("prWw", 380, 2000, 420));
        application.AddPreference(Preference("prWh", 300, 1500, 360));
        application.AddPreference(Preference("prWx", -10000, 10000, 0));
        // With 0 and -1 as the stored position the window opens centred; the placement test stores
        // 120 and 80 and gets exactly those.
        application.AddPreference(Preference("prWy", -10000, 10000, -1));
        application.AddPreference(Preference("prWz", 0, 1, 0));
        application.AddPreference(Preference("prPm", 0, 3, 1));
        application.AddPreference(Preference("prPs", 0, 3, 0));
        application.AddPreference(Preference("prBc", 0, 3, 2));
        // Holds a value key cast to int32_t, so the whole range has to be allowed.
        application.AddPreference(Preference("prBp", INT32_MIN, INT32_MAX, 0));
        application.AddPreference(Preference("prBr", 0, 7, 3));
        application.AddPreference(Preference("prBs", 0, 100, 2));
        // A set of bits, two per group, rather than a quantity; hence the full range.
        application.AddPreference(Preference("prCg", INT32_MIN, INT32_MAX, 0));
        application.AddSessionValue(Parameter(kAmount, u"Amount", 100, 50));
        application.AddSessionValue(Parameter(kDetail, u"Detail", 100, 20));
        application.AddSessionValue(Parameter(kMono, u"Monochrome", 1, 0));
        application.AddSessionValue(Parameter(kGlow, u"Glow", 1, 1));
        application.AddSessionValue(
            Parameter(kPreviewSize, u"Preview Size", 10, 3, CGenericFilterMob::kKeptOutOfUndo));
        // The start values are copied from the live ones, so this must follow the last
        // AddSessionValue. Resetting the window returns to them: 50 for Amount, 20 for Detail, 0
        // for Monochrome.
        CValueDataList start;
        CopyValueDataFromValues(start.entries, Live().entries);
        application.GetSession()->SetStartValues(start);
    }

    // The window made (hidden) and laid out, as the run would make it.
    void Open(ProductWindow& window) {
        // ASSERT_TRUE only works in a function returning void, and on failure it leaves this
        // helper but not the calling test.
        ASSERT_TRUE(window.CreateModeless(nullptr, u"Test Filter", true));
        pf::ShowWindow(window.GetDialogWindow(), true);
        DropWaiting();
    }
    CValueList& Live() { return *application.GetSession()->GetValues(); }
    CValueList& Preferences() { return *application.GetPreferences(); }
    // Reads the session rather than a control, so a check fails if an edit moved the slider
    // without reaching the live value.
    int32_t Value(uint32_t key) { return Live().GetLevelValue(-1, key); }
    int32_t Pref(uint32_t key) { return Preferences().GetLevelValue(-1, key); }
    CSessionHistory& History() { return *application.GetSession()->GetHistory(); }
    // A user's edit of the slider: one step up by the arrow key.
    static void StepUp(CFilterSlider* slider) { ASSERT_TRUE(slider->OnKeyDown(pf::kKeyUp)); }
    // The modifiers are stated for each key and are not remembered from earlier calls: Ctrl+Z
    // needs ctrl set on the Z itself, and releasing Alt passes alt as false. Routing the waiting
    // messages afterwards makes the effect visible before the call returns.
    static void Key(ProductWindow& window, int32_t key, bool down, bool shift, bool ctrl,
                    bool alt) {
        pf::SendKey(window.GetDialogWindow(), key, down, shift, ctrl, alt);
        RouteWaiting(window);
    }

    // Declared before the application, so it is in place when the application is constructed and
    // still there when it is destroyed.
    qv::testing::ScopedUserFolders folders;
    shelltest::TestPhotoApplication application;
    Log log;
    RecordingZoom zoom{log};
    RecordingSplit split{log};
};

TEST_F(GenericFilterMobTest, OpeningReportsTheValuesOnceAndSeedsTheHistory) {
    ProductWindow window(&application, log);
    Open(window);
    EXPECT_EQ(window.parameterChanges, 1);  // lastValues started empty
    EXPECT_EQ(window.GetLastValues().entries.size(), Live().entries.size());
    EXPECT_EQ(History().initialValues.entries.size(), Live().entries.size());
    EXPECT_TRUE(History().entries.empty());
    EXPECT_FALSE(window.CanUndo());
    // Size limits from the declarations of 'prWw' and 'prWh' (display scale 1).
    EXPECT_EQ(window.MinWidth(), 380);
    EXPECT_EQ(window.MinHeight(), 300);
    // A repeat without a change reports nothing; before the window lays itself out on size
    // nothing happens at all.
    window.OnValuesChanged(0, false, true);
    EXPECT_EQ(window.parameterChanges, 1);
    window.SetRelayoutOnSize(false);
    // Changes the live value behind the controls' backs. The following call would have a
    // difference to report, so the unchanged count is due to the layout setting alone.
    Live().SetRawValue(kAmount, 70);
    window.OnValuesChanged(0, false, true);
    EXPECT_EQ(window.parameterChanges, 1);
    EXPECT_TRUE(History().entries.empty());
}

// Position and size refer to the client area, not to the outer frame: the test compares them with
// the client rectangle and with the client origin on screen.
TEST_F(GenericFilterMobTest, ThePlacementIsRestoredAndSavedBack) {
    Preferences().SetRawValue(FourCC("prWw"), 500);
    Preferences().SetRawValue(FourCC("prWh"), 400);
    Preferences().SetRawValue(FourCC("prWx"), 120);
    Preferences().SetRawValue(FourCC("prWy"), 80);
    Preferences().SetRawValue(FourCC("prPm"), 3);
    Preferences().SetRawValue(FourCC("prPs"), 2);
    {
        ProductWindow window(&application, log);
        Open(window);
        UiRect client;
        window.GetClientRect(client);
        EXPECT_EQ(client.Width(), 500);
        EXPECT_EQ(client.Height(), 400);
        const pf::WindowPoint origin = pf::ClientToScreen(window.GetDialogWindow(), {0, 0});
        EXPECT_EQ(origin.x, 120);
        EXPECT_EQ(origin.y, 80);
        EXPECT_FALSE(window.IsPreviewModeOne());
        EXPECT_EQ(window.GetPreviewSplit(), 2);
        EXPECT_EQ(window.GetBracketingMode(), 2);
        // Replaces the 2 read from prPs, so the 1 found there later proves that the window's own
        // state is saved. prPm is left alone and must come back as 3.
        window.SetPreviewSplit(1);
        // Moves and sizes the window as a user would, so that the saved numbers differ from the
        // stored ones: 500 by 400 at 120,80 becomes 520 by 410 at 150,90.
        pf::SetWindowGeometry(window.GetDialogWindow(), 150, 90, 520, 410);
        DropWaiting();
        window.EndWithOK();
        EXPECT_EQ(window.GetDialogWindow(), nullptr);
    }
    EXPECT_EQ(Pref(FourCC("prWz")), 0);
    EXPECT_EQ(Pref(FourCC("prWw")), 520);
    EXPECT_EQ(Pref(FourCC("prWh")), 410);
    EXPECT_EQ(Pref(FourCC("prWx")), 150);
    EXPECT_EQ(Pref(FourCC("prWy")), 90);
    EXPECT_EQ(Pref(FourCC("prPm")), 3);
    EXPECT_EQ(Pref(FourCC("prPs")), 1);
}

TEST_F(GenericFilterMobTest, AFirstStartIsCentredAtTheDeclaredSize) {
    ProductWindow window(&application, log);
    Open(window);
    UiRect client;
    window.GetClientRect(client);
    EXPECT_EQ(client.Width(), 420);
    EXPECT_EQ(client.Height(), 360);
    const pf::WindowRect work = pf::MonitorWorkArea(
        pf::MonitorFromPoint(pf::ClientToScreen(window.GetDialogWindow(), {0, 0})));
    // The declared size is that of the client area, but centring uses the outer rectangle with its
    // frame. In a work area from 0 to 1920, an outer width of 430 gives a left edge of (1920 -
    // 430) / 2 = 745.
    const pf::WindowRect outer = pf::GetWindowScreenRect(window.GetDialogWindow());
    EXPECT_EQ(outer.left, (work.left + work.right - outer.Width()) / 2);
    EXPECT_EQ(outer.top, (work.top + work.bottom - outer.Height()) / 2);
}

TEST_F(GenericFilterMobTest, AWindowClosedMaximisedKeepsItsSizeAndReopensMaximised) {
    Preferences().SetRawValue(FourCC("prWw"), 450);
    Preferences().SetRawValue(FourCC("prWh"), 330);
    {
        ProductWindow window(&application, log);
        // Must be scheduled before DoModal, which does not return until the window ends; the
        // callback runs inside its message loop.
        After(30, [&] {
            window.Maximize();
            DropWaiting();
            window.EndWithOK();
        });
        EXPECT_TRUE(window.DoModal(nullptr, u"Test Filter", true));
    }
    EXPECT_EQ(Pref(FourCC("prWz")), 1);
    // The size from before maximising is kept. Saving the maximised size instead would leave
    // nothing sensible to restore to.
    EXPECT_EQ(Pref(FourCC("prWw")), 450);
    EXPECT_EQ(Pref(FourCC("prWh")), 330);
    ProductWindow again(&application, log);
    bool maximized = false;
    After(30, [&] {
        // Read while the window is still running, since after DoModal there is no open window left
        // to ask.
        maximized = again.IsMaximized();
        again.EndWithCancel();
    });
    EXPECT_FALSE(again.DoModal(nullptr, u"Test Filter", true));
    EXPECT_TRUE(maximized);
    // The maximised state stays stored after Cancel as well as after OK.
    EXPECT_EQ(Pref(FourCC("prWz")), 1);
    EXPECT_EQ(Pref(FourCC("prWw")), 450);
}

TEST_F(GenericFilterMobTest, CancelWithAltHeldResetsTheValuesAndKeepsTheWindowOpen) {
    ProductWindow window(&application, log);
    Open(window);
    StepUp(window.amount);
    // SetValue and the notification are separate calls for the check box, whereas the slider's key
    // handling does both. Without the notification the window would not hear of the edit.
    window.mono->SetValue(1);
    window.mono->NotifyValueChanged();
    ASSERT_EQ(Value(kAmount), 51);
    ASSERT_EQ(Value(kMono), 1);
    const int changesBefore = window.parameterChanges;
    Key(window, pf::kKeyAlt, true, false, false, true);
    EXPECT_TRUE(window.IsResetMode());
    EXPECT_EQ(window.CancelButton()->GetText(), u"Reset");
    Click(window.CancelButton());
    RouteWaiting(window);
    EXPECT_NE(window.GetDialogWindow(), nullptr);  // still open
    EXPECT_EQ(Value(kAmount), 50);
    EXPECT_EQ(Value(kMono), 0);
    // Both values go back, yet they are reported together in one call.
    EXPECT_EQ(window.parameterChanges, changesBefore + 1);
    EXPECT_EQ(window.CancelButton()->GetText(), u"Reset");  // Alt is still down
    Key(window, pf::kKeyAlt, false, false, false, false);
    EXPECT_FALSE(window.IsResetMode());
    EXPECT_EQ(window.CancelButton()->GetText(), u"Cancel");
    // Without Alt, Cancel closes.
    Click(window.CancelButton());
    RouteWaiting(window);
    EXPECT_EQ(window.GetDialogWindow(), nullptr);
}

TEST_F(GenericFilterMobTest, ClosingTheWindowInResetModeClosesAndAResetAfterAltWentEndsIt) {
    ProductWindow window(&application, log);
    Open(window);
    // Called directly, so the window enters reset mode while no Alt key is actually down. That is
    // the state the second half of the test needs.
    window.OnAltDown();
    EXPECT_TRUE(window.CanCancel(true));  // the close box always closes
    // Alt was released before the reset (no key is held): the button reads "Cancel" again.
    Live().SetRawValue(kDetail, 80);
    // False means the window must stay open: the request was used up by the reset, which takes
    // Detail from 80 back to 20. As Alt is not held, the reset also ends the mode, unlike in the
    // previous test.
    EXPECT_FALSE(window.CanCancel(false));
    EXPECT_EQ(Value(kDetail), 20);
    EXPECT_FALSE(window.IsResetMode());
    EXPECT_EQ(window.CancelButton()->GetText(), u"Cancel");
}

TEST_F(GenericFilterMobTest, ShortcutsFollowTheirModifierRules) {
    ProductWindow window(&application, log);
    Open(window);
    window.SetZoomController(&zoom);
    window.SetSplitController(&split);
    // "taken" is the return value and "effect" the single log line expected. They are independent:
    // 219 and 221 with Alt are taken but log nothing here, while a wrong modifier gives false and
    // no entry. Letters are listed in both cases because either may arrive.
    struct Case {
        bool ctrl, shift, alt;
        int32_t key;
        bool taken;
        const char* effect;  // "" for none
    } cases[] = {
        {true, false, false, 'Z', true, "undo"},
        {true, false, false, 'z', true, "undo"},
        {true, true, false, 'Z', false, ""},  // Ctrl+Shift+Z is no undo
        {true, false, true, 'Z', false, ""},
        {false, false, false, 'Z', false, ""},
        {true, false, false, 'Y', true, "redo"},
        {true, false, false, 'y', true, "redo"},
        {true, true, false, 'Y', false, ""},
        {true, false, false, 'N', true, "code 40003"},
        {true, false, false, 'S', true, "code 40001"},
        {true, false, true, 'S', false, ""},
        {true, false, true, 'F', true, "split 0"},
        {true, false, true, 'h', true, "split 1"},
        {true, false, true, 'V', true, "split 2"},
        {true, true, true, 'F', false, ""},
        {true, false, false, 'F', false, ""},
        {true, false, false, 187, true, "in none"},
        {true, false, false, 107, true, "in none"},
        {true, false, false, 189, true, "out none"},
        {true, false, false, 109, true, "out none"},
        {true, false, false, '0', true, "zoom 33 none"},
        {true, false, false, 96, true, "zoom 33 none"},
        {true, false, true, '0', true, "zoom 100 none"},  // Ctrl+Alt+0: 100 %
        {true, false, true, 96, true, "zoom 100 none"},
        {true, true, false, '0', false, ""},
        {false, false, false, '0', false, ""},
        {false, false, true, 188, true, "alt comma"},
        {false, false, true, 190, true, "alt period"},
        {true, false, true, 188, false, ""},
        {false, true, true, 190, false, ""},
        {false, false, true, 219, true, ""},
        {false, false, true, 221, true, ""},
        {false, true, true, 221, false, ""},
        {true, false, true, 219, false, ""},
        {false, false, false, 188, false, ""},
    };
    for (const Case& c : cases) {
        // Clearing per row means each comparison sees only its own key, so a shortcut that fires
        // twice or triggers a second action fails too.
        log.clear();
        EXPECT_EQ(window.OnAccelerator(c.ctrl, c.shift, c.alt, c.key), c.taken)
            << c.key << " ctrl " << c.ctrl << " shift " << c.shift << " alt " << c.alt;
        EXPECT_EQ(log, (std::string(c.effect).empty() ? Log{} : Log{c.effect}))
            << c.key << " ctrl " << c.ctrl << " shift " << c.shift << " alt " << c.alt;
    }
}

TEST_F(GenericFilterMobTest, ZoomShortcutsWithoutAZoomControllerAreStillTaken) {
    ProductWindow window(&application, log);
    Open(window);
    // The keys are used up even with no controller to act on them, so they do not travel on to
    // other handlers, and the null controllers must not be called.
    EXPECT_TRUE(window.OnAccelerator(true, false, false, '0'));
    EXPECT_TRUE(window.OnAccelerator(true, false, true, '0'));
    EXPECT_TRUE(window.OnAccelerator(true, false, false, 187));
    EXPECT_TRUE(window.OnAccelerator(true, false, true, 'F'));
    EXPECT_TRUE(log.empty());
}

TEST_F(GenericFilterMobTest, CtrlZAndCtrlYUndoAndRedoThroughTheKeyboard) {
    ProductWindow window(&application, log);
    Open(window);
    StepUp(window.amount);
    ASSERT_EQ(Value(kAmount), 51);
    ASSERT_TRUE(window.CanUndo());
    Key(window, pf::kKeyControl, true, false, true, false);
    // Ctrl is down and a history entry exists, so only the added Shift can be what prevents the
    // undo.
    Key(window, 'Z', true, true, true, false);  // Ctrl+Shift+Z: no undo
    EXPECT_EQ(Value(kAmount), 51);
    Key(window, 'Z', true, false, true, false);
    EXPECT_EQ(Value(kAmount), 50);
    EXPECT_EQ(window.historySteps, 1);
    EXPECT_FALSE(window.CanUndo());
    EXPECT_TRUE(window.CanRedo());
    // The window's record of last reported values follows the undo. If it stayed at 51, the next
    // comparison would take the undo itself for a new edit.
    EXPECT_EQ(window.GetLastValues().Find(kAmount)->GetValue(-1), 50);
    Key(window, 'Y', true, false, true, false);
    Key(window, pf::kKeyControl, false, false, false, false);
    EXPECT_EQ(Value(kAmount), 51);
    EXPECT_EQ(window.historySteps, 2);
    EXPECT_FALSE(window.CanRedo());
    // An absolute step: back to the values before the first entry.
    EXPECT_TRUE(window.GoToHistoryEntry(-1));
    EXPECT_EQ(Value(kAmount), 50);
    EXPECT_FALSE(window.GoToHistoryEntry(-1));  // already there
    EXPECT_FALSE(window.GoToHistoryEntry(5));
}

TEST_F(GenericFilterMobTest, TenSliderMovesWithinHalfASecondMakeOneHistoryEntry) {
    ProductWindow window(&application, log);
    Open(window);
    const int changesBefore = window.parameterChanges;
    // The steps must follow each other quickly, since merging depends on time. From 50 they end at
    // 60, giving ten reports but one entry.
    for (int i = 0; i < 10; ++i)
        StepUp(window.amount);
    ASSERT_EQ(Value(kAmount), 60);
    EXPECT_EQ(window.parameterChanges, changesBefore + 10);  // every move refreshes
    ASSERT_EQ(History().entries.size(), 1u);
    const CHistoryEntry& entry = History().entries[0];
    // The merged entry lists the slider once, not once per move, and its snapshot holds the final
    // 60.
    ASSERT_EQ(entry.changes.size(), 1u);
    EXPECT_EQ(entry.snapshot.Find(kAmount)->GetValue(-1), 60);
    EXPECT_TRUE(window.Undo());
    EXPECT_EQ(Value(kAmount), 50);  // one step takes all ten back
    EXPECT_FALSE(window.CanUndo());
}

TEST_F(GenericFilterMobTest, AValueKeptOutOfUndoSurvivesUndoAndRedo) {
    ProductWindow window(&application, log);
    Open(window);
    // Makes the only entry of this test. The four steps that follow raise Preview Size from 3 to 7
    // without adding another.
    StepUp(window.amount);
    for (int i = 0; i < 4; ++i)
        StepUp(window.previewSize);
    ASSERT_EQ(Value(kPreviewSize), 7);
    // Its changes make no entry of their own, and every entry and the initial values carry
    // its current value.
    ASSERT_EQ(History().entries.size(), 1u);
    EXPECT_EQ(History().entries[0].changes.size(), 1u);
    EXPECT_EQ(History().entries[0].snapshot.Find(kPreviewSize)->GetValue(-1), 7);
    EXPECT_EQ(History().initialValues.Find(kPreviewSize)->GetValue(-1), 7);
    // Applying the initial values cannot bring back the old 3, because they were already updated
    // to 7.
    EXPECT_TRUE(window.Undo());
    EXPECT_EQ(Value(kAmount), 50);
    EXPECT_EQ(Value(kPreviewSize), 7);
    EXPECT_TRUE(window.Redo());
    EXPECT_EQ(Value(kAmount), 51);
    EXPECT_EQ(Value(kPreviewSize), 7);
}

TEST_F(GenericFilterMobTest, BracketingCodesCarryTheirCountAndStep) {
    ProductWindow window(&application, log);
    Open(window);
    // Within a range the codes run through the steps for count 3 (six codes), then 5 (four), then
    // 7 (three). From 40041 the step grows by 5: 40046 is the sixth code, so 6 * 5 = 30, and 40047
    // starts count 5 at 5 again. From 40061 it grows by 2: 40069 is the fourth code for count 5,
    // so 4 * 2 = 8. The mode 2 comes from the preference prBc.
    struct Case {
        int32_t code, count, step;
    } cases[] = {
        {40041, 3, 5},  {40046, 3, 30}, {40047, 5, 5}, {40050, 5, 20}, {40051, 7, 5},
        {40053, 7, 15}, {40061, 3, 2},  {40063, 3, 6}, {40065, 3, 10}, {40066, 5, 2},
        {40069, 5, 8},  {40070, 7, 2},  {40072, 7, 6},
    };
    for (const Case& c : cases) {
        window.bracketing.clear();
        EXPECT_TRUE(window.HandleAction(window.amount, 0, c.code));
        EXPECT_EQ(window.bracketing, (std::vector<BracketingCall>{{kAmount, c.count, c.step, 2}}))
            << c.code;
    }
    window.bracketing.clear();
    // Codes between and beyond the ranges, and senders without a value, make none.
    for (const int32_t code : {40040, 40054, 40060, 40073})
        EXPECT_TRUE(window.HandleAction(window.amount, 0, code)) << code;
    // The key to bracket is taken from the sender's value. A null sender or a group has none, and
    // the code still counts as handled.
    EXPECT_TRUE(window.HandleAction(nullptr, 0, 40041));
    EXPECT_TRUE(window.HandleAction(window.grain, 0, 40041));
    EXPECT_TRUE(window.bracketing.empty());
}

TEST_F(GenericFilterMobTest, ZoomAndSplitCodesReachTheControllers) {
    ProductWindow window(&application, log);
    Open(window);
    // Packs a point with y in the upper 32 bits and x in the lower. The cast to uint32_t keeps the
    // negative x from being sign-extended: otherwise the upper half would become all ones and y
    // would read -1 instead of 7. The shift needs a 64-bit intptr_t.
    const intptr_t packed = (static_cast<intptr_t>(7) << 32) | static_cast<uint32_t>(-3);
    // Zooming in unpacks the argument into a point, with 0 meaning no point, whereas zooming out
    // ignores it. 40090 asks the controller for its fit zoom, hence 33. The last three rows are
    // codes without an effect on the controllers that are nevertheless answered with true.
    struct Case {
        int32_t code;
        intptr_t arg;
        const char* effect;
    } cases[] = {
        {111, 0, "split 0"},
        {112, 0, "split 1"},
        {113, 0, "split 2"},
        {40032, 0, "zoom 25 none"},
        {40033, 0, "zoom 50 none"},
        {40034, 0, "zoom 100 none"},
        {40035, 0, "zoom 200 none"},
        {40036, 0, "zoom 400 none"},
        {40038, packed, "in -3,7"},
        {40038, 0, "in none"},
        {40039, packed, "out none"},
        {40090, 0, "zoom 33 none"},
        {40091, 0, "zoom 10 none"},
        {40007, 0, ""},
        {40037, 0, ""},
        {12345, 0, ""},
    };
    // The second pass repeats all codes with null controllers: the return value stays true and
    // nothing may be logged.
    for (const bool withControllers : {true, false}) {
        window.SetZoomController(withControllers ? &zoom : nullptr);
        window.SetSplitController(withControllers ? &split : nullptr);
        for (const Case& c : cases) {
            log.clear();
            EXPECT_TRUE(window.HandleAction(nullptr, c.arg, c.code)) << c.code;
            const bool none = !withControllers || std::string(c.effect).empty();
            EXPECT_EQ(log, none ? Log{} : Log{c.effect}) << c.code;
        }
    }
}

TEST_F(GenericFilterMobTest, SliderMenuCommandsResetAndStepTheSender) {
    ProductWindow window(&application, log);
    Open(window);
    // The rows build on each other, starting at 50: up 10 to 60, up to 70, down to 60, then 40080
    // sets 0. That last one does not go back to the start value 50, as the window's own reset
    // does.
    struct Case {
        int32_t code, expected;
    } cases[] = {{40081, 60}, {40081, 70}, {40082, 60}, {40080, 0}};
    for (const Case& c : cases) {
        const int changes = window.parameterChanges;
        EXPECT_TRUE(window.HandleAction(window.amount, 0, c.code));
        EXPECT_EQ(Value(kAmount), c.expected) << c.code;
        EXPECT_EQ(window.parameterChanges, changes + 1) << c.code;
        EXPECT_TRUE(window.amount->HasFocus());
    }
    EXPECT_TRUE(window.CanUndo());
    // Not a slider: nothing changes.
    EXPECT_TRUE(window.HandleAction(window.mono, 0, 40081));
    EXPECT_TRUE(window.HandleAction(nullptr, 0, 40080));
    EXPECT_EQ(Value(kMono), 0);
}

TEST_F(GenericFilterMobTest, GroupCollapseStatesPersistInBitTwoNPlusOneOfPrCg) {
    // The group with index N uses bit 2N + 1, so Grain has bit 1 and Tone bit 3.
    Preferences().SetRawValue(FourCC("prCg"), 0b10);  // "Grain" was collapsed
    {
        ProductWindow window(&application, log);
        Open(window);
        EXPECT_FALSE(window.grain->IsExpanded());
        EXPECT_EQ(window.grain->GetCollapseBit(), 1);
        // Its rows are out of sight, and a click on "Glow" below the caption reaches "Glow".
        EXPECT_FALSE(window.detail->IsVisible());
        UiRect glow;
        window.glow->GetWindowRect(glow);
        // Tests the middle of the Glow box. The hidden rows of the collapsed group must not catch
        // the point, even if their rectangles still cover it.
        EXPECT_EQ(
            window.ControlAtPoint({(glow.left + glow.right) / 2, (glow.top + glow.bottom) / 2}),
            window.glow);
        EXPECT_TRUE(window.tone->IsExpanded());
        EXPECT_EQ(window.tone->GetCollapseBit(), 3);
        window.tone->SetExpanded(false);
        EXPECT_FALSE(window.glow->IsVisible());
        window.grain->SetExpanded(true);
        EXPECT_TRUE(window.amount->IsVisible());
        // Collapsing Tone sets bit 3, giving 0b1010, and expanding Grain clears bit 1, leaving
        // 0b1000. The preference is already written here, before the window is closed.
        EXPECT_EQ(Pref(FourCC("prCg")), 0b1000);
        window.EndWithOK();
    }
    ProductWindow again(&application, log);
    Open(again);
    EXPECT_TRUE(again.grain->IsExpanded());
    EXPECT_FALSE(again.tone->IsExpanded());
}

TEST_F(GenericFilterMobTest, TheBracketingDialogRunsTheChosenBracketingAfterOK) {
    ProductWindow window(&application, log);
    Open(window);
    // HandleAction does not return while the bracketing dialog is open, so the key that ends it is
    // scheduled first.
    After(60, [] { KeyToModalDialog(pf::kKeyEscape); });
    EXPECT_TRUE(window.HandleAction(nullptr, 0, 7136));
    EXPECT_TRUE(window.bracketing.empty());
    // The preference stores the key as int32_t while the recorded call holds int64_t. The
    // comparison with kAmount below works because this key stays positive in the cast.
    Preferences().SetRawValue(FourCC("prBp"), static_cast<int32_t>(kAmount));
    Preferences().SetRawValue(FourCC("prBr"), 5);
    After(60, [] { KeyToModalDialog(pf::kKeyEnter); });
    EXPECT_TRUE(window.HandleAction(nullptr, 0, 7136));
    // The dialog wrote its choices back; the window ran what it wrote.
    ASSERT_EQ(window.bracketing.size(), 1u);
    // Compares with the preferences as they are after the dialog, so the check holds even if the
    // dialog adjusts a choice; the key and count are then checked against fixed values as well.
    EXPECT_EQ(window.bracketing[0], (BracketingCall{Pref(FourCC("prBp")), Pref(FourCC("prBr")),
                                                    Pref(FourCC("prBs")), Pref(FourCC("prBc"))}));
    EXPECT_EQ(window.bracketing[0].key, kAmount);
    EXPECT_EQ(window.bracketing[0].count, 5);
    EXPECT_EQ(window.GetBracketingMode(), Pref(FourCC("prBc")));
}

TEST_F(GenericFilterMobTest, TheNoCommandFlipsThePanelToggle) {
    ProductWindow window(&application, log);
    Open(window);
    EXPECT_EQ(window.GetPanelToggle(), 1);
    window.OnNoCommand();
    EXPECT_EQ(window.GetPanelToggle(), 0);
    window.OnNoCommand();
    EXPECT_EQ(window.GetPanelToggle(), 1);
}

TEST_F(GenericFilterMobTest, EnablingTheChildrenRefreshesTheHistoryAndRestoresTheFocus) {
    // Derives locally to count a hook that the other tests have no use for; the inherited
    // constructor keeps the same arguments.
    struct CountingWindow : ProductWindow {
        using ProductWindow::ProductWindow;
        void OnHistoryChanged(bool) override { ++historyRefreshes; }
        int historyRefreshes = 0;
    } window(&application, log);
    Open(window);
    // Moves the focus away from the amount slider first. Otherwise finding it there at the end
    // would prove nothing.
    window.detail->TakeFocus();
    const int before = window.historyRefreshes;
    window.EnableChildren(false);
    EXPECT_FALSE(window.amount->IsEnabled());
    // Disabling leaves the history alone; the refresh belongs to enabling.
    EXPECT_EQ(window.historyRefreshes, before);
    window.EnableChildren(true);
    EXPECT_TRUE(window.amount->IsEnabled());
    EXPECT_EQ(window.historyRefreshes, before + 1);
    EXPECT_TRUE(window.amount->HasFocus());  // the product's focus control
    EXPECT_TRUE(window.HandleAction(nullptr, 0, 40025));
    EXPECT_EQ(window.historyRefreshes, before + 2);
}

TEST_F(GenericFilterMobTest, MarksCallTheirHook) {
    struct MarkWindow : ProductWindow {
        using ProductWindow::ProductWindow;
        bool OnMarksChanged() override {
            ++calls;
            return true;
        }
        int calls = 0;
    } window(&application, log);
    // The window is never opened, so the marks have to work without a native window or controls.
    window.SetMarkA();
    window.SetMarkB();
    window.SetMarkC();
    EXPECT_TRUE(window.IsMarkA() && window.IsMarkB() && window.IsMarkC());
    window.ClearMarksBC();
    window.ClearMarkA();
    EXPECT_FALSE(window.IsMarkA() || window.IsMarkB() || window.IsMarkC());
    // Three calls set a mark and two clear; ClearMarksBC drops two marks but calls the hook once.
    EXPECT_EQ(window.calls, 5);
}

TEST_F(GenericFilterMobTest, TheFilterMobAnswersWithoutAFunctionObject) {
    // Shows the defaults with no function object attached: null arguments must be accepted, Stop
    // has nothing to stop, and the state is kept as set.
    CImageVLFilterMob mob(&application);
    EXPECT_EQ(mob.GetFilterWindowObject(), nullptr);
    EXPECT_FALSE(mob.Stop());
    EXPECT_EQ(mob.GetState(), 0);
    mob.SetState(4);
    EXPECT_EQ(mob.GetState(), 4);
    EXPECT_TRUE(mob.MayStart(nullptr, nullptr));
    EXPECT_TRUE(mob.OnFinished(nullptr, nullptr));
    EXPECT_EQ(mob.GetApplication(), &application);
}

// Set QV_SCREENSHOT_DIR to keep a picture of the window; run it under xvfb-run with
// QT_QPA_PLATFORM=xcb to see it on an X server.
TEST_F(GenericFilterMobTest, TheWindowPaintsItsGroups) {
    ProductWindow window(&application, log);
    Open(window);
    auto picture = pf::RenderWindow(window.GetDialogWindow());
    // An assertion rather than an expectation, because the lines below dereference the picture.
    ASSERT_NE(picture, nullptr);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/filter-window.png");
    EXPECT_GE(picture->Width(), 420);
    EXPECT_GE(picture->Height(), 360);
    // The groups' area differs from the plain window background below the button row.
    UiRect grain = window.grain->GetRect();
    // OnResize puts the first group at 10,10, so the pixel at 5,5 lies in the margin, while the
    // other lies 40 units inside the group.
    EXPECT_NE(picture->PixelAt(grain.left + 40, grain.top + 40), picture->PixelAt(5, 5));
}

// No text of the filter window (group captions, labels, values, buttons) is cut off by its
// box, at any display scale.
TEST_F(GenericFilterMobTest, TheWindowsTextsFitTheirBoxes) {
    // Created before the window, so that it exists when the texts are laid out and painted.
    qv::controls::test::TextFitCheck fit;
    ProductWindow window(&application, log);
    Open(window);
    // The picture itself is not needed; painting is what gets the texts measured.
    pf::RenderWindow(window.GetDialogWindow());
    // Guards the next check, which would also pass if no text had been measured at all.
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
