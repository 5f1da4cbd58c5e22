#include "products/grain/VariantRandomizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "foundation/FourCC.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/RandomizeHistory.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace kelvadi {
namespace {

using qv::FourCC;
using namespace KD_RAND;

// The generator's first numbers from state 1: 1 x 214013 + 2531011 = 2745024, whose bits 16
// to 30 are 41, and so on.
constexpr int32_t kFromOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(VariantRollGenerator, FollowsItsRecurrenceAndSeedsFromTheClock) {
    VariantRollGenerator generator(1);
    for (const int32_t expected : kFromOne)
        EXPECT_EQ(generator.Next(), expected);
    generator.Seed(1);
    EXPECT_EQ(generator.Next(), 41);
    // The state wraps modulo 2^32: 0xFFFFFFFF x 214013 + 2531011 = 2316998 (mod 2^32), 35.
    generator.Seed(0xFFFFFFFFu);
    EXPECT_EQ(generator.Next(), 35);

    // Every start seeds anew from the clock, so two starts do not roll alike.
    const uint32_t first = VariantRollGenerator::ClockSeed();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_NE(VariantRollGenerator::ClockSeed(), first);
}

TEST(DrawVariantValue, DrawsWithinHalfTheRangeOfTheBase) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t v, lo, hi, expected;
        const char* how;
    };
    // Each with the first number, 41.
    const Case cases[] = {
        {50, 0, 100, 41, "window 0..100: 0 + 41 % 101"},
        {90, 0, 100, 81, "window 40..100: 40 + 41 % 61"},
        {-80, -100, 100, -59, "window -100..20: -100 + 41 % 121"},
        {7, 7, 7, 7, "one value: 7 + 41 % 1"},
        {151, 0, 100, 91, "above the range: taken at 100, window 50..100, 50 + 41 % 51"},
        {-200, 0, 100, 41, "below the range: taken at 0, window 0..50"},
        {0, kMin, kMax, -2147483606, "full range: window -2147483647..2147483647"},
    };
    for (const Case& c : cases) {
        VariantRollGenerator generator(1);
        EXPECT_EQ(DrawVariantValue(c.v, c.lo, c.hi, generator), c.expected) << c.how;
    }
    // An empty range keeps the value and draws nothing.
    VariantRollGenerator generator(1);
    EXPECT_EQ(DrawVariantValue(5, 10, 0, generator), 5);
    EXPECT_EQ(generator.Next(), 41);
}

TEST(VariantKinds, EveryKindNamesParametersOfTheFilmGrainTable) {
    CValueList declared;
    DeclareFilmGrainParameters(declared);
    int keys = 0;
    for (const CValue& entry : declared.entries)
        keys += ValueIdOf(entry.key) != 0 ? 1 : 0;
    EXPECT_EQ(keys, 58);
    EXPECT_EQ(ValueIdOf(FourCC("kdFs")), 0);
    const std::pair<int32_t, int32_t> groups[] = {
        {1, kGrain},   {2, kGrain},          {5, kTone},           {6, kColor},
        {8, kColor},   {10, kBlackAndWhite}, {12, kBlackAndWhite}, {13, kToning},
        {14, kToning}, {9, kNoGroup},        {15, kNoGroup}};
    for (const auto& [id, group] : groups)
        EXPECT_EQ(GroupOf(id), group) << id;
    EXPECT_EQ(AllValueIds().size(), 13u);
}

// Two variants over a small base: one parameter of each kind the tests follow, the two
// black-and-white switches and a value the randomizer never touches.
class VariantRandomizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Add("stvK", 0, 100, 50);     // Intensity (grain)
        Add("st4B", -100, 100, 0);   // Color (grain)
        Add("kdBh", -100, 100, 10);  // Highlights (tone)
        Add("kdMh", 0, 100, 50);     // Hue (colour mode)
        Add("kdFc", 0, 100, 20);     // Filter (black-and-white mode)
        Add("kdFs", 0, 1, 0);
        Add("kdFa", 0, 1, 0);
        Add("prTc", 1, 16, 3);
        randomizer.SetBase(base);
        for (int32_t group = kGrain; group <= kToning; ++group) {
            randomizer.SetGroupEnabled(group, group != kBlackAndWhite);
            randomizer.SetGroupVariance(group, 100);
        }
        for (const int32_t id : AllValueIds())
            randomizer.SetValueEnabled(id, true);
        randomizer.SetStrength(0, 100);
        randomizer.SetStrength(1, 100);
        // Variant 0 draws 41, 6334, 19169, 11478, 26962; variant 1 18467, 26500, 15724,
        // 29358, 24464 (each kind for both variants before the next kind).
        randomizer.RollAll();
    }
    void Add(const char* code, int32_t lo, int32_t hi, int32_t value) {
        base.entries.emplace_back(kdproduct::KeyOf(code), lo, hi, value, 1, 100);
    }
    static int32_t At(const CValueList& values, const char* code) {
        const CValue* entry = values.Find(kdproduct::KeyOf(code));
        return entry != nullptr ? entry->GetValue(entry->currentLevel) : -9999;
    }
    // (stvK, st4B, kdBh, kdMh, kdFc, kdFs, kdFa, prTc) of a list.
    static std::vector<int32_t> Row(const CValueList& values) {
        std::vector<int32_t> row;
        for (const char* code : {"stvK", "st4B", "kdBh", "kdMh", "kdFc", "kdFs", "kdFa", "prTc"})
            row.push_back(At(values, code));
        return row;
    }
    using R = std::vector<int32_t>;

    CValueList base;
    VariantRollGenerator generator{1};
    VariantRandomizer randomizer{generator};
};

