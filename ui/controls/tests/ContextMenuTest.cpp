/*
 * Covers the context menu from item text to delivered command: how texts are built, how controls
 * share a provider and its menu by name, how a submenu changes hands, and what a right click does
 * in a live dialog. There the control's provider supplies the menu, the control is asked for the
 * state and text of the items, and the chosen id goes to its action handler. The last test checks
 * when a control becomes a tooltip tool and when its text is given out.
 */
#include <gtest/gtest.h>

#include "platform/ui/PopupMenu.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CContextMenu.h"
#include "ui/controls/CContextMenuProvider.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

// The modifiers come out in the order Ctrl, Shift, Alt, followed by the key; an extra text goes
// behind a comma when there is a shortcut and directly behind the tab when there is none. Keypad
// digits count from 96, so 101 gives Num 5. A null and an empty extra both leave the text without
// a tab.
TEST(ContextMenuTextTest, ShortcutsAndExtraTextsFollowATab) {
    struct Case {
        const char16_t* text;
        int32_t modifiers, key;
        const char16_t* extra;
        std::u16string expected;
    } cases[] = {
        {u"Zoom In", kMenuCtrl, 187, nullptr, u"Zoom In\tCtrl+Plus"},
        {u"All", kMenuCtrl | kMenuShift | kMenuAlt, 65, nullptr, u"All\tCtrl+Shift+Alt+A"},
        {u"Five", 0, 101, nullptr, u"Five\tNum 5"},
        {u"Zero", 0, 96, nullptr, u"Zero\tNum 0"},
        {u"Text", 0, 0, u"extra", u"Text\textra"},
        {u"Both", kMenuCtrl, 'Z', u"extra", u"Both\tCtrl+Z, extra"},
        {u"Plain", 0, 0, nullptr, u"Plain"},
        {u"Empty extra", 0, 0, u"", u"Empty extra"},
        {u"Keys", 0, 8, nullptr, u"Keys\tBackspace"},
        {u"Keys", 0, 9, nullptr, u"Keys\tTab"},
        {u"Keys", 0, 13, nullptr, u"Keys\tEnter"},
        {u"Keys", 0, 27, nullptr, u"Keys\tEsc"},
        {u"Keys", 0, 35, nullptr, u"Keys\tEnd"},
        {u"Keys", 0, 36, nullptr, u"Keys\tHome"},
        {u"Keys", 0, 37, nullptr, u"Keys\tLeft"},
        {u"Keys", 0, 38, nullptr, u"Keys\tUp"},
        {u"Keys", 0, 39, nullptr, u"Keys\tRight"},
        {u"Keys", 0, 40, nullptr, u"Keys\tDown"},
        {u"Keys", 0, 46, nullptr, u"Keys\tDelete"},
        {u"Keys", 0, 107, nullptr, u"Keys\tNum +"},
        {u"Keys", 0, 109, nullptr, u"Keys\tNum -"},
        {u"Keys", kMenuAlt, 189, nullptr, u"Keys\tAlt+Minus"},
        {u"Keys", 0, '7', nullptr, u"Keys\t7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContextMenuItemText(c.text, c.modifiers, c.key, c.extra), c.expected);
}

// Fills a menu with three entries, the separator included; the tests below refer to its ids 11 and
// 12.
class TwoItems : public CContextMenuProvider {
public:
    void FillMenu(CContextMenu& menu) override {
        ++fills;
        menu.AddContextMenuItem(u"First", 11, 0, 0, nullptr);
        menu.AddSeparator();
        menu.AddContextMenuItem(u"Second", 12, kMenuCtrl, 'S', nullptr);
    }
    static inline int fills = 0;
};

TEST(ContextMenuProviderTest, ControlsAskingForOneNameShareOneProviderUntilTheLastRelease) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    auto make = [] { return new TwoItems; };
    {
        // The block bounds the controls' lifetime: leaving it destroys second, which by then holds
        // the last reference.
        CGenericControl first(nullptr, nullptr), second(nullptr, nullptr);
        first.SetContextMenuProvider(AcquireContextMenuProvider(u"TwoItems", make));
        second.SetContextMenuProvider(AcquireContextMenuProvider(u"TwoItems", make));
        ASSERT_NE(first.GetContextMenuProvider(), nullptr);
        EXPECT_EQ(first.GetContextMenuProvider(), second.GetContextMenuProvider());
        EXPECT_EQ(first.GetContextMenuProvider()->ReferenceCount(), 2);
        CContextMenu* menu = first.GetContextMenuProvider()->GetMenu();
        EXPECT_EQ(second.GetContextMenuProvider()->GetMenu(), menu);
        EXPECT_EQ(menu->GetItemCount(), 3);
        // Setting null gives up one of the two references; second still holds the other, so
        // provider and menu stay.
        first.SetContextMenuProvider(nullptr);
        EXPECT_NE(FindContextMenuProvider(u"TwoItems"), nullptr);
        EXPECT_EQ(second.GetContextMenuProvider()->GetMenu(), menu);
    }
    EXPECT_EQ(FindContextMenuProvider(u"TwoItems"), nullptr);  // the last release deletes it
    // There is no provider of this name and no way to make one, so the answer is null.
    EXPECT_EQ(AcquireContextMenuProvider(u"Nothing", {}), nullptr);
}

TEST(ContextMenuTest, ASubmenuIsTakenOverAndOperationsOnAnEmptiedMenuDoNothing) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    CContextMenu menu, sub;
    sub.AddContextMenuItem(u"Deep", 21, 0, 0, nullptr);
    menu.AddSubmenu(u"More", sub);
    // The whole submenu is one entry of menu, and sub is left with nothing to add to until Reset
    // gives it a new menu.
    EXPECT_EQ(menu.GetItemCount(), 1);
    EXPECT_EQ(sub.GetItemCount(), 0);
    EXPECT_EQ(sub.GetItemId(0), 0);
    sub.AddContextMenuItem(u"Lost", 22, 0, 0, nullptr);  // nothing to add to
    EXPECT_EQ(sub.GetItemCount(), 0);
    // Found by id alone although the item sits one level down, in the submenu.
    menu.CheckItem(21, true);
    EXPECT_TRUE(menu.Menu()->IsItemChecked(21));
    EXPECT_NE(sub.Reset(), nullptr);
    sub.AddContextMenuItem(u"Back", 23, 0, 0, nullptr);
    EXPECT_EQ(sub.GetItemCount(), 1);
}

