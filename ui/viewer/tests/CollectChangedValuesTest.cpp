/*
 * Builds pairs of small value lists and checks which entries CollectChangedValues hands back, and
 * in what order. Plain Entry rows pass through ListOf into the real list type, and Keys reduces
 * the result to its keys so that a table row can state it. A second test looks at the values the
 * returned entries carry.
 */
#include "ui/viewer/CollectChangedValues.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/FourCC.h"

namespace {

struct Entry {
    int64_t key;
    int32_t value;
    int64_t currentLevel = -1;
};

CValueList ListOf(const std::vector<Entry>& entries) {
    CValueList list;
    for (const Entry& e : entries) {
        list.entries.emplace_back(e.key, 0, 1000, e.value, 1, 100);
        list.entries.back().currentLevel = e.currentLevel;
    }
    return list;
}

std::vector<int64_t> Keys(const CValueList& list) {
    std::vector<int64_t> keys;
    for (const CValue& v : list.entries)
        keys.push_back(v.key);
    return keys;
}

struct Case {
    const char* what;
    std::vector<Entry> before, after;
    // Expected keys in result order: changed keys first, as the old list orders them, then new
    // keys as the new list orders them. Old {1} against new {9, 1} with 1 changed gives {1, 9}.
    std::vector<int64_t> changed;
};

TEST(CollectChangedValuesTest, HoldsEveryValueThatChangesWhatTheEngineReads) {
    const std::vector<Case> cases = {
        {"equal lists", {{1, 5}, {2, 6}}, {{2, 6}, {1, 5}}, {}},
        {"one value differs, old order kept",
         {{1, 5}, {2, 6}, {3, 7}},
         {{3, 8}, {2, 6}, {1, 0}},
         {1, 3}},
        {"another current level", {{1, 5}}, {{1, 5, 0}}, {1}},
        {"a key new to the list", {{1, 5}}, {{1, 5}, {9, 0}}, {9}},
        {"a change and a new key", {{1, 5}}, {{9, 0}, {1, 6}}, {1, 9}},
        {"everything new to an empty list", {}, {{4, 1}, {5, 2}}, {4, 5}},
        {"a key only the old list holds", {{1, 5}, {2, 6}}, {{1, 5}}, {}},
        {"only the first entry of a key counts", {{1, 5}}, {{1, 5}, {1, 9}, {7, 1}, {7, 2}}, {7}},
    };
    for (const Case& c : cases) {
        const CValueList changed = CollectChangedValues(ListOf(c.before), ListOf(c.after));
        EXPECT_EQ(Keys(changed), c.changed) << c.what;
    }
}

TEST(CollectChangedValuesTest, TheChangedEntriesCarryTheNewValues) {
    // Key 1 goes from 5 to 6 and key 2 is new, so entry 0 must read 6, not the old 5.
    const CValueList changed = CollectChangedValues(ListOf({{1, 5}}), ListOf({{1, 6}, {2, 3}}));
    ASSERT_EQ(changed.entries.size(), 2u);
    EXPECT_EQ(changed.entries[0].GetValue(-1), 6);
    EXPECT_EQ(changed.entries[1].GetValue(-1), 3);
}

}  // namespace
