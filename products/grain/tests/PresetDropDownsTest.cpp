/*
 * Shows the preset drop-down and the undo and redo drop-down in a real window and checks the
 * listed presets and the history step a choice leaves behind. Both controls share that window: a
 * selection in the first becomes an entry in the window's history, from which the second builds
 * its rows. Presets are loaded before the window exists, and the value snapshot is taken once the
 * controls are in place.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "app/shell/tests/HistoryWindow.h"
#include "foundation/FourCC.h"
#include "platform/ui/NativeWindow.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "ui/controls/tests/WindowShot.h"
#include "ui/declarative/tests/Ux2DialogTestSupport.h"

namespace kdproduct {
namespace {

// The film-grain presets in a window's preset drop-down, with the undo and redo drop-down
// beside it.
class PresetDropDownsTest : public FilmGrainApplicationTest {
protected:
    void SetUp() override {
        FilmGrainApplicationTest::SetUp();
        application.LoadPresets(true);
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        window = std::make_unique<shelltest::HistoryWindow>(&application);
        window->recordsSteps = true;
        CValue* selection = application.FindSessionValue(qv::FourCC("stvS"));
        ASSERT_NE(selection, nullptr);
        // The callback stores both control pointers, which the code after CreateModeless
        // dereferences, so it has to have run by the time that call returns.
        window->controls.push_back([this, selection](shelltest::HistoryWindow& w) {
            presets = static_cast<CFilterPresetDropDown*>(
                w.AddChildOrDelete(new CFilterPresetDropDown(&w, u"Preset", selection, nullptr)));
            history = static_cast<CUndoRedoDropDown*>(
                w.AddChildOrDelete(new CUndoRedoDropDown(&w, u"", nullptr)));
        });
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Kelvadi", false));
        qv::platform::SetWindowGeometry(window->GetDialogWindow(), 100, 100, 640, 480);
        qv::platform::ShowWindow(window->GetDialogWindow(), true);
        presets->SetRect({10, 10, 330, 34});
        history->SetRect({340, 10, 460, 34});
        // The baseline for recording: a later choice is measured against the values as they stand
        // after set-up, so building the window adds no step of its own.
        window->previousValues = window->Snapshot();
    }
    void TearDown() override {
        // Destroying the window also ends the life of the two controls, so their raw pointers must
        // not be used from here on.
        window.reset();
        ux2::test::DropWaiting();
    }

    std::unique_ptr<shelltest::HistoryWindow> window;
    // Not owned here: the window takes both controls through AddChildOrDelete.
    CFilterPresetDropDown* presets = nullptr;
    CUndoRedoDropDown* history = nullptr;
};

TEST_F(PresetDropDownsTest, TheBuiltInPresetsAreListedInTheirSixGroups) {
    CTreeItem& root = presets->GetList()->root;
    std::vector<std::pair<std::u16string, int32_t>> groups;
    int32_t total = 0;
    for (int32_t i = 0; i < root.GetChildCount(); ++i) {
        groups.emplace_back(root.GetChild(i)->GetName(), root.GetChild(i)->GetChildCount());
        // Counts direct children of the groups, so a preset nested deeper would be missing from
        // the total.
        total += root.GetChild(i)->GetChildCount();
    }
    // Has to stop the test on a mismatch, because the loop below indexes groups by the expected
    // names.
    ASSERT_EQ(groups.size(), 6u);
    const std::vector<std::u16string> names = {u"Generic Presets",     u"Color Films",
                                               u"Black & White Films", u"Grain Effects",
                                               u"Split Toning",        u"Other Effects"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(groups[i].first, names[i]);
    EXPECT_EQ(total, 85);
    EXPECT_EQ(root.GetChild(1)->GetChild(0)->GetName(), u"Agfa Optima Prestige 400");
    EXPECT_EQ(root.GetChild(1)->GetChild(0)->GetDescription(),
              u"Simulation of Agfa Optima Prestige 400");
}

TEST_F(PresetDropDownsTest, ChoosingAFilmRecordsOnePresetStepThatTheUndoListShows) {
    // Group 1 is Color Films and its child 0 the Agfa film, the positions the test above pins
    // down.
    CTreeItem* film = presets->GetList()->root.GetChild(1)->GetChild(0);
    presets->GetList()->SetSelectedItem(film, true, true);
    ASSERT_EQ(window->History()->entries.size(), 1u);
    // The rows are built on request, so this follows the selection; a list built earlier would
    // lack the new step.
    history->BuildHistoryList();
    CTreeItem& rows = history->GetList()->root;
    // One history entry gives two rows. The step sits at index 1 and is the selected row, marking
    // it as the current state.
    ASSERT_EQ(rows.GetChildCount(), 2);
    EXPECT_EQ(rows.GetChild(1)->GetName(), u"Preset");
    EXPECT_EQ(rows.GetChild(1)->GetDescription(), u"Agfa Optima Prestige 400");
    EXPECT_EQ(history->GetList()->GetSelectedItem(), rows.GetChild(1));
    // The window as the user sees it, kept as a screenshot.
    qv::controls::test::WindowShot(*window, window->GetDialogWindow(), "PresetDropDowns");
}

}  // namespace
}  // namespace kdproduct
