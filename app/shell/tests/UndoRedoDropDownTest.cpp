/*
 * Checks the drop-down that shows a session's undo history as rows of name and description, with
 * one button for undo and one for redo. Each test fills the history through AddEntry, opens the
 * window, calls BuildHistoryList and compares the rows with the expected text. SetUp only
 * registers the drop-down's creation, so the pointer is of use after Open and not before. A
 * selected row's value is the history position plus one: the initial settings are row 0 at
 * position -1, and the first entry is row 1 at position 0.
 */
#include "app/shell/CUndoRedoDropDown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/tests/HistoryWindow.h"
#include "foundation/FourCC.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace shelltest {
namespace {

const int64_t kSize = qv::FourCC("gSiz");
const int64_t kAmount = qv::FourCC("gAmt");
const int64_t kTint = qv::FourCC("cTin");
const int64_t kMono = qv::FourCC("cMon");
const int64_t kKind = qv::FourCC("fKnd");
// A change under this key carries a preset id, not an amount: 0 to 7 selects the preset that SetUp
// adds. TestPhotoApplication::GetSelectionKey returns the same code.
const int64_t kSelection = qv::FourCC("stvS");

// The kind steers the wording the tests expect: 1 puts a percent sign after the number, 4 shows
// the name of a list item, 0 is a plain number or a switch.
CValue Parameter(int64_t key, const char16_t* label, int32_t min, int32_t max, int32_t kind) {
    return CValue(key, label, nullptr, nullptr, min, max, 0, 1, 1, kind, 0, -1, -1, nullptr, false);
}

// The key travels inside newValue alone; oldValue is set from the bare number. An empty group
// means that the change belongs to none.
ValueChange Change(int64_t key, const char16_t* label, const char16_t* group, int32_t from,
                   int32_t to) {
    ValueChange change;
    change.newValue = CValueData(key, to);
    change.oldValue = from;
    change.label = label;
    change.groupLabel = group;
    return change;
}

// The defaulted comparison lets a test compare a whole list of rows in one EXPECT_EQ.
struct RowText {
    std::u16string name;
    std::u16string description;
    bool operator==(const RowText&) const = default;
};

class UndoRedoDropDownTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    void SetUp() override {
        CValue kind = Parameter(kKind, u"Film", 0, 2, 4);
        // Items are numbered in the order they are added, so 0 reads as 'Fine' and 1 as 'Coarse'.
        kind.AddItem(u"Fine");
        kind.AddItem(u"Coarse");
        for (const CValue& value :
             {Parameter(kSize, u"Size", 0, 100, 0), Parameter(kAmount, u"Amount", 0, 100, 1),
              Parameter(kTint, u"Tint", -100, 100, 0), Parameter(kMono, u"Mono", 0, 1, 0), kind,
              Parameter(kSelection, u"", 0, 1 << 30, 0)})
            application.AddSessionValue(value);
        CPreset preset;
        // Entries that select 7 find this preset; 99 is used for one that does not exist.
        preset.SetId(7);
        preset.SetName(u"Warm Film");
        application.GetPresets()->push_back(preset);
        controls.push_back([this](HistoryWindow& w) {
            dropDown = static_cast<CUndoRedoDropDown*>(
                w.AddChildOrDelete(new CUndoRedoDropDown(&w, u"", nullptr)));
        });
    }
    void TearDown() override {
        // Resetting the window here destroys it before DropWaiting is called; left to the
        // fixture's destructor, it would go only after TearDown had returned.
        window.reset();
        ux2::test::DropWaiting();
    }
    // Appends one step and makes it the current one, as if the user had just done it. It touches
    // only the session, so it can run before Open.
    void AddEntry(std::vector<ValueChange> changes) {
        CSessionHistory* history = application.GetSession()->GetHistory();
        CHistoryEntry entry;
        entry.changes = std::move(changes);
        history->entries.push_back(entry);
        history->current = static_cast<int32_t>(history->entries.size()) - 1;
    }
    std::vector<RowText> Rows() {
        std::vector<RowText> rows;
        CTreeItem& root = dropDown->GetList()->root;
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
            rows.push_back({root.GetChild(i)->GetName(), root.GetChild(i)->GetDescription()});
        return rows;
    }
    // The -100 for no selection lies outside the row values, which start at 0, so a missing
    // selection cannot pass for a row.
    int64_t SelectedValue() {
        CTreeItem* selected = dropDown->GetList()->GetSelectedItem();
        return selected ? selected->value : -100;
    }

