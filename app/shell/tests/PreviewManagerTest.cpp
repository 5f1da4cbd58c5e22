/*
 * Drives the preview manager against a live session in a small test window. Edits go to the
 * session's live values and history, while each preview keeps its own values and steps; selecting
 * a preview loads it into the session, so the tests read a preview by selecting it and looking at
 * the live settings. The window has to be open before the manager is built on its group, and the
 * buttons have to be made before they are placed. On the way out the manager goes before the
 * window.
 */
#include "app/shell/CPreviewManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/tests/HistoryWindow.h"
#include "foundation/FourCC.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterPreviewButton.h"
#include "ui/controls/CPushButton.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace shelltest {
namespace {

// The one setting these tests change; a preview is recognised by its grain value together with its
// number of history steps.
const int64_t kGrain = qv::FourCC("gSiz");

// Answers the close question as the test says, counting the questions.
class AnsweringPreviewManager : public CPreviewManager {
public:
    using CPreviewManager::CPreviewManager;
    // Takes the place of the real question, so closing runs through without anyone at the screen.
    // Refused closes are counted too.
    bool ConfirmClose() override {
        ++questions;
        return answer;
    }
    bool answer = true;
    int questions = 0;
};

class PreviewManagerTest : public ::testing::Test, public HistoryWindowFixture {
protected:
    void SetUp() override {
        // Edit and LiveGrain look the grain up by its key, so the session has to hold it before a
        // test begins.
        application.AddSessionValue(HistoryParameter(kGrain, u"Grain"));
        // Only queued here: the lambda runs when the window makes its controls, and group stays
        // null until then. A test that needs the group therefore calls Open first.
        controls.push_back([this](HistoryWindow& w) {
            group =
                static_cast<CFilterParamGroup*>(w.AddChildOrDelete(new CFilterParamGroup(&w, u"")));
        });
    }
    void TearDown() override {
        // The manager was built on a group that belongs to the window, so it has to go while the
        // window still exists.
        manager.reset();
        window.reset();
        ux2::test::DropWaiting();
    }
    // The window with five previews, their buttons in a row after the add button.
    void OpenWithButtons() {
        Open();
        // Five is the number of preview slots, and the number of buttons the loop below may ask
        // for.
        manager = std::make_unique<AnsweringPreviewManager>(&application, group, 5);
        ASSERT_TRUE(manager->CreatePreviewButtons());
        manager->GetAddButton()->SetRect({0, 0, 90, 32});
        for (int32_t i = 0; i < 5; ++i)
            manager->GetRecord(i)->button->SetRect(ButtonRect(i));
        // The row of buttons ends at 90 + 5 * 32 = 250, so a remove button at 300 is clearly at
        // home and not in a slot of the row.
        manager->GetRemoveButton()->SetRect(kHome);
    }
    // Button 0 spans 90 to 122 and button 4 spans 218 to 250, side by side without gaps. The tests
    // also use these places to say where the remove button has moved.
    static UiRect ButtonRect(int32_t i) { return {90 + 32 * i, 0, 122 + 32 * i, 32}; }
    // One edit of the live settings: the grain takes the value, recorded as a history step.
    void Edit(int32_t value) {
        CSession* session = application.GetSession();
        // Read before the new value is set; afterwards the step would name the new value as its
        // own old one.
        const int32_t old = session->GetValues()->GetValue(kGrain);
        session->GetValues()->SetValue(kGrain, value);
        CHistoryEntry entry;
        ValueChange change;
        change.newValue = CValueData(kGrain, value);
        change.oldValue = old;
        entry.changes.push_back(change);
        CSessionHistory* history = session->GetHistory();
        history->entries.push_back(entry);
        // The newest entry is the current one: after the first edit the index is 0, after the
        // third it is 2.
        history->current = static_cast<int32_t>(history->entries.size()) - 1;
    }
    // The add command: a new preview, then selected.
    void AddCommand() {
        ASSERT_TRUE(manager->AddPreview(nullptr));
        // A new preview is shown after the others, so the last visible index is the one just
        // added.
        ASSERT_TRUE(manager->SelectPreview(manager->LastVisibleIndex()));
    }
    int32_t LiveGrain() { return application.GetSession()->GetValues()->GetValue(kGrain); }
    size_t LiveSteps() { return application.GetSession()->GetHistory()->entries.size(); }
    // Five previews, preview n (0-based) with grain 100 * (n + 1) after n + 1 edits.
    void FivePreviews() {
        OpenWithButtons();
        for (int32_t n = 0; n < 5; ++n) {
            AddCommand();
            // A new preview starts as a copy of the one before, steps included. Clearing them here
            // makes the count of preview n exactly its own n + 1 edits.
            application.GetSession()->GetHistory()->entries.clear();
            // For n = 2 the edits are 298, 299 and 300: three steps ending at 100 * 3. Value and
            // step count thus differ from preview to preview, and a mix-up of either shows.
            for (int32_t step = 0; step <= n; ++step)
                Edit(100 * (n + 1) - n + step);
        }
    }
    // Each shown preview as (grain, history steps), read by selecting it.
    std::vector<std::pair<int32_t, size_t>> Contents() {
        std::vector<std::pair<int32_t, size_t>> contents;
        for (int32_t n = 0; n < manager->VisibleCount(); ++n) {
            // This changes the selection: after the loop the last shown preview is the current
            // one, whatever was selected before.
            manager->SelectPreview(n);
            contents.emplace_back(LiveGrain(), LiveSteps());
        }
        return contents;
    }

