/*
 * Drives an edit box with a drop-down list through its key, focus and click handlers and checks
 * the list, the selection and the text after each step. The fixture builds a modeless dialog, adds
 * the control while the dialog is created, and fills it with Abc, aXb and abd. Tests set the box's
 * text and send a key-up, since the key-up is what filters and opens the list. Closing the list,
 * by whatever way the tests try, brings the full set of names back. The last test leaves the keys
 * aside and checks sorting and the bounded copy into a caller's buffer.
 */
#include <gtest/gtest.h>

#include "ui/controls/CEditDropDown.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

class EditDropDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
        // dropDown stays null until this callback runs, and it is used right after CreateModeless,
        // so the callback must be registered before that call.
        dialog->extraControls.push_back([this](TestDialog& d) {
            dropDown = static_cast<CEditDropDown*>(
                d.AddChildOrDelete(new CEditDropDown(&d, u"", nullptr)));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Names", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        dropDown->SetRect({10, 10, 170, 30});
        for (const char16_t* name : {u"Abc", u"aXb", u"abd"})
            dropDown->AddItem(name);
        box = dropDown->GetTextBox();
        DropWaiting();
    }
    void TearDown() override {
        dialog.reset();
        DropWaiting();
    }
    // Types the text as the last key of a key press.
    void Type(const char16_t* text) {
        box->SetText(text);
        // Any key code serves here as long as it is not one of those the box treats specially,
        // such as 13, 27, 38 or 40.
        box->OnKeyUp('X');
    }
    std::vector<std::u16string> Items() {
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < dropDown->GetItemCount(); ++i)
            out.push_back(dropDown->GetItemText(i));
        return out;
    }
    using Names = std::vector<std::u16string>;
    Log log;
    CEditDropDown* dropDown = nullptr;
    CEditDropDownTextBox* box = nullptr;
    // Declared after log, which it points to, so it is destroyed first even if TearDown has not
    // reset it.
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(EditDropDownTest, TypingNarrowsTheListToThePrefixAndNoMatchRestoresEveryName) {
    EXPECT_EQ(box->GetRect(), (UiRect{9, 11, 149, 29}));  // the caption area, less a pixel
    struct Case {
        const char16_t* typed;
        Names shown;
        bool open;
    } cases[] = {
        {u"ab", {u"Abc", u"abd"}, true},
        {u"AB", {u"Abc", u"abd"}, true},
        {u"a", {u"Abc", u"aXb", u"abd"}, true},
        {u"abz", {u"Abc", u"aXb", u"abd"}, false},
        {u"abd", {u"abd"}, true},
        {u"", {u"Abc", u"aXb", u"abd"}, true},
        {u"abcd", {u"Abc", u"aXb", u"abd"}, false},
    };
    // The cases share one box, so their order matters: "abd" follows a text without a match and
    // must filter the full list again, and "abcd" must close the list that the empty text opened.
    for (const Case& c : cases) {
        Type(c.typed);
        // Only the first typed character goes into the failure message; for the empty text that is
        // its terminating zero.
        EXPECT_EQ(Items(), c.shown) << std::string(c.typed, c.typed + 1);
        EXPECT_EQ(!dropDown->IsClosed(), c.open);
        EXPECT_EQ(dropDown->IsFiltered(), c.open);
    }
    EXPECT_FALSE(dialog->IsKeepCaptionActive());
    EXPECT_FALSE(dropDown->GetPopup().IsKeepCaptionActive());
}

