/*
 * Writes presets as text and reads them back, comparing the exact text as well as ids, names and
 * per-level values. The owner's live values go into both calls; when writing, a category mask
 * decides which entries are kept. The id can come from a selection value, the text, a legacy file
 * name or GenerateId, and several tests pin down which source wins. Reading fails when the text
 * holds no value or no name.
 */
#include "app/presets/CPreset.h"

#include <gtest/gtest.h>

#include <map>

#include "app/presets/tests/PresetTestOwner.h"
#include "foundation/GenerateId.h"
#include "foundation/TextHelpers.h"

namespace {

using namespace presettest;
using Levels = std::map<int64_t, int32_t>;

CPreset MakePreset(TestOwner& owner) {
    CPreset preset;
    preset.SetPresetOwner(&owner);
    preset.id = 77;
    preset.name = u"Warm";
    preset.group = u"Film";
    preset.description = u"Notes";
    // Levels as editing leaves them: level -1 holds the value set last (at level 3).
    CValueData density(kDensity, 2);
    // Each SetValue writes the current level and level -1. Setting 3 at level 1 and then 1 at
    // level 3 leaves {-1: 1, 1: 3, 3: 1}, so the initial 2 is gone.
    density.currentLevel = 1;
    density.SetValue(3);
    density.currentLevel = 3;
    density.SetValue(1);
    preset.entries.push_back(density);
    preset.entries.push_back(CValueData(kBlur, 250));
    return preset;
}

TEST(CPreset, WritesTheTextFormLineByLine) {
    TestOwner owner;
    CPreset preset = MakePreset(owner);
    preset.entries.pop_back();
    std::u16string text;
    // Levels are written in ascending order, so -1 comes first and the text can be compared as a
    // whole.
    EXPECT_TRUE(preset.WritePreset(text, &owner.values, 1));
    // 'kdGd' = 0x6B644764 = 1801733988.
    const std::u16string expected =
        u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
        u"<rdf:Document rdf:about=\"\" xmlns:dms=\"http://www.qorvane.com/VL/2.0/filter/\">\r\n"
        u"<dms:ID>77</dms:ID>\r\n"
        u"<dms:Name><![CDATA[Warm]]></dms:Name>\r\n"
        u"<dms:Group><![CDATA[Film]]></dms:Group>\r\n"
        u"<dms:Description><![CDATA[Notes]]></dms:Description>\r\n"
        u"<dms:VM_1801733988>\r\n<rdf:Seq>\r\n"
        u"<rdf:_1>-1,1</rdf:_1>\r\n<rdf:_2>1,3</rdf:_2>\r\n<rdf:_3>3,1</rdf:_3>\r\n"
        u"</rdf:Seq>\r\n</dms:VM_1801733988>\r\n"
        u"</rdf:Document></rdf:RDF>";
    EXPECT_EQ(text, expected);
}

TEST(CPreset, ReadsBackEveryValueLevelAndText) {
    TestOwner owner;
    CPreset preset = MakePreset(owner);
    std::u16string text;
    preset.WritePreset(text, &owner.values, 1);
    // This preset starts without entries, so the ones found below were created by reading.
    CPreset read;
    EXPECT_TRUE(read.ReadPreset(text, &owner.values));
    EXPECT_EQ(read.id, 77);
    EXPECT_EQ(read.name, u"Warm");
    EXPECT_EQ(read.group, u"Film");
    EXPECT_EQ(read.description, u"Notes");
    ASSERT_NE(read.Find(kDensity), nullptr);
    EXPECT_EQ(read.Find(kDensity)->values, (Levels{{-1, 1}, {1, 3}, {3, 1}}));
    EXPECT_EQ(read.Find(kBlur)->values, (Levels{{-1, 250}}));
}

TEST(CPreset, MaskLeavesOutValuesOfOtherCategories) {
    TestOwner owner;
    CPreset preset = MakePreset(owner);
    preset.entries.push_back(CValueData(kOpacity, 40));  // flags 0xD90000: bit 16 excludes 1
    struct Case {
        uint32_t mask;
        bool opacityWritten;
    };
    // The upper half of the flags excludes categories: mask 1 shifted by 16 is 0x10000, which is
    // set in 0xD90000, while mask 2 gives 0x20000, which is not. Opacity is therefore dropped for
    // 1 and written for 2.
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        std::u16string text;
        preset.WritePreset(text, &owner.values, c.mask);
        CPreset read;
        read.ReadPreset(text, &owner.values);
        EXPECT_EQ(read.Find(kOpacity) != nullptr, c.opacityWritten) << "mask " << c.mask;
        // Blur is written under both masks, so leaving out one entry does not affect its
        // neighbours.
        EXPECT_NE(read.Find(kBlur), nullptr) << "mask " << c.mask;
    }
}

TEST(CPreset, SelectionValueGivesTheWrittenId) {
    TestOwner owner;
    CPreset preset = MakePreset(owner);
    preset.entries.push_back(CValueData(kSelection, 7));
    std::u16string text;
    // Writing also changes the preset: the selection value 7 replaces the id 77 in memory as well
    // as in the text.
    preset.WritePreset(text, &owner.values, 2);
    EXPECT_NE(text.find(u"<dms:ID>7</dms:ID>"), std::u16string::npos);
    EXPECT_EQ(preset.id, 7);
}