TEST_F(VariantRandomizerTest, RollsEveryKindInGroupAndVariantOrder) {
    // stvK 0 + 41 % 101; st4B -100 + 6334 % 201 = 3; kdBh -90 + 19169 % 191 = -21; kdMh 0 +
    // 11478 % 101 = 65; kdFc (window 0..70) 26962 % 71 = 53.
    EXPECT_EQ(Row(randomizer.RolledValues(0)), (R{41, 3, -21, 65, 20, 0, 0, 3}));
    // 18467 % 101 = 85; -100 + 26500 % 201 = 69; -90 + 15724 % 191 = -28; 29358 % 101 = 68.
    EXPECT_EQ(Row(randomizer.RolledValues(1)), (R{85, 69, -28, 68, 20, 0, 0, 3}));
    // Black-and-white mode shows the filter kinds of the same roll (24464 % 71 = 40).
    randomizer.SetBlackAndWhite(true);
    randomizer.SetGroupEnabled(kBlackAndWhite, true);
    EXPECT_EQ(Row(randomizer.VariantValues(0)), (R{41, 3, -21, 50, 53, 1, 1, 3}));
    EXPECT_EQ(Row(randomizer.VariantValues(1)), (R{85, 69, -28, 50, 40, 1, 1, 3}));
    // Without the "Filter" kind: the filter stays at its base and the filter switch is off.
    randomizer.SetValueEnabled(kFilter, false);
    EXPECT_EQ(Row(randomizer.VariantValues(0)), (R{41, 3, -21, 50, 20, 1, 0, 3}));
}

TEST_F(VariantRandomizerTest, VarianceAndStrengthScaleTheRollWithTruncation) {
    struct Case {
        int32_t variance, strength;
        R expected;
        const char* how;
    };
    const Case cases[] = {
        {100, 100, {41, 3, -21, 65, 20, 0, 0, 3}, "the full roll"},
        {100, 0, {50, 0, 10, 50, 20, 0, 0, 3}, "strength 0: the base"},
        // stvK 50 + 50 x -9 / 100 = 50 - 4 (toward zero); st4B 150 / 100 = 1.
        {50, 100, {46, 1, -21, 65, 20, 0, 0, 3}, "grain at variance 50"},
        // Then strength 50: 50 + 50 x -4 / 100 = 48; st4B 50 / 100 = 0; kdBh 10 + 50 x -31 /
        // 100 = 10 - 15; kdMh 50 + 50 x 15 / 100 = 57.
        {50, 50, {48, 0, -5, 57, 20, 0, 0, 3}, "and strength 50"},
        {0, 100, {50, 0, -21, 65, 20, 0, 0, 3}, "variance 0 keeps the grain at its base"},
    };
    for (const Case& c : cases) {
        randomizer.SetGroupVariance(kGrain, c.variance);
        randomizer.SetStrength(0, c.strength);
        EXPECT_EQ(Row(randomizer.VariantValues(0)), c.expected) << c.how;
    }
}

