/*
 * Edits live values, records each edit with a full snapshot, and checks what undo, redo, restore
 * and truncation leave behind. The index current names the entry whose state is live, and -1
 * stands for the initial values captured before the first edit. The owner must be set and those
 * initial values taken before anything is recorded. Times are passed in by the tests, so merging
 * does not depend on the clock.
 */
#include "app/presets/CSessionHistory.h"

#include <gtest/gtest.h>

#include <map>

#include "app/presets/tests/PresetTestOwner.h"

namespace {

using namespace presettest;
using Levels = std::map<int64_t, int32_t>;

constexpr int64_t kStart = 1700000000000;  // an arbitrary present, in milliseconds

// The session's values as a snapshot.
CValueDataList Snapshot(const CValueList& values) {
    CValueDataList snapshot;
    for (const CValue& value : values.entries) {
        snapshot.entries.push_back(value);
    }
    return snapshot;
}

class CSessionHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        history.SetOwner(&owner);
        history.initialValues = Snapshot(owner.values);
    }

    // Sets key to value in the live set and records the step at time.
    void Edit(int64_t key, int32_t value, int64_t time) {
        // The key must exist in the owner's values, as the result is used without a check.
        CValue* live = owner.values.Find(key);
        CHistoryEntry entry;
        ValueChange change;
        // The old value has to be read before SetValue overwrites it; the new value and the
        // snapshot are taken afterwards.
        change.oldValue = live->GetValue(live->currentLevel);
        live->SetValue(value);
        change.newValue = *live;
        entry.changes.push_back(change);
        entry.snapshot = Snapshot(owner.values);
        history.AddEntry(entry, time);
    }
    int32_t Live(int64_t key) { return owner.values.GetValue(key); }

    TestOwner owner;
    CSessionHistory history;
};

TEST_F(CSessionHistoryTest, UndoAndRedoAcrossMergedSteps) {
    Edit(kDensity, 2, kStart);
    Edit(kDensity, 3, kStart + 300);  // merges: one entry, density 1 -> 3
    Edit(kBlur, 50, kStart + 900);    // a new entry
    ASSERT_EQ(history.entries.size(), 2u);
    // The merged entry keeps the old value of its first edit, 1, and not the 2 in between. Density
    // edits 1000 ms apart stay separate entries in the tests below.
    EXPECT_EQ(history.entries[0].changes.size(), 1u);
    EXPECT_EQ(history.entries[0].changes[0].oldValue, 1);
    EXPECT_EQ(history.current, 1);

    // Going back to entry 0 restores the state after the merge, so density is 3 and only blur is
    // reverted.
    EXPECT_TRUE(history.Undo(1));
    EXPECT_EQ(history.current, 0);
    EXPECT_EQ(Live(kDensity), 3);
    EXPECT_EQ(Live(kBlur), 0);
    EXPECT_TRUE(history.Undo(1));  // back to the initial values
    EXPECT_EQ(history.current, -1);
    EXPECT_EQ(Live(kDensity), 1);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    EXPECT_FALSE(history.Undo(1));
    EXPECT_EQ(history.current, -1);

    // Moves from -1 to 1 in one call, and the snapshot of the last entry brings back both values.
    EXPECT_TRUE(history.Redo(2));
    EXPECT_EQ(history.current, 1);
    EXPECT_EQ(Live(kDensity), 3);
    EXPECT_EQ(Live(kBlur), 50);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_FALSE(history.Redo(1));
}

TEST_F(CSessionHistoryTest, RestoreRefusesStepsOutsideTheList) {
    EXPECT_FALSE(history.Restore(-1));  // an empty list has nothing to restore
    Edit(kDensity, 2, kStart);
    Edit(kDensity, 3, kStart + 1000);
    struct Case {
        int32_t n;
        const char* why;
    };
    // The argument is a target index, not a distance: with two entries current is 1, so 1 is
    // already live, 2 does not exist and -2 lies below the initial values at -1.
    for (const Case& c : {Case{1, "the current entry"}, Case{2, "past the last entry"},
                          Case{-2, "before the initial values"}}) {
        EXPECT_FALSE(history.Restore(c.n)) << c.why;
        EXPECT_EQ(history.current, 1) << c.why;
        EXPECT_EQ(Live(kDensity), 3) << c.why;
    }
}

