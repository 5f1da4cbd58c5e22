// The portrait filter window on the test portrait, offscreen: its sections and controls in
// their places, the matte and picker commands, the preset tracking, the switch of the
// auto-mask status to Custom, the shortcuts, the coalesced history refresh and the preview
// a slider change leads to; and the window's small controls on their own.

#include "products/portrait/CVelisseFilterMob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/presets/CPreset.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/portrait/PortraitWindowControls.h"
#include "products/portrait/tests/PortraitApplication.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace {

using qv::FourCC;
using velisse::CVelisseFilterMob;

// The window, counting the rebuilds of its history list.
class CountingWindow : public CVelisseFilterMob {
public:
    using CVelisseFilterMob::CVelisseFilterMob;
    // The count goes up before the base class does its own refresh, so the list is still rebuilt
    // as in the plain window. Counting here relies on the window calling this method virtually for
    // its rebuilds.
    void RefreshHistoryList() override {
        ++rebuilds;
        CVelisseFilterMob::RefreshHistoryList();
    }
    // Opening the window may already have raised this, so a test sets it back to zero before the
    // changes it wants to count.
    int32_t rebuilds = 0;
};

// The photo is loaded and prepared in SetUp, but the window is made only when a test calls Open.
// That gap lets a test store values or preferences first and then see what the window makes of
// them as it opens.
class VelisseWindow : public vlproduct::PortraitApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        PortraitApplicationTest::SetUp();
        photo = LoadPortrait(1);
        ASSERT_NE(photo, nullptr);
        // The application gets a plain pointer while the fixture keeps ownership, so the photo
        // must stay alive until TearDown has cleared the source again.
        application.source = photo.get();
        // The preparation creates the engine and the preview target. It comes before any window
        // exists because a preview request without an engine is refused, and the viewer would then
        // have no run to wait for.
        function->PrepareRun();
    }
    void Open() {
        window = std::make_unique<CountingWindow>(&application, function);
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Velisse", true));
        // The size is fixed because the expectations on layout depend on it: the positions of the
        // columns follow from the width, and how many sections can be open at once follows from
        // the height.
        window->SetSizeAndPlace(1200, 740, false);
        qv::platform::ShowWindow(window->GetDialogWindow(), true);
        qv::controls::test::DropWaiting();
    }
    // The window goes first, while the function object and the photo it uses still exist, and then
    // a preview that may still be running is stopped. The window pointer is null when a test never
    // opened one or has closed its own.
    void TearDown() override {
        if (window) {
            window->StopEngine();
            window->EndWithCancel();
            window.reset();
        }
        function->StopFilter();
        // The photo is a member of this fixture and is destroyed before the base fixture's
        // application, which would otherwise be left holding a dangling pointer for the rest of
        // its life.
        application.source = nullptr;
    }
    int32_t Session(uint32_t key) { return Values().GetLevelValue(-1, key); }
    // Writes the stored value directly and tells nobody, so the window notices only after a call
    // such as UpdateControls, UpdatePresetState or OnValuesChanged. The key must exist in the
    // table, since the result of Find is used unchecked.
    void Set(uint32_t key, int32_t value) { Values().Find(key)->values[-1] = value; }
    // Goes through the window rather than the value list, as a user's choice of a preset would.
    // The id must belong to a registered preset because the pointer is dereferenced at once.
    void Take(uint32_t preset) { window->ApplyValueList(*application.FindPreset(preset)); }
    // Runs the UI loop until the condition holds; a minute is far beyond any machine's load.
    static bool PumpUntil(const std::function<bool()>& condition) {
        return qv::platform::test::PumpUntil(condition, std::chrono::seconds(60));
    }

    std::unique_ptr<qv::filter::xImage> photo;
    std::unique_ptr<CountingWindow> window;
};