    CUndoRedoDropDown* dropDown = nullptr;
};

TEST_F(UndoRedoDropDownTest, AFreshSessionListsOnlyTheInitialSettingsSelectedWithBothButtonsOff) {
    Open();
    dropDown->BuildHistoryList();
    dropDown->UpdateButtonStates();
    EXPECT_EQ(Rows(), (std::vector<RowText>{{u"<initial settings>", u""}}));
    EXPECT_EQ(SelectedValue(), 0);
    EXPECT_FALSE(dropDown->GetForwardButton()->IsEnabled());
    EXPECT_FALSE(dropDown->GetBackButton()->IsEnabled());
    EXPECT_EQ(dropDown->GetForwardButton()->GetTooltipText(), u"Redo");
    EXPECT_EQ(dropDown->GetBackButton()->GetTooltipText(), u"Undo");
}

TEST_F(UndoRedoDropDownTest, OneGroupRowsSayWhatChangedInWords) {
    struct Case {
        ValueChange change;
        RowText row;
    };
    // All cases but the first two differ in what picks the wording. Tint's range goes below zero,
    // so 10 reads +10; Mono's range of 0 to 1 reads Off and On, and its empty group makes the
    // label the row's name.
    const std::vector<Case> cases = {
        {Change(kSize, u"Size", u"Grain", 20, 35), {u"Grain", u"Size from 20 to 35"}},
        {Change(kAmount, u"Amount", u"Grain", 20, 35), {u"Grain", u"Amount from 20% to 35%"}},
        {Change(kTint, u"Tint", u"Color", -5, 10), {u"Color", u"Tint from -5 to +10"}},
        {Change(kMono, u"Mono", u"", 0, 1), {u"Mono", u"Mono from Off to On"}},
        {Change(kKind, u"Film", u"Look", 0, 1), {u"Look", u"Film from 'Fine' to 'Coarse'"}},
        // Outside the item list an enumeration shows its number; an unknown key too.
        {Change(kKind, u"Film", u"Look", 1, 5), {u"Look", u"Film from 'Coarse' to 5"}},
        {Change(qv::FourCC("none"), u"Gone", u"X", 3, 4), {u"X", u"Gone from 3 to 4"}},
    };
    // Grows in step with AddEntry, so that row i + 1 belongs to entry i.
    std::vector<RowText> expected = {{u"<initial settings>", u""}};
    for (const Case& c : cases) {
        AddEntry({c.change});
        expected.push_back(c.row);
    }
    // Two changes of one group are one row, their lines joined by line feeds.
    AddEntry({Change(kSize, u"Size", u"Grain", 1, 2), Change(kAmount, u"Amount", u"Grain", 3, 4)});
    expected.push_back({u"Grain", u"Size from 1 to 2\nAmount from 3% to 4%"});
    Open();
    dropDown->BuildHistoryList();
    EXPECT_EQ(Rows(), expected);
    // Seven cases and the joined entry make eight entries; the last has position 7 and thus row
    // value 8.
    EXPECT_EQ(SelectedValue(), static_cast<int64_t>(cases.size()) + 1);
}

TEST_F(UndoRedoDropDownTest, APresetStepShowsThePresetWhateverElseItChanged) {
    // The size change stands first in the entry, yet the row names only the preset: the order of
    // the changes does not matter.
    AddEntry({Change(kSize, u"Size", u"Grain", 1, 2), Change(kSelection, u"", u"", 0, 7)});
    // A preset that no longer exists is passed over: the rest of the step is listed.
    AddEntry({Change(kSelection, u"", u"", 7, 99), Change(kSize, u"Size", u"Grain", 2, 3)});
    Open();
    dropDown->BuildHistoryList();
    EXPECT_EQ(Rows(), (std::vector<RowText>{{u"<initial settings>", u""},
                                            {u"Preset", u"Warm Film"},
                                            {u"Grain", u"Size from 2 to 3"}}));
}

