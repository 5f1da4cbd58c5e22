/*
 * Tests menus, message boxes, the folder chooser and tooltips. The first three block their caller
 * until they are answered, so each test starts a UI timer beforehand; it fires inside the wait,
 * stops itself and gives the answer that the test left in a global or static variable. The tooltip
 * test has no such wait and pumps the loop itself until the tip appears.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/loop/UiLoop.h"
#include "platform/loop/tests/PumpUntil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Tooltips.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"

namespace qv::platform {
namespace {

// What the one-shot timer below does once the menu or box is open.
int32_t gChoice = 0;
// Tells whether a menu or box was really open when the timer fired; the tests check it beside the
// returned answer.
bool gChosen = false;

void ChooseMenuItem(int32_t id) {
    // Stopped before the choice is made, so that the timer cannot fire again into whatever opens
    // next.
    KillUiTimer(id);
    gChosen = ChooseInOpenMenu(gChoice);
}

void AnswerBox(int32_t id) {
    KillUiTimer(id);
    gChosen = AnswerOpenMessageBox(gChoice);
}

// Builds four top-level entries: item 11, a separator, a submenu that holds item 31, and item 12.
// The submenu is moved into its parent, which owns it from then on.
std::unique_ptr<PopupMenu> SampleMenu() {
    auto menu = std::make_unique<PopupMenu>();
    menu->AppendItem(u"Open\tCtrl+O", 11);
    menu->AppendSeparator();
    auto sub = std::make_unique<PopupMenu>();
    sub->AppendItem(u"Deep", 31);
    menu->AppendSubmenu(u"More", std::move(sub));
    menu->AppendItem(u"Close", 12);
    return menu;
}

TEST(PopupMenuTest, ItemsAreFoundByIdAlsoInSubmenus) {
    ASSERT_TRUE(EnsureWidgetApplication());
    auto menu = SampleMenu();
    EXPECT_EQ(menu->ItemCount(), 4);
    EXPECT_EQ(menu->ItemId(0), 11);
    EXPECT_EQ(menu->ItemId(1), 0);  // separator
    EXPECT_EQ(menu->ItemId(2), 0);  // submenu
    EXPECT_EQ(menu->ItemId(3), 12);
    // Index 4 is one past the last entry. It answers 0 just as separators and submenus do, so 0
    // alone does not tell which of these was met.
    EXPECT_EQ(menu->ItemId(4), 0);
    EXPECT_EQ(menu->ItemText(11), u"Open\tCtrl+O");
    // Item 31 sits in the submenu: look-ups by id descend into it, while ItemCount and ItemId see
    // the top level only.
    EXPECT_TRUE(menu->CheckItem(31, true));
    EXPECT_TRUE(menu->IsItemChecked(31));
    EXPECT_TRUE(menu->EnableItem(12, false));
    EXPECT_FALSE(menu->IsItemEnabled(12));
    EXPECT_TRUE(menu->SetItemText(12, u"Shut"));
    EXPECT_EQ(menu->ItemText(12), u"Shut");
    EXPECT_FALSE(menu->CheckItem(99, true));
}

TEST(PopupMenuTest, TrackingAnswersThePickedItemOrZeroWhenDismissed) {
    ASSERT_TRUE(EnsureWidgetApplication());
    auto menu = SampleMenu();
    gChoice = 11;
    // The timer has to run before Track is called, because Track returns only once an item is
    // picked or the menu is dismissed.
    StartUiTimer(30, &ChooseMenuItem);
    EXPECT_EQ(menu->Track(nullptr, {10, 10}), 11);
    EXPECT_TRUE(gChosen);
    // A choice of 0 dismisses the menu without picking an item, and Track then returns 0.
    gChoice = 0;
    StartUiTimer(30, &ChooseMenuItem);
    EXPECT_EQ(menu->Track(nullptr, {10, 10}), 0);
    // Choosing a checked item leaves its mark as it was.
    menu->CheckItem(12, true);
    gChoice = 12;
    StartUiTimer(30, &ChooseMenuItem);
    EXPECT_EQ(menu->Track(nullptr, {10, 10}), 12);
    EXPECT_TRUE(menu->IsItemChecked(12));
}

TEST(MessageBoxTest, TheBoxWaitsForItsAnswer) {
    ASSERT_TRUE(EnsureWidgetApplication());
    gChoice = kAnswerNo;
    StartUiTimer(30, &AnswerBox);
    EXPECT_EQ(ShowMessageBox(nullptr, u"Caption", u"Text", MessageBoxIcon::kQuestion,
                             MessageBoxButtons::kYesNo),
              kAnswerNo);
    EXPECT_TRUE(gChosen);
    // The box has closed by now, so there is nothing to answer and the call reports false.
    EXPECT_FALSE(AnswerOpenMessageBox(kAnswerOk));
    EXPECT_FALSE(OpenWithDesktop(u""));
}

TEST(FolderChooserTest, ThePickedFolderOrNothingWhenCancelled) {
    ASSERT_TRUE(EnsureWidgetApplication());
    const std::string dir = ::testing::TempDir();
    // Each byte becomes one UTF-16 unit, which fits ASCII paths only.
    const std::u16string folder(dir.begin(), dir.end());
    // Static, so that the timer callbacks below can reach it without a capture.
    static std::u16string answer;
    answer = folder;
    StartUiTimer(30, [](int32_t id) {
        KillUiTimer(id);
        AnswerOpenFolderChooser(answer);
    });
    const auto chosen = ChooseFolder(nullptr, u"Folder:", folder);
    ASSERT_TRUE(chosen.has_value());
    // Needs a temporary directory with tmp in its path. The exact form of the answer, such as a
    // slash at its end, is left open.
    EXPECT_NE(chosen->find(u"tmp"), std::u16string::npos);
    // An empty answer cancels the chooser, which then returns no value.
    answer.clear();
    StartUiTimer(30, [](int32_t id) {
        KillUiTimer(id);
        AnswerOpenFolderChooser(answer);
    });
    EXPECT_FALSE(ChooseFolder(nullptr, u"", u"").has_value());
    EXPECT_FALSE(AnswerOpenFolderChooser(u"/"));
}

// Supplies the tip's text from a field, so that the test can change it between two requests.
class TextSource : public TooltipTextSource {
public:
    std::u16string TooltipText(NativeWindow*) override {
        ++asked;
        return text;
    }
    std::u16string text = u"Tip";
    int asked = 0;
};

class NoPaint : public WindowHandler {
public:
    void OnPaintWindow(NativeWindow*, Canvas&) override {}
};

// Mouse moves over the tool, dispatched as the message loop does.
void HoverOver(NativeWindow* tool) {
    SendMouse(tool, MouseAction::kMove, {2, 2});
    WindowMessage message;
    while (PeekWindowMessage(message))
        DispatchWindowMessage(message);
}

TEST(TooltipTest, ATipShowsAfterTheDelayWithTheTextAskedForThenAndAClickHidesIt) {
    ASSERT_TRUE(EnsureWidgetApplication());
    NoPaint handler;
    NativeWindow* top = CreateTopLevelWindow(nullptr, &handler, 0, 0, 100, 100);
    NativeWindow* tool = CreateChildWindow(top, &handler, 10, 10, 20, 20, true);
    ShowWindow(top, true);
    TextSource source;
    // The service holds a pointer to source, so source is declared first and is destroyed after
    // it.
    TooltipService tips(&source, 400, 40);
    EXPECT_TRUE(tips.AddTool(tool));
    EXPECT_FALSE(tips.AddTool(tool));
    HoverOver(tool);
    // The delay can run out only while the loop is pumped, so right after the hover nothing shows
    // yet.
    EXPECT_FALSE(tips.IsShown());
    ASSERT_TRUE(test::PumpUntil([&] { return tips.IsShown(); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(tips.ShownText(), u"Tip");
    source.text = u"Later";
    // Update asks the source again while the tip is up, so the new text appears without another
    // hover.
    tips.Update();
    EXPECT_EQ(tips.ShownText(), u"Later");
    SendMouse(tool, MouseAction::kLeftDown, {2, 2});
    WindowMessage message;
    while (PeekWindowMessage(message))
        DispatchWindowMessage(message);
    EXPECT_FALSE(tips.IsShown());

    // Inactive, or with an empty text, nothing shows.
    tips.Activate(false);
    HoverOver(tool);
    // Gives an unwanted tip the time to appear. Checked right after the hover, the test would pass
    // even if one were on its way.
    test::PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(tips.IsShown());
    tips.Activate(true);
    source.text.clear();
    HoverOver(tool);
    test::PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(tips.IsShown());
    DestroyWindow(top);
}

}  // namespace
}  // namespace qv::platform
