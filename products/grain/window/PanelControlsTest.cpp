// The film-grain window's product controls on the session: what each one's change writes,
// switches and reports, and the container helpers that bind them.

#include "products/grain/FilmGrainPanelControls.h"

#include <gtest/gtest.h>

#include "foundation/CImageDataProvider.h"
#include "foundation/FourCC.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/SessionDialog.h"

namespace {

using qv::FourCC;
using namespace kelvadi;

// Exercises the panel's controls against a live session, with a host window that stands in for the
// product's window. The window hands the controls their remembered custom choices and the two
// sliders, and counts how often it is asked to re-read its values. Each test binds controls to
// session values by four-character key, sets a value and sends the notification as a user's choice
// would, then checks three results: the session values, the change reports the window recorded,
// and the re-read count. Setting a value directly skips the notification, so tests use that to
// prepare state without triggering a control's side effects.
class PanelWindow : public kdproduct::SessionDialog, public CFilmGrainPanelHost {
public:
    using SessionDialog::SessionDialog;
    CustomChoices& GetCustomChoices() override { return custom; }
    CGenericControl* GetResolutionSlider() override { return resolution; }
    CGenericControl* GetBlurSlider() override { return blur; }
    // Counts the call and still passes it on, so the base dialog's own refresh keeps working while
    // tests check which controls ask for it.
    void RefreshValueDisplays() override {
        ++rereads;
        SessionDialog::RefreshValueDisplays();
    }
    CustomChoices custom;
    // Null until the fixture's SetUp adds the sliders; these only point at children of the window.
    CGenericControl* resolution = nullptr;
    CGenericControl* blur = nullptr;
    int rereads = 0;
};

// Fixed size for the automatic resolution: the 7200 expected further down depends on this 20000 x
// 1000.
class WideImage : public CImageDataProvider {
public:
    int32_t GetWidth() override { return 20000; }
    int32_t GetHeight() override { return 1000; }
};

class PanelControlsTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        FilmGrainApplicationTest::SetUp();
        // Comes before any control is created.
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        application.SetDataProvider(&image);
        window.resolution = Add<CResolutionSlider>("kdRs");
        window.blur = Add<CBlurSlider>("kdBl");
    }
    // The application belongs to the base fixture and outlives the image member, so the pointer to
    // it is withdrawn here.
    void TearDown() override { application.SetDataProvider(nullptr); }
    CValue* Value(const char (&key)[5]) { return Values().Find(FourCC(key)); }
    int32_t Get(const char (&key)[5]) { return Values().GetValue(FourCC(key)); }
    // Writes without notifying, and dereferences the lookup unchecked, so the key must exist in
    // the session.
    void Set(const char (&key)[5], int32_t v) { Value(key)->SetValue(v); }
    template <typename Control>
    Control* Add(const char (&key)[5]) {
        // The window takes the new control over; the pointer returned is for use only, not for
        // deleting.
        return static_cast<Control*>(
            window.AddChildOrDelete(new Control(&window, u"Control", Value(key))));
    }
    // A user's choice: the control's value, then its notification.
    template <typename Control>
    void Choose(Control* control, int32_t v) {
        control->SetValue(v);
        control->NotifyValueChanged();
    }

    WideImage image;
    PanelWindow window{&application};
};

TEST_F(PanelControlsTest, AutomaticResolutionStartsAt1800AndDisablesItsSliders) {
    auto* box = Add<CAutoResCheckBox>("kdAr");
    // Starts away from 1800, so that the value read after the choice must have been written by the
    // check box.
    Set("kdRs", 4000);
    Choose(box, 1);
    EXPECT_EQ(Get("kdRs"), 1800);
    EXPECT_FALSE(window.resolution->IsEnabled());
    EXPECT_FALSE(window.blur->IsEnabled());
    EXPECT_EQ(window.changes, 1);
    EXPECT_FALSE(window.lastImmediate);
    // A value set while automatic is on must survive switching off: the box neither restores an
    // older resolution nor writes 1800 again.
    Set("kdRs", 4000);
    Choose(box, 0);
    EXPECT_EQ(Get("kdRs"), 4000);
    EXPECT_TRUE(window.resolution->IsEnabled());
    EXPECT_TRUE(window.blur->IsEnabled());
    EXPECT_EQ(window.changes, 2);
}