TEST_F(VelisseWindow, LaysOutTheSettingsColumnThePreviewAndTheStrip) {
    Open();
    const UiRect settings = window->GetSettingsColumn()->GetRect();
    EXPECT_EQ(settings.left, 10);
    EXPECT_EQ(settings.Width(), 290);
    const UiRect central = window->GetCentralArea()->GetRect();
    EXPECT_EQ(central.left, 310);
    UiRect client;
    window->GetClientRect(client);
    // The settings column ends at 10 + 290 = 300 and a gap of 10 follows, so the central area
    // begins at 310. It ends where the strip's outer container begins, 116 pixels from the right:
    // with a client area 1200 wide that is 1084.
    EXPECT_EQ(central.right, client.right - 116);
    EXPECT_EQ(window->GetImageStrip()->GetParent()->GetParent()->GetRect().left,
              client.right - 116);
    // The sections in their order, each under the one before.
    const char16_t* titles[] = {u"SMOOTHING", u"Portrait Fill Light", u"Masking", u"Enhancements"};
    for (int32_t i = 0; i < CVelisseFilterMob::kGroupCount; ++i) {
        CFilterParamGroup* group = window->GetGroup(i);
        ASSERT_NE(group, nullptr) << i;
        EXPECT_EQ(group->GetText(), titles[i]);
        if (i > 0) {
            EXPECT_GE(group->GetRect().top, window->GetGroup(i - 1)->GetRect().top) << i;
        }
    }
    // OK and Cancel in the caption row, 88 x 40, left of the About button.
    CGenericControl* ok = window->GetButtonContainer()->GetChild(0);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetRect().Width(), 88);
    EXPECT_EQ(ok->GetRect().Height(), 40);
    EXPECT_LE(ok->GetRect().right, window->GetAboutButton()->GetRect().left);
    EXPECT_LE(ok->GetRect().bottom, central.top + 48);
    EXPECT_EQ(window->GetAboutButton()->GetCommandId(), 7140);
    // The preset row: the drop-down with its upper-case caption, Save and Manage.
    EXPECT_EQ(window->GetPresetDropDown()->GetText(), u"PRESET");
    EXPECT_EQ(window->GetPresetDropDown()->GetWidth(), 215);
    // The viewer shows the function object's image at its fit zoom.
    ASSERT_NE(window->GetViewer(), nullptr);
    EXPECT_TRUE(window->GetViewer()->IsImagesShown());
    EXPECT_EQ(window->GetViewer()->GetZoom(), window->GetViewer()->GetFitZoom());
    // These three controls exist in this setup but stay hidden, so the test asks for their
    // visibility and not for null pointers.
    EXPECT_FALSE(window->GetPreviousButton()->IsVisible());
    EXPECT_FALSE(window->GetNextButton()->IsVisible());
    EXPECT_FALSE(window->GetSampleBox()->IsVisible());
}

TEST_F(VelisseWindow, DeclaresEverySliderOnceWithItsCaptionAndPublishing) {
    Open();
    struct Case {
        uint32_t key;
        const char16_t* caption;
        bool immediate;
    };
    // A sample of the sliders and not the full list: the four 'st' keys here have the secondary
    // flag clear and the four 'vl' keys have it set. The totals further down cover the number of
    // controls.
    const Case cases[] = {
        {FourCC("stvN"), u"Fine", false},        {FourCC("stnP"), u"Portrait Size", false},
        {FourCC("stlI"), u"Intensity", false},   {FourCC("vlSx"), u"Feathering", true},
        {FourCC("vlSo"), u"Color Mask", true},   {FourCC("vlCo"), u"Color Opacity", true},
        {FourCC("vlLw"), u"Tonal Spread", true}, {FourCC("st4W"), u"Contrast", false},
    };
    for (const Case& c : cases) {
        const uint32_t key = c.key;
        CFilterSlider* slider = window->GetSlider(key);
        ASSERT_NE(slider, nullptr) << std::hex << c.key;
        EXPECT_EQ(slider->GetText(), c.caption) << std::hex << c.key;
        EXPECT_EQ(slider->GetSecondaryFlag(), c.immediate) << std::hex << c.key;
        EXPECT_EQ(window->GetKeySet().count(key), 1u) << std::hex << c.key;
    }
    // The portrait size slider shows words instead of a number, which is the work of its own
    // class, so the type is checked here and its texts in a separate test.
    EXPECT_NE(dynamic_cast<velisse::CPortaitSizeSlider*>(window->GetSlider(FourCC("stnP"))),
              nullptr);
    // The preset drop-down, three preset buttons, 32 sliders, the auto-mask box and the
    // enhancement drop-down; 'stvS', the sliders' keys and 'vlMn'.
    EXPECT_EQ(window->GetControlList().size(), 1u + 3u + 32u + 1u + 1u);
    EXPECT_EQ(window->GetControlList().front(), window->GetPresetDropDown());
    // There are 34 keys for 38 controls. The 32 sliders and the auto-mask box account for 33 keys,
    // which leaves the single key 'stvS' for the five preset controls: two drop-downs and three
    // buttons.
    EXPECT_EQ(window->GetKeySet().size(), 1u + 32u + 1u);
    EXPECT_EQ(window->GetKeySet().count(FourCC("vlMk")), 0u) << "switches add no key";
}