// Records the actions of its control; can delete the control when an action arrives.
class MenuHandler : public CControlActionHandler {
public:
    // The command is recorded before the sender goes, and nothing of the sender is used after the
    // delete. The handler belongs to the test, so its list can still be read when the control is
    // gone.
    bool HandleAction(CGenericControl* sender, intptr_t, int32_t command) override {
        commands.push_back(command);
        if (deleteSender)
            delete sender;
        return true;
    }
    std::vector<int32_t> commands;
    bool deleteSender = false;
};

// Disables 12, checks 11 and renames it; null for other ids keeps the text that the menu was
// filled with.
class MenuControl : public LoggingControl {
public:
    using LoggingControl::LoggingControl;
    bool IsMenuCommandEnabled(int32_t id) override { return id != 12; }
    bool IsMenuCommandChecked(int32_t id) override { return id == 11; }
    const char16_t* GetMenuCommandText(int32_t id) override {
        return id == 11 ? u"First (now)" : nullptr;
    }
};

class ContextMenuShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        dialog = std::make_unique<TestDialog>(&log);
        // Runs while the dialog is created, so handler and provider are in place before a click
        // can arrive.
        dialog->extraControls.push_back([this](TestDialog& d) {
            control = static_cast<MenuControl*>(d.AddChildOrDelete(new MenuControl(&d, "m", &log)));
            control->SetActionHandler(&handler);
            control->SetContextMenuProvider(
                AcquireContextMenuProvider(u"TwoItems", [] { return new TwoItems; }));
        });
        ASSERT_TRUE(dialog->CreateModeless(nullptr, u"Menu", false));
        ui::ShowWindow(dialog->GetDialogWindow(), true);
        control->SetRect({10, 40, 50, 60});
        DropWaiting();
    }
    void TearDown() override {
        dialog.reset();
        DropWaiting();
    }
    // A right click on the control while the timer picks `choice` in the open menu.
    void RightClickChoosing(int32_t choice) {
        // Has to be scheduled first: the choice is made while the menu is open, before
        // RouteWaiting returns.
        After(30, [choice] { ui::ChooseInOpenMenu(choice); });
        ui::SendMouse(control->GetWindow(), ui::MouseAction::kRightDown, {5, 5});
        RouteWaiting(*dialog);
    }

    Log log;
    // Declared before dialog and so destroyed after it; the control is given the handler's
    // address.
    MenuHandler handler;
    MenuControl* control = nullptr;
    std::unique_ptr<TestDialog> dialog;
};

