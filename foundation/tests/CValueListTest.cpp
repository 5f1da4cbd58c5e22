/*
 * Checks lookup and update by key in a list of value definitions, and the functions that move
 * plain records in and out of such definitions. A list operation finds the first entry with the
 * key and then follows that entry's level rules; ordinary writes are checked against its range,
 * raw writes are not. The copy functions replace a whole target vector, while applying records
 * changes just the levels and current level of definitions whose key matches.
 */
#include "foundation/CValueList.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/CValueDataList.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"

namespace {

using Levels = std::map<int64_t, int32_t>;

// The tags are widened to int64_t, the type in which records hold their keys.
constexpr int64_t kDensity = qv::FourCC("kdGd");
constexpr int64_t kBlur = qv::FourCC("kdBl");

// Gives each test a fresh list of two entries. Density() returns a reference into the vector, so
// call it again after adding an entry: growth can move the elements and leave an old reference
// dangling.
class CValueListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The arguments after the key are minimum, maximum, default, step and scale.
        list.entries.emplace_back(kDensity, 0, 100, 40, 1, 100);
        list.entries.emplace_back(kBlur, -10, 10, 0, 1, 100);
    }
    CValue& Density() { return list.entries[0]; }

    CValueList list;
};

// A missing key is reported in the return value itself, as the largest int32_t, so callers compare
// with kMissingValue before using the number.
TEST_F(CValueListTest, MissingKeyReadsTheLargestNumber) {
    EXPECT_EQ(list.GetValue(qv::FourCC("none")), 2147483647);
    EXPECT_EQ(list.GetLevelValue(-1, qv::FourCC("none")), 2147483647);
    EXPECT_EQ(CValueList::kMissingValue, 2147483647);

    // Updates of a missing key change nothing.
    const std::vector<CValue> before = list.entries;
    list.SetValue(qv::FourCC("none"), 1);
    list.SetLevelValue(2, qv::FourCC("none"), 1);
    list.SetRawValue(qv::FourCC("none"), 1);
    ASSERT_EQ(list.entries.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(list.entries[i].IsEqual(before[i]));
    }
}

TEST_F(CValueListTest, GetValueReadsTheEntrysCurrentLevel) {
    Density().values = {{-1, 40}, {2, 60}};
    EXPECT_EQ(list.GetValue(kDensity), 40);
    // The current level belongs to the entry, not to the list, so changing it here changes what
    // the list reads.
    Density().currentLevel = 2;
    EXPECT_EQ(list.GetValue(kDensity), 60);
    Density().currentLevel = 5;  // no value there: level -1
    EXPECT_EQ(list.GetValue(kDensity), 40);
    EXPECT_EQ(list.GetLevelValue(2, kDensity), 60);
    EXPECT_EQ(list.GetLevelValue(4, kDensity), 40);
    // Reading levels 4 and 5 must not insert them, as operator[] on the map would.
    EXPECT_EQ(Density().values, (Levels{{-1, 40}, {2, 60}}));
}

TEST_F(CValueListTest, SetValueChecksTheRangeInclusively) {
    // A number outside 0..100 is refused and the old 40 stays; it is not clamped to 100.
    list.SetValue(kDensity, 150);
    EXPECT_EQ(Density().values, (Levels{{-1, 40}}));
    list.SetValue(kDensity, -1);
    EXPECT_EQ(Density().values, (Levels{{-1, 40}}));
    list.SetValue(kDensity, 100);
    EXPECT_EQ(Density().values, (Levels{{-1, 100}}));
    list.SetValue(kDensity, 0);
    EXPECT_EQ(Density().values, (Levels{{-1, 0}}));

    // An accepted write goes to the current level and to level -1, and creates the level 3 entry.
    Density().currentLevel = 3;
    list.SetValue(kDensity, 7);
    EXPECT_EQ(Density().values, (Levels{{-1, 7}, {3, 7}}));

    list.SetValue(kBlur, -10);  // signed comparison against a negative minimum
    EXPECT_EQ(list.GetValue(kBlur), -10);
    list.SetValue(kBlur, -11);
    EXPECT_EQ(list.GetValue(kBlur), -10);
}

TEST_F(CValueListTest, SetRawValueSkipsTheRangeCheck) {
    list.SetRawValue(kDensity, 150);
    EXPECT_EQ(Density().values, (Levels{{-1, 150}}));
    Density().currentLevel = 1;
    // Skipping the range check does not change where the number goes: the current level and level
    // -1 both get it.
    list.SetRawValue(kDensity, -5);
    EXPECT_EQ(Density().values, (Levels{{-1, -5}, {1, -5}}));
}

TEST_F(CValueListTest, SetLevelValueLeavesTheDefaultLevel) {
    // Unlike SetValue, this writes the given level alone. Level -1 keeps 40, so level 4, which has
    // no entry, still reads 40.
    list.SetLevelValue(3, kDensity, 70);
    EXPECT_EQ(Density().values, (Levels{{-1, 40}, {3, 70}}));
    EXPECT_EQ(list.GetLevelValue(4, kDensity), 40);
    EXPECT_EQ(list.GetLevelValue(3, kDensity), 70);
    // The range check applies here too: 101 is above the maximum 100, so level 3 keeps 70.
    list.SetLevelValue(3, kDensity, 101);
    EXPECT_EQ(Density().values, (Levels{{-1, 40}, {3, 70}}));
}

