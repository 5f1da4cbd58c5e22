/*
 * Declares the filter parameters into a CValueList and checks the result against numbers, labels
 * and flag words written out by hand. The fixture's tests start from an empty list filled once and
 * look entries up by key. The last two tests do without the fixture: one declares twice into a
 * list that already holds an entry, so that keys repeat, and the other asks vl::FindParameter
 * directly.
 */
#include "engines/portrait/VLParameterTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CValueList.h"

namespace {

using qv::FourCC;

class DeclaredParameters : public ::testing::Test {
protected:
    void SetUp() override { DeclareVLFilterParameters(list); }
    // The key has to be a declared one: a failed EXPECT_NE is recorded but does not end the call,
    // and the entry is dereferenced right after it.
    const CValue& Entry(int64_t key) const {
        const CValue* entry = list.Find(key);
        EXPECT_NE(entry, nullptr) << key;
        return *entry;
    }

    // Googletest builds a new fixture object for each test, so a value set in one test cannot be
    // seen by another.
    CValueList list;
};

TEST_F(DeclaredParameters, FiftyOneEntriesInTableOrder) {
    // An ASSERT, because front(), back() and the index loop below make sense only for a filled
    // list of the expected size.
    ASSERT_EQ(list.entries.size(), 51u);
    EXPECT_EQ(list.entries.front().key, FourCC("stvS"));
    EXPECT_EQ(list.entries.back().key, FourCC("cnRn"));
    // The group entries, in the order they are declared.
    std::vector<int64_t> groups;
    for (const CValue& entry : list.entries) {
        if (entry.scope == 1) {
            groups.push_back(entry.key);
        }
    }
    // Key 6 comes before key 5, so this pins the order of declaration and not a sorted one. The
    // cnRn entry belongs here too, since the choice is made by scope 1 and not by the form of the
    // key.
    EXPECT_EQ(groups, (std::vector<int64_t>{2, 3, 4, 6, 5, FourCC("cnRn")}));
    for (size_t i = 0; i < list.entries.size(); ++i) {
        EXPECT_EQ(list.entries[i].key, vl::ParameterTable()[i].key) << i;
    }
}

TEST_F(DeclaredParameters, EntriesCarryTheDeclaredNumbers) {
    struct Case {
        int64_t key;
        // The order of these fields is the order of the numbers in each row. The stvB row reads
        // min 0, max 40, default 20, step 1, scale 160, kind 0, scope 2, and then group 2.
        int32_t min, max, defaultValue, step, scale, kind, scope;
        int64_t group;
    };
    // The rows cover kinds 0, 1, 2 and 4, a range that goes below zero (st4W, -20 to 20), and
    // entries of scope 0 and 1, whose group is -1 because they belong to none.
    const Case cases[] = {
        {FourCC("stvB"), 0, 40, 20, 1, 160, 0, 2, 2},
        {FourCC("stnS"), 0, 100, 100, 1, 128, 0, 2, 2},
        {FourCC("stnP"), 0, 100, 0, 1, 192, 0, 2, 2},
        {FourCC("vlPs"), 0, 3, 0, 1, 100, 4, 2, 2},
        {FourCC("vlSh"), 0, 200, 100, 1, 7680, 0, 2, 3},
        {FourCC("vlSs"), 0, 100, 50, 1, 57344, 0, 2, 3},
        {FourCC("vlSt"), 0, 100, 70, 1, 57344, 0, 2, 3},
        {FourCC("vlSr"), 0, 100, 50, 1, 57344, 0, 2, 3},
        {FourCC("vlFc"), 0, 100, 100, 1, 128, 1, 2, 3},
        {FourCC("vlSx"), 0, 100, 100, 1, 100, 0, 2, 3},
        {FourCC("vlEe"), 0, 1, 1, 1, 100, 0, 2, 4},
        {FourCC("stUM"), 0, 100, 0, 1, 400, 1, 2, 4},
        {FourCC("st4W"), -20, 20, 0, 1, 1200, 2, 2, 4},
        {FourCC("stnU"), 0, 40, 0, 1, 4095, 0, 2, 4},
        {FourCC("stnF"), 0, 100, 0, 1, 128, 0, 2, 2},
        {FourCC("stlF"), 0, 1, 1, 1, 100, 0, 2, 6},
        {FourCC("pdOu"), 0, 3, 0, 1, 100, 4, 2, 5},
        {FourCC("pdNo"), 0, 100, 100, 1, 100, 0, 2, 5},
        {FourCC("cnRn"), 0, 1, 0, 1, 100, 0, 1, -1},
        {FourCC("stvS"), 0, 40, 0, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const CValue& e = Entry(c.key);
        EXPECT_EQ(e.min, c.min) << c.key;
        EXPECT_EQ(e.max, c.max) << c.key;
        EXPECT_EQ(e.defaultValue, c.defaultValue) << c.key;
        // Nothing has been set yet, so the value read at level -1 has to be the default.
        EXPECT_EQ(e.GetValue(-1), c.defaultValue) << c.key;
        EXPECT_EQ(e.step, c.step) << c.key;
        EXPECT_EQ(e.scale, c.scale) << c.key;
        EXPECT_EQ(e.kind, c.kind) << c.key;
        EXPECT_EQ(e.scope, c.scope) << c.key;
        EXPECT_EQ(e.groupKey, c.group) << c.key;
        // This and perLevel are the same for all the rows, so they have no column in the table.
        EXPECT_EQ(e.subGroupKey, -1) << c.key;
        EXPECT_FALSE(e.perLevel) << c.key;
    }
}

TEST_F(DeclaredParameters, LabelsAndValueNames) {
    const CValue& fine = Entry(FourCC("stvN"));
    EXPECT_EQ(fine.label, u"Fine");
    EXPECT_EQ(fine.shortLabel, u"Fine Detail Smoothing");
    EXPECT_EQ(fine.longLabel, u"Fine Detail Smoothing");
    EXPECT_EQ(fine.valueName, u"Fine");
    EXPECT_EQ(Entry(FourCC("vlMk")).valueName, u"");
    EXPECT_EQ(Entry(FourCC("pdNo")).shortLabel, u"New Layer Opacity");
    EXPECT_EQ(Entry(3).valueName, u"SkinTonesMask");
}

TEST_F(DeclaredParameters, FlagWordsAfterTheWholeTable) {
    struct Case {
        int64_t key;
        uint32_t flags;
    };
    // Besides the entries with flag words, three rows expect 0, which catches a flag word that
    // lands on the wrong entry.
    const Case cases[] = {
        {FourCC("vlSa"), 0x1000000},
        {FourCC("vlPs"), 0x800000},
        {FourCC("stnP"), 0x1000000},
        {FourCC("vlMk"), 0x1000000},
        {FourCC("vlMn"), 0x1000000},
        {FourCC("vlEe"), 0x800000},
        {5, 0xd90000},
        {FourCC("pdOt"), 0xd90000},
        {FourCC("cnRn"), 0x1ff0000},
        {FourCC("stvB"), 0},
        {2, 0},
        {FourCC("stlI"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Entry(c.key).categoryFlags, c.flags) << c.key;
    }
}

TEST_F(DeclaredParameters, EnumerationLabels) {
    EXPECT_EQ(Entry(FourCC("vlPs")).items,
              (std::vector<std::u16string>{u"Auto Detect", u"Small (4x6 - 8x10)",
                                           u"Medium (8x10 - 11x16)", u"Large (11x16 and larger)"}));
    EXPECT_EQ(Entry(FourCC("vlMn")).items,
              (std::vector<std::u16string>{u"Last Used", u"Auto", u"Custom"}));
    EXPECT_EQ(Entry(FourCC("vlSa")).items,
              (std::vector<std::u16string>{u"None", u"White", u"Black"}));
    // The range of pdOu is 0 to 3, which is four values, but it has three labels; value 3 is the
    // one without.
    EXPECT_EQ(Entry(FourCC("pdOu")).items.size(), 3u);
    EXPECT_EQ(Entry(FourCC("pdOt")).items.size(), 2u);
    EXPECT_TRUE(Entry(FourCC("stvB")).items.empty());
}

TEST_F(DeclaredParameters, OutputModeAcceptsThreeWithoutALabel) {
    list.SetValue(FourCC("pdOu"), 3);
    EXPECT_EQ(list.GetValue(FourCC("pdOu")), 3);
    list.SetValue(FourCC("pdOu"), 4);
    // The maximum is 3, so 4 is not stored. As 3 was already set, the check passes whether the
    // list clamps the value or refuses it.
    EXPECT_EQ(list.GetValue(FourCC("pdOu")), 3);
}

TEST(DeclareVLFilterParameters, FlagsAndLabelsGoToTheFirstEntryWithTheKey) {
    CValueList list;
    list.entries.emplace_back(FourCC("vlPs"), 0, 3, 0, 1, 100);  // an older entry
    DeclareVLFilterParameters(list);
    DeclareVLFilterParameters(list);
    // One older entry and two declared sets of 51 make 103: declaring appends and does not replace
    // entries whose key is already there.
    ASSERT_EQ(list.entries.size(), 103u);
    EXPECT_EQ(list.entries[0].items.size(), 8u);  // two declarations of four labels
    // The flag word was given twice and is still the same; adding it up would give 0x1000000.
    EXPECT_EQ(list.entries[0].categoryFlags, 0x800000u);
    // Starts after the older entry, which took the labels and flags of both declarations, so the
    // two declared vlPs entries must have neither.
    for (size_t i = 1; i < list.entries.size(); ++i) {
        if (list.entries[i].key == FourCC("vlPs")) {
            EXPECT_TRUE(list.entries[i].items.empty()) << i;
            EXPECT_EQ(list.entries[i].categoryFlags, 0u) << i;
        }
    }
    // The first declared set got the flag words; the second set kept none.
    EXPECT_EQ(list.entries[51 + 1 + 26].key, FourCC("vlSa"));
    // Index 78 skips the older entry and the 51 of the first set, and is entry 26, counted from 0,
    // of the second. Its twin in the first set is at index 27, which is the one Find returns
    // below.
    EXPECT_EQ(list.entries[51 + 1 + 26].categoryFlags, 0u);
    EXPECT_EQ(list.Find(FourCC("vlSa"))->categoryFlags, 0x1000000u);
}

TEST(FindParameter, RangeCopiesShareThePlainDeclaration) {
    // An instance key carries a number above the low 32 bits. For 3 that part is 3 * 4294967296 =
    // 12884901888, with the code below it, and the lookup must still reach the declaration of the
    // plain code.
    const vl::ParameterDecl* hue = vl::FindParameter(vl::InstanceKey(FourCC("vlSh"), 3));
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(hue->key, FourCC("vlSh"));
    EXPECT_EQ(hue->scale, 7680);
    EXPECT_EQ(vl::InstanceKey(FourCC("vlSh"), 3), (int64_t{3} << 32) | FourCC("vlSh"));
    EXPECT_EQ(vl::FindParameter(FourCC("none")), nullptr);
    EXPECT_EQ(vl::FindParameter(4)->label, std::u16string(u"Enhancements"));
}

}  // namespace
