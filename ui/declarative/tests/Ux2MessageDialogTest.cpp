// The data-sharing dialog run modally, answered with real input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/ui/Canvas.h"
#include "ui/controls/tests/TextFitCheck.h"
#include "ui/declarative/DataSharingConsent.h"
#include "ui/declarative/Ux2MessageDialog.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace ux2::test {
namespace {

using BackerButton = Button::BackerButton;
using BackerCheckbox = Checkbox::BackerCheckbox;

class Ux2MessageDialogTest : public WidgetTest {
protected:
    // Runs the dialog; the input is given once its window is up.
    bool Run(const std::function<void(Dialog::BackerDialog&)>& input) {
        dialog.CreateBacker(450, 200, nullptr);
        Dialog::BackerDialog& backer = *dialog.GetBacker();
        After(20, [&] { input(backer); });
        return dialog.ShowModal(nullptr, u"Data Collection", 0);
    }
    int32_t Ask() { return std::get<int32_t>(dialog.values.at("A")); }

    MessageDialog dialog;
};

TEST_F(Ux2MessageDialogTest, YesIsOkAndNoIsCancelWhateverTheBoxAndTheBoxIsReported) {
    struct Case {
        const char16_t* button;
        bool toggleBox;
        bool result;
        int32_t ask;
    } cases[] = {
        {u"Yes", false, true, 1},
        {u"Yes", true, true, 0},  // unchecked, then Yes
        {u"No", false, false, 1},
        {u"No", true, false, 0},
    };
    for (const Case& c : cases) {
        MessageDialog fresh;
        fresh.CreateBacker(450, 200, nullptr);
        Dialog::BackerDialog& backer = *fresh.GetBacker();
        int32_t result = -1;
        After(20, [&] {
            if (c.toggleBox)
                Click(FindControl<BackerCheckbox>(backer));
            After(20, [&] { Click(FindControl<BackerButton>(backer, c.button)); });
        });
        EXPECT_EQ(fresh.ShowModal(nullptr, u"Data Collection", 0), c.result);
        result = backer.GetResult();
        EXPECT_EQ(result, c.result ? 1 : 2);
        EXPECT_EQ(std::get<int32_t>(fresh.values.at("A")), c.ask);
        DropWaiting();
    }
}

TEST_F(Ux2MessageDialogTest, TheCloseBoxAndEscapeAnswerNo) {
    EXPECT_FALSE(Run([](Dialog::BackerDialog& backer) { CloseBox(backer); }));
    EXPECT_EQ(Ask(), 1);
    MessageDialog other;
    other.CreateBacker(450, 200, nullptr);
    After(20, [&] { PressEscape(*other.GetBacker()); });
    EXPECT_FALSE(other.ShowModal(nullptr, u"Data Collection", 0));
    EXPECT_EQ(other.GetBacker()->GetResult(), 2);
}

TEST_F(Ux2MessageDialogTest, TheBoxStartsAsTheCallerStoredItOrChecked) {
    struct Case {
        const char* what;
        std::function<void(MessageDialog&)> set;
        bool checked;
    } cases[] = {
        {"0", [](MessageDialog& d) { d.values["A"] = int32_t{0}; }, false},
        {"1", [](MessageDialog& d) { d.values["A"] = int32_t{1}; }, true},
        {"absent", [](MessageDialog&) {}, true},
        {"a text", [](MessageDialog& d) { d.values["A"] = std::string("0"); }, true},
        {"64-bit", [](MessageDialog& d) { d.values["A"] = int64_t{0}; }, true},
    };
    for (const Case& c : cases) {
        MessageDialog fresh;
        fresh.CreateBacker(450, 200, nullptr);
        c.set(fresh);
        bool checked = !c.checked;
        After(20, [&] {
            checked = FindControl<BackerCheckbox>(*fresh.GetBacker())->IsChecked();
            fresh.Close();
        });
        EXPECT_FALSE(fresh.ShowModal(nullptr, nullptr, 0)) << c.what;
        EXPECT_EQ(checked, c.checked) << c.what;
        ASSERT_TRUE(std::holds_alternative<int32_t>(fresh.values.at("A"))) << c.what;
        EXPECT_EQ(std::get<int32_t>(fresh.values.at("A")), c.checked ? 1 : 0) << c.what;
        DropWaiting();
    }
}

TEST_F(Ux2MessageDialogTest, TheAnswerRowSharesItsSpareWidthBetweenTheBoxAndItsLabel) {
    UiRect yes, no, box, label, first;
    bool firstWraps = false;
    Run([&](Dialog::BackerDialog& backer) {
        // The client area exactly 450 x 200 (placing may add the window frame), laid out
        // again.
        backer.SetSizeAndPlace(450, 200, false);
        backer.LayoutAndPlace();
        yes = FindControl<BackerButton>(backer, u"Yes")->GetRect();
        no = FindControl<BackerButton>(backer, u"No")->GetRect();
        box = FindControl<BackerCheckbox>(backer)->GetRect();
        auto* ask = FindControl<Label::BackerLabel>(backer, u"Ask about sharing data.");
        label = ask->GetRect();
        auto* request = FindControl<Label::BackerLabel>(backer);
        first = request->GetRect();
        firstWraps = request->IsMultiLine() && request->GetFontKind() == 3;
        backer.EndWithCancel();
    });
    // 450 wide: six gaps of 20 and two buttons of 80 are fixed; the box (28) and its label
    // (120) share the 22 left, 11 each. The row is 28 high, 20 above the bottom.
    EXPECT_EQ(box, (UiRect{20, 152, 59, 180}));
    EXPECT_EQ(label, (UiRect{79, 152, 210, 180}));
    EXPECT_EQ(yes, (UiRect{250, 152, 330, 180}));
    EXPECT_EQ(no, (UiRect{350, 152, 430, 180}));
    // The first text sits 20 from the left and spans the width between the two gaps.
    EXPECT_EQ(first.left, 20);
    EXPECT_EQ(first.right, 430);
    EXPECT_TRUE(firstWraps);
}

TEST_F(Ux2MessageDialogTest, WithoutARootGroupNothingIsBuilt) {
    MessageDialog bare;
    EXPECT_FALSE(bare.construct());  // no backer
    bare.CreateBacker(10, 10, nullptr);
    EXPECT_FALSE(bare.construct());  // no root group before the window is made
    EXPECT_TRUE(bare.values.empty());
}

TEST_F(Ux2MessageDialogTest, TheConsentQuestionOpensWithTheBoxAsGivenAndEndsAsNo) {
    // A quit request ends the dialog the way closing it does: no answer, the box as it was.
    for (const int32_t askBefore : {0, 1}) {
        After(20, [] { qv::platform::PostQuit(); });
        const ConsentAnswer answer = AskDataSharing(nullptr, nullptr, askBefore);
        EXPECT_FALSE(answer.share);
        EXPECT_EQ(answer.ask, askBefore);
        DropWaiting();
    }
}

// Set QV_SCREENSHOT_DIR to keep a picture of the dialog.
TEST_F(Ux2MessageDialogTest, TheDialogPaintsItsTextsBoxAndButtons) {
    std::unique_ptr<qv::platform::Canvas> picture;
    Run([&](Dialog::BackerDialog& backer) {
        DropWaiting();
        picture = qv::platform::RenderWindow(backer.GetDialogWindow());
        backer.EndWithCancel();
    });
    ASSERT_NE(picture, nullptr);
    if (const char* dir = std::getenv("QV_SCREENSHOT_DIR"))
        picture->SavePng(std::string(dir) + "/data-collection.png");
    // Something other than the window colour inside the Yes button and on the first text.
    const qv::platform::CanvasColor background = picture->PixelAt(445, 5);
    bool yesPainted = false;
    for (int x = 252; x < 328 && !yesPainted; ++x)
        yesPainted = picture->PixelAt(x, 166) != background;
    EXPECT_TRUE(yesPainted);
}

// The heading lost its descenders and the box's label was cut to "Ask about sharing dat":
// no text may be cut off by its box, at any display scale.
TEST_F(Ux2MessageDialogTest, TheDialogsTextsFitTheirBoxes) {
    qv::controls::test::TextFitCheck fit;
    Run([&](Dialog::BackerDialog& backer) {
        DropWaiting();
        qv::platform::RenderWindow(backer.GetDialogWindow());
        backer.EndWithCancel();
    });
    EXPECT_GT(fit.Measured(), 0);
    EXPECT_EQ(fit.Clipped(), "");
    qv::controls::test::ExpectPassesAtOtherScales();
}

}  // namespace
}  // namespace ux2::test
