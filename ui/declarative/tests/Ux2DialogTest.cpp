// A declarative dialog's backer: content built once the window is made, placed over the
// client area, hidden parts left where they were, disabled parts kept disabled.

#include <gtest/gtest.h>

#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace ux2::test {
namespace {

namespace ui = qv::platform;

class SampleDialog : public Dialog {
public:
    bool construct() override {
        ++constructs;
        const std::shared_ptr<Stack> root = backer->root->stack;
        hiddenRow = root->AddStack(Stack::kRow);
        hiddenRow->UseOwnContainer();
        hiddenRow->AddButton(u"Hidden")->SetFixedSize(60, 20);
        hiddenRow->SetHidden(true);
        const std::shared_ptr<Stack> row = root->AddStack(Stack::kRow);
        row->AddBlank(10);
        shown = row->AddButton(u"Shown");
        shown->SetFixedSize(80, 28);
        off = row->AddButton(u"Off");
        off->SetFixedSize(50, 28);
        off->SetDisabled(true);
        off->ApplyDisabled();
        box = row->AddCheckbox(&checked);
        box->SetFixedSize(28, 28);
        label = row->AddLabel(u"Tick");
        label->SetMinHeight(28);
        shown->OnClick([this] { ++clicks; });
        return true;
    }
    int constructs = 0;
    int clicks = 0;
    int32_t checked = 0;
    std::shared_ptr<Stack> hiddenRow;
    std::shared_ptr<Button> shown, off;
    std::shared_ptr<Checkbox> box;
    std::shared_ptr<Label> label;
};

class Ux2DialogTest : public WidgetTest {
protected:
    // Runs the dialog with its client area at exactly 300 x 100 and hands it to the check.
    void Run(const std::function<void(Dialog::BackerDialog&)>& check) {
        dialog.CreateBacker(300, 100, nullptr);
        After(20, [&] {
            Dialog::BackerDialog& backer = *dialog.GetBacker();
            backer.SetSizeAndPlace(300, 100, false);
            backer.RefreshAll();
            check(backer);
        });
        dialog.ShowModal(nullptr, u"Sample", 0);
    }
    SampleDialog dialog;
};

TEST_F(Ux2DialogTest, HiddenPartsAreNeitherPlacedNorShownAndTheRestIsPlacedInOrder) {
    Run([&](Dialog::BackerDialog& backer) {
        auto* hidden = FindControl<Button::BackerButton>(backer, u"Hidden");
        ASSERT_NE(hidden, nullptr);
        EXPECT_EQ(hidden->GetRect(), (UiRect{}));  // never moved
        EXPECT_FALSE(ui::IsWindowVisible(hidden->GetWindow()));
        // The column: the hidden row keeps its 20 (hiding only skips the placing), the shown
        // row is 28 high: its buttons' maximum; the label takes the rest of the row.
        EXPECT_EQ(dialog.shown->GetControl()->GetRect(), (UiRect{10, 20, 90, 48}));
        EXPECT_EQ(dialog.off->GetControl()->GetRect(), (UiRect{90, 20, 140, 48}));
        EXPECT_EQ(dialog.box->GetControl()->GetRect(), (UiRect{140, 20, 168, 48}));
        EXPECT_EQ(dialog.label->GetControl()->GetRect(), (UiRect{168, 20, 300, 48}));
        EXPECT_TRUE(ui::IsWindowVisible(dialog.shown->GetControl()->GetWindow()));
        backer.EndWithCancel();
    });
    EXPECT_EQ(dialog.constructs, 1);
}

TEST_F(Ux2DialogTest, ShowingAgainAppliesVisibilityAndTheDisabledFlagSurvivesEnabling) {
    Run([&](Dialog::BackerDialog& backer) {
        dialog.hiddenRow->SetHidden(false);
        backer.RefreshVisibility();
        backer.LayoutAndPlace();
        auto* hidden = FindControl<Button::BackerButton>(backer, u"Hidden");
        EXPECT_TRUE(ui::IsWindowVisible(hidden->GetWindow()));
        EXPECT_EQ(hidden->GetRect(), (UiRect{0, 0, 60, 20}));
        // The library enables every control on activation; the element stays disabled.
        backer.EnableChildren(true);
        EXPECT_FALSE(dialog.off->GetControl()->IsEnabled());
        EXPECT_TRUE(dialog.shown->GetControl()->IsEnabled());
        backer.EndWithCancel();
    });
}

TEST_F(Ux2DialogTest, ClicksReachTheButtonsCallbackAndTheBoxAndALinkedLabelForwardsThem) {
    Run([&](Dialog::BackerDialog& backer) {
        // One click at a time: the loop reads where the cursor is when it routes a click.
        Click(dialog.shown->GetControl());
        After(20, [&] { Click(dialog.box->GetControl()); });
        After(60, [&] {
            EXPECT_EQ(dialog.clicks, 1);
            EXPECT_EQ(dialog.checked, 1);
            // Unlinked, the label takes no click; linked, it passes one to the box.
            dialog.label->GetControl()->OnLButtonUp({2, 2});
            EXPECT_EQ(dialog.checked, 1);
            static_cast<Label::BackerLabel*>(dialog.label->GetControl())->link = dialog.box;
            dialog.label->GetControl()->OnLButtonUp({2, 2});
            EXPECT_EQ(dialog.checked, 0);
            dialog.label->GetControl()->OnLButtonUp({-1, 2});  // outside: nothing
            EXPECT_EQ(dialog.checked, 0);
            backer.EndWithOK();
        });
    });
    EXPECT_EQ(dialog.GetBacker()->GetResult(), 1);
}

TEST_F(Ux2DialogTest, WithoutABackerThereIsNothingToShow) {
    SampleDialog bare;
    EXPECT_FALSE(bare.ShowModal(nullptr, u"None", 0));
    bare.Close();  // nothing to end
    EXPECT_EQ(bare.constructs, 0);
}

}  // namespace
}  // namespace ux2::test
