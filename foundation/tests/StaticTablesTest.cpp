/*
 * Pins the contents of two fixed tables: KeyValueIds, from value-model key to value id, and
 * ValueIdGroups, from value id to group. Sizes, pairs per id, the whole group table and sampled
 * keys are checked, so an added, lost or moved pair shows up.
 */
#include <gtest/gtest.h>

#include <set>

#include "foundation/FourCC.h"
#include "foundation/KeyValueIds.h"

namespace {

TEST(KeyValueIds, LookUpAndGroup) {
    const auto found = KeyValueIds.find(qv::FourCC("kdMs"));
    ASSERT_NE(found, KeyValueIds.end());
    EXPECT_EQ(found->second, 7);
    EXPECT_EQ(ValueIdGroups.at(found->second), 3);
    // Keys are value-model keys: the four characters, first in the highest byte.
    EXPECT_EQ(KeyValueIds.at(0x6B644764), 1);  // "kdGd"
    EXPECT_EQ(KeyValueIds.count(qv::FourCC("prWw")), 0u);
}

TEST(KeyValueIds, TablesHoldExactlyTheirPairs) {
    // The counts per id below add up to this: 5+6+2+2+2+7+7+6+2+6+6+4+3 = 58.
    EXPECT_EQ(KeyValueIds.size(), 58u);
    EXPECT_EQ(ValueIdGroups.size(), 13u);
    // Pairs per value id: 5, 6, 2, 2, 2, 7, 7, 6, -, 2, 6, 6, 4, 3.
    const std::map<KD_RAND::value_id, size_t> expectedCounts = {
        {1, 5}, {2, 6},  {3, 2},  {4, 2},  {5, 2},  {6, 7}, {7, 7},
        {8, 6}, {10, 2}, {11, 6}, {12, 6}, {13, 4}, {14, 3}};
    std::map<KD_RAND::value_id, size_t> counts;
    for (const auto& [key, id] : KeyValueIds) {
        // A new id starts from zero, so the finished map has an entry only for ids that some key
        // uses.
        ++counts[id];
        EXPECT_TRUE(ValueIdGroups.count(id)) << id;  // every slider has a group
    }
    EXPECT_EQ(counts, expectedCounts);  // no key has value id 9
}

TEST(KeyValueIds, Groups) {
    const std::map<KD_RAND::value_id, KD_RAND::value_group> expected = {
        {1, 1}, {2, 1},  {3, 2},  {4, 2},  {5, 2},  {6, 3}, {7, 3},
        {8, 3}, {10, 4}, {11, 4}, {12, 4}, {13, 5}, {14, 5}};
    EXPECT_EQ(ValueIdGroups, expected);
    struct Case {
        const char key[5];
        KD_RAND::value_id id;
    };
    // The samples reach each of the 13 ids at least once.
    const Case cases[] = {{"stvK", 1},  {"st4F", 2},  {"kdCh", 3},  {"st4W", 4},  {"kdCs", 5},
                          {"kdHm", 6},  {"kdMh", 6},  {"kdMm", 7},  {"kdBm", 8},  {"kdFt", 10},
                          {"kdRm", 11}, {"kdXm", 12}, {"kdSm", 13}, {"keTi", 13}, {"kdTi", 14}};
    for (const Case& c : cases) {
        // A key missing from the table makes at() throw, which also fails the test.
        EXPECT_EQ(KeyValueIds.at(qv::FourCC(c.key)), c.id) << c.key;
    }
}

}  // namespace