TEST_F(ContextMenuShowTest, TheMenuAsksTheControlForItsItemsAndDeliversTheChoice) {
    RightClickChoosing(11);
    EXPECT_EQ(handler.commands, (std::vector<int32_t>{11}));
    CContextMenu* menu = control->GetContextMenuProvider()->GetMenu();
    EXPECT_TRUE(menu->Menu()->IsItemChecked(11));
    EXPECT_FALSE(menu->Menu()->IsItemEnabled(12));
    EXPECT_EQ(menu->Menu()->ItemText(11), u"First (now)");
    EXPECT_EQ(menu->Menu()->ItemText(12), u"Second\tCtrl+S");
    // The menu must not leave the mouse captured, neither in the platform nor in the dialog's own
    // record.
    EXPECT_EQ(ui::GetMouseCapture(), nullptr);
    EXPECT_EQ(dialog->GetCapturedControl(), nullptr);
}

TEST_F(ContextMenuShowTest, ADismissedMenuStillDeliversCommandZero) {
    RightClickChoosing(0);
    // A handler therefore has to expect 0 besides the ids of its items.
    EXPECT_EQ(handler.commands, (std::vector<int32_t>{0}));
}

TEST_F(ContextMenuShowTest, AHandlerMayDeleteTheControlItWasCalledFor) {
    handler.deleteSender = true;
    RightClickChoosing(11);
    EXPECT_EQ(handler.commands, (std::vector<int32_t>{11}));
    // The control is gone and nothing touched it after its handler returned.
    EXPECT_EQ(dialog->RegisteredControls().IndexOf(control), -1);
}

TEST(TooltipToolTest, ControlsWithATextAreToolsAlsoWhenTheTextComesLater) {
    ASSERT_TRUE(ui::EnsureWidgetApplication());
    Log log;
    TestDialog dialog(&log);
    dialog.extraControls.push_back([](TestDialog& d) {
        auto* tipped = d.AddChildOrDelete(new LoggingControl(&d, "t", nullptr));
        tipped->SetTooltipText(u"Tip");
    });
    ASSERT_TRUE(dialog.CreateModeless(nullptr, u"Tips", false));
    ui::TooltipService* tips = dialog.GetTooltips();
    ASSERT_NE(tips, nullptr);
    CGenericControl* tipped = dialog.GetChild(3);
    LoggingControl* plain = dialog.controls[0];
    EXPECT_TRUE(tips->HasTool(tipped->GetWindow()));
    EXPECT_FALSE(tips->HasTool(plain->GetWindow()));
    // Without a text at creation the control was no tool; setting one afterwards has to register
    // its window at once.
    plain->SetTooltipText(u"Later");
    EXPECT_TRUE(tips->HasTool(plain->GetWindow()));

    // The text is answered only while the cursor is inside the control's window.
    ui::ShowWindow(dialog.GetDialogWindow(), true);
    dialog.Place();
    ui::SendMouse(plain->GetWindow(), ui::MouseAction::kMove, {3, 3});
    DropWaiting();
    EXPECT_EQ(dialog.TooltipText(plain->GetWindow()), u"Later");
    ui::SendMouse(dialog.controls[2]->GetWindow(), ui::MouseAction::kMove, {3, 3});
    DropWaiting();
    EXPECT_EQ(dialog.TooltipText(plain->GetWindow()), u"");
}

}  // namespace
}  // namespace qv::controls::test