TEST_F(VariantRandomizerTest, SwitchedOffGroupsAndKindsKeepTheBase) {
    for (int32_t group = kGrain; group <= kToning; ++group)
        randomizer.SetGroupEnabled(group, false);
    EXPECT_EQ(Row(randomizer.VariantValues(0)), Row(base));
    randomizer.SetBlackAndWhite(true);
    EXPECT_EQ(Row(randomizer.VariantValues(1)), (R{50, 0, 10, 50, 20, 1, 1, 3}));
    randomizer.SetBlackAndWhite(false);
    randomizer.SetGroupEnabled(kGrain, true);
    randomizer.SetValueEnabled(kIntensity, false);
    EXPECT_EQ(Row(randomizer.VariantValues(0)), (R{50, 3, 10, 50, 20, 0, 0, 3}));
    // Colour mode counts only without black-and-white mode, and the other way round.
    randomizer.SetGroupEnabled(kColor, true);
    randomizer.SetGroupEnabled(kBlackAndWhite, true);
    EXPECT_TRUE(randomizer.IsGroupEnabled(kColor));
    EXPECT_FALSE(randomizer.IsGroupEnabled(kBlackAndWhite));
    randomizer.SetBlackAndWhite(true);
    EXPECT_FALSE(randomizer.IsGroupEnabled(kColor));
    EXPECT_TRUE(randomizer.IsGroupEnabled(kBlackAndWhite));
    EXPECT_FALSE(randomizer.IsGroupEnabled(42));  // never set
}

TEST_F(VariantRandomizerTest, AHeldVariantKeepsItsValuesUntilReleasedAndTheSettingsChange) {
    const CValueList kept = randomizer.VariantValues(0);
    const CValueList other = randomizer.VariantValues(1);
    randomizer.KeepVariant(0);
    randomizer.RollAll();
    EXPECT_TRUE(randomizer.IsHeld(0));
    EXPECT_EQ(Row(randomizer.VariantValues(0)), Row(kept));
    EXPECT_NE(Row(randomizer.VariantValues(1)), Row(other));
    // A held variant keeps its black-and-white flag through a change of mode.
    randomizer.SetBlackAndWhite(true);
    EXPECT_EQ(At(randomizer.VariantValues(0), "kdFs"), 0);
    randomizer.SetBlackAndWhite(false);

    randomizer.ReleaseVariant(0);
    EXPECT_TRUE(randomizer.IsParked(0));
    EXPECT_EQ(Row(randomizer.VariantValues(0)), Row(kept));
    randomizer.SetGroupVariance(kTone, 100);  // any change of settings
    EXPECT_FALSE(randomizer.IsParked(0));
    EXPECT_NE(Row(randomizer.VariantValues(0)), Row(kept));
    randomizer.ReleaseVariant(1);  // not held: nothing
    EXPECT_FALSE(randomizer.IsParked(1));
}

TEST_F(VariantRandomizerTest, TheHistoryUndoesAndRedoesRollsAndSurvivesANewRandomizer) {
    RandomizeHistory history;
    EXPECT_TRUE(history.IsEmpty());
    history.PushState(randomizer);
    const R first = Row(randomizer.VariantValues(0));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Undo(randomizer));  // right after the first roll: nothing
    EXPECT_EQ(Row(randomizer.VariantValues(0)), first);

    randomizer.RollAll();
    history.PushState(randomizer);
    const R second = Row(randomizer.VariantValues(0));
    ASSERT_NE(second, first);
    EXPECT_TRUE(history.CanUndo());
    EXPECT_TRUE(history.Undo(randomizer));
    EXPECT_EQ(Row(randomizer.VariantValues(0)), first);
    EXPECT_TRUE(history.CanRedo());
    EXPECT_TRUE(history.Redo(randomizer));
    EXPECT_EQ(Row(randomizer.VariantValues(0)), second);
    EXPECT_FALSE(history.Redo(randomizer));

    // A push after an undo drops what could be redone.
    history.Undo(randomizer);
    randomizer.SetStrength(1, 30);
    history.PushState(randomizer);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoDepth(), 2u);

    // The dialog opened again: the last state, strengths and switches included, on a new
    // randomizer; which variants were held is not restored.
    randomizer.SetBlackAndWhite(true);
    randomizer.SetGroupEnabled(kBlackAndWhite, true);
    randomizer.KeepVariant(0);
    history.PushState(randomizer);
    VariantRandomizer reopened(generator);
    reopened.SetBase(base);
    EXPECT_TRUE(history.RestoreCurrent(reopened));
    EXPECT_EQ(reopened.GetStrength(1), 30);
    EXPECT_TRUE(reopened.IsBlackAndWhite());
    EXPECT_TRUE(reopened.IsGroupEnabled(kBlackAndWhite));
    EXPECT_FALSE(reopened.IsHeld(0));
    EXPECT_EQ(Row(reopened.VariantValues(1)), Row(randomizer.VariantValues(1)));
}

}  // namespace
}  // namespace kelvadi