TEST_F(EditDropDownTest, ArrowsMoveTheSelectionWithoutTouchingTheTextAndEnterTakesTheName) {
    Type(u"a");
    ASSERT_FALSE(dropDown->IsClosed());
    EXPECT_TRUE(box->OnKeyDown(40));
    EXPECT_TRUE(box->OnKeyUp(40));
    // Two Downs end on the second name, aXb, and the Up further on steps back to Abc.
    EXPECT_TRUE(box->OnKeyDown(40));
    EXPECT_TRUE(box->OnKeyUp(40));
    EXPECT_EQ(box->GetText(), u"a");
    // The key-ups left the selection where the arrows put it.
    ASSERT_NE(dropDown->GetList()->GetSelectedItem(), nullptr);
    EXPECT_EQ(dropDown->GetList()->GetSelectedItem()->GetName(), u"aXb");
    EXPECT_TRUE(box->OnKeyDown(38));
    box->OnKeyUp(38);
    EXPECT_EQ(dropDown->GetList()->GetSelectedItem()->GetName(), u"Abc");
    EXPECT_TRUE(box->OnKeyDown(13));
    EXPECT_EQ(box->GetText(), u"Abc");
    EXPECT_TRUE(dropDown->IsClosed());
    // The Enter key's release does not open the list again.
    box->OnKeyUp(13);
    EXPECT_TRUE(dropDown->IsClosed());
    // "a" matched all three names, so this checks that taking one of them leaves the others in the
    // list.
    EXPECT_EQ(Items(), (Names{u"Abc", u"aXb", u"abd"}));
}

TEST_F(EditDropDownTest, KeysOnAClosedListAndEscape) {
    // With the list closed, Enter and Escape return false, while Up returns true although it
    // changes nothing.
    EXPECT_FALSE(box->OnKeyDown(13));
    EXPECT_FALSE(box->OnKeyDown(27));
    EXPECT_TRUE(box->OnKeyDown(38));  // Up: nothing else
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_FALSE(box->OnKeyDown(65));
    EXPECT_TRUE(box->OnKeyDown(40));  // Down opens it
    EXPECT_FALSE(dropDown->IsClosed());
    box->OnKeyUp(40);
    EXPECT_FALSE(dropDown->IsClosed());
    Type(u"ab");
    EXPECT_TRUE(box->OnKeyDown(27));
    EXPECT_TRUE(dropDown->IsClosed());
    box->OnKeyUp(27);
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_EQ(Items(), (Names{u"Abc", u"aXb", u"abd"}));
    // Escape keeps what was typed, unlike Enter, which replaces it with the selected name.
    EXPECT_EQ(box->GetText(), u"ab");
    // Losing the focus or a click elsewhere closes the list and restores every name.
    Type(u"ab");
    box->OnFocusChanged(false);
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_EQ(Items().size(), 3u);
    Type(u"ab");
    box->OnOutsideClick();
    EXPECT_TRUE(dropDown->IsClosed());
    EXPECT_EQ(Items().size(), 3u);
}

TEST_F(EditDropDownTest, SortingIsByCodeUnitsAndTheBufferGetsSizeLessOneCharacters) {
    dropDown->ClearItems();
    EXPECT_EQ(dropDown->GetItemCount(), 0);
    for (const char16_t* name : {u"b", u"B", u"ab", u"a", u"b"})
        dropDown->AddItem(name);
    dropDown->SortItems();
    // Upper case sorts first because u'B' is 0x42 and u'a' is 0x61; a prefix comes before the
    // longer name, and the duplicate "b" is kept.
    EXPECT_EQ(Items(), (Names{u"B", u"a", u"ab", u"b", u"b"}));
    // An index past the end gives an empty text.
    EXPECT_EQ(dropDown->GetItemText(9), u"");

    char16_t buffer[10];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    dropDown->CopyTextToBuffer();  // no buffer yet: nothing
    dropDown->SetText(u"Portrait soft");
    EXPECT_EQ(dropDown->GetText(), u"Portrait soft");
    dropDown->SetTextBuffer(buffer, 10);
    dropDown->CopyTextToBuffer();
    // Size 10 leaves room for nine characters and the terminator, so "Portrait soft" is cut just
    // after the space.
    EXPECT_EQ(std::u16string(buffer), u"Portrait ");
    dropDown->SetTextBuffer(buffer, 0);
    buffer[0] = u'#';
    dropDown->CopyTextToBuffer();
    // With size 0 not even a terminator is written.
    EXPECT_EQ(buffer[0], u'#');
}

}  // namespace
}  // namespace qv::controls::test