TEST_F(VelisseWindow, OpensOnTheStoredMatteAndTheMatteCommandsToggleIt) {
    // Stored before Open because the window takes its matte flags from the session when it opens.
    // The stored value is 0 for no matte, 1 for white and 2 for black, so black must be on from
    // the start.
    Set(FourCC("vlSa"), 2);
    Set(FourCC("vlMk"), 1);
    Open();
    EXPECT_EQ(window->GetBlackMatteFlag(), 1);
    EXPECT_EQ(window->GetWhiteMatteFlag(), 0);
    EXPECT_EQ(window->GetNoMatteFlag(), 0);
    EXPECT_EQ(window->GetBlackMatteButton()->GetImage(), 30004);
    EXPECT_EQ(window->GetWhiteMatteButton()->GetImage(), 0);
    struct Step {
        int32_t command;
        int32_t noMatte, white, black, stored;
    };
    // The steps build on one another and must keep their order: the same command 132 turns white
    // on in the first step and off in the second, because it toggles. Exactly one of the three
    // flags is 1 after each step.
    const Step steps[] = {
        {132, 0, 1, 0, 1},  // white on
        {132, 1, 0, 0, 0},  // white again: no matte
        {133, 0, 0, 1, 2},  // black on
        {132, 0, 1, 0, 1},  // white replaces black
        {131, 1, 0, 0, 0},  // no matte
    };
    for (const Step& s : steps) {
        window->HandleAction(nullptr, 0, s.command);
        EXPECT_EQ(window->GetNoMatteFlag(), s.noMatte) << s.command;
        EXPECT_EQ(window->GetWhiteMatteFlag(), s.white) << s.command;
        EXPECT_EQ(window->GetBlackMatteFlag(), s.black) << s.command;
        EXPECT_EQ(Session(FourCC("vlSa")), s.stored) << s.command;
        // The command expected to be checked is worked out from the expected flags: 131 when no
        // matte is set, otherwise 132 for white, otherwise 133 for black.
        EXPECT_TRUE(window->IsActionChecked(s.noMatte ? 131 : s.white ? 132 : 133));
    }
    EXPECT_EQ(window->GetWhiteMatteButton()->GetImage(), 0);
    EXPECT_EQ(window->GetBlackMatteButton()->GetImage(), 0);
}

TEST_F(VelisseWindow, TheMatteModeFollowsTheMaskSwitchAndTheInversion) {
    Open();
    struct Case {
        int32_t maskOn;
        int32_t command;  // 131 none, 132 white, 133 black
        bool inverted;
        int32_t mode;
    };
    // The mode uses the same numbers as the stored matte. With the mask on, inversion turns no
    // matte into white (131 gives 1) and either matte into none (132 and 133 give 0). With the
    // mask off the mode is 0, whatever the matte or the inversion.
    const Case cases[] = {
        {1, 133, false, 2}, {1, 133, true, 0}, {1, 131, true, 1},  {1, 131, false, 0},
        {1, 132, false, 1}, {1, 132, true, 0}, {0, 133, false, 0}, {0, 131, true, 0},
    };
    for (const Case& c : cases) {
        Set(FourCC("vlMk"), c.maskOn);
        // Each case starts from no matte because the matte commands toggle. The first two cases
        // both send 133, and without this reset the second would switch black off instead of
        // testing it inverted.
        window->HandleAction(nullptr, 0, 131);
        if (c.command != 131)
            window->HandleAction(nullptr, 0, c.command);
        window->SetMatteInverted(c.inverted);
        EXPECT_EQ(window->GetMatteMode(), c.mode)
            << c.maskOn << " " << c.command << " " << c.inverted;
        // The inversion is a state of the window and would otherwise carry over into the start of
        // the next case.
        window->SetMatteInverted(false);
    }
}

