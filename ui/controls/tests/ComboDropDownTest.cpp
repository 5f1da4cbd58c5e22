/*
 * Exercises a drop-down whose caption is covered by a selection button: the text it shows, how the
 * list opens and closes, and how hot, enabled and visible states pass between the two. The
 * drop-down is created as an extra control of a modeless dialog; the tests call its handlers
 * directly and read the button's text and the closed state.
 */
#include <gtest/gtest.h>

#include "ui/controls/CComboDropDown.h"
#include "ui/controls/CMenuButton.h"
#include "ui/controls/CSelectionButton.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

class FruitDropDown : public CComboDropDown {
public:
    explicit FruitDropDown(CGenericContainer* parent) : CComboDropDown(parent, u"", nullptr) {}
    void BuildList() override {
        // A list that already has entries is left alone; without this a second call would turn
        // three fruits into six.
        if (GetList() == nullptr || GetList()->root.GetChildCount() > 0)
            return;
        for (const char16_t* name : {u"Apple", u"Pear", u"Plum"})
            GetList()->root.AddChild(name, 0);
    }
};

class ComboDropDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
        // Registered before CreateModeless because creating the dialog runs it; dropDown is null
        // until then.
        dialog->extraControls.push_back([this](TestDialog& d) {
            dropDown = static_cast<FruitDropDown*>(d.AddChildOrDelete(new FruitDropDown(&d)));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Combo", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        dropDown->SetRect({10, 10, 130, 30});
        DropWaiting();
    }
    void TearDown() override {
        dialog.reset();
        DropWaiting();
    }
    // Declared before dialog, which is given its address, so it is destroyed after it.
    Log log;
    FruitDropDown* dropDown = nullptr;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(ComboDropDownTest, TheSelectionButtonCoversTheCaptionAndShowsTheChoiceOrTheDefault) {
    CSelectionButton* button = dropDown->GetSelectionButton();
    ASSERT_NE(button, nullptr);
    // The button ends 20 short of the drop-down's right edge: 130 - 20 = 110.
    EXPECT_EQ(button->GetRect(), (UiRect{10, 10, 110, 30}));
    EXPECT_EQ(button->GetStyleValue(), 0);
    button->SetDefaultText(u"(none)");
    button->UpdateCaption();
    EXPECT_EQ(button->GetText(), u"  (none)");
    // With nothing chosen yet, Down (40) takes the first entry; the wheel step of -1 then goes one
    // further, to Pear.
    EXPECT_TRUE(dropDown->OnKeyDown(40));
    EXPECT_EQ(button->GetText(), u"  Apple");
    dropDown->OnMouseWheel({}, -1);
    EXPECT_EQ(button->GetText(), u"  Pear");
    // A pick in the open list by the user shows it and closes the list.
    dropDown->ShowDropList(true);
    CTreeControl* list = dropDown->GetList();
    list->SetSelectedItem(list->root.GetChild(2), true, true);
    EXPECT_EQ(button->GetText(), u"  Plum");
    EXPECT_TRUE(dropDown->IsClosed());
}

TEST_F(ComboDropDownTest, AClickOnTheCaptionOpensTheListAndEitherButtonMakesTheDropDownHot) {
    CSelectionButton* button = dropDown->GetSelectionButton();
    button->OnLButtonDown({20, 5});
    button->OnLButtonUp({20, 5});
    EXPECT_FALSE(dropDown->IsClosed());
    EXPECT_TRUE(button->OnKeyDown(27));  // keys go on to the drop-down
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_FALSE(dropDown->IsHot());
    button->SetHot(true);
    EXPECT_TRUE(dropDown->IsHot());
    button->SetHot(false);
    // The selection button was set back first, so this result rests on the arrow button alone.
    dropDown->GetArrowButton()->SetHot(true);
    EXPECT_TRUE(dropDown->IsHot());
    dropDown->Enable(false);
    EXPECT_FALSE(button->IsEnabled());
    dropDown->Show(false);
    EXPECT_FALSE(button->IsVisible());
}

}  // namespace
}  // namespace qv::controls::test
