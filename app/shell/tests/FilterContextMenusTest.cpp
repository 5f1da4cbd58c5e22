// The filter windows' shared context menus: their items, commands and shortcut texts, and
// the sharing of one provider per name.

#include "app/shell/FilterContextMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/PopupMenu.h"
#include "platform/ui/WidgetApplication.h"

namespace {

namespace pf = qv::platform;

// The defaulted comparison lets whole menus be compared as vectors, ids, texts and order together.
struct Item {
    int32_t id;  // 0 for a separator
    std::u16string text;
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Item.
// Each UTF-16 unit is cut to one char, which suits the plain ASCII texts expected here.
void PrintTo(const Item& item, std::ostream* os) {
    *os << item.id << " '" << std::string(item.text.begin(), item.text.end()) << "'";
}

// Flattens a menu in display order. Texts are looked up by id, so the lookup is skipped for
// separators, whose id of 0 names no item.
std::vector<Item> Items(CContextMenuProvider& provider) {
    CContextMenu* menu = provider.GetMenu();
    std::vector<Item> items;
    for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
        const int32_t id = menu->GetItemId(i);
        items.push_back({id, id > 0 ? menu->Menu()->ItemText(id) : u""});
    }
    return items;
}

class FilterContextMenusTest : public ::testing::Test {
protected:
    // The menus are built from widgets, which need the widget application to exist first.
    void SetUp() override { ASSERT_TRUE(pf::EnsureWidgetApplication()); }
};

TEST_F(FilterContextMenusTest, SliderMenusOfferHistoryAndValueCommandsEndingWithASeparator) {
    C1239ContextMenuProvider withZero;
    // In each text a tab separates the label from its shortcut.
    const std::vector<Item> expected = {
        {104, u"Undo\tCtrl+Z"},
        {105, u"Redo\tCtrl+Y"},
        {0, u""},
        {40080, u"Set to zero (0)\tDouble Click"},
        {40081, u"Increase by 10 (+10)\tShift+Up"},
        {40082, u"Decrease by 10 (-10)\tShift+Down"},
        {0, u""},
    };
    EXPECT_EQ(Items(withZero), expected);
    C1240ContextMenuProvider withoutZero;
    std::vector<Item> shorter = expected;
    // Index 3 is "Set to zero"; the separators on both sides of the value commands stay, leaving
    // six entries.
    shorter.erase(shorter.begin() + 3);
    EXPECT_EQ(Items(withoutZero), shorter);
    // The percentage sliders' menu names its steps in percent.
    C1237ContextMenuProvider percent;
    std::vector<Item> inPercent = expected;
    // Just the labels at indexes 4 and 5 differ; their ids match the plain menu, so both menus
    // send the same commands.
    inPercent[4].text = u"Increase by 10 (+10%)\tShift+Up";
    inPercent[5].text = u"Decrease by 10 (-10%)\tShift+Down";
    EXPECT_EQ(Items(percent), inPercent);
}

TEST_F(FilterContextMenusTest, ThePreviewMenuZoomsAndChoosesTheLayout) {
    C1259ContextMenuProvider preview;
    // The order shown is not the order of the ids: 40091 for 10% stands before 40032 for 25%.
    // Unlike the slider menus, this one does not end with a separator.
    const std::vector<Item> expected = {
        {40038, u"Zoom In\tCtrl+Plus"},
        {40039, u"Zoom Out\tCtrl+Minus"},
        {0, u""},
        {40090, u"Best Fit\tCtrl+0"},
        {40091, u"10%"},
        {40032, u"25%"},
        {40033, u"50%"},
        {40034, u"100%\tCtrl+Alt+0"},
        {40035, u"200%"},
        {40036, u"400%"},
        {0, u""},
        {111, u"Full Window\tCtrl+Alt+F"},
        {112, u"Split Horizontally\tCtrl+Alt+H"},
        {113, u"Split Vertically\tCtrl+Alt+V"},
    };
    EXPECT_EQ(Items(preview), expected);
}

TEST_F(FilterContextMenusTest, EveryNameHasOneCountedProviderOfItsClass) {
    // Each Instance call counts one reference, so two calls for one name give the same object with
    // a count of 2 and need two Release calls.
    CContextMenuProvider* first =
        C1239ContextMenuProvider::Instance(C1239ContextMenuProvider::kName);
    CContextMenuProvider* second =
        C1239ContextMenuProvider::Instance(C1239ContextMenuProvider::kName);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->ReferenceCount(), 2);
    // Instance returns the base class, so the cast checks which class was really created for the
    // name.
    EXPECT_NE(dynamic_cast<C1239ContextMenuProvider*>(first), nullptr);

    CContextMenuProvider* other =
        C1240ContextMenuProvider::Instance(C1240ContextMenuProvider::kName);
    CContextMenuProvider* preview =
        C1259ContextMenuProvider::Instance(C1259ContextMenuProvider::kName);
    EXPECT_NE(dynamic_cast<C1240ContextMenuProvider*>(other), nullptr);
    EXPECT_NE(dynamic_cast<C1259ContextMenuProvider*>(preview), nullptr);
    EXPECT_EQ(other->ReferenceCount(), 1);

    // The last release removes the provider from the registry: the name gets a new one.
    first->Release();
    // One release takes the count from 2 to 1, and the name still finds the provider. After the
    // second, neither pointer is used again, since both named the same object.
    EXPECT_EQ(FindContextMenuProvider(C1239ContextMenuProvider::kName), first);
    second->Release();
    EXPECT_EQ(FindContextMenuProvider(C1239ContextMenuProvider::kName), nullptr);
    // Balances the remaining Instance calls, so that no counted provider is left in the registry
    // for later tests.
    other->Release();
    preview->Release();
}

}  // namespace
