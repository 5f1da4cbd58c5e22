/*
 * Checks the definition type, which adds a range, step, scale, texts, grouping and items to a
 * value record. Construction is tested argument by argument, and copies and moves are compared
 * field by field against a fully filled sample. The last test covers the bit rule that decides
 * whether a set of category flags admits a mask.
 */
#include "foundation/CValue.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "foundation/FourCC.h"

namespace {

// Sets each field that ExpectSame compares to something other than its default, so a copy or move
// that forgets one is noticed. Give a new field a non-default value here and a line in ExpectSame.
CValue Declared() {
    CValue value(qv::FourCC("kdGd"), u"Grain Density:", u"Grain Density",
                 u"Blue/Yellow Grain Balance", -50, 50, 10, 100, 128, 4, 2, 7, 8, u"GrainDensity",
                 true);
    value.AddItem(u"Fine");
    value.AddItem(u"Coarse");
    value.categoryFlags = 0x00D90000;
    value.currentLevel = 3;
    value.values[3] = 12;
    return value;
}

// Compares field by field because a record's IsEqual looks at levels and current level but not at
// keys, so it could miss an incomplete copy.
void ExpectSame(const CValue& a, const CValue& b) {
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.currentLevel, b.currentLevel);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.defaultValue, b.defaultValue);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.valueName, b.valueName);
    EXPECT_EQ(a.shortLabel, b.shortLabel);
    EXPECT_EQ(a.longLabel, b.longLabel);
    EXPECT_EQ(a.scope, b.scope);
    EXPECT_EQ(a.groupKey, b.groupKey);
    EXPECT_EQ(a.subGroupKey, b.subGroupKey);
    EXPECT_EQ(a.categoryFlags, b.categoryFlags);
    EXPECT_EQ(a.perLevel, b.perLevel);
    EXPECT_EQ(a.items, b.items);
}

// The scope and both group keys start at -1, not 0, while the numbers and flags start at 0. Level
// -1 is already present.
TEST(CValue, DefaultConstruction) {
    const CValue value;
    EXPECT_EQ(value.values, (std::map<int64_t, int32_t>{{-1, 0}}));
    EXPECT_EQ(value.currentLevel, -1);
    EXPECT_EQ(value.key, 0);
    EXPECT_EQ(value.min, 0);
    EXPECT_EQ(value.max, 0);
    EXPECT_EQ(value.step, 0);
    EXPECT_EQ(value.scale, 0);
    EXPECT_EQ(value.defaultValue, 0);
    EXPECT_EQ(value.kind, 0);
    EXPECT_TRUE(value.label.empty() && value.valueName.empty() && value.shortLabel.empty() &&
                value.longLabel.empty());
    EXPECT_EQ(value.scope, -1);
    EXPECT_EQ(value.groupKey, -1);
    EXPECT_EQ(value.subGroupKey, -1);
    EXPECT_EQ(value.categoryFlags, 0u);
    EXPECT_FALSE(value.perLevel);
    EXPECT_TRUE(value.items.empty());
}

// Neighbouring arguments of the same type get different numbers, such as 7 and 8 for the group
// keys, so two swapped assignments would fail.
TEST(CValue, FullDeclarationTakesEveryArgumentInItsPlace) {
    const CValue value(qv::FourCC("kdGd"), u"Grain Density:", u"Grain Density",
                       u"Blue/Yellow Grain Balance", -50, 50, 10, 100, 128, 4, 2, 7, 8,
                       u"GrainDensity", true);
    EXPECT_EQ(value.key, qv::FourCC("kdGd"));
    // The declared default 10 goes to two places: level -1 of the map and defaultValue. Later
    // writes to the level leave the declared default available.
    EXPECT_EQ(value.values, (std::map<int64_t, int32_t>{{-1, 10}}));
    EXPECT_EQ(value.currentLevel, -1);
    EXPECT_EQ(value.label, u"Grain Density:");
    EXPECT_EQ(value.shortLabel, u"Grain Density");
    EXPECT_EQ(value.longLabel, u"Blue/Yellow Grain Balance");
    EXPECT_EQ(value.min, -50);
    EXPECT_EQ(value.max, 50);
    EXPECT_EQ(value.defaultValue, 10);
    EXPECT_EQ(value.step, 100);
    EXPECT_EQ(value.scale, 128);
    EXPECT_EQ(value.kind, 4);
    EXPECT_EQ(value.scope, 2);
    EXPECT_EQ(value.groupKey, 7);
    EXPECT_EQ(value.subGroupKey, 8);
    EXPECT_EQ(value.valueName, u"GrainDensity");
    EXPECT_TRUE(value.perLevel);
    EXPECT_EQ(value.categoryFlags, 0u);
    EXPECT_TRUE(value.items.empty());
}