TEST_F(VelisseWindow, PickerCommandsExcludeEachOtherAndTheMaskSwitchEndsThem) {
    // The pickers work only with the mask switched on, as the second half of this test shows, so
    // the switch is set before the window opens.
    Set(FourCC("vlMk"), 1);
    Open();
    window->HandleAction(nullptr, 0, 103);
    EXPECT_EQ(window->GetExpandMode(), 1);
    window->HandleAction(nullptr, 0, 102);
    EXPECT_EQ(window->GetPickMode(), 1);
    EXPECT_EQ(window->GetExpandMode(), 0) << "pick leaves expand";
    EXPECT_TRUE(window->IsActionChecked(102));
    EXPECT_FALSE(window->IsActionChecked(103));
    EXPECT_TRUE(window->GetColorPanel()->IsExpanded()) << "a picker opens the colour panel";
    // The same command a second time ends picking, and the window returns to idle with no picker
    // taking its place.
    window->HandleAction(nullptr, 0, 102);
    EXPECT_TRUE(window->IsPickerIdle());
    EXPECT_FALSE(window->GetColorPanel()->IsExpanded());

    // A picker is started once more so that switching the mask off has an active one to end;
    // otherwise the idle check below would pass without proving anything.
    window->HandleAction(nullptr, 0, 102);
    Set(FourCC("vlMk"), 0);
    window->UpdateControls(false);
    EXPECT_TRUE(window->IsPickerIdle());
    EXPECT_FALSE(window->GetPickButton()->IsEnabled());
    EXPECT_FALSE(window->GetExpandButton()->IsEnabled());
    EXPECT_FALSE(window->GetSlider(FourCC("vlSh"))->IsEnabled());
    // These two mask sliders do not depend on the mask switch, unlike 'vlSh' above, so they stay
    // usable while it is off.
    EXPECT_TRUE(window->GetSlider(FourCC("vlFf"))->IsEnabled());
    EXPECT_TRUE(window->GetSlider(FourCC("vlCo"))->IsEnabled());
    Set(FourCC("vlMk"), 1);
    window->UpdateControls(false);
    EXPECT_TRUE(window->GetPickButton()->IsEnabled());
}

TEST_F(VelisseWindow, TheSectionSwitchesEnableTheirSliders) {
    Open();
    // Off comes before on, so the second pass also shows that sliders disabled by the first become
    // usable again. The 'stvN' slider is the control sample that neither switch may affect.
    for (const int32_t on : {0, 1}) {
        Set(FourCC("vlEe"), on);
        Set(FourCC("stlF"), on);
        window->UpdateControls(false);
        EXPECT_EQ(window->GetSlider(FourCC("stvM"))->IsEnabled(), on == 1);
        EXPECT_EQ(window->GetSlider(FourCC("stlI"))->IsEnabled(), on == 1);
        EXPECT_TRUE(window->GetSlider(FourCC("stvN"))->IsEnabled());
    }
}

