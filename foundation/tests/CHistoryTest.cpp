/*
 * Checks how the history stamps, merges, appends and drops entries. Most tests pass explicit times
 * based on kStart, so the 500 ms window is tested exactly and without waiting. Step builds an
 * entry with one change, and each test then inspects entries and current, the index of the entry
 * in force. Some tests set current by hand to stand for undo.
 */
#include "foundation/CHistory.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/FourCC.h"

namespace {

using Levels = std::map<int64_t, int32_t>;

constexpr int64_t kDensity = qv::FourCC("kdGd");
constexpr int64_t kBlur = qv::FourCC("kdBl");
constexpr int64_t kStart = 1700000000000;  // an arbitrary present, in milliseconds

// A step that changed key from oldValue to newValue, with newValue also in the snapshot.
CHistoryEntry Step(int64_t key, int32_t oldValue, int32_t newValue, int64_t level = -1) {
    CHistoryEntry entry;
    ValueChange change;
    change.newValue = CValueData(key, newValue);
    change.newValue.currentLevel = level;
    change.newValue.SetValue(newValue);
    change.oldValue = oldValue;
    change.label = u"label";
    entry.changes.push_back(change);
    entry.snapshot.entries.push_back(change.newValue);
    entry.time = 1;  // replaced by AddEntry
    return entry;
}

TEST(CHistory, FirstStepIsStampedAndCurrent) {
    CHistory history;
    history.AddEntry(Step(kDensity, 1, 2), kStart);
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.entries[0].time, kStart);
    EXPECT_EQ(history.current, 0);
}

TEST(CHistory, PresentTimeIsMillisecondsSince1970) {
    CHistory history;
    // Without a time argument the history takes the present. Step leaves the time at 1, so the
    // check below fails if no stamp is made; it also needs a machine clock later than kStart.
    history.AddEntry(Step(kDensity, 1, 2));
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_GT(history.entries[0].time, kStart);  // later than November 2023
}

TEST(CHistory, ChangesWithin500MillisecondsMerge) {
    CHistory history;
    // The steps 10 to 20 and 20 to 30 must end up as a single change from 10 to 30. They use
    // different current levels, 2 and -1, to show which levels receive the merged value.
    history.AddEntry(Step(kDensity, 10, 20, 2), kStart);
    history.AddEntry(Step(kDensity, 20, 30), kStart + 300);
    ASSERT_EQ(history.entries.size(), 1u);
    const CHistoryEntry& entry = history.entries[0];
    ASSERT_EQ(entry.changes.size(), 1u);
    // The newer value at level -1 and at the held change's current level 2; the old value
    // of the first change.
    EXPECT_EQ(entry.changes[0].newValue.values, (Levels{{-1, 30}, {2, 30}}));
    EXPECT_EQ(entry.changes[0].oldValue, 10);
    EXPECT_EQ(entry.time, kStart + 300);
    ASSERT_EQ(entry.snapshot.entries.size(), 1u);
    EXPECT_EQ(entry.snapshot.entries[0].GetValue(-1), 30);  // the second snapshot
    EXPECT_EQ(history.current, 0);

    // Exactly 500 ms after the last change still merges; the time moves with each merge.
    history.AddEntry(Step(kDensity, 30, 40), kStart + 800);
    // The gap is 800 - 300 = 500 ms. Counted from the first step it would be 800 ms and a second
    // entry would appear.
    EXPECT_EQ(history.entries.size(), 1u);
}

TEST(CHistory, AnotherParameterWithinTheWindowIsAppended) {
    CHistory history;
    history.AddEntry(Step(kDensity, 1, 2), kStart);
    history.AddEntry(Step(kBlur, 5, 6), kStart + 100);
    ASSERT_EQ(history.entries.size(), 1u);
    ASSERT_EQ(history.entries[0].changes.size(), 2u);
    EXPECT_EQ(history.entries[0].changes[1].newValue.key, kBlur);
    // A key new to the entry keeps its own old value.
    EXPECT_EQ(history.entries[0].changes[1].oldValue, 5);
}

TEST(CHistory, ChangesFurtherApartMakeNewEntries) {
    CHistory history;
    history.AddEntry(Step(kDensity, 1, 2), kStart);
    // One millisecond past the window is enough for a new entry.
    history.AddEntry(Step(kDensity, 2, 3), kStart + 501);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.current, 1);
    // The gap to the latest entry is 1200 - 501 = 699 ms.
    history.AddEntry(Step(kDensity, 3, 4), kStart + 1200);
    EXPECT_EQ(history.entries.size(), 3u);
    EXPECT_EQ(history.current, 2);
    // The old value comes from this step, as nothing was merged.
    EXPECT_EQ(history.entries[2].changes[0].oldValue, 3);
}

TEST(CHistory, ClockGoingBackwardsStartsANewEntry) {
    CHistory history;
    history.AddEntry(Step(kDensity, 1, 2), kStart);
    // The distance is only 10 ms, so a test on its size alone would merge; a negative gap must
    // not.
    history.AddEntry(Step(kDensity, 2, 3), kStart - 10);
    EXPECT_EQ(history.entries.size(), 2u);
}

TEST(CHistory, RedoPartIsDropped) {
    CHistory history;
    for (int i = 0; i < 3; ++i) {
        // Steps 1000 ms apart stay separate, which leaves three entries with current at 2.
        history.AddEntry(Step(kDensity, i, i + 1), kStart + i * 1000);
    }
    // Entries 1 and 2 now form the redo part. The next step replaces them, and being 10 seconds
    // after entry 0 it does not merge, so two entries remain.
    history.current = 0;  // after two undos
    history.AddEntry(Step(kBlur, 0, 1), kStart + 10000);
    ASSERT_EQ(history.entries.size(), 2u);
    EXPECT_EQ(history.current, 1);
    EXPECT_EQ(history.entries[1].changes[0].newValue.key, kBlur);

    // With no current entry every entry goes, even one that would be recent enough.
    history.current = -1;
    // This is 100 ms after the previous step, which would merge if that entry were still current.
    history.AddEntry(Step(kDensity, 0, 1), kStart + 10100);
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.current, 0);
    EXPECT_EQ(history.entries[0].changes[0].newValue.key, kDensity);
}

TEST(CHistory, TheCallersEntryIsCopied) {
    CHistory history;
    {
        // The entry is emptied and then destroyed at the end of this block, so the checks after it
        // can pass only if the history holds its own copy.
        CHistoryEntry entry = Step(kDensity, 1, 2);
        history.AddEntry(entry, kStart);
        entry.changes.clear();
        entry.snapshot.entries.clear();
    }
    ASSERT_EQ(history.entries[0].changes.size(), 1u);
    EXPECT_EQ(history.entries[0].snapshot.entries.size(), 1u);
}

}  // namespace
