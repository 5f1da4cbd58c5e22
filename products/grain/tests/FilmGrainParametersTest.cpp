/*
 * Checks the film-grain parameter declaration from two sides. The first tests build a fresh list
 * and compare its rows, labels, enumeration items and setter behaviour with values written out
 * here. The last three compare the same list with the engine: the key-to-index pairs against
 * kEngineOrder, then ranges and defaults against a live filter object and against the engine's
 * parameter table. The engine index joins the two sides, so a change to a row's limits or to the
 * numbering has to be made in step with the engine.
 */
#include "products/grain/FilmGrainParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engines/grain/KDFilterObject.h"
#include "engines/grain/KDParameterTable.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "products/grain/tests/EngineOrder.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using kdproduct::KeyOf;
using kelvadi::DeclareFilmGrainParameters;
using qv::FourCC;

using kdproduct::kEngineOrder;

// Each call declares into a new list and returns it by value, so a test can change its rows
// without affecting another test.
CValueList Declared() {
    CValueList values;
    DeclareFilmGrainParameters(values);
    return values;
}

// The position of a row is part of what is checked, not only its key. Rows 7 to 84, from 'kdGs' to
// 'kdEx', are 78 rows, the same number as the engine has parameters; five more follow, ending with
// 'kdS5'.
TEST(FilmGrainParameters, DeclaresNinetyRowsInOrder) {
    const CValueList values = Declared();
    ASSERT_EQ(values.entries.size(), 90u);
    EXPECT_EQ(values.entries[0].key, FourCC("stvS"));
    EXPECT_EQ(values.entries[1].key, 5);
    EXPECT_EQ(values.entries[6].key, FourCC("cnRn"));
    EXPECT_EQ(values.entries[7].key, FourCC("kdGs"));
    EXPECT_EQ(values.entries[84].key, FourCC("kdEx"));
    EXPECT_EQ(values.entries[89].key, FourCC("kdS5"));
    for (const CValue& value : values.entries) {
        // A new row holds one value, its default, stored under level -1, which is also the current
        // level.
        EXPECT_EQ(value.values, (std::map<int64_t, int32_t>{{-1, value.defaultValue}}));
        EXPECT_EQ(value.currentLevel, -1);
        EXPECT_FALSE(value.perLevel);
    }
}