    static constexpr UiRect kHome{300, 0, 332, 32};
    CFilterParamGroup* group = nullptr;
    std::unique_ptr<AnsweringPreviewManager> manager;
};

TEST_F(PreviewManagerTest, TheButtonsAreMadeInOrderWithTheirCaptionsAndCommandsAndHidden) {
    Open();
    // Without a group to put them in, or with no slots at all, the buttons are refused.
    EXPECT_FALSE(CPreviewManager(&application, nullptr, 5).CreatePreviewButtons());
    EXPECT_FALSE(CPreviewManager(&application, group, 0).CreatePreviewButtons());
    // Before the buttons exist the count is -1, which differs from the 0 of a manager whose
    // buttons are all hidden.
    EXPECT_EQ(CPreviewManager(&application, group, 5).VisibleCount(), -1);
    manager = std::make_unique<AnsweringPreviewManager>(&application, group, 5);
    ASSERT_TRUE(manager->CreatePreviewButtons());
    EXPECT_EQ(manager->GetAddButton()->GetText(), u"Add Preview");
    EXPECT_EQ(manager->GetAddButton()->GetTooltipText(), u"Add New Preview");
    EXPECT_EQ(manager->GetRemoveButton()->GetText(), u"\u00D7");
    EXPECT_EQ(manager->GetRemoveButton()->GetTooltipText(), u"Remove Preview");
    for (int32_t i = 0; i < 5; ++i) {
        CFilterPreviewButton* button = manager->GetRecord(i)->button;
        EXPECT_EQ(button->GetText(), std::u16string(1, u'1' + i));
        EXPECT_EQ(button->GetTooltipText(), u"Preview " + std::u16string(1, u'1' + i));
        EXPECT_FALSE(button->IsVisible());
    }
    EXPECT_EQ(manager->VisibleCount(), 0);
    EXPECT_EQ(manager->LastVisibleIndex(), -1);
    EXPECT_EQ(manager->GetVisiblePreview(0), nullptr);
    EXPECT_EQ(manager->GetCurrent(), -1);
    // Without a current preview there is nothing to store into or to load from, so both calls
    // report false.
    EXPECT_FALSE(manager->StoreCurrentPreview());
    EXPECT_FALSE(manager->RestoreCurrentPreview());
}

TEST_F(PreviewManagerTest, FivePreviewsKeepTheirOwnValuesAndHistories) {
    FivePreviews();
    EXPECT_EQ(manager->VisibleCount(), 5);
    // With all five slots in use no further preview can be added, and no hidden button leaves a
    // place for the remove button, so it sits at its home.
    EXPECT_FALSE(manager->GetAddButton()->IsEnabled());
    EXPECT_TRUE(manager->GetRemoveButton()->IsEnabled());
    EXPECT_EQ(manager->GetRemoveButton()->GetRect(), kHome);
    // Preview n: grain 100 (n + 1), n + 1 steps; selecting each shows its own.
    const std::vector<std::pair<int32_t, size_t>> expected = {
        {100, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}};
    EXPECT_EQ(Contents(), expected);
    EXPECT_EQ(Contents(), expected);  // switching stored nothing foreign
    // Five previews have the indexes 0 to 4, so 5 is refused.
    EXPECT_FALSE(manager->SelectPreview(5));
    EXPECT_TRUE(manager->AddPreview(nullptr));  // all shown: nothing changes
    EXPECT_EQ(manager->VisibleCount(), 5);
}

TEST_F(PreviewManagerTest, TheFirstAddMakesTheLiveSettingsPreviewOneAndTheSecondACopy) {
    OpenWithButtons();
    // Made before any preview exists; the first add has to take this value over instead of
    // replacing it.
    Edit(42);
    AddCommand();
    EXPECT_EQ(manager->GetCurrent(), 0);
    EXPECT_EQ(manager->GetSelection(), 0);
    // The remove button takes the place of the first hidden preview button: with one preview shown
    // that is slot 1, with two it is slot 2.
    EXPECT_EQ(manager->GetRemoveButton()->GetRect(), ButtonRect(1));
    EXPECT_FALSE(manager->GetRemoveButton()->IsEnabled());  // one preview only
    AddCommand();
    EXPECT_EQ(manager->GetCurrent(), 1);
    EXPECT_EQ(manager->GetRemoveButton()->GetRect(), ButtonRect(2));
    // The copy carries the value and its one step; the add itself is not recorded as a step.
    EXPECT_EQ(LiveGrain(), 42);
    EXPECT_EQ(LiveSteps(), 1u);
    EXPECT_TRUE(manager->GetRemoveButton()->IsEnabled());
}

TEST_F(PreviewManagerTest, ClosingAPreviewAsksAndLeavesTheRest) {
    FivePreviews();
    // No: nothing changes.
    manager->SelectPreview(2);
    manager->answer = false;
    EXPECT_FALSE(manager->ClosePreview());
    EXPECT_EQ(manager->VisibleCount(), 5);
    // Yes on preview 3 of 5: 4 and 5 become 3 and 4, button 5 goes, the former 4 is loaded.
    manager->answer = true;
    EXPECT_TRUE(manager->ClosePreview());
    // One question for the refused close and one for the accepted one.
    EXPECT_EQ(manager->questions, 2);
    EXPECT_EQ(manager->VisibleCount(), 4);
    EXPECT_FALSE(manager->GetRecord(4)->button->IsVisible());
    EXPECT_EQ(manager->GetCurrent(), 2);
    EXPECT_EQ(LiveGrain(), 400);
    EXPECT_EQ(LiveSteps(), 4u);
    EXPECT_EQ(manager->GetRemoveButton()->GetRect(), ButtonRect(4));
    EXPECT_TRUE(manager->GetAddButton()->IsEnabled());
    // One notice in the whole test so far, although previews were selected many times before this
    // close.
    EXPECT_EQ(window->valueNotices, 1);
    EXPECT_EQ(Contents(),
              (std::vector<std::pair<int32_t, size_t>>{{100, 1}, {200, 2}, {400, 4}, {500, 5}}));
    // Closing the last shown preview while it is selected selects the one before it.
    manager->SelectPreview(3);
    EXPECT_TRUE(manager->ClosePreview());
    // Index 3 no longer exists after the close, so the selection falls back to 2, which holds the
    // former preview 4 with grain 400.
    EXPECT_EQ(manager->GetSelection(), 2);
    EXPECT_EQ(manager->GetCurrent(), 2);
    EXPECT_EQ(LiveGrain(), 400);
    EXPECT_EQ(manager->VisibleCount(), 3);
}

TEST_F(PreviewManagerTest, ClosingTheOnlyPreviewHidesItAndKeepsTheLiveValues) {
    OpenWithButtons();
    Edit(77);
    AddCommand();
    // Edited after the preview was made from 77 and one step. If closing loaded that older state,
    // the checks below would find 77 and one step instead of 78 and two.
    Edit(78);
    EXPECT_TRUE(manager->ClosePreview());
    EXPECT_EQ(manager->questions, 1);
    EXPECT_EQ(manager->VisibleCount(), 0);
    EXPECT_EQ(manager->GetCurrent(), -1);
    EXPECT_FALSE(manager->GetRemoveButton()->IsVisible());
    EXPECT_EQ(LiveGrain(), 78);
    EXPECT_EQ(LiveSteps(), 2u);
}

TEST_F(PreviewManagerTest, ValuesPutIntoAnotherPreviewAreAStepOfItsOwnHistory) {
    OpenWithButtons();
    Edit(10);
    AddCommand();
    AddCommand();  // preview 2, current
    CValueDataList values;
    values.entries.push_back(CValueData(kGrain, 250));
    // A missing list is refused, and the step count below shows that it left no entry.
    EXPECT_FALSE(manager->SetPreviewValues(0, nullptr));
    ASSERT_TRUE(manager->SetPreviewValues(0, &values));
    PreviewRecord* first = manager->GetRecord(0);
    // Preview 1 is not selected, so the change goes straight into its record: its one step for the
    // 10 is joined by a second from 10 to 250.
    ASSERT_EQ(first->history.entries.size(), 2u);
    EXPECT_EQ(first->history.entries.back().changes.at(0).oldValue, 10);
    EXPECT_EQ(first->previousValues.Find(kGrain)->GetValue(-1), 10);
    // The current preview takes values without a step of its own.
    ASSERT_TRUE(manager->SetPreviewValues(1, &values));
    EXPECT_EQ(manager->GetRecord(1)->history.entries.size(), 1u);
    // Beyond the shown previews the next one is added with the values.
    ASSERT_TRUE(manager->SetPreviewValues(4, &values));
    // Index 4 was asked for with two previews shown; the new one goes into the next free slot,
    // index 2, so the count is 3 and no gap arises.
    EXPECT_EQ(manager->VisibleCount(), 3);
    EXPECT_EQ(manager->GetRecord(2)->values.Find(kGrain)->GetValue(-1), 250);
    manager->SelectPreview(0);
    // Loading preview 1 brings out the value and the step that were written while it was not
    // selected.
    EXPECT_EQ(LiveGrain(), 250);
    EXPECT_EQ(LiveSteps(), 2u);
}

}  // namespace
}  // namespace shelltest