TEST_F(VelisseWindow, TracksTheMatchingPresetsAndKeepsTheSelectionNamingOne) {
    Open();
    Set(FourCC("vlEe"), 0);
    Take(FourCC("setC"));
    // The selection now names 'setA' although the values were just taken from 'setC'.
    // UpdatePresetState must go by the values and correct the selection, not trust the id stored
    // in it.
    Set(FourCC("stvS"), static_cast<int32_t>(FourCC("setA")));
    window->UpdatePresetState();
    EXPECT_EQ(window->GetSmoothingPreset(), static_cast<int32_t>(FourCC("setC")));
    EXPECT_TRUE(window->GetSmoothingButton(1)->IsChecked()) << "MEDIUM";
    EXPECT_EQ(Session(FourCC("stvS")), static_cast<int32_t>(FourCC("setC")));

    // A selection whose preset still matches stays.
    window->UpdatePresetState();
    EXPECT_EQ(Session(FourCC("stvS")), static_cast<int32_t>(FourCC("setC")));

    // Values no preset holds: 'setA' stays, any other id becomes 'setF'.
    Set(FourCC("stvB"), 77);
    // Each pair is the selection before and after the update. With 'stvB' at 77 no smoothing
    // preset matches: 'setA' survives as it is, while 'setC' would claim values that are no longer
    // there and turns into 'setF'.
    const std::pair<uint32_t, uint32_t> selections[] = {{FourCC("setA"), FourCC("setA")},
                                                        {FourCC("setC"), FourCC("setF")}};
    for (const auto& [before, after] : selections) {
        Set(FourCC("stvS"), static_cast<int32_t>(before));
        window->UpdatePresetState();
        EXPECT_EQ(window->GetSmoothingPreset(), 0);
        EXPECT_EQ(Session(FourCC("stvS")), static_cast<int32_t>(after)) << before;
    }
    // With the guard of a republication the selection is left as it is.
    Set(FourCC("stvS"), static_cast<int32_t>(FourCC("setC")));
    // The value 77 is still in place, so a direct UpdatePresetState would turn 'setC' into 'setF',
    // as the loop above has just shown. Going through NotifyValuesChanged must leave the selection
    // alone.
    window->NotifyValuesChanged();
    EXPECT_EQ(Session(FourCC("stvS")), static_cast<int32_t>(FourCC("setC")));
}

TEST_F(VelisseWindow, TheEnhancementDropDownAppliesItsPresetButCustomNothing) {
    Set(FourCC("vlEe"), 1);
    Open();
    window->UpdateControls(false);
    velisse::CFilterEnhPresetDropDown* dropDown = window->GetEnhancementDropDown();
    ASSERT_NE(dropDown, nullptr);
    ASSERT_TRUE(dropDown->IsEnabled());
    // Setting the value and then notifying stands for a user's choice in the list. The preset's
    // values must then be in the session, and 'stvS' must name the preset.
    dropDown->SetValue(static_cast<int32_t>(FourCC("setG")));
    dropDown->NotifyValueChanged();
    EXPECT_EQ(Session(FourCC("stvS")), static_cast<int32_t>(FourCC("setG")));
    EXPECT_EQ(Session(FourCC("stvM")), 32);
    EXPECT_EQ(Session(FourCC("kdBl")), 24);
    window->UpdatePresetState();
    EXPECT_EQ(window->GetEnhancementPreset(), static_cast<int32_t>(FourCC("setG")));
    // The value is moved away from the preset's 32 first. If choosing Custom, which is value 0,
    // applied the preset again, 32 would come back and the last check would see it.
    Set(FourCC("stvM"), 1);
    dropDown->SetValue(0);
    dropDown->NotifyValueChanged();
    EXPECT_EQ(Session(FourCC("stvM")), 1) << "Custom applies nothing";
}

TEST_F(VelisseWindow, AMaskValueAwayFromItsAutomaticValueMakesTheMaskCustom) {
    Set(FourCC("vlMn"), 1);
    // The stored values hold every mask key, as the program's last-used values do.
    CValueDataList& stored = *application.GetSession()->GetStartValues();
    for (const uint32_t key : vl::kMaskKeys)
        stored.entries.push_back(CValueData(key, 0));
    Open();
    function->ApplyAutoMaskValues();
    window->UpdateControls(false);
    EXPECT_EQ(Session(FourCC("vlMn")), 1) << "every mask value at its automatic value";
    // Picks a hue that surely differs from the automatic one without going below zero: 120 becomes
    // 119, and 0 becomes 5.
    const int32_t hue = Session(FourCC("vlSh")) == 0 ? 5 : Session(FourCC("vlSh")) - 1;
    Set(FourCC("vlSh"), hue);
    window->UpdateControls(false);
    EXPECT_EQ(Session(FourCC("vlMn")), 2);
    // Turning Custom also copies the session's mask values into the stored ones. The stored
    // entries began at zero, so a match with the changed hue shows that the copy took place.
    for (const uint32_t key : vl::kMaskKeys) {
        ASSERT_NE(stored.Find(key), nullptr);
        EXPECT_EQ(stored.Find(key)->GetValue(-1), Session(key)) << key;
    }
    // The auto-mask box goes back to Auto and re-applies the automatic values.
    window->GetAutoMaskBox()->OnClick({1, 1});
    // One click leads from Custom (2) to Auto (1), not to last used (0), and the hue moved by hand
    // is replaced by the automatic value of the first range.
    EXPECT_EQ(Session(FourCC("vlMn")), 1);
    EXPECT_EQ(Session(FourCC("vlSh")), function->GetAutoMaskValue(-1, 0, FourCC("vlSh")));
}