TEST_F(CValueListTest, TheFirstOfTwoEntriesWithOneKeyWins) {
    list.entries.emplace_back(kDensity, 0, 1000, 5, 1, 100);
    // The search ends at the first match. Its range 0..100 refuses 500, and the second entry,
    // whose range would accept it, is not tried.
    list.SetValue(kDensity, 500);  // outside the first entry's range
    EXPECT_EQ(list.entries[2].values, (Levels{{-1, 5}}));
    list.SetValue(kDensity, 50);
    EXPECT_EQ(list.GetValue(kDensity), 50);
    EXPECT_EQ(list.entries[2].values, (Levels{{-1, 5}}));
    list.SetRawValue(kDensity, 600);
    list.SetLevelValue(1, kDensity, 9);
    EXPECT_EQ(list.entries[0].values, (Levels{{-1, 600}, {1, 9}}));
    EXPECT_EQ(list.entries[2].values, (Levels{{-1, 5}}));
}

TEST_F(CValueListTest, AssignValuesMakesDeepCopies) {
    CValueList other;
    other.entries.emplace_back(qv::FourCC("prWw"), 0, 10000, 1366, 1, 100);
    other.entries[0].AddItem(u"item");
    list.AssignValues(other);
    // The two entries from SetUp are gone: assigning replaces the list and does not merge by key.
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].key, qv::FourCC("prWw"));
    EXPECT_EQ(list.entries[0].items, std::vector<std::u16string>{u"item"});
    other.entries[0].values[-1] = 1;
    EXPECT_EQ(list.GetValue(qv::FourCC("prWw")), 1366);
}

// Deleting a derived object through a base pointer is defined only when the base has a virtual
// destructor, so TValueList must keep one.
TEST_F(CValueListTest, ListsAreHandledThroughTheirBase) {
    // Preferences derive from the value list and are deleted through it.
    TValueList<CValue>* base = new CValueList(list);
    EXPECT_EQ(base->entries.size(), 2u);
    delete base;
}

TEST(CValueDataList, OwnerIsKeptAndCopied) {
    CValueDataList data;
    int holder = 0;
    EXPECT_EQ(data.GetOwner(), nullptr);
    data.SetOwner(&holder);
    EXPECT_EQ(data.GetOwner(), &holder);
    EXPECT_EQ(*data.GetOwnerAddress(), &holder);
    // The address is that of the field itself, so a write through it changes the owner.
    EXPECT_EQ(data.GetOwnerAddress(), &data.owner);
    // Copying the list copies the pointer, not the holder; both lists then refer to the same
    // object.
    const CValueDataList copy = data;
    EXPECT_EQ(copy.owner, &holder);
}

TEST(ValueDataCopy, CopyValueDataFromValuesTakesTheRecordPart) {
    std::vector<CValue> source;
    source.emplace_back(kDensity, 0, 100, 40, 1, 100);
    source.emplace_back(kBlur, 0, 100, 3, 1, 100);
    source[1].values[2] = 8;
    source[1].currentLevel = 2;
    // The target starts with an unrelated record, key 99, which must be gone afterwards.
    std::vector<CValueData> target{CValueData(99, 1)};
    CopyValueDataFromValues(target, source);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0].key, kDensity);
    EXPECT_EQ(target[0].values, (Levels{{-1, 40}}));
    EXPECT_EQ(target[1].key, kBlur);
    EXPECT_EQ(target[1].values, (Levels{{-1, 3}, {2, 8}}));
    EXPECT_EQ(target[1].currentLevel, 2);
}

TEST(ValueDataCopy, CopyValueDataReplacesTheTarget) {
    std::vector<CValueData> source{CValueData(1, 5), CValueData(2, 6)};
    std::vector<CValueData> target{CValueData(3, 7)};
    CopyValueData(target, source);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0].key, 1);
    EXPECT_EQ(target[1].GetValue(-1), 6);
}

TEST(ValueDataCopy, ApplyValueDataReplacesOnlyTheRecordPart) {
    std::vector<CValue> definitions;
    definitions.emplace_back(kDensity, 0, 100, 40, 1, 128);
    definitions.emplace_back(kBlur, 0, 100, 3, 1, 100);

    // With no records to apply, the definitions keep their numbers.
    ApplyValueData(definitions, {});
    EXPECT_EQ(definitions[0].values, (Levels{{-1, 40}}));

    CValueData first(kDensity, 500);  // outside the range: copied as it is
    first.values[4] = 9;
    first.currentLevel = 4;
    // Two records share the kDensity key and the first one is applied, giving 500 and not 1. Key
    // 77 matches no definition and adds none.
    const std::vector<CValueData> data{first, CValueData(kDensity, 1), CValueData(77, 2)};
    ApplyValueData(definitions, data);
    EXPECT_EQ(definitions[0].values, (Levels{{-1, 500}, {4, 9}}));
    EXPECT_EQ(definitions[0].currentLevel, 4);
    // The range, scale and declared default stay with the definition, even though the applied 500
    // lies above the maximum.
    EXPECT_EQ(definitions[0].max, 100);
    EXPECT_EQ(definitions[0].scale, 128);
    EXPECT_EQ(definitions[0].defaultValue, 40);
    EXPECT_EQ(definitions[1].values, (Levels{{-1, 3}}));  // no data with its key
    EXPECT_EQ(definitions.size(), 2u);
}

}  // namespace
