/*
 * Checks a drop-down that lists presets as a tree of groups and applies the chosen one to the
 * session. The fixture fills the application with four presets and registers a callback that
 * creates the control, so the control exists once a test has called Open(). The selection value
 * links both sides: its number is a preset's id, it decides which row is selected when the tree is
 * built, and choosing a row writes it. Tests read the tree back as text, or by group and preset
 * index.
 */
#include "app/shell/CFilterPresetDropDown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/PresetTree.h"
#include "app/shell/tests/HistoryWindow.h"
#include "foundation/FourCC.h"
#include "ui/controls/CSelectionButton.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace shelltest {
namespace {

const int64_t kGrain = qv::FourCC("gSiz");
const int64_t kSelection = qv::FourCC("stvS");

class FilterPresetDropDownTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    void SetUp() override {
        application.AddSessionValue(HistoryParameter(kGrain, u"Grain"));
        // The wide range leaves room for preset ids, which this value holds.
        application.AddSessionValue(CValue(kSelection, 0, 1 << 30, 0, 1, 1));
        application.GetSession()->SetApplication(&application);  // no function attached
        // A (Film), B (no group), G (generic), D (Film), in that order.
        AddPreset(1, u"A", u"Film", u"first film");
        AddPreset(2, u"B", u"", u"mine");
        AddPreset(3, u"G", u"Generic Presets", u"");
        AddPreset(4, u"D", u"Film", u"second film");
        // Runs while the window is being built, so dropDown is null until Open(). The window takes
        // over the new control; the fixture keeps a plain pointer.
        controls.push_back([this](HistoryWindow& w) {
            dropDown = static_cast<CFilterPresetDropDown*>(w.AddChildOrDelete(
                new CFilterPresetDropDown(&w, u"Preset", SelectionValue(), nullptr)));
        });
    }
    // The window goes first, while the application and the selection value its control refers to
    // still exist; waiting work is dropped after that.
    void TearDown() override {
        window.reset();
        ux2::test::DropWaiting();
    }
    void AddPreset(int64_t id, const char16_t* name, const char16_t* group,
                   const char16_t* description) {
        CPreset preset;
        preset.SetId(id);
        preset.SetName(name);
        preset.SetGroup(group);
        preset.SetDescription(description);
        // Ties the value to the id, so a test can tell from the grain which preset was applied:
        // preset 4 gives 400.
        preset.entries.push_back(CValueData(kGrain, static_cast<int32_t>(100 * id)));
        application.GetPresets()->push_back(preset);
    }
    CValue* SelectionValue() { return application.FindSessionValue(kSelection); }
    // Each group as "group: preset, preset", and its expansion.
    std::vector<std::u16string> Groups() {
        std::vector<std::u16string> groups;
        CTreeItem& root = dropDown->GetList()->root;
        for (int32_t i = 0; i < root.GetChildCount(); ++i) {
            CTreeItem* group = root.GetChild(i);
            std::u16string text = group->GetName() + (group->IsExpanded() ? u":" : u" (closed):");
            for (int32_t j = 0; j < group->GetChildCount(); ++j)
                text += u" " + group->GetChild(j)->GetName();
            groups.push_back(text);
        }
        return groups;
    }
    // Indexes follow the displayed order, not the order of adding, and a negative preset index
    // gives the group row itself. With the fixture's presets, Row(1, 1) is D in Film. Indexes are
    // not checked, so callers pass rows they know exist.
    CTreeItem* Row(int32_t group, int32_t preset) {
        CTreeItem* item = dropDown->GetList()->root.GetChild(group);
        return preset < 0 ? item : item->GetChild(preset);
    }

    CFilterPresetDropDown* dropDown = nullptr;
};

