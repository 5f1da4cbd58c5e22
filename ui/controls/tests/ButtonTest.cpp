/*
 * Drives a push button through its handlers and through the message loop, then checks what it
 * sends, reports, draws and where dialogs place it. The fixture builds a modeless dialog holding
 * one button that counts its press steps and reports commands to a recorder, so a test acts on the
 * button and reads the two records. Calling the handlers directly skips message routing; sent
 * mouse input takes effect once the waiting messages are routed. Drawing tests paint into small
 * memory canvases, and the layout tests build dialogs of their own.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Counts left-button-down steps and clicks.
class CountingButton : public CPushButton {
public:
    using CPushButton::CPushButton;
    // Counts before forwarding to the base. Auto-repeat steps arrive through this same override,
    // which is how a held button raises the count without further calls from the test.
    void OnLButtonDown(UiPoint point) override {
        ++steps;
        CPushButton::OnLButtonDown(point);
    }
    int steps = 0;
};

class Clicks : public CControlActionHandler {
public:
    // Keeps the command ids in the order they arrive and ignores the sender and the second
    // argument, so a test can compare the whole list.
    bool HandleAction(CGenericControl*, intptr_t, int32_t command) override {
        commands.push_back(command);
        return true;
    }
    std::vector<int32_t> commands;
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
        // Sets the button member, which stays null until this callback runs; the lines after
        // CreateModeless rely on it having run.
        dialog->extraControls.push_back([this](TestDialog& d) {
            button =
                static_cast<CountingButton*>(d.AddChildOrDelete(new CountingButton(&d, u"Open")));
            button->SetActionHandler(&clicks);
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Buttons", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        button->SetRect({10, 50, 50, 70});  // 40 x 20
        DropWaiting();
    }
    // The dialog goes first, while the log and the click recorder it was given still exist, and
    // the queue is emptied once it is gone.
    void TearDown() override {
        dialog.reset();
        DropWaiting();
    }
    Log log;
    Clicks clicks;
    CountingButton* button = nullptr;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(ButtonTest, AReleaseInsideOrOnTheEdgeClicksAndOneOutsideDoesNot) {
    button->SetCommandId(77);
    // Points are relative to the button, not the dialog: 0, 0 is its top left corner although it
    // stands at 10, 50. Both far edges count as inside, so on the 40 x 20 button x = 40 clicks and
    // x = 41 does not.
    struct Case {
        UiPoint release;
        bool clicks;
    } cases[] = {
        {{20, 10}, true},  {{40, 20}, true},  {{0, 0}, true},    // inside, the edges
        {{41, 10}, false}, {{20, 21}, false}, {{-1, 5}, false},  // beyond an edge
    };
    for (const Case& c : cases) {
        clicks.commands.clear();
        // The press is made at the release point even when that lies outside, since a direct call
        // does no hit testing. What differs between the cases is the position alone.
        button->OnLButtonDown(c.release);
        button->OnLButtonUp(c.release);
        EXPECT_EQ(clicks.commands.size(), c.clicks ? 1u : 0u) << c.release.x << "," << c.release.y;
    }
    button->SetCommandId(0);
    clicks.commands.clear();
    button->OnLButtonUp({20, 10});
    EXPECT_TRUE(clicks.commands.empty());  // command id 0 sends nothing
}

TEST_F(ButtonTest, AClickThroughTheLoopCapturesThenClicks) {
    button->SetCommandId(5);
    ui::SendMouse(button->GetWindow(), ui::MouseAction::kLeftDown, {4, 4});
    RouteWaiting(*dialog);
    EXPECT_TRUE(button->IsPressed());
    // Masked, because the enabled bit and possibly others are set alongside the pressed one.
    EXPECT_EQ(button->VisualState() & CGenericButton::kStatePressed, CGenericButton::kStatePressed);
    ui::SendMouse(button->GetWindow(), ui::MouseAction::kLeftUp, {4, 4});
    RouteWaiting(*dialog);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(clicks.commands, (std::vector<int32_t>{5}));
}

TEST_F(ButtonTest, VisualStateBitsAndTheDefaultButtonsLook) {
    EXPECT_EQ(button->VisualState(), CGenericButton::kStateEnabled);
    button->SetHot(true);
    // Enabled is bit 1 and hot is bit 16, so both give 17, and disabling below leaves the hot bit
    // alone at 16.
    EXPECT_EQ(button->VisualState(), 17);
    button->Enable(false);
    EXPECT_EQ(button->VisualState(), 16);
    button->Enable(true);
    EXPECT_FALSE(button->IsEmphasized());
    button->SetDefault(true);
    EXPECT_TRUE(button->IsEmphasized());
    auto canvas = ui::Canvas::Create(4, 4);
    WinControlDC surface(nullptr, canvas.get());
    // Lightening takes v to (288 * v + 3584) >> 8: 96 gives 122, 122 gives 151, which is 0x97 in
    // each channel.
    uint32_t focus = 0;
    // Default and not focused: 96 lightened twice (122, then 151).
    EXPECT_EQ(*button->GetFocusColor(focus, surface), 0x979797u);
    EXPECT_EQ(button->GetStyleValue(), 1);  // centred caption
    EXPECT_EQ(button->GetTooltipText(), u"Open");
}

TEST_F(ButtonTest, AHeldAutoRepeatButtonRepeatsAfterHalfASecondUntilReleased) {
    button->SetAutoRepeat(true);
    // The press below is a direct handler call, so the test takes the mouse capture itself first.
    button->Capture();
    button->OnLButtonDown({});
    EXPECT_EQ(button->steps, 1);
    ui::test::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(button->steps, 1);  // no repeat before 500 ms
    ASSERT_TRUE(
        ui::test::PumpUntil([&] { return button->steps >= 3; }, std::chrono::milliseconds(2000)));
    button->OnLButtonUp({});
    // Read after the release rather than assumed to be 3, because more ticks may have come before
    // the wait noticed the third step.
    const int held = button->steps;
    ui::test::PumpFor(std::chrono::milliseconds(250));
    EXPECT_EQ(button->steps, held);

    // Disabled while held: the next tick ends the repeat.
    button->OnLButtonDown({});
    // One step is the direct press and the second a repeat, so the repeat is known to be running
    // when the button is disabled.
    ASSERT_TRUE(ui::test::PumpUntil([&] { return button->steps >= held + 2; },
                                    std::chrono::milliseconds(2000)));
    button->Enable(false);
    // Leaves time for the tick that notices the disabled state; the count is taken only after it
    // and must then stand still.
    ui::test::PumpFor(std::chrono::milliseconds(150));
    const int stopped = button->steps;
    ui::test::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(button->steps, stopped);
}

TEST_F(ButtonTest, CaptionsAreUpperCasedWithoutAnImageAndWithOneOnlyInStyleFour) {
    struct Case {
        int64_t image;
        int32_t faceStyle;
        bool upper;
        std::u16string drawn;
    } cases[] = {
        {0, 0, true, u"OPEN"},     {0, 4, true, u"OPEN"},     {0, 0, false, u"Open"},
        {10001, 0, true, u"Open"}, {10001, 4, true, u"OPEN"}, {10001, 4, false, u"Open"},
    };
    auto canvas = ui::Canvas::Create(60, 30);
    for (const Case& c : cases) {
        button->SetImage(c.image);
        button->SetFaceStyle(c.faceStyle);
        button->SetUpperCase(c.upper);
        // A new recorder for each case, so it holds this paint's text alone; the size check guards
        // the index below.
        TextRecorder surface(button, canvas.get());
        button->Paint(surface);
        ASSERT_EQ(surface.texts.size(), 1u);
        EXPECT_EQ(surface.texts[0], c.drawn) << c.image << " style " << c.faceStyle;
    }
}

// On the raised faces an enabled caption in the theme's text colour (173) read as nearly the
// disabled one (144): it is a step lighter there. Flat, oval and rounded faces keep it.
TEST_F(ButtonTest, EnabledCaptionsOnRaisedFacesAreLighterThanDisabledOnes) {
    struct Case {
        int32_t faceStyle;
        bool enabled;
        uint32_t color;
    } cases[] = {
        {0, true, 0xD0D0D0},   // 173 lightened: (288 * 173 + 3584) >> 8 = 208
        {2, true, 0xD0D0D0},   // the same raised face, plain
        {0, false, 0x909090},  // the disabled text colour, 144
        {1, true, 0xADADAD},  {3, true, 0xADADAD}, {4, true, 0xADADAD}, {4, false, 0x909090},
    };
    auto canvas = ui::Canvas::Create(60, 30);
    for (const Case& c : cases) {
        button->SetFaceStyle(c.faceStyle);
        // Set in every case, or the disabled state of one would carry over into the next.
        button->Enable(c.enabled);
        TextRecorder surface(button, canvas.get());
        button->Paint(surface);
        ASSERT_EQ(surface.colors.size(), 1u);
        EXPECT_EQ(surface.colors[0], c.color) << "style " << c.faceStyle << " " << c.enabled;
    }
}

TEST_F(ButtonTest, FacesPaintInsideTheirRectangle) {
    auto canvas = ui::Canvas::Create(40, 20);
    for (const int32_t style : {0, 1, 2, 3, 4}) {
        // Refilled for each style with a colour that marks untouched pixels: 2, 2 lies outside the
        // face rectangle and must keep it, 20, 10 is its centre and must lose it.
        canvas->FillRect(0, 0, 40, 20, ui::CanvasColor{1, 2, 3});
        button->SetFaceStyle(style);
        button->SetFaceShape(style == 4 ? 0 : 7);
        WinControlDC surface(button, canvas.get());
        button->PaintFace(surface, {5, 5, 35, 15}, true, nullptr);
        EXPECT_EQ(canvas->PixelAt(2, 2), (ui::CanvasColor{1, 2, 3})) << style;
        EXPECT_NE(canvas->PixelAt(20, 10), (ui::CanvasColor{1, 2, 3})) << style;
    }
}

TEST(DialogButtonsTest, OkAndCancelStandInTheBottomStripFromTheRightEdge) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    class ButtonDialog : public TestDialog {
    public:
        using TestDialog::TestDialog;
        // Makes the dialog itself the parent of the buttons, which is why they are found as its
        // children 0 and 1, in the order they are added.
        CGenericContainer* GetButtonContainer() override { return this; }
        void CreateControls() override {
            AddOKButton();
            AddCancelButton();
        }
    } dialog(&log);
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Buttons", false));
    dialog.SetSizeAndPlace(400, 200, false);
    DropWaiting();
    dialog.LayoutButtonBar(nullptr, false);
    CGenericControl* ok = dialog.GetChild(0);
    CGenericControl* cancel = dialog.GetChild(1);
    // Client 400 x 200: the strip is 157..200 from 20 to 380; Cancel (added last) at the
    // right edge, OK 5 further left; both stretched less their inner margin of 1.
    EXPECT_EQ(cancel->GetRect(), (UiRect{290, 158, 380, 199}));
    // Cancel's left edge 290 less the gap of 5 gives 285, and a width of 90 gives 195.
    EXPECT_EQ(ok->GetRect(), (UiRect{195, 158, 285, 199}));
    EXPECT_TRUE(static_cast<CPushButton*>(ok)->IsDefault());
    // Clicking OK ends the dialog with 1 when it agrees.
    ok->OnClick();
    // The cast reaches the overload that takes a point. The dialog is a local object, so its
    // result can still be read after it has ended.
    static_cast<COKButton*>(ok)->OnClick(UiPoint{});
    EXPECT_EQ(dialog.GetResult(), 1);
    DropWaiting();
}

TEST(DialogButtonsTest, AButtonBarIsAStretchedUntitledGroupMadeInsideAnyBarBefore) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    dialog.CreateButtonBar();
    auto* outer = dynamic_cast<CFilterParamGroup*>(dialog.GetButtonBar());
    ASSERT_NE(outer, nullptr);
    // A second call nests: the new bar becomes a child of the current one and takes its place as
    // the bar GetButtonBar returns.
    dialog.CreateButtonBar();
    auto* inner = dynamic_cast<CFilterParamGroup*>(dialog.GetButtonBar());
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(outer->GetParent(), &dialog);
    EXPECT_EQ(inner->GetParent(), outer);
    for (CFilterParamGroup* bar : {outer, inner}) {
        EXPECT_TRUE(bar->GetText().empty());
        EXPECT_EQ(bar->GetStyle(), 2);
        EXPECT_EQ(bar->GetHAlign(), 4);
        EXPECT_EQ(bar->GetVAlign(), 4);
        EXPECT_EQ(bar->GetInnerMargin(), 0);
        EXPECT_EQ(bar->GetMarginLeft() + bar->GetMarginTop() + bar->GetMarginRight() +
                      bar->GetMarginBottom(),
                  0);
        EXPECT_EQ(bar->GetCaptionHeight(), 0);
    }
}

TEST(DialogButtonsTest, InsetButtonsStandBelowTheCaptionOfTheirBar) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    class BarDialog : public TestDialog {
    public:
        using TestDialog::TestDialog;
        // The bar has to come first: it receives the title, and the buttons added after it become
        // its children.
        void CreateControls() override {
            CreateButtonBar();
            GetButtonBar()->SetText(title);
            AddOKButton();
            AddCancelButton();
        }
        const char16_t* title = u"";
    };
    struct Case {
        const char16_t* title;
        UiRect cancel;
        UiRect ok;
    };
    // Client 400 x 200; the bar stretches over it and the insets (10, 4, -10, -4) give the
    // area 10..390 x 4..196, whose top moves down by a titled style-2 caption of 26. Cancel
    // stands at the right edge, OK 90 + 5 further left, both less their inner margin of 1
    // at top and bottom.
    const Case cases[] = {
        {u"", {300, 5, 390, 195}, {205, 5, 295, 195}},
        {u"Actions", {300, 31, 390, 195}, {205, 31, 295, 195}},
    };
    for (const Case& c : cases) {
        BarDialog dialog(&log);
        // Must be set before CreateModeless, as CreateControls reads it while the controls are
        // made.
        dialog.title = c.title;
        ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Bar", false));
        dialog.SetSizeAndPlace(400, 200, false);
        DropWaiting();
        // Signed offsets added to the bar's edges, so right and bottom are negative: 400 - 10 =
        // 390 and 200 - 4 = 196. The buttons' top is 4 + 1 = 5 untitled and 4 + 26 + 1 = 31
        // titled.
        const UiRect insets{10, 4, -10, -4};
        dialog.LayoutDialog(2, 0, &insets, false);
        CGenericContainer* bar = dialog.GetButtonBar();
        EXPECT_EQ(bar->GetRect(), (UiRect{0, 0, 400, 200}));
        ASSERT_NE(bar->GetChild(1), nullptr);
        EXPECT_EQ(bar->GetChild(1)->GetRect(), c.cancel) << "cancel, titled " << (c.title[0] != 0);
        EXPECT_EQ(bar->GetChild(0)->GetRect(), c.ok) << "ok";
        dialog.EndDialog(2);
        DropWaiting();
    }
}

}  // namespace
}  // namespace qv::controls::test