TEST(FilmGrainParameters, RowsCarryTheirDeclaredFields) {
    // Some fields have other names in CValue: role is compared with scope, group with groupKey,
    // secondId with subGroupKey and saveMask with categoryFlags.
    struct Case {
        const char* key;
        const char16_t* valueName;
        const char16_t* label;
        const char16_t* shortLabel;
        const char16_t* longLabel;
        int32_t kind, min, max, defaultValue, step, scale, role;
        int64_t group, secondId;
        uint32_t saveMask;
        size_t items;
    };
    // Keys made from four characters are never negative, so -1 cannot collide with one. It is
    // distinct from 0, which 'kdDp' and 'kdLp' carry in both group fields.
    const int64_t none = -1;
    // The item count is listed apart from the range because neither follows from the other: 'pdOu'
    // has three items but a maximum of 1, while 'kdGd' has three items and a maximum of 3.
    const Case cases[] = {
        {"stvS", u"", u"Filter Settings", u"Filter Settings", u"Filter Settings", 0, 0, 40, 0, 1, 0,
         0, none, none, 0, 0},
        {"pdOu", u"", u"Output On New Layer", u"Output On New Layer", u"Output On New Layer", 4, 0,
         1, 0, 1, 100, 2, 5, none, 0xD90000, 3},
        {"pdOp", u"OutputAllPreviews", u"Ouput\nAll", u"Ouput\nAll", u"Ouput\nAll", 0, 0, 1, 0, 1,
         100, 2, 5, none, 0xD90000, 0},
        {"pdOt", u"", u"Output Type", u"Output Type", u"Output Type", 4, 0, 1, 0, 1, 100, 2, 5,
         none, 0xD90000, 2},
        {"cnRn", u"RunFromConsole", u"Run From Console", u"Run From Console", u"Run From Console",
         0, 0, 1, 0, 1, 100, 1, none, none, 0x1FF0000, 0},
        {"kdGd", u"GrainDensity", u"Grain Density:", u"Grain Density", u"Grain Density", 4, 0, 3, 0,
         1, 100, 2, FourCC("kdS1"), none, 0, 3},
        {"st4L", u"BlueYellow", u"Blue/Yellow:", u"Blue/Yellow", u"Blue/Yellow Grain Balance", 0,
         -20, 20, 0, 1, 640, 2, FourCC("kdS1"), none, 0, 0},
        {"kdRs", u"Resolution", u"Resolution:", u"Resolution", u"Resolution", 0, 1800, 7200, 1800,
         100, 100, 2, FourCC("kdS1"), none, 0, 0},
        {"kdTc", u"CurveType", u"Curve Type:", u"Curve Type", u"Curve Type", 4, 0, 7, 0, 1, 100, 2,
         FourCC("kdS2"), none, 0, 7},
        {"kdDp", u"darkPoint", u"dark Point", u"dark Point", u"dark Point", 0, -100, 100, 0, 1, 128,
         0, 0, 0, 0, 0},
        {"kdLp", u"LightPoint", u"Light Point", u"Light Point", u"Light Point", 0, -100, 100, 0, 1,
         128, 0, 0, 0, 0, 0},
        {"kdMh", u"MasterHue", u"Hue:", u"Hue", u"Master Hue", 0, -180, 180, 0, 1, 569, 2,
         FourCC("kdS3"), none, 0, 0},
        {"kdFp", u"FilterColorPreset", u"Filter: ", u"Filter", u"Filter", 4, 0, 10, 10, 1, 100, 2,
         FourCC("kdS4"), none, 0, 10},
        {"kdXr", u"RedBalance", u"Reds", u"Reds Balance", u"Reds Balance", 2, -100, 100, 0, 1, 128,
         2, FourCC("kdS4"), none, 0, 0},
        {"kdCz", u"ShadowsToner", u"Toner: ", u"Toner", u"Toner", 4, 0, 20, 0, 1, 100, 0,
         FourCC("kdS5"), none, 0, 20},
        {"kdTi", u"ShadowsToningStrength", u"Strength:", u"Strength", u"Shadows Toning Strength", 1,
         0, 200, 100, 1, 512, 2, FourCC("kdS5"), none, 0, 0},
        {"kdSt", u"SplitTone", u" Same Toner for Shadows and Highlights",
         u" Same Toner for Shadows and Highlights", u" Same Toner for Shadows and Highlights", 0, 0,
         1, 0, 1, 100, 2, FourCC("kdS5"), none, 0, 0},
        {"stvB", u"Threshold", u"Threshold", u"Threshold", u"Threshold", 0, 0, 100, 60, 1, 200, 2,
         2, none, 0, 0},
        {"bwBl", u"BW Blend Percent", u"BW Blend Percent", u"BW Blend Percent", u"BW Blend Percent",
         0, 0, 100, 0, 1, 100, 0, 0, none, 0, 0},
        {"kdS4", u"TabBW", u"Black&White", u"Black&White", u"Black&White", 2, 0, 1, 1, 1, 100, 1,
         none, none, 0, 0},
    };
    const CValueList values = Declared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const CValue* v = values.Find(KeyOf(c.key));
        // A missing row ends the whole test here, before the pointer is used, so the cases after
        // it are not checked in that run.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->valueName, c.valueName);
        EXPECT_EQ(v->label, c.label);
        EXPECT_EQ(v->shortLabel, c.shortLabel);
        EXPECT_EQ(v->longLabel, c.longLabel);
        EXPECT_EQ(v->kind, c.kind);
        EXPECT_EQ(v->min, c.min);
        EXPECT_EQ(v->max, c.max);
        EXPECT_EQ(v->defaultValue, c.defaultValue);
        EXPECT_EQ(v->step, c.step);
        EXPECT_EQ(v->scale, c.scale);
        EXPECT_EQ(v->scope, c.role);
        EXPECT_EQ(v->groupKey, c.group);
        EXPECT_EQ(v->subGroupKey, c.secondId);
        EXPECT_EQ(v->categoryFlags, c.saveMask);
        EXPECT_EQ(v->items.size(), c.items);
    }
    // This row is a group heading with the plain number 5 as its key; 'pdOu', 'pdOp' and 'pdOt'
    // name it as their group and share its category flags.
    const CValue* group = values.Find(5);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->label, u"Output Options");
    EXPECT_EQ(group->categoryFlags, 0xD90000u);
    EXPECT_EQ(values.Find(2), nullptr);  // 'stvB' names group 2, which is not declared
}

// An enumeration's value is a position in its item list, so removing or inserting an item would
// give saved values and presets another meaning. The checks therefore pin items by index as well
// as by text.
TEST(FilmGrainParameters, EnumerationItemsKeepTheirPositions) {
    const CValueList values = Declared();
    const CValue* curve = values.Find(FourCC("kdTc"));
    EXPECT_EQ(curve->items[4], u"Restore Hightlights");
    EXPECT_EQ(curve->items[5], u"");
    EXPECT_EQ(curve->items[6], u"Custom");
    const CValue* toner = values.Find(FourCC("keCz"));
    ASSERT_EQ(toner->items.size(), 20u);
    EXPECT_EQ(toner->items[11], u"");
    EXPECT_EQ(toner->items[19], u"Custom");
    EXPECT_EQ(values.Find(FourCC("kdFf"))->items.back(), u"6x17");
    EXPECT_EQ(values.Find(FourCC("pdOu"))->items.back(), u"New Document");
}