TEST_F(VelisseWindow, CtrlShiftLettersSetTheMatteAndCtrlNAloneIsTheBases) {
    Set(FourCC("vlMk"), 1);
    Open();
    EXPECT_TRUE(window->OnAccelerator(true, true, false, 'B'));
    EXPECT_EQ(window->GetBlackMatteFlag(), 1);
    // A lower-case letter here and an upper-case one before it: the shortcuts accept both. The
    // first two flags are Ctrl and Shift.
    EXPECT_TRUE(window->OnAccelerator(true, true, false, 'w'));
    EXPECT_EQ(window->GetWhiteMatteFlag(), 1);
    // The result is not checked, since the base class may well handle Ctrl+N itself. What counts
    // is that the white matte set just before is still on.
    window->OnAccelerator(true, false, false, 'N');
    EXPECT_EQ(window->GetWhiteMatteFlag(), 1) << "Ctrl+N is not the matte's";
    EXPECT_TRUE(window->OnAccelerator(true, true, false, 'N'));
    EXPECT_EQ(window->GetNoMatteFlag(), 1);
}

TEST_F(VelisseWindow, ABurstOfChangesRebuildsTheHistoryListOnce) {
    Open();
    window->rebuilds = 0;
    // Back to back, without the loop running in between: the timer cannot tick before the
    // last change, however loaded the machine.
    for (int32_t i = 0; i < 10; ++i) {
        Set(FourCC("stvN"), i);
        window->OnValuesChanged(0, false, true);
    }
    // The changes have only armed a timer, and no timer can fire until the loop runs, so nothing
    // has been rebuilt yet.
    EXPECT_EQ(window->rebuilds, 0);
    EXPECT_TRUE(PumpUntil([&] { return window->rebuilds != 0; }));
    EXPECT_EQ(window->rebuilds, 1);
    // A change that publishes at once rebuilds at once.
    window->OnValuesChanged(0, true, true);
    // One rebuild from the timer and one from this call make 2. The loop does not run in between,
    // so the second can only have happened inside the call.
    EXPECT_EQ(window->rebuilds, 2);
}

TEST_F(VelisseWindow, ZoomCommandsFollowTheViewersRange) {
    Open();
    dusmere::CImageViewer* viewer = window->GetViewer();
    struct Case {
        int32_t percent;
        bool in, out;
    };
    // The ends of the viewer's range are 400 and 10 percent: at 400 there is no zooming in, at 10
    // no zooming out, and at 100 both commands are enabled.
    for (const Case& c : {Case{400, false, true}, Case{100, true, true}, Case{10, true, false}}) {
        viewer->ZoomTo(c.percent, nullptr, true);
        EXPECT_EQ(window->IsActionEnabled(CVelisseFilterMob::kZoomIn), c.in) << c.percent;
        EXPECT_EQ(window->IsActionEnabled(CVelisseFilterMob::kZoomOut), c.out) << c.percent;
    }
    window->HandleAction(nullptr, 0, 113);
    EXPECT_EQ(window->GetPreviewLayout(), 2);
    EXPECT_EQ(viewer->GetSplitMode(), 2);
    EXPECT_TRUE(window->IsActionChecked(113));
}