TEST(CValue, NullTextsAreEmpty) {
    // Building a std::u16string from a null pointer is undefined, so the constructor has to turn
    // null into an empty text itself.
    const CValue value(5, nullptr, nullptr, nullptr, 0, 1, 0, 1, 100, 0, 1, -1, -1, nullptr, false);
    EXPECT_TRUE(value.label.empty() && value.valueName.empty() && value.shortLabel.empty() &&
                value.longLabel.empty());
}

TEST(CValue, ShortDeclaration) {
    // The six numbers are key, minimum, maximum, default, step and scale; what is left out matches
    // default construction, for example scope -1.
    const CValue value(qv::FourCC("kdBl"), 0, 200, 75, 1, 640);
    EXPECT_EQ(value.values, (std::map<int64_t, int32_t>{{-1, 75}}));
    EXPECT_EQ(value.min, 0);
    EXPECT_EQ(value.max, 200);
    EXPECT_EQ(value.defaultValue, 75);
    EXPECT_EQ(value.step, 1);
    EXPECT_EQ(value.scale, 640);
    EXPECT_EQ(value.kind, 0);
    EXPECT_EQ(value.scope, -1);
    EXPECT_EQ(value.groupKey, -1);
    EXPECT_EQ(value.subGroupKey, -1);
    EXPECT_TRUE(value.label.empty());
    EXPECT_FALSE(value.perLevel);
}

TEST(CValue, CopiesAreDeepAndComplete) {
    CValue original = Declared();
    CValue copy(original);
    ExpectSame(copy, original);
    CValue assigned;
    assigned = original;
    ExpectSame(assigned, original);

    // Changes a map entry, a vector element and a string in the copy; storage shared with the
    // original would show up in one of the checks below.
    copy.values[3] = 99;
    copy.items[0] = u"Changed";
    copy.label = u"Other";
    EXPECT_EQ(original.values[3], 12);
    EXPECT_EQ(original.items[0], u"Fine");
    EXPECT_EQ(original.label, u"Grain Density:");

    // A separate copy is needed: after the self-assignment, comparing the object with itself would
    // pass even if its content were lost.
    const CValue before = original;
    // Assigning through a reference avoids the warning some compilers give for a plain x = x.
    CValue& self = original;
    original = self;
    ExpectSame(original, before);
}

// The standard leaves a moved-from string valid but with unspecified content. The type is held to
// more here: texts, items and levels of the source must be empty.
TEST(CValue, MovesEmptyTheSource) {
    const CValue expected = Declared();
    CValue source = Declared();
    CValue moved(std::move(source));
    ExpectSame(moved, expected);
    // Even level -1 is gone, so a moved-from value reads 0 at any level until it is written again.
    EXPECT_TRUE(source.values.empty());
    EXPECT_TRUE(source.label.empty() && source.valueName.empty() && source.shortLabel.empty() &&
                source.longLabel.empty());
    EXPECT_TRUE(source.items.empty());

    // The target has content of its own first, so move assignment has to replace the old levels
    // and range, not just fill empty fields.
    CValue target(1, 0, 1, 0, 1, 100);
    target = std::move(moved);
    ExpectSame(target, expected);
    EXPECT_TRUE(moved.values.empty());
    EXPECT_TRUE(moved.items.empty());
    EXPECT_TRUE(moved.label.empty());
}

TEST(IsInCategory, FollowsMembershipThenExclusion) {
    struct Case {
        uint32_t flags, mask;
        bool expected;
    };
    // An exclusion bit is the category's mask shifted left by 16: 0x40 gives 0x00400000. The upper
    // half of 0x00D90000 is 0xD9 = 0x80 + 0x40 + 0x10 + 0x08 + 0x01, so those five categories are
    // refused and 0x02 is admitted.
    const Case cases[] = {
        {0, 0x40, true},            // no member bits, not excluded: every category
        {0x0010, 0x40, false},      // a member of another category only
        {0x0050, 0x40, true},       // a member of 0x40 among others
        {0x00400000, 0x40, false},  // excluded from 0x40
        {0x00400000, 0x10, true},   // excluded from 0x40 only
        {0, 0x10000, false},        // a mask of 0x10000 and above only matches member bits
        {0x00010000, 0x10000, true},
        {0x00D90000, 0x01, false},  // the film-grain output options
        {0x00D90000, 0x08, false},
        {0x00D90000, 0x10, false},
        {0x00D90000, 0x40, false},
        {0x00D90000, 0x80, false},
        {0x00D90000, 0x02, true},
        {0x00100000, 0x10, false},
        {0, 0, true},  // mask 0: nothing shared, nothing excluded
        // 0x80000000 is negative as a signed number, so the large-mask rule does not apply;
        // the shifted mask is 0 and cannot exclude.
        {0, 0x80000000u, true},
    };
    // Flags and mask are printed in hexadecimal, so a failing pair can be found in the table.
    for (const Case& c : cases) {
        EXPECT_EQ(IsInCategory(c.flags, c.mask), c.expected)
            << std::hex << c.flags << " in " << c.mask;
    }
}

}  // namespace
