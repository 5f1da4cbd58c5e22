/*
 * Covers writing a value record as RDF text and reading it back under the rules of a definition.
 * The serializer works on a record and an entry set beforehand; the writer needs the record, the
 * reader needs both. Reading takes a list of "level,number" items or a single number, clamps into
 * the entry's range and resets the current level to -1. An entry that is not per level ends up
 * with level -1 alone. A slow but simple reader serves as the yardstick for the real one on random
 * lists.
 */
#include "foundation/CValueSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "foundation/FourCC.h"
#include "foundation/RdfText.h"

namespace {

using Levels = std::map<int64_t, int32_t>;

// In decimal this key is 1886541687, the number that appears in the tag names below.
constexpr int64_t kWidth = qv::FourCC("prWw");

// Takes a non-const reference because the serializer is handed a pointer through which a read
// could change the record.
std::u16string WriteOf(CValueData& value) {
    CValueSerializer serializer;
    serializer.SetValue(&value);
    std::u16string text;
    EXPECT_TRUE(serializer.Write(text));
    return text;
}

// Reads text into value with definition as the entry; returns the result.
bool ReadInto(CValueData& value, const CValue& definition, const std::u16string& text) {
    // The serializer is given pointers to the caller's objects, and both must be set before Read.
    CValueSerializer serializer;
    serializer.SetValue(&value);
    serializer.SetEntry(&definition);
    return serializer.Read(text);
}

// The range is 1366..10000, so a number read below 1366 comes back as 1366. "WindowWidth" is the
// tag of the name form.
CValue Width(bool perLevel = false) {
    return CValue(kWidth, u"", u"", u"", 1366, 10000, 1366, 1, 100, 0, 0, -1, -1, u"WindowWidth",
                  perLevel);
}

// Without a record both directions fail and the text stays as it was. A record alone is not enough
// for reading either, as the range and the per-level choice come from the entry.
TEST(CValueSerializer, StartsEmpty) {
    CValueSerializer serializer;
    EXPECT_EQ(serializer.GetValue(), nullptr);
    EXPECT_EQ(serializer.GetEntry(), nullptr);
    std::u16string text;
    EXPECT_FALSE(serializer.Write(text));
    EXPECT_FALSE(serializer.Read(u"<dms:VM_0>"));
    EXPECT_TRUE(text.empty());
    CValueData value;
    serializer.SetValue(&value);
    EXPECT_FALSE(serializer.Read(u"<dms:VM_0><rdf:_1>-1,1</rdf:_1></dms:VM_0>"));  // no entry
}

TEST(CValueSerializer, WritesTheListForm) {
    CValueData width(kWidth, 1366);
    EXPECT_EQ(WriteOf(width),
              u"<dms:VM_1886541687>\r\n"
              u"<rdf:Seq>\r\n"
              u"<rdf:_1>-1,1366</rdf:_1>\r\n"
              u"</rdf:Seq>\r\n"
              u"</dms:VM_1886541687>\r\n");

    // Items follow the map's ascending level order: -7, -1, 0. The number in the item tag is a
    // position counted from 1, not the level.
    CValueData levels(5, 20);
    levels.values[0] = 35;
    levels.values[-7] = -4;
    EXPECT_EQ(WriteOf(levels),
              u"<dms:VM_5>\r\n<rdf:Seq>\r\n"
              u"<rdf:_1>-7,-4</rdf:_1>\r\n"
              u"<rdf:_2>-1,20</rdf:_2>\r\n"
              u"<rdf:_3>0,35</rdf:_3>\r\n"
              u"</rdf:Seq>\r\n</dms:VM_5>\r\n");
}

TEST(CValueSerializer, WritesSignedLow32BitsOfKeysAndLevels) {
    // 0xFFFFFFFE as a signed 32-bit number is -2.
    CValueData value(0xFFFFFFFE, 1);
    EXPECT_EQ(WriteOf(value).substr(0, 13), u"<dms:VM_-2>\r\n");

    CValueData wide(0x100000005, 1);  // only the low 32 bits count
    // Level 0x100000003 is written as 3. It is the second item because the default level -1 sorts
    // before it.
    wide.values[0x100000003] = 2;
    const std::u16string text = WriteOf(wide);
    EXPECT_EQ(text.substr(0, 12), u"<dms:VM_5>\r\n");
    EXPECT_NE(text.find(u"<rdf:_2>3,2</rdf:_2>"), std::u16string::npos);
}

// No levels is a success, not a failure, and the caller's text is left alone: not even an empty
// element is added.
TEST(CValueSerializer, EmptyLevelMapWritesNothing) {
    CValueData value(kWidth, 1);
    value.values.clear();
    std::u16string text = u"keep";
    CValueSerializer serializer;
    serializer.SetValue(&value);
    EXPECT_TRUE(serializer.Write(text));
    EXPECT_EQ(text, u"keep");
}

TEST(CValueSerializer, ReadsTheSingleForms) {
    const CValue definition = Width();
    CValueData value(kWidth, 1500);
    value.currentLevel = 3;
    // The number may have a space before it and other text after it: " 1400xyz" reads as 1400. The
    // read also drops the earlier current level 3.
    EXPECT_TRUE(ReadInto(value, definition, u"<dms:V_1886541687> 1400xyz</dms:V_1886541687>"));
    EXPECT_EQ(value.values, (Levels{{-1, 1400}}));
    EXPECT_EQ(value.currentLevel, -1);

    // This form takes its tag from the value name in the definition, not from the key.
    EXPECT_TRUE(ReadInto(value, definition, u"<dms:WindowWidth>2000</dms:WindowWidth>"));
    EXPECT_EQ(value.values, (Levels{{-1, 2000}}));

    // The key form wins over the earlier name form.
    EXPECT_TRUE(ReadInto(value, definition,
                         u"<dms:WindowWidth>3000</dms:WindowWidth>"
                         u"<dms:V_1886541687>4000</dms:V_1886541687>"));
    EXPECT_EQ(value.values, (Levels{{-1, 4000}}));

    // Malformed content reads as 0, then clamps to the minimum.
    EXPECT_TRUE(ReadInto(value, definition, u"<dms:V_1886541687>wide</dms:V_1886541687>"));
    EXPECT_EQ(value.values, (Levels{{-1, 1366}}));
}

TEST(CValueSerializer, ClampsIntoTheRangeWithMinWinning) {
    struct Case {
        int32_t min, max;
        const char16_t* number;
        int32_t expected;
    };
    // With 10..5 and the number 7, the maximum gives min(7, 5) = 5 and then the minimum gives
    // max(5, 10) = 10. Applying them the other way round would give 5.
    const Case cases[] = {
        {0, 100, u"50", 50},   {0, 100, u"-5", 0},
        {0, 100, u"150", 100}, {0, 100, u"99999999999", 100},  // saturates first, then clamps
        {10, 5, u"7", 10},  // min above max: the maximum applies first, the minimum wins
        {10, 5, u"1", 10},     {10, 5, u"20", 10},
    };
    for (const Case& c : cases) {
        const CValue definition(3, c.min, c.max, 0, 1, 100);
        CValueData value(3, 0);
        const std::u16string text =
            std::u16string(u"<dms:VM_3><rdf:_1>-1,") + c.number + u"</rdf:_1></dms:VM_3>";
        // The items stand directly in the element here; the reader does not need the rdf:Seq
        // around them.
        EXPECT_TRUE(ReadInto(value, definition, text));
        EXPECT_EQ(value.GetValue(-1), c.expected) << c.min << ".." << c.max << " " << c.expected;
    }
}

TEST(CValueSerializer, EveryItemIsAlsoStoredAtTheDefaultLevel) {
    const std::u16string text =
        u"<dms:VM_5>\r\n<rdf:Seq>\r\n<rdf:_1>-1,20</rdf:_1>\r\n<rdf:_2>0,35</rdf:_2>\r\n"
        u"</rdf:Seq>\r\n</dms:VM_5>\r\n";
    // Per level, so both levels stay. The first item sets level -1 to 20; the second sets level 0
    // to 35 and level -1 to 35 as well, so the last item decides the default.
    const CValue perLevel(5, u"", u"", u"", 0, 100, 0, 1, 100, 0, 2, -1, -1, u"", true);
    CValueData kept(5, 0);
    EXPECT_TRUE(ReadInto(kept, perLevel, text));
    EXPECT_EQ(kept.values, (Levels{{-1, 35}, {0, 35}}));
    EXPECT_EQ(kept.currentLevel, -1);

    // The short declaration is not per level: after the same items only level -1 with the last
    // number, 35, remains.
    const CValue single(5, 0, 100, 0, 1, 100);
    CValueData collapsed(5, 0);
    collapsed.values[4] = 9;  // levels the text does not hold go too
    EXPECT_TRUE(ReadInto(collapsed, single, text));
    EXPECT_EQ(collapsed.values, (Levels{{-1, 35}}));
}

// The round trip is exact because the one item is level -1 itself. With further levels, the last
// of them would replace the default.
TEST(CValueSerializer, DefaultLevelOnlyReadsBackUnchanged) {
    const CValue definition = Width(true);
    CValueData written(kWidth, 1800);
    CValueData read(kWidth, 1366);
    EXPECT_TRUE(ReadInto(read, definition, WriteOf(written)));
    EXPECT_TRUE(read.IsEqual(written));
}

TEST(CValueSerializer, LevelsAreStoredAsWrittenWhateverTheirSign) {
    const CValue definition(5, u"", u"", u"", 0, 100, 0, 1, 100, 0, 2, -1, -1, u"", true);
    // Level -1 is not in the text. It takes 4, then 0, then 100 as the three items are read, and
    // ends at 100.
    CValueData value(5, 1);
    EXPECT_TRUE(ReadInto(value, definition,
                         u"<dms:VM_5><rdf:_1>-9,4</rdf:_1><rdf:_2> +3 ,-8</rdf:_2>"
                         u"<rdf:_3>-2147483649,100</rdf:_3></dms:VM_5>"));
    // -8 clamps to 0; the level text " +3 " parses as 3; the too-low level saturates.
    EXPECT_EQ(value.values, (Levels{{-2147483648LL, 100}, {-9, 4}, {-1, 100}, {3, 0}}));
}

TEST(CValueSerializer, SkipsItemsWithoutCommaAndStopsAtAGap) {
    const CValue definition(5, u"", u"", u"", 0, 100, 0, 1, 100, 0, 2, -1, -1, u"", true);
    CValueData value(5, 1);
    // Neither item has a comma, so nothing is read: the result is false and the old number stays.
    EXPECT_FALSE(
        ReadInto(value, definition, u"<dms:VM_5><rdf:_1>7</rdf:_1><rdf:_2></rdf:_2></dms:VM_5>"));
    EXPECT_EQ(value.values, (Levels{{-1, 1}}));

    // An item without a comma does not end the list; item 2 is still read.
    EXPECT_TRUE(ReadInto(value, definition,
                         u"<dms:VM_5><rdf:_1>7</rdf:_1><rdf:_2>2,8</rdf:_2></dms:VM_5>"));
    EXPECT_EQ(value.values, (Levels{{-1, 8}, {2, 8}}));

    // Item 2 is missing, so the reader stops there and item 3 is not reached.
    CValueData gap(5, 1);
    EXPECT_TRUE(ReadInto(gap, definition,
                         u"<dms:VM_5><rdf:_1>-1,4</rdf:_1><rdf:_3>1,9</rdf:_3></dms:VM_5>"));
    EXPECT_EQ(gap.values, (Levels{{-1, 4}}));
}

// The only item belongs to VM_6. Taking it for the empty VM_5 would give one key the number of
// another.
TEST(CValueSerializer, ItemsAreSearchedInsideTheirElementOnly) {
    const CValue definition(5, u"", u"", u"", 0, 100, 0, 1, 100, 0, 2, -1, -1, u"", true);
    CValueData value(5, 1);
    EXPECT_FALSE(ReadInto(value, definition,
                          u"<dms:VM_6><rdf:_1>-1,4</rdf:_1></dms:VM_6><dms:VM_5></dms:VM_5>"));
    EXPECT_EQ(value.values, (Levels{{-1, 1}}));
    EXPECT_EQ(value.currentLevel, -1);
}

// The first closing tag stands before the opening tag, so the element counts as absent even though
// a complete one follows.
TEST(CValueSerializer, ClosingTagBeforeOpeningTagMeansAbsent) {
    const CValue definition(5, 0, 100, 0, 1, 100);
    CValueData value(5, 1);
    EXPECT_FALSE(
        ReadInto(value, definition, u"</dms:VM_5><dms:VM_5><rdf:_1>-1,4</rdf:_1></dms:VM_5>"));
    EXPECT_EQ(value.values, (Levels{{-1, 1}}));
}

// The CDATA markers around the list do not hide its items from the reader.
TEST(CValueSerializer, ReadsAListWrappedInCData) {
    const CValue definition(5, 0, 100, 0, 1, 100);
    CValueData value(5, 1);
    EXPECT_TRUE(ReadInto(value, definition,
                         u"<dms:VM_5><![CDATA[<rdf:Seq><rdf:_1>-1,42</rdf:_1></rdf:Seq>]]>"
                         u"</dms:VM_5>"));
    EXPECT_EQ(value.values, (Levels{{-1, 42}}));
}

TEST(CValueSerializer, FailedReadStillResetsTheCurrentLevelAndCollapses) {
    const CValue definition(5, 0, 100, 0, 1, 100);
    CValueData value(5, 1);
    value.values[2] = 6;
    value.currentLevel = 2;
    // The current level is reset and level 2 is dropped although no element is found; the number
    // at level -1 survives. A caller must not take false to mean that the record is unchanged.
    EXPECT_FALSE(ReadInto(value, definition, u"nothing here"));
    EXPECT_EQ(value.currentLevel, -1);
    EXPECT_EQ(value.values, (Levels{{-1, 1}}));
}

// The list reader indexes the items in one pass. This is the obvious form it replaces: each
// item searched from the start of the list with the element helper, which takes time in
// proportion to the number of items times the length of the list.
// True when an item was read.
bool ReadItemsOneByOne(const std::u16string& text, Levels& levels, const CValue& definition) {
    std::u16string list;
    if (!ReadXmlElement(list, text, u"dms", u"VM_5")) {
        return false;
    }
    std::u16string item;
    bool read = false;
    // The loop has no upper bound: the first index without an element ends it, which is the rule
    // that a gap stops the list.
    for (int32_t index = 1;; ++index) {
        std::u16string name = u"_";
        AppendNumber(name, index);
        if (!ReadXmlElement(item, list, u"rdf", name)) {
            break;
        }
        const size_t comma = item.find(u',');
        if (comma == std::u16string::npos) {
            continue;
        }
        // std::clamp needs min <= max, so this helper suits definitions with an ordered range
        // only; the reader itself also takes a minimum above the maximum.
        const int32_t number =
            std::clamp(ParseRdfNumber(std::u16string_view(item).substr(comma + 1)), definition.min,
                       definition.max);
        levels[ParseRdfNumber(std::u16string_view(item).substr(0, comma))] = number;
        // Written after the item's own level, so level -1 holds the number of the latest item.
        levels[-1] = number;
        read = true;
    }
    return read;
}

// Random lists made of the pieces that matter to the reader: item tags (some repeated, out of
// order, nested, with leading zeros or cut short), CDATA markers, commas, signs, digits,
// spaces and other text.
std::u16string RandomList(uint32_t& state) {
    static const char16_t* const kPieces[] = {
        u"<rdf:_1>",
        u"</rdf:_1>",
        u"<rdf:_2>",
        u"</rdf:_2>",
        u"<rdf:_3>",
        u"</rdf:_3>",
        u"<rdf:_01>",
        u"<rdf:_1",
        u"</rdf:_",
        u"<![CDATA[",
        u"]]>",
        u",",
        u",",
        u"-",
        u"+",
        u"7",
        u"12",
        u"0",
        u"4294967296",
        u" ",
        u"\r\n",
        u"x",
        u"<",
        u">",
        u"]",
        u"[",
        u"<rdf:_1>-2,5</rdf:_1>",
        u"<rdf:_2>1,60</rdf:_2>",
        u"<rdf:_3> 4 ,x</rdf:_3>",
    };
    constexpr size_t kCount = sizeof(kPieces) / sizeof(kPieces[0]);
    std::u16string list;
    // One step of a linear congruential generator; unsigned arithmetic wraps modulo 2^32 by
    // definition. The draws use the upper bits, since the low bits of such a generator repeat
    // after short periods. The state is passed by reference, so the next list continues the
    // sequence.
    state = state * 1103515245u + 12345u;
    // Gives 1 to 24 pieces, so the list is never empty.
    const uint32_t pieces = 1 + (state >> 16) % 24;
    for (uint32_t i = 0; i < pieces; ++i) {
        state = state * 1103515245u + 12345u;
        list += kPieces[(state >> 16) % kCount];
    }
    return list;
}

TEST(CValueSerializer, ListReaderAgreesWithItemByItemSearch) {
    // Per level, so the reader does not collapse the map and it can be compared with the
    // yardstick's. The range -50..50 makes numbers such as 60 clamp.
    const CValue definition(5, u"", u"", u"", -50, 50, 0, 1, 100, 0, 2, -1, -1, u"", true);
    // A fixed start makes each run produce the same lists, so a failure can be repeated.
    uint32_t state = 2024;
    int read = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const std::u16string text = u"<dms:VM_5>" + RandomList(state) + u"</dms:VM_5>";
        // Narrowing each character to a byte loses nothing here, because the pieces are plain
        // ASCII.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        CValueData value(5, 9);
        // Starts from the record's own levels, so a failed read is expected to leave level -1 at
        // 9.
        Levels expected = value.values;
        const bool expectedFound = ReadItemsOneByOne(text, expected, definition);
        const bool found = ReadInto(value, definition, text);
        ASSERT_EQ(value.values, expected);
        ASSERT_EQ(found, expectedFound);
        read += found ? 1 : 0;
    }
    // The random lists must reach the interesting cases, not only fail at the first item.
    EXPECT_GT(read, 3000);
}

// 100,000 levels written by the writer read back whole. Searching every item from the start
// of the list made this take minutes; indexed once, it is a fraction of a second (the value
// text benchmark measures it).
TEST(CValueSerializer, ReadsAHundredThousandLevels) {
    // The numbers run from -300000 to 99999 * 7 - 300000 = 399993, inside this range, so clamping
    // changes none of them.
    const CValue definition(5, u"", u"", u"", -1000000, 1000000, 0, 1, 100, 0, 2, -1, -1, u"",
                            true);
    // The constructor's level -1 entry is written too, as item 1, which makes 100,001 items. Its 0
    // is then overwritten on reading and ends as 399993.
    CValueData written(5, 0);
    for (int32_t level = 0; level < 100000; ++level) {
        written.values[level] = level * 7 - 300000;
    }
    const std::u16string text = WriteOf(written);
    CValueData read(5, 1);
    EXPECT_TRUE(ReadInto(read, definition, text));
    Levels expected = written.values;
    expected[-1] = written.values.rbegin()->second;  // the last item read is also level -1
    EXPECT_EQ(read.values, expected);
}

}  // namespace