TEST_F(FilterPresetDropDownTest, GroupsComeInFirstOccurrenceOrderWithTheGenericOnesFirst) {
    Open();
    // G was added third, yet its group leads. Film follows because A came first, and B, which has
    // no group, lands under "Custom Presets".
    EXPECT_EQ(Groups(), (std::vector<std::u16string>{u"Generic Presets: G", u"Film: A D",
                                                     u"Custom Presets: B"}));
    EXPECT_FALSE(Row(1, -1)->selectable);
    EXPECT_EQ(Row(1, 1)->GetDescription(), u"second film");
    EXPECT_EQ(PresetOfItem(Row(1, 1))->id, 4);
    // The preset manager's fill: groups selectable when it asks, no generic group without it.
    CTreeControl* list = dropDown->GetList();
    // Without the generic group Film moves up to index 0, so Row(0, -1) below is the Film row.
    ReloadPresetTree(list, true, true, false);
    EXPECT_EQ(Groups(), (std::vector<std::u16string>{u"Film: A D", u"Custom Presets: B"}));
    EXPECT_TRUE(Row(0, -1)->selectable);
}

TEST_F(FilterPresetDropDownTest, RebuildingKeepsCollapsedGroupsAndReselectsThePreset) {
    // Set before Open(), so the first build of the tree must already find and select preset 4.
    SelectionValue()->SetValue(4);
    Open();
    EXPECT_EQ(dropDown->GetList()->GetSelectedItem(), Row(1, 1));
    EXPECT_EQ(dropDown->GetSelectionButton()->GetText(), u"  D");
    Row(1, -1)->SetExpanded(false);
    // Changes just the application's list; the tree shows E after Rebuild(). E joins the end of
    // Film, so D keeps its place at Row(1, 1).
    AddPreset(5, u"E", u"Film", u"saved");
    dropDown->Rebuild();
    EXPECT_EQ(Groups(), (std::vector<std::u16string>{u"Generic Presets: G", u"Film (closed): A D E",
                                                     u"Custom Presets: B"}));
    EXPECT_EQ(dropDown->GetList()->GetSelectedItem(), Row(1, 1));
    // A selection value naming a preset that is gone leaves nothing selected.
    SelectionValue()->SetValue(99);
    dropDown->Rebuild();
    EXPECT_EQ(dropDown->GetList()->GetSelectedItem(), nullptr);
}

TEST_F(FilterPresetDropDownTest, ChoosingAPresetAppliesItAndRecordsOneStep) {
    Open();
    // Switched on after Open(), so that building the window cannot add to the history counted
    // below.
    window->recordsSteps = true;
    CTreeControl* list = dropDown->GetList();
    list->SetSelectedItem(Row(1, -1), true, true);  // a group row chooses nothing
    // Also called directly, so the check covers the handler itself and does not depend on the list
    // accepting a group row as its selection.
    dropDown->OnItemChosen(Row(1, -1));
    EXPECT_EQ(window->valueNotices, 0);
    // Selecting the row is enough to choose it: the session receives 400 from preset 4, with one
    // notice and one history entry for the whole choice.
    list->SetSelectedItem(Row(1, 1), true, true);
    EXPECT_EQ(SelectionValue()->GetValue(-1), 4);
    EXPECT_EQ(application.GetSession()->GetValues()->GetValue(kGrain), 400);
    EXPECT_EQ(window->valueNotices, 1);
    ASSERT_EQ(window->History()->entries.size(), 1u);
    EXPECT_EQ(dropDown->GetSelectionButton()->GetText(), u"  D");
}

TEST_F(FilterPresetDropDownTest, RowsAreTwentyHighPlusTheDescription) {
    Open();
    const std::vector<CTreeControl::Row>& rows = dropDown->GetList()->GetRows();
    // Generic Presets, G (no description), Film, A, ...
    ASSERT_GE(rows.size(), 4u);
    // Row 0 is a group and row 1 is G with an empty description, so both have the plain height.
    // Row 3 is A, whose description "first film" must make it taller.
    EXPECT_EQ(rows[0].bottom - rows[0].top, 20);
    EXPECT_EQ(rows[1].bottom - rows[1].top, 20);
    EXPECT_GT(rows[3].bottom - rows[3].top, 24);
}

}  // namespace
}  // namespace shelltest
