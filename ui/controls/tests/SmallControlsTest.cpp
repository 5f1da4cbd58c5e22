/*
 * Exercises the smaller controls: text boxes, progress bars, rich edits, static boxes, the
 * factories of a container, and the folder chooser. Tests that need a real window pass a function
 * to Open, which runs it while the dialog is being built, and then look at the native window the
 * control has got. The others use controls without a parent and read their state directly. Each
 * dialog writes to the fixture's log and is owned by the test body, so it is gone before the log.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/NativeControls.h"
#include "ui/controls/BrowseForFolder.h"
#include "ui/controls/CGenericProgress.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CRichEdit.h"
#include "ui/controls/CStaticBox.h"
#include "ui/controls/CSysInfoPushButton.h"
#include "ui/controls/CTextBox.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

class SmallControlsTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test makes controls without
    // the widget application.
    void SetUp() override { ASSERT_TRUE(ui::EnsureWidgetApplication()); }
    void TearDown() override { DropWaiting(); }
    // A dialog holding the controls the function adds, shown and active.
    std::unique_ptr<TestDialog> Open(std::function<void(TestDialog&)> add) {
        // The function must be in extraControls before CreateModeless, which is when the controls
        // are made. The pointers a test captures by reference are therefore set once Open returns.
        auto dialog = std::make_unique<TestDialog>(&log);
        dialog->extraControls.push_back(std::move(add));
        // Expected rather than asserted, because an assertion returns without a value and this
        // function has to return the dialog.
        EXPECT_TRUE(dialog->CreateModeless(nullptr, u"Small", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        ui::ActivateWindow(dialog->GetDialogWindow());
        DropWaiting();
        return dialog;
    }
    // Types one letter into the control through the dialog's routing.
    static void Type(TestDialog& dialog, CGenericControl* control, int32_t key) {
        ui::ActivateWindow(dialog.GetDialogWindow());
        // What showing and focusing left waiting is dropped in two steps, so that the routing at
        // the end deals with the key and not with leftovers.
        DropWaiting();
        control->TakeFocus();
        DropWaiting();
        ui::SendKey(control->GetWindow(), key, true);
        RouteWaiting(dialog);
    }
    Log log;
};

TEST_F(SmallControlsTest, TextBoxStylesFollowTheirKindAndReadOnlyState) {
    CTextBox box(nullptr, nullptr);
    // The bits can be read off the rows: read-only adds 0x800, as in 0x1080 and 0x1880, and a
    // password adds 0x20. A multiline box has 0x4 in place of 0x80, but a password box stays on
    // one line even when multiline is asked for, hence 0x10A0 in the first row.
    struct Case {
        bool password, multiline, readOnly;
        uint32_t style;
    } cases[] = {
        {true, true, false, 0x10A0}, {true, false, true, 0x18A0},   {false, true, false, 0x1004},
        {false, true, true, 0x1804}, {false, false, false, 0x1080}, {false, false, true, 0x1880},
    };
    for (const Case& c : cases) {
        // One box serves all rows, so each setter must also clear its bit again: the third row
        // follows a read-only password box and carries neither 0x800 nor 0x20.
        box.SetPassword(c.password);
        box.SetMultiline(c.multiline);
        box.SetReadOnly(c.readOnly);
        EXPECT_EQ(box.NativeWindowClass()->style, c.style);
        EXPECT_EQ(box.NativeWindowClass()->extendedStyle, 0x200u);
    }
}

TEST_F(SmallControlsTest, AReadOnlyTextBoxMadeAgainWritableTakesTyping) {
    CTextBox* box = nullptr;
    auto dialog = Open([&](TestDialog& d) {
        box = static_cast<CTextBox*>(d.AddChildOrDelete(new CTextBox(&d, u"ab")));
        box->SetMultiline(false);
        box->SetReadOnly(true);
    });
    box->SetRect({10, 40, 110, 62});
    Type(*dialog, box, 'C');
    EXPECT_EQ(ui::GetWindowText(box->GetWindow()), u"ab");
    // Read-only is part of the window's style, so the window is destroyed, the state changed and
    // the window created anew. The rectangle is then set again for the new window.
    box->DestroyNativeWindow();
    box->SetReadOnly(false);
    box->Create(false);
    box->SetRect({10, 40, 110, 62});
    Type(*dialog, box, 'C');
    EXPECT_TRUE(box->HasFocus());
    // The key 'C' without shift types a small c. The test looks for it anywhere in the text, so it
    // does not depend on where the caret stands.
    EXPECT_NE(ui::GetWindowText(box->GetWindow()).find(u'c'), std::u16string::npos);
}

TEST_F(SmallControlsTest, TextIsCopiedIntoBuffersOfTheirSizeAndTerminated) {
    CTextBox box(nullptr, u"abcdef");
    char16_t buffer[8];
    // Filled with a visible mark, so that a missing terminator or a character written too far
    // shows up.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    box.SetBuffer(buffer, 0);
    box.CopyTextToBuffer();  // size 0: nothing
    EXPECT_EQ(buffer[0], u'#');
    box.SetBuffer(buffer, 4);
    box.CopyTextToBuffer();  // size - 1 = 3 characters and the terminator
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(buffer[4], u'#');
    box.ReadAllText(buffer, 8);
    EXPECT_EQ(std::u16string(buffer), u"abcdef");
    box.ReadAllText(buffer, 2);
    EXPECT_EQ(std::u16string(buffer), u"a");
    box.ReadText(buffer, 0);  // nothing, not even a terminator
    EXPECT_EQ(std::u16string(buffer), u"a");
}

TEST_F(SmallControlsTest, ProgressSetBeforeTheWindowShowsWhenItExistsAndWideRangesStayWhole) {
    CGenericProgress* early = nullptr;
    CGenericProgress* wide = nullptr;
    auto dialog = Open([&](TestDialog& d) {
        early =
            static_cast<CGenericProgress*>(d.AddChildOrDelete(new CGenericProgress(&d, nullptr)));
        // Range and position are set while the dialog is still being built; the control has to
        // keep them and hand them to its window later.
        early->SetRange(0, 100);
        early->SetPosition(40);
        wide =
            static_cast<CGenericProgress*>(d.AddChildOrDelete(new CGenericProgress(&d, nullptr)));
    });
    EXPECT_EQ(ui::GetProgressPosition(early->GetWindow()), 40);
    EXPECT_EQ(ui::GetProgressMaximum(early->GetWindow()), 100);
    // Both numbers are beyond 16 bits. Cut to 16 bits, 200000 would come back as 3392 and 150000
    // as 18928.
    wide->SetRange(0, 200000);
    wide->SetPosition(150000);
    EXPECT_EQ(ui::GetProgressMaximum(wide->GetWindow()), 200000);
    EXPECT_EQ(ui::GetProgressPosition(wide->GetWindow()), 150000);
}

TEST_F(SmallControlsTest, RichEditsShowTheirRtfResourceAlsoWhenNamedBeforeTheWindow) {
    EXPECT_EQ(CRichEdit::LiveCount(), 0);
    CRichEdit* named = nullptr;
    CRichEdit* missing = nullptr;
    auto dialog = Open([&](TestDialog& d) {
        named = static_cast<CRichEdit*>(d.AddChildOrDelete(new CRichEdit(&d, nullptr)));
        // Named during building, so the text must be loaded once the window exists. The other box
        // gets its name only after that.
        named->LoadRtfResource("sample");
        missing = static_cast<CRichEdit*>(d.AddChildOrDelete(new CRichEdit(&d, nullptr)));
    });
    EXPECT_EQ(CRichEdit::LiveCount(), 2);
    const auto text = ui::GetRichText(named->GetWindow());
    // The outer index is the paragraph and the inner one the run of equal formatting: two
    // paragraphs, the first in three runs.
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(text[0].size(), 3u);
    EXPECT_EQ(text[0][0].text, u"Licence ");
    EXPECT_EQ(text[0][1].text, u"terms");
    EXPECT_TRUE(text[0][1].bold);
    // 10 * 3 / 4 is 7.5, and the fraction is dropped.
    EXPECT_EQ(text[0][1].pointSize, 7);  // 10 points at a zoom of 3/4
    EXPECT_EQ(text[1][0].text, u"Second");
    EXPECT_TRUE(text[1][0].italic);
    missing->LoadRtfResource("no such text");
    EXPECT_EQ(ui::GetWindowText(missing->GetWindow()), u"");
    // Destroying the dialog destroys its controls, which brings the count of live rich edits back
    // to 0.
    dialog.reset();
    EXPECT_EQ(CRichEdit::LiveCount(), 0);
}

TEST_F(SmallControlsTest, AStaticBoxShowsItsImageCentredWithItsTextAsTooltip) {
    CStaticBox* box = nullptr;
    auto dialog = Open([&](TestDialog& d) {
        box = d.AddStaticBox(u"Notice");
        box->SetImageId(10001);
    });
    box->SetRect({10, 40, 40, 60});  // 30 x 20: the 20 x 10 image at (5, 5)
    EXPECT_EQ(box->GetTooltipText(), u"Notice");
    auto picture = ui::RenderWindow(box->GetWindow());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->PixelAt(5, 5), (ui::CanvasColor{255, 0, 0}));
    // The last pixel of the image: 5 + 20 - 1 = 24 across and 5 + 10 - 1 = 14 down. Together with
    // the first pixel and the black one beside it this fixes where the image lies.
    EXPECT_EQ(picture->PixelAt(24, 14), (ui::CanvasColor{255, 0, 0}));
    EXPECT_EQ(picture->PixelAt(4, 5), (ui::CanvasColor{0, 0, 0}));
}

TEST_F(SmallControlsTest, FactoriesAddTheirControlOrAnswerNullWhenRefused) {
    CGenericContainer root(nullptr, nullptr);
    CPushButton* push = root.AddPushButton(u"Go");
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->GetText(), u"Go");
    CBlankControl* blank = root.AddBlankControl(7);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetWidth(), 7);
    EXPECT_EQ(blank->GetHeight(), 7);
    EXPECT_FALSE(blank->WantsWindow());
    EXPECT_NE(root.CreateOKButton(u"OK"), nullptr);
    EXPECT_NE(root.CreateCancelButton(u"Cancel"), nullptr);
    CSysInfoPushButton* info = root.AddSysInfoButton(u"System Info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetText(), u"System Info");
    info->OnClick(UiPoint{4, 4});  // no application: nothing to open
    // Fills the container up to its limit of 1024 children. From there on each factory must answer
    // null instead of a control.
    while (root.ChildCount() < 1024)
        root.AddChildOrDelete(new CGenericControl(&root, nullptr));
    EXPECT_EQ(root.AddBlankControl(3), nullptr);
    EXPECT_EQ(root.AddStaticBox(u"x"), nullptr);
    EXPECT_EQ(root.AddSysInfoButton(u"x"), nullptr);
}

TEST_F(SmallControlsTest, ACancelledFolderChoiceAnswersNothing) {
    // The answer is scheduled before the call, because BrowseForFolder does not return until the
    // chooser has been answered. An empty answer stands for cancelling.
    After(30, [] { ui::AnswerOpenFolderChooser(u""); });
    EXPECT_FALSE(BrowseForFolder(u"", nullptr, u"").has_value());
    const std::string dir = ::testing::TempDir();
    const std::u16string folder(dir.begin(), dir.end());
    // The folder is captured by copy, as the function runs later, from inside the call below.
    After(30, [folder] { ui::AnswerOpenFolderChooser(folder); });
    EXPECT_TRUE(BrowseForFolder(folder, nullptr, u"Presets").has_value());
}

}  // namespace
}  // namespace qv::controls::test
