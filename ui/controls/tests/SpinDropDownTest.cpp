/*
 * Tests a control with a back, a forward and an arrow button that steps through values supplied by
 * a subclass. The subclass here is a counter; the buttons ask it whether a step is possible before
 * they make one, and their enabled states come from the same answers. A test calls Open first,
 * which builds a dialog around the counter and gives it its rectangle, and then presses the
 * buttons through their mouse handlers.
 */
#include <gtest/gtest.h>

#include "ui/controls/CMenuButton.h"
#include "ui/controls/CSpinDropDown.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// Steps a value through 0 .. last.
class CounterSpin : public CSpinDropDown {
public:
    CounterSpin(CGenericContainer* parent, int32_t lastValue)
        : CSpinDropDown(parent, u"", nullptr), last(lastValue) {}
    // Neither step checks the limits. The count stays within 0 and last because the buttons ask
    // CanStepForward or CanStepBack first.
    void StepForward() override { ++value; }
    void StepBack() override { --value; }
    bool CanStepForward() override { return value < last; }
    bool CanStepBack() override { return value > 0; }
    int32_t value = 0;
    int32_t last;
};

class SpinDropDownTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, since the tests need different last values.
    void Open(int32_t last) {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
        dialog->extraControls.push_back([this, last](TestDialog& d) {
            spin = static_cast<CounterSpin*>(d.AddChildOrDelete(new CounterSpin(&d, last)));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Spin", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        spin->SetRect({10, 10, 130, 30});
        DropWaiting();
    }
    void TearDown() override {
        // The dialog owns the spin and writes to the log, so it goes while the log still exists;
        // spin must not be used afterwards.
        dialog.reset();
        DropWaiting();
    }
    void Click(CSpinDropDownButton* b) {
        b->OnLButtonDown({3, 3});
        b->OnLButtonUp({3, 3});
    }
    std::vector<bool> States() {
        return {spin->GetBackButton()->IsEnabled(), spin->GetForwardButton()->IsEnabled(),
                spin->GetArrowButton()->IsEnabled()};
    }
    Log log;
    CounterSpin* spin = nullptr;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(SpinDropDownTest, TheStepButtonsSplitTheCaptionAreaBackLeftForwardRight) {
    Open(2);
    // The arrow is a square of the height, 20, at the right, which leaves 10 to 110. The middle is
    // 60: back ends there and forward runs from 61 to 109.
    EXPECT_EQ(spin->GetBackButton()->GetRect(), (UiRect{10, 10, 60, 30}));
    EXPECT_EQ(spin->GetForwardButton()->GetRect(), (UiRect{61, 10, 109, 30}));
    EXPECT_EQ(spin->GetArrowButton()->GetRect(), (UiRect{110, 10, 130, 30}));
    spin->SetContentInset(2);
    spin->SetButtonsFaceStyle(4);
    spin->SetRect({10, 10, 130, 30});
    // mid = (10 + 110 + 4) / 2 = 62; a face style above 0 widens each by one.
    EXPECT_EQ(spin->GetBackButton()->GetRect(), (UiRect{10, 10, 63, 30}));
    // Forward starts at 62 + 1 = 63, and its right edge moves from 109 to 110.
    EXPECT_EQ(spin->GetForwardButton()->GetRect(), (UiRect{63, 10, 110, 30}));
    EXPECT_EQ(spin->GetBackButton()->GetHAlign(), 99);
    EXPECT_EQ(spin->GetArrowButton()->GetVAlign(), 99);
}

TEST_F(SpinDropDownTest, ClicksStepWhilePossibleAndTheButtonsFollowTheEnds) {
    Open(2);
    // At 0 only forward is possible. The arrow stays enabled as long as there is a step in either
    // direction.
    spin->UpdateButtonStates();
    EXPECT_EQ(States(), (std::vector<bool>{false, true, true}));
    Click(spin->GetForwardButton());
    Click(spin->GetForwardButton());
    EXPECT_EQ(spin->value, 2);
    spin->UpdateButtonStates();
    EXPECT_EQ(States(), (std::vector<bool>{true, false, true}));
    spin->GetForwardButton()->Step();  // at the end: nothing
    EXPECT_EQ(spin->value, 2);
    Click(spin->GetBackButton());
    EXPECT_EQ(spin->value, 1);
    // An auto-repeat button steps on the press, not on the click.
    spin->GetBackButton()->SetAutoRepeat(true);
    spin->GetBackButton()->OnLButtonDown({3, 3});
    EXPECT_EQ(spin->value, 0);
    spin->GetBackButton()->OnLButtonUp({3, 3});
    EXPECT_EQ(spin->value, 0);
    spin->Enable(false);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
}

TEST_F(SpinDropDownTest, ASpinThatCannotStepDisablesAllThreeButtons) {
    Open(0);
    // With last at 0 neither direction is open, so even enabling the control outright leaves its
    // buttons disabled.
    spin->Enable(true);
    EXPECT_FALSE(spin->HasSteps());
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace qv::controls::test