TEST_F(VelisseWindow, ASliderChangeReachesThePreviewThroughANewRun) {
    Open();
    dusmere::CImageViewer* viewer = window->GetViewer();
    // Both conditions are needed. The function object can be done while the viewer is still
    // polling for progress and has not yet taken over the result.
    auto waitForRun = [&] {
        return PumpUntil([&] { return function->IsPreviewDone() && !viewer->IsPolling(); });
    };
    // The first run is brought to its end before the slider moves, so that the run awaited
    // afterwards can only come from the slider's change.
    viewer->StartPendingPreviewRun();
    ASSERT_TRUE(waitForRun());
    CFilterSlider* smoothing = window->GetSlider(FourCC("stnS"));
    smoothing->SetValue(20);
    smoothing->NotifyValueChanged();
    // The notification may already have started the run, in which case nothing is pending and the
    // viewer is polling instead. Either outcome shows that the change was noticed.
    EXPECT_TRUE(viewer->StartPendingPreviewRun() || viewer->IsPolling())
        << "the change asks for a run";
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(function->GetPreviewResult(), function->GetPreviewTarget());
}

TEST_F(VelisseWindow, TheAutoExpandPreferenceDecidesWhetherTheMaskPanelStartsOpen) {
    for (const int32_t autoExpand : {1, 0}) {
        // The preference is set before Open because it decides the panel's starting state: with 1
        // the mask panel starts closed and a picker opens it, with 0 it starts open.
        application.GetPreferences()->Find(FourCC("prMe"))->values[-1] = autoExpand;
        Set(FourCC("vlMk"), 1);
        Open();
        EXPECT_EQ(window->IsAutoExpandPreview(), autoExpand == 1);
        EXPECT_EQ(window->GetMaskPanel()->IsExpanded(), autoExpand == 0) << autoExpand;
        EXPECT_FALSE(window->GetColorPanel()->IsExpanded()) << autoExpand;
        // A picker opens the panels; back at idle the panel closes again only with 'prMe'.
        window->HandleAction(nullptr, 0, CVelisseFilterMob::kToggleExpand);
        EXPECT_TRUE(window->GetMaskPanel()->IsExpanded()) << autoExpand;
        EXPECT_TRUE(window->GetColorPanel()->IsExpanded()) << autoExpand;
        window->HandleAction(nullptr, 0, CVelisseFilterMob::kToggleExpand);
        EXPECT_EQ(window->GetMaskPanel()->IsExpanded(), autoExpand == 0) << autoExpand;
        // The window is closed inside the loop so that the next pass opens a new one under the
        // other preference. After the last pass TearDown finds no window and skips its part.
        window->EndWithCancel();
        window.reset();
    }
}

TEST_F(VelisseWindow, OutsideTheStandaloneProgramTheStripCommandsChangeOnlyTheMatte) {
    Set(FourCC("vlMk"), 1);
    Open();
    window->HandleAction(nullptr, 0, CVelisseFilterMob::kToggleBlackMatte);
    // Changed behind the window's back: its own flag still says black while the session says none.
    // A command that publishes the window's matte therefore shows up as the value going from 0 to
    // 2.
    Set(FourCC("vlSa"), 0);
    // A full copy, not a reference, so it keeps the values from before the commands for the
    // comparison at the end.
    const CValueList before = Values();
    for (const int32_t command : {CVelisseFilterMob::kSelectImage, CVelisseFilterMob::kPrevious,
                                  CVelisseFilterMob::kNext}) {
        Set(FourCC("vlSa"), 0);
        window->HandleAction(nullptr, 0, command);
        EXPECT_EQ(Session(FourCC("vlSa")), 2) << command;
        EXPECT_EQ(window->GetImageStrip()->GetImageCount(), 1) << command;
    }
    for (const CValue& value : before.entries) {
        // The matte is what the commands are expected to change, and the auto-mask status is left
        // out of the comparison as well; the remaining values must be untouched.
        if (value.key != FourCC("vlSa") && value.key != FourCC("vlMn")) {
            EXPECT_EQ(Values().Find(value.key)->GetValue(-1), value.GetValue(-1))
                << std::hex << value.key;
        }
    }
}