TEST(FilmGrainParameters, RangesAreWhatTheSetterEnforces) {
    CValueList values = Declared();
    // The value is refused, not clamped: clamping 2 to the range 0..1 would leave 1, but the
    // default 0 is still there afterwards.
    values.SetValue(FourCC("pdOu"), 2);  // three items, but the range is 0..1
    EXPECT_EQ(values.GetValue(FourCC("pdOu")), 0);
    values.SetValue(FourCC("kdGd"), 3);  // one past the last item, inside the range
    EXPECT_EQ(values.GetValue(FourCC("kdGd")), 3);
    // 'stvS' holds a preset id, written without the range check; scale 0 scales it to 0.
    values.SetRawValue(FourCC("stvS"), static_cast<int32_t>(FourCC("seA0")));
    // The id fits the int32_t value without a change of sign because its first character, 's', is
    // below 0x80.
    const CValue* selection = values.Find(FourCC("stvS"));
    EXPECT_EQ(selection->GetValue(-1), static_cast<int32_t>(FourCC("seA0")));
    EXPECT_EQ(selection->GetScaledValue(*selection, false, -1), 0);
}

// Declaring twice into one list must be harmless: 'kdTc' keeps 7 items where appending again would
// give 14, and the 200 set in between is not put back to the default.
TEST(FilmGrainParameters, SecondDeclarationAddsNothingAndKeepsValues) {
    CValueList values = Declared();
    values.SetValue(FourCC("kdBl"), 200);
    DeclareFilmGrainParameters(values);
    EXPECT_EQ(values.entries.size(), 90u);
    EXPECT_EQ(values.Find(FourCC("kdTc"))->items.size(), 7u);
    EXPECT_EQ(values.GetValue(FourCC("kdBl")), 200);
}

TEST(FilmGrainParameters, EngineKeysFollowTheEnginesOrder) {
    auto keys = kelvadi::FilmGrainEngineKeys();
    ASSERT_EQ(keys.size(), 78u);
    // Sorting by index makes the check independent of the order in which the pairs are returned.
    // Once sorted, pair i having index i proves that 0 to 77 each occur once, without gaps or
    // duplicates.
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    for (int32_t index = 0; index < 78; ++index) {
        EXPECT_EQ(keys[index].second, index);
        EXPECT_EQ(keys[index].first, KeyOf(kEngineOrder[index])) << kEngineOrder[index];
    }
}

// The engine clamps and defaults every parameter by its own copy of the ranges: every value
// the table allows must reach the engine unchanged, and both must start from the same default.
TEST(FilmGrainParameters, EngineRangesHoldTheTableRanges) {
    KDFilterObject* engine = KDFilterCreate();
    ASSERT_NE(engine, nullptr);
    // Three numbers per parameter, in the order minimum, maximum, default, starting at 3 * index.
    // For 'kdTc', index 5, they are elements 15, 16 and 17.
    int32_t triples[3 * 78];
    ASSERT_TRUE(KDFilterGetParameterRanges(engine, triples));
    // The ranges were copied into the local array, so the engine object is no longer needed for
    // the comparison.
    KDFilterDestroy(&engine);
    const CValueList values = Declared();
    for (const auto& [key, index] : kelvadi::FilmGrainEngineKeys()) {
        const CValue* row = values.Find(key);
        SCOPED_TRACE(kEngineOrder[index]);
        // Containment is enough for the limits, since the product may allow less than the engine
        // takes; the default has to match exactly.
        EXPECT_LE(triples[3 * index], row->min);
        EXPECT_GE(triples[3 * index + 1], row->max);
        EXPECT_EQ(triples[3 * index + 2], row->defaultValue);
    }
}

// The product declares no limits of its own for the engine's parameters: range, default, step
// and scale are the engine's, but for the two controls that allow less than the engine takes.
TEST(FilmGrainParameters, EngineRowsTakeTheEnginesDeclaration) {
    const CValueList values = Declared();
    const auto& table = qv::filter::processor::kd::KDParameterTable();
    for (const auto& [key, index] : kelvadi::FilmGrainEngineKeys()) {
        SCOPED_TRACE(kEngineOrder[index]);
        const CValue* row = values.Find(key);
        // The engine's table is read by engine index, so it must keep the same order as
        // kEngineOrder.
        const auto& decl = table[static_cast<size_t>(index)];
        // 'kdFs' is held to 0..1 and 'bwBl' to 0..100. Only their limits are exempt: default, step
        // and scale must still equal the engine's. A further narrowed control has to be added here
        // and in the maximum check below.
        const bool narrowed = key == KeyOf("kdFs") || key == KeyOf("bwBl");
        EXPECT_EQ(row->min, narrowed ? 0 : decl.min);
        EXPECT_EQ(row->max, key == KeyOf("kdFs") ? 1 : key == KeyOf("bwBl") ? 100 : decl.max);
        EXPECT_EQ(row->defaultValue, decl.defaultValue);
        EXPECT_EQ(row->step, decl.step);
        EXPECT_EQ(row->scale, decl.scale);
    }
}

}  // namespace
