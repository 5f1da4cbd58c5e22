/*
 * Checks the text form of value lists, in which each value is an element named after its numeric
 * key and holds "level,value" items. CValueList reads into entries it already has, while
 * CValueDataList appends a new record for each definition found in the text. In both, an item sets
 * its own level and also level -1, so the last item read decides what level -1 holds. Writing a
 * CValueDataList can leave out values by a category mask.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace {

using Levels = std::map<int64_t, int32_t>;

constexpr int64_t kWidth = qv::FourCC("prWw");
constexpr int64_t kDensity = qv::FourCC("kdGd");
constexpr int64_t kOutput = 5;

// A preference, a per-level filter parameter and a small-id output option.
CValueList Definitions() {
    // The tests address these entries by position: 0 is the width, 1 the density and 2 the output
    // option.
    CValueList list;
    list.entries.emplace_back(kWidth, u"", u"", u"", 0, 10000, 1366, 1, 100, 0, 0, -1, -1,
                              u"WindowWidth", false);
    list.entries.emplace_back(kDensity, u"Grain Density:", u"", u"", -100, 100, 0, 1, 100, 0, 2, -1,
                              -1, u"", true);
    list.entries.emplace_back(kOutput, u"Output:", u"", u"", 0, 3, 0, 1, 100, 4, 2, -1, -1, u"",
                              false);
    // The exclusion bit lies 16 places above its category: 0x10 << 16 = 0x00100000.
    list.entries[2].categoryFlags = 0x00100000;  // excluded from category 0x10
    return list;
}

TEST(ValueListText, ValueListWritesEveryEntryInOrder) {
    CValueList list = Definitions();
    std::u16string text;
    // Nothing has been set, so each entry writes a single item, its default at level -1: 1366 for
    // the width and 0 for the other two.
    EXPECT_TRUE(list.Write(text));
    EXPECT_EQ(text,
              u"<dms:VM_1886541687>\r\n<rdf:Seq>\r\n<rdf:_1>-1,1366</rdf:_1>\r\n</rdf:Seq>\r\n"
              u"</dms:VM_1886541687>\r\n"
              u"<dms:VM_1801733988>\r\n<rdf:Seq>\r\n<rdf:_1>-1,0</rdf:_1>\r\n</rdf:Seq>\r\n"
              u"</dms:VM_1801733988>\r\n"
              u"<dms:VM_5>\r\n<rdf:Seq>\r\n<rdf:_1>-1,0</rdf:_1>\r\n</rdf:Seq>\r\n"
              u"</dms:VM_5>\r\n");
    // 'kdGd' = 0x6B644764 = 1801733988.
    static_assert(qv::FourCC("kdGd") == 1801733988);
}

TEST(ValueListText, ValueListRoundTripWithSeveralLevels) {
    CValueList written = Definitions();
    written.entries[0].values = {{-1, 1920}};
    // Several levels written in ascending order; the last item also lands at level -1.
    written.entries[1].values = {{-1, -20}, {0, 35}, {1, -7}, {2, 80}};
    written.entries[2].values = {{-1, 2}};
    std::u16string text;
    written.Write(text);

    CValueList read = Definitions();
    // Set to something other than -1, so that the check below proves that reading resets the
    // current level.
    read.entries[1].currentLevel = 1;
    EXPECT_TRUE(read.Read(text));
    EXPECT_EQ(read.entries[0].values, (Levels{{-1, 1920}}));
    // Level -1 takes -20, 35, -7 and 80 in turn as the items are read, and so ends at 80.
    EXPECT_EQ(read.entries[1].values, (Levels{{-1, 80}, {0, 35}, {1, -7}, {2, 80}}));
    EXPECT_EQ(read.entries[1].currentLevel, -1);
    EXPECT_EQ(read.entries[2].values, (Levels{{-1, 2}}));

    // Reading what was read gives the same again: the form is stable after one pass.
    std::u16string again;
    read.Write(again);
    CValueList twice = Definitions();
    twice.Read(again);
    // The second text starts with -1,80 and ends with 2,80, so level -1 comes out as 80 once more.
    EXPECT_EQ(twice.entries[1].values, read.entries[1].values);
}

TEST(ValueListText, ValueListKeepsEntriesAbsentFromTheText) {
    CValueList list = Definitions();
    // 2000 differs from the default of 1366, so an entry wrongly reset by the read would be
    // noticed.
    list.entries[0].values = {{-1, 2000}};
    // Unknown elements and the undefined key 999 are passed over, and the items are found without
    // their enclosing rdf:Seq. One known key is enough for true.
    EXPECT_TRUE(list.Read(
        u"<other/><dms:VM_5><rdf:_1>-1,3</rdf:_1></dms:VM_5><dms:VM_999><rdf:_1>-1,3</rdf:_1>"
        u"</dms:VM_999>"));
    EXPECT_EQ(list.entries[0].values, (Levels{{-1, 2000}}));
    EXPECT_EQ(list.entries[2].values, (Levels{{-1, 3}}));
    // No key in this text has an entry, so nothing is read and the result is false.
    EXPECT_FALSE(list.Read(u"<dms:VM_999><rdf:_1>-1,3</rdf:_1></dms:VM_999>"));
}

TEST(ValueListText, DataListWriteSkipsValuesOutsideTheMask) {
    const CValueList definitions = Definitions();
    CValueDataList data;
    data.entries.emplace_back(kDensity, 10);
    data.entries.emplace_back(kOutput, 1);
    data.entries.emplace_back(qv::FourCC("undf"), 4);  // no definition: always written

    std::u16string masked;
    EXPECT_TRUE(data.Write(masked, &definitions, 0x10));
    EXPECT_NE(masked.find(u"<dms:VM_1801733988>"), std::u16string::npos);
    EXPECT_EQ(masked.find(u"<dms:VM_5>"), std::u16string::npos);
    EXPECT_NE(masked.find(u"<dms:VM_1970168934>"), std::u16string::npos);  // 'undf' = 0x756E6466

    // Either condition alone switches the filter off: a mask of 0 with definitions present, or no
    // definitions with a mask of 0x10.
    for (uint32_t mask : {0u, 0x10u}) {
        std::u16string all;
        EXPECT_TRUE(data.Write(all, mask == 0 ? &definitions : nullptr, mask));
        EXPECT_NE(all.find(u"<dms:VM_5>"), std::u16string::npos) << mask;
    }
    // An empty definition list filters nothing either, since a value without a definition is
    // written.
    const CValueList none;
    std::u16string empty;
    data.Write(empty, &none, 0x10);
    EXPECT_NE(empty.find(u"<dms:VM_5>"), std::u16string::npos);
}

TEST(ValueListText, DataListRoundTripAppends) {
    const CValueList definitions = Definitions();
    CValueDataList written;
    // The record starts as {-1: -20}; levels 3 and 7 are added to make three items.
    written.entries.emplace_back(kDensity, -20);
    written.entries[0].values[3] = 60;
    written.entries[0].values[7] = -100;
    std::u16string text;
    written.Write(text, &definitions, 0);

    CValueDataList read;
    read.entries.emplace_back(kDensity, 1);
    EXPECT_TRUE(read.Read(text, &definitions));
    // Appended, not replaced, even with the key already present; only the definitions found
    // in the text contribute.
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].values, (Levels{{-1, 1}}));
    EXPECT_EQ(read.entries[1].key, kDensity);
    // Level -1 was written as -20 but follows the later items, 60 and then -100. Levels 3 and 7
    // keep their own values.
    EXPECT_EQ(read.entries[1].values, (Levels{{-1, -100}, {3, 60}, {7, -100}}));
    EXPECT_EQ(read.entries[1].currentLevel, -1);

    // Without definitions, or with empty text, the read returns false and appends nothing.
    EXPECT_FALSE(read.Read(text, nullptr));
    EXPECT_FALSE(read.Read(u"", &definitions));
    EXPECT_EQ(read.entries.size(), 2u);
}

TEST(ValueListText, DataListReadStartsFromTheDefinitionsValues) {
    CValueList definitions = Definitions();
    definitions.entries[1].values = {{-1, 5}, {9, 50}};
    CValueDataList read;
    EXPECT_TRUE(
        read.Read(u"<dms:VM_1801733988><rdf:_1>2,7</rdf:_1></dms:VM_1801733988>", &definitions));
    ASSERT_EQ(read.entries.size(), 1u);
    // The new record starts as a copy of the definition's {-1: 5, 9: 50}. The item 2,7 then sets
    // levels 2 and -1, and level 9 stays as it was.
    EXPECT_EQ(read.entries[0].values, (Levels{{-1, 7}, {2, 7}, {9, 50}}));
    EXPECT_EQ(definitions.entries[1].values, (Levels{{-1, 5}, {9, 50}}));  // untouched
}

}  // namespace