TEST_F(PanelControlsTest, MovingTheSlidersOffTheAutomaticValuesSwitchesAutomaticOff) {
    // 20000 x 1000 on 35mm: 7200; luminance 100 at density 0 against the maximum: 266.
    Set("kdAr", 1);
    Set("kdFf", 0);
    Set("kdGd", 0);
    Set("stvK", 100);
    auto* blur = static_cast<CBlurSlider*>(window.blur);
    auto* resolution = static_cast<CResolutionSlider*>(window.resolution);
    // Choosing exactly the automatic values, 266 and 7200, counts as no departure, so automatic
    // stays on and nothing is re-read.
    Choose(blur, 266);
    Choose(resolution, 7200);
    EXPECT_EQ(Get("kdAr"), 1);
    EXPECT_EQ(window.rereads, 0);
    Choose(blur, 100);
    EXPECT_EQ(Get("kdAr"), 0);
    EXPECT_EQ(window.rereads, 1);
    EXPECT_GE(window.changes, 1);

    // Switched on again directly, so the resolution slider is tested on its own, with the re-read
    // count still at 1 from the blur slider.
    Set("kdAr", 1);
    Choose(resolution, 3000);
    EXPECT_EQ(Get("kdAr"), 0);
    EXPECT_EQ(window.rereads, 1);  // the resolution slider does not re-read the window
    // While off, nothing to compare with.
    Choose(blur, 5);
    Choose(resolution, 2000);
    EXPECT_EQ(Get("kdAr"), 0);
}

TEST_F(PanelControlsTest, SelectionDropDownsWriteTheirTargetsAtOnce) {
    struct {
        CFilterDropDown* control;
        const char* target;
        int32_t v;
    } const cases[] = {
        {Add<CFilmFormatSelectComboBox>("kdFf"), "kdFf", 7},
        {Add<CFilmStyleSelectComboBox>("kdGd"), "kdGd", 2},
        {Add<CGrainStyleSelectComboBox>("kdGs"), "kdGs", 1},
    };
    for (const auto& c : cases) {
        // Taken afresh for each case, so every choice must report exactly one change, whatever the
        // earlier ones added.
        const int before = window.changes;
        Choose(c.control, c.v);
        EXPECT_EQ(Values().GetValue(kdproduct::KeyOf(c.target)), c.v) << c.target;
        EXPECT_EQ(window.changes, before + 1);
        EXPECT_TRUE(window.lastImmediate);
    }
}

TEST_F(PanelControlsTest, ChoicesSetTheirRowsOrTheRememberedCustomValues) {
    auto* lens = Add<CLensFilterSelectComboBox>("kdFp");
    auto* tone = Add<CToneSelectComboBox>("kdTc");
    auto* shadows = Add<CToningSelectComboBox>("kdCz");
    auto* highlights = Add<CToningHSelectComboBox>("keCz");
    // Remembered values differ from the preset rows checked below, so a custom choice can't pass
    // by leaving a preset in place. The shadow toner is left unset on purpose, to show its 0, 0
    // default.
    window.custom.lensHue = 200;
    window.custom.tone = {5, 4, 3, 2, 1, 0, -1, -2, -3};
    window.custom.highlights = {-7, 9};

    Choose(lens, 4);
    EXPECT_EQ(Get("kdFc"), 120);
    Choose(lens, 8);  // the item with the empty label
    EXPECT_EQ(Get("kdFc"), 200);
    Choose(tone, 3);
    EXPECT_EQ(ReadToneValues(Values()), kTonePresets[3]);
    Choose(tone, 6);
    EXPECT_EQ(ReadToneValues(Values()), window.custom.tone);
    // Toner choices sit one above their table row: choice 1 is row 0, just as choice 16 below is
    // row 15.
    Choose(shadows, 1);  // Sepia
    EXPECT_EQ(Get("kdTr"), 40);
    EXPECT_EQ(Get("kdTb"), 40);
    Choose(shadows, kCustomToner);  // nothing remembered yet: 0, 0
    EXPECT_EQ(Get("kdTr"), 0);
    EXPECT_EQ(Get("kdTb"), 0);
    Choose(highlights, 16);  // row 15, Olive
    EXPECT_EQ(Get("keTr"), -50);
    EXPECT_EQ(Get("keTb"), 50);
    Choose(highlights, kCustomToner);
    EXPECT_EQ(Get("keTr"), -7);
    EXPECT_EQ(Get("keTb"), 9);
    // Four controls with two choices each: every choice re-reads the window once, since it changes
    // values that other controls show.
    EXPECT_EQ(window.rereads, 8);
    EXPECT_FALSE(window.lastImmediate);
}