TEST_F(UndoRedoDropDownTest, StepsOverSeveralGroupsListTheirChangesByGroupInKeyOrder) {
    // Four changes in three groups give seven lines. The headings are sorted by name (Color,
    // Grain, Mono) although Grain comes first here, while Size stays ahead of Amount as in the
    // entry. Mono has no group and is listed under its own label.
    AddEntry({Change(kSize, u"Size", u"Grain", 1, 2), Change(kTint, u"Tint", u"Color", 0, -3),
              Change(kMono, u"Mono", u"", 1, 0), Change(kAmount, u"Amount", u"Grain", 5, 6)});
    AddEntry({Change(kSelection, u"", u"", 0, 99)});  // no group at all: no lines
    Open();
    dropDown->BuildHistoryList();
    ASSERT_EQ(Rows().size(), 3u);
    CTreeItem* several = dropDown->GetList()->root.GetChild(1);
    EXPECT_EQ(several->GetName(), u"Multiple Group Changes");
    HistoryDetailLines* lines = dropDown->GetDetailLines(several);
    ASSERT_NE(lines, nullptr);
    std::vector<std::pair<std::u16string, bool>> texts;
    for (const HistoryDetailLine& line : *lines)
        texts.emplace_back(line.text, line.header);
    EXPECT_EQ(texts,
              (std::vector<std::pair<std::u16string, bool>>{{u"Color", true},
                                                            {u"Tint from 0 to -3", false},
                                                            {u"Grain", true},
                                                            {u"Size from 1 to 2", false},
                                                            {u"Amount from 5% to 6%", false},
                                                            {u"Mono", true},
                                                            {u"Mono from On to Off", false}}));
    // Measured: a heading takes 20, a change line its text height plus 4.
    const std::vector<CTreeControl::Row>& rows = dropDown->GetList()->GetRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(lines->front().top, 0);
    EXPECT_EQ(lines->front().bottom, 20);
    // Line positions count from the top of their row, so the last line's bottom is also the row's
    // height.
    EXPECT_EQ(rows[1].bottom - rows[1].top, lines->back().bottom);
    CTreeItem* empty = dropDown->GetList()->root.GetChild(2);
    EXPECT_EQ(empty->GetName(), u"Multiple Group Changes");
    // A step without lines yields a null pointer, not an empty list, so callers must test for it.
    EXPECT_EQ(dropDown->GetDetailLines(empty), nullptr);
}

TEST_F(UndoRedoDropDownTest, TheListStepsBackTenEntriesAndPicksOne) {
    for (int32_t i = 0; i < 12; ++i)
        AddEntry({Change(kSize, u"Size", u"Grain", i, i + 1)});
    Open();
    dropDown->BuildHistoryList();
    dropDown->UpdateButtonStates();
    EXPECT_TRUE(dropDown->GetBackButton()->IsEnabled());
    EXPECT_FALSE(dropDown->GetForwardButton()->IsEnabled());
    // Twelve entries start the selection at 12; each undo lowers it by one without rebuilding the
    // list, down to 2 at position 1.
    for (int32_t step = 1; step <= 10; ++step) {
        dropDown->GetBackButton()->Step();
        EXPECT_EQ(SelectedValue(), 12 - step) << "after undo " << step;
    }
    EXPECT_EQ(window->History()->current, 1);
    // The test does not call UpdateButtonStates again: the steps themselves must have enabled
    // redo.
    EXPECT_TRUE(dropDown->GetForwardButton()->IsEnabled());
    dropDown->GetForwardButton()->Step();
    EXPECT_EQ(SelectedValue(), 3);
    // Choosing a row asks the window for its position; "<initial settings>" is -1.
    CTreeControl* list = dropDown->GetList();
    list->SetSelectedItem(list->root.GetChild(8), true, true);
    list->SetSelectedItem(list->root.GetChild(0), true, true);
    // Only picks from the list appear here; the eleven button steps before them left no entry. Row
    // 8 gives position 7.
    EXPECT_EQ(window->positions, (std::vector<int32_t>{7, -1}));
    EXPECT_EQ(window->History()->current, -1);
}

}  // namespace
}  // namespace shelltest