TEST_F(VelisseWindow, OpeningASectionClosesAnotherNeverTheOneOpened) {
    Open();
    auto fits = [&] {
        CGenericContainer* column = window->GetSettingsColumn();
        CGenericControl* last = column->GetChild(column->ChildCount() - 1);
        // The last child is the lowest in the column, so its bottom edge stands for the whole
        // column. It must leave a margin of 10 pixels above the lower edge of the central area.
        return last->GetRect().bottom <= window->GetCentralArea()->GetRect().bottom - 10;
    };
    EXPECT_TRUE(fits()) << "the window opens with a column that fits";
    // Each section opened in turn, as its caption's click does: it stays open, the column
    // still fits, and the protection it had while the others closed is given back.
    for (int32_t i = CVelisseFilterMob::kGroupCount - 1; i >= 0; --i) {
        CFilterParamGroup* group = window->GetGroup(i);
        // Closed first so that the next call is a real opening even for a section that was already
        // open.
        group->SetExpanded(false);
        group->SetExpanded(true);
        EXPECT_TRUE(group->IsExpanded()) << i;
        EXPECT_FALSE(group->IsPinned()) << i;
        EXPECT_TRUE(fits()) << i;
    }
    int32_t open = 0;
    for (int32_t i = 0; i < CVelisseFilterMob::kGroupCount; ++i)
        open += window->GetGroup(i)->IsExpanded() ? 1 : 0;
    EXPECT_LT(open, CVelisseFilterMob::kGroupCount) << "the four sections do not fit at once";
}

TEST(VelisseWindowControls, PortraitSizeTextsByThirdsOfTheRange) {
    struct Case {
        int32_t value;
        bool automatic;
        const char16_t* text;
    };
    // With a range of 0 to 100 the limits lie at 33.3 and 66.7, so 33 is still Small, 34 to 66 are
    // Medium and 67 begins Large. The lowest value reads Auto only when the automatic setting is
    // allowed; otherwise it is Small.
    const Case cases[] = {{0, true, u"Auto"},    {0, false, u"Small"},  {33, true, u"Small"},
                          {34, true, u"Medium"}, {66, true, u"Medium"}, {67, true, u"Large"},
                          {100, true, u"Large"}};
    for (const Case& c : cases) {
        EXPECT_EQ(
            std::u16string(velisse::CPortaitSizeSlider::SizeText(c.value, 0, 100, c.automatic)),
            c.text)
            << c.value;
    }
}

TEST(VelisseWindowControls, PickerImagesLightUpOnlyInThemeOneWhileChecked) {
    struct Case {
        int64_t image;
        int32_t theme;
        bool checked;
        int64_t shown;
    };
    // A checked button in theme 1 gets the image number plus 1000, so 10008 becomes 11008. A
    // number that is already raised stays as it is and does not become 12008, so applying the rule
    // twice does no harm.
    const Case cases[] = {{10008, 1, true, 11008}, {10009, 1, true, 11009},
                          {10008, 0, true, 10008}, {10008, 1, false, 10008},
                          {11008, 1, true, 11008}, {20009, 0, false, 20009}};
    for (const Case& c : cases) {
        EXPECT_EQ(velisse::CPickerButton::ThemedImage(c.image, c.theme, c.checked), c.shown)
            << c.image << " " << c.theme << " " << c.checked;
    }
}

TEST(VelisseWindowControls, TheAutoMaskBoxCyclesLastUsedAutoCustom) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    // The box works on this value through a pointer. Declared before the box, the value is
    // destroyed after it.
    CValue status(FourCC("vlMn"), 0, 2, 0, 1, 100);
    velisse::CAutoMaskCheckBox box(nullptr, u"AutoMask On", &status);
    box.SetCheckedValue(1);
    // Clicks alternate between Auto (1) and Custom (2). Last used (0) does not come back by
    // clicking, and the caption says On for Auto alone.
    const int32_t expected[] = {1, 2, 1};
    for (const int32_t value : expected) {
        box.OnClick({1, 1});
        EXPECT_EQ(status.GetValue(-1), value);
        EXPECT_EQ(box.GetText(), value == 1 ? u"AutoMask On" : u"AutoMask Off");
    }
}

}  // namespace