TEST_F(PanelControlsTest, ImageCheckButtonsShowTheirImagesOnlyWhileOn) {
    auto* save = Add<CSaveParamCheckButton>("kdAr");
    // Bound to a different value than its usual one; only the image behaviour matters here, and
    // the two boxes must not share a value.
    auto* automatic = Add<CAutoResCheckBox>("kdSt");
    for (CImageCheckbox* box :
         {static_cast<CImageCheckbox*>(save), static_cast<CImageCheckbox*>(automatic)}) {
        EXPECT_EQ(box->GetHeight(), 26);
        box->SetImage(10004);
        box->SetDisabledImage(20004);
        box->SetValue(0);
        // The image number set above is kept but reported as 0 while the box is off, so nothing is
        // drawn.
        EXPECT_EQ(box->GetImage(), 0);
        EXPECT_EQ(box->GetDisabledImage(), 0);
        box->SetValue(1);
        EXPECT_EQ(box->GetImage(), 10004);
        EXPECT_EQ(box->GetDisabledImage(), 20004);
    }
    // The save button follows its checked value, the automatic box any value but 0.
    save->SetCheckedValue(0);
    EXPECT_EQ(save->GetImage(), 0);
    save->SetValue(0);
    EXPECT_EQ(save->GetImage(), 10004);
}

TEST_F(PanelControlsTest, HelpersBindTheFirstValueWithTheKeyOrAddNothing) {
    const int32_t children = window.ChildCount();
    // No session value has this key, so the helper must return null and leave the child count
    // unchanged.
    EXPECT_EQ(AddSlider(&window, nullptr, FourCC("none"), 1, Values()), nullptr);
    EXPECT_EQ(AddToningBox(&window, nullptr, FourCC("none"), Values()), nullptr);
    EXPECT_EQ(window.ChildCount(), children);

    struct {
        const char* key;
        int32_t flag, kind;
    } const sliders[] = {{"stvK", 1, 1}, {"stvK", 0, 0}, {"kdSm", 1, 3}, {"kdSm", 0, 2}};
    for (const auto& s : sliders) {
        CFilterSlider* slider =
            AddSlider(&window, nullptr, kdproduct::KeyOf(s.key), s.flag, Values());
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetKind(), s.kind) << s.key << " " << s.flag;
        EXPECT_EQ(slider->GetValueSource(), Values().Find(kdproduct::KeyOf(s.key)));
    }
    CFilterSlider* named = AddSlider(&window, u"Grain", FourCC("stvK"), 0, Values());
    EXPECT_EQ(named->GetText(), u"Grain");
    // Without a text of its own the slider takes the label of the value it is bound to; a given
    // text, as above, wins.
    CFilterSlider* own = AddSlider(&window, nullptr, FourCC("stvK"), 0, Values());
    EXPECT_EQ(own->GetText(), Value("stvK")->label);

    EXPECT_NE(AddToningBox(&window, nullptr, FourCC("kdSm"), Values()), nullptr);
    EXPECT_NE(AddSaveParamCheckButton(&window, u"Save", FourCC("kdAr"), Values()), nullptr);
    EXPECT_NE(AddToningSelectComboBox(&window, nullptr, FourCC("kdCz"), Values()), nullptr);
    CFilterDropDown* toner = AddToningHSelectComboBox(&window, nullptr, FourCC("keCz"), Values());
    ASSERT_NE(toner, nullptr);
    EXPECT_EQ(toner->GetItemCount(), static_cast<int32_t>(Value("keCz")->items.size()));
    // Four sliders from the table, two for the labels, then the toning box, save button and two
    // toner lists make 10; the two failed calls add none.
    EXPECT_EQ(window.ChildCount(), children + 10);
}

}  // namespace