TEST_F(CSessionHistoryTest, RestoreLeavesParametersOutsideTheHistoryCategory) {
    owner.values.Find(kBlur)->categoryFlags = 0x2;          // last-used settings only
    owner.values.Find(kOpacity)->categoryFlags = 0x100000;  // excluded from the history
    Edit(kDensity, 2, kStart);
    // These two changes are not recorded, so the initial snapshot still has the earlier values. An
    // undo that ignored the flags would overwrite 70 and 30.
    owner.values.SetValue(kBlur, 70);
    owner.values.SetValue(kOpacity, 30);
    EXPECT_TRUE(history.Undo(1));
    EXPECT_EQ(Live(kDensity), 1);
    EXPECT_EQ(Live(kBlur), 70);
    EXPECT_EQ(Live(kOpacity), 30);
}

TEST_F(CSessionHistoryTest, EditAfterUndoDropsTheRedoPart) {
    Edit(kDensity, 2, kStart);
    Edit(kDensity, 3, kStart + 1000);
    Edit(kBlur, 10, kStart + 2000);
    EXPECT_TRUE(history.Undo(2));
    EXPECT_EQ(history.current, 0);
    // Two entries lie after current 0. The new edit removes both and appends itself: 3 - 2 + 1 = 2
    // entries.
    Edit(kBlur, 20, kStart + 3000);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.current, 1);
    EXPECT_EQ(history.entries[1].snapshot.Find(kBlur)->GetValue(-1), 20);
}

TEST_F(CSessionHistoryTest, TruncateRemovesFromTheEndAndClampsCurrent) {
    struct Case {
        int32_t n;
        size_t left;
        int32_t current;
    };
    // A negative count clears the list, 0 changes nothing, and a count above the size removes
    // everything. Removing 1 of 3 leaves 2 entries and moves current from 2 to 1.
    for (const Case& c :
         {Case{-1, 0, -1}, Case{0, 3, 2}, Case{1, 2, 1}, Case{3, 0, -1}, Case{7, 0, -1}}) {
        // List and index are reset together so that they agree before the next three edits.
        history.entries.clear();
        history.current = -1;
        Edit(kDensity, 2, kStart);
        Edit(kDensity, 3, kStart + 1000);
        Edit(kDensity, 0, kStart + 2000);
        history.Truncate(c.n);
        EXPECT_EQ(history.entries.size(), c.left) << "n " << c.n;
        EXPECT_EQ(history.current, c.current) << "n " << c.n;
    }
}

TEST_F(CSessionHistoryTest, PropagatedValueSurvivesUndoAndRedo) {
    Edit(kDensity, 2, kStart);
    // The blur value is unknown to the older snapshots.
    for (CHistoryEntry& entry : history.entries) {
        std::erase_if(entry.snapshot.entries, [](const CValueData& v) { return v.key == kBlur; });
    }
    std::erase_if(history.initialValues.entries,
                  [](const CValueData& v) { return v.key == kBlur; });
    CValue* blur = owner.values.Find(kBlur);
    blur->currentLevel = 4;
    blur->SetValue(99);
    // Copies the live value with its levels and current level into every entry and the initial
    // values, adding it where it is absent.
    history.PropagateValue(kBlur);
    ASSERT_NE(history.entries[0].snapshot.Find(kBlur), nullptr);
    EXPECT_EQ(history.entries[0].snapshot.Find(kBlur)->values, (Levels{{-1, 99}, {4, 99}}));
    EXPECT_EQ(history.initialValues.Find(kBlur)->currentLevel, 4);

    owner.values.SetRawValue(kBlur, 5);  // as if changed since, without propagating
    history.PropagateValue(kBlur);
    // Undo goes to the initial values, which held 99 until the second propagation replaced it with
    // 5.
    EXPECT_TRUE(history.Undo(1));
    EXPECT_EQ(Live(kBlur), 5);
    EXPECT_EQ(Live(kDensity), 1);
    history.PropagateValue(qv::FourCC("none"));  // no such live value: nothing happens
    // Blur was added back once and the unknown key added nothing, so the counts match again.
    EXPECT_EQ(history.initialValues.entries.size(), owner.values.entries.size());
}

}  // namespace