// Texts that would end a CDATA section or look like elements read back exactly, and a
// description holding a value element cannot change a value.
TEST(CPreset, TextsThatLookLikeMarkupReadBackExactly) {
    // A complete blur element with the value 399. If the reader searched inside the description,
    // blur would become 399 instead of the 250 from MakePreset.
    const std::u16string blurElement =
        u"<dms:VM_1801732716>\r\n<rdf:Seq>\r\n<rdf:_1>-1,399</rdf:_1>\r\n</rdf:Seq>\r\n"
        u"</dms:VM_1801732716>";  // 'kdBl' = 1801732716
    struct Case {
        std::u16string name, group, description;
    };
    // The cases cover a CDATA end mark, a nested name element, entities beside bare ampersands,
    // and a group that tries to close itself and bring in id 5. The id must stay 77 throughout.
    for (const Case& c : {Case{u"A]]>B", u"x", u"y"}, Case{u"<dms:Name>Evil</dms:Name>", u"", u""},
                          Case{u"Tom & Jerry &amp;", u"<>", blurElement},
                          Case{u"n", u"]]></dms:Group><dms:ID>5</dms:ID>", u"&lt;"}}) {
        TestOwner owner;
        CPreset preset = MakePreset(owner);
        preset.name = c.name;
        preset.group = c.group;
        preset.description = c.description;
        std::u16string text;
        preset.WritePreset(text, &owner.values, 1);
        CPreset read;
        EXPECT_TRUE(read.ReadPreset(text, &owner.values));
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.group, c.group);
        EXPECT_EQ(read.description, c.description);
        EXPECT_EQ(read.id, 77);
        EXPECT_EQ(read.Find(kBlur)->GetValue(-1), 250);
    }
}

TEST(CPreset, OlderCDataTextsAreTakenAsTheyStand) {
    TestOwner owner;
    // Inside a CDATA section, &amp; is five ordinary characters. Decoding it would turn the stored
    // name into R&D.
    const std::u16string text =
        u"<dms:Name><![CDATA[R&amp;D]]></dms:Name><dms:VM_1801732716><rdf:Seq>"
        u"<rdf:_1>-1,5</rdf:_1></rdf:Seq></dms:VM_1801732716>";
    CPreset read;
    read.filePath = u"x.xml";
    EXPECT_TRUE(read.ReadPreset(text, &owner.values));
    EXPECT_EQ(read.name, u"R&amp;D");
}

TEST(CPreset, IdComesFromTheTextOrTheLegacyFileName) {
    TestOwner owner;
    struct Case {
        std::u16string idElement;
        std::u16string path;
        int64_t id;  // 0: a new id from GenerateId
    };
    // A non-zero number at the start of the ID element wins. If it is absent, zero or not a
    // number, the number at the end of a .dms file name is used, and failing that a new id.
    const Case cases[] = {
        {u"<dms:ID>12abc</dms:ID>", u"a.xml", 12},  // digits up to the first other one
        {u"<dms:ID>-3</dms:ID>", u"a.xml", -3},
        {u"", u"/p/Warm 42.dms", 42},                    // legacy file name
        {u"<dms:ID>0</dms:ID>", u"/p/Warm 42.DMS", 42},  // extension in any case
        {u"<dms:ID>x</dms:ID>", u"/p/7.dms", 7},
        {u"", u"/p/Warm.dms", 0},
        {u"", u"/p/Warm 42.xml", 0},
        {u"", u"dms", 0},                          // shorter than the extension
        {u"", u"/p/99999999999.dms", 2147483647},  // saturates
    };
    for (const Case& c : cases) {
        const std::u16string text = c.idElement +
                                    u"<dms:Name><![CDATA[n]]></dms:Name><dms:V_1801732716>"
                                    u"3</dms:V_1801732716>";
        CPreset read;
        read.filePath = c.path;
        // Taking an id first makes the next one predictable. The check for before + 1 holds only
        // if reading takes exactly one id and nothing else takes one in between.
        const int64_t before = GenerateId();
        EXPECT_TRUE(read.ReadPreset(text, &owner.values));
        if (c.id != 0) {
            EXPECT_EQ(read.id, c.id) << WideToAnsi(c.path);
        } else {
            EXPECT_EQ(read.id, before + 1) << WideToAnsi(c.path);
        }
    }
}

TEST(CPreset, TextWithoutValuesOrNameIsNoPreset) {
    TestOwner owner;
    CPreset read;
    read.name = u"kept";
    // The values are looked for before any field is assigned, so the existing name survives the
    // failure.
    EXPECT_FALSE(read.ReadPreset(u"<dms:Name><![CDATA[n]]></dms:Name>", &owner.values));
    EXPECT_EQ(read.name, u"kept");  // nothing else was read
    EXPECT_TRUE(read.entries.empty());
    CPreset unnamed;
    // Here the value is present but the name is not, which is refused too, with or without a list
    // of live values.
    EXPECT_FALSE(unnamed.ReadPreset(u"<dms:V_1801732716>3</dms:V_1801732716>", &owner.values));
    EXPECT_FALSE(unnamed.ReadPreset(u"<dms:V_1801732716>3</dms:V_1801732716>", nullptr));
}

}  // namespace
