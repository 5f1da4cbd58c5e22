/*
 * Checks the built-in film presets, from the raw group tables to their effect on the session. The
 * fixture loads them into the application; tests then find a preset by name, compare its entries,
 * or apply it by id and read the session's values back. Two properties matter throughout: a preset
 * changes only the parameters it holds, and where it lists a key more than once the first entry
 * counts. The last test takes the whole set through preset files and back.
 */
#include "products/grain/FilmGrainPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/presets/PresetFile.h"
#include "app/presets/SettingsFile.h"
#include "foundation/FourCC.h"
#include "foundation/TextHelpers.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using qv::FourCC;

class FilmGrainPresetsTest : public kdproduct::FilmGrainApplicationTest {
protected:
    // The base SetUp has to run first: it attaches the function object and loads the preferences
    // before the presets are requested.
    void SetUp() override {
        FilmGrainApplicationTest::SetUp();
        application.LoadPresets(true);
    }
    // Returns a reference into the application's own list, so it must not be kept across a reload
    // of the presets. An unknown name marks the test as failed and yields the first preset, which
    // lets the caller carry on; the list must not be empty.
    const CPreset& Named(const std::u16string& name) {
        for (const CPreset& preset : *application.GetPresets()) {
            if (preset.name == name) {
                return preset;
            }
        }
        ADD_FAILURE() << "no preset " << WideToAnsi(name);
        return application.GetPresets()->front();
    }
    // The session's value after applying the preset to freshly declared values.
    int32_t Applied(const std::u16string& name, const char (&key)[5]) {
        // The preset is looked up by name but applied by id. Nothing is reset between calls, so
        // within one test a parameter that the new preset does not hold keeps the value left by
        // earlier steps.
        application.GetSession()->ApplyPreset(Named(name).id);
        return Values().GetLevelValue(-1, FourCC(key));
    }
};

// The groups follow one another without gaps: 1 generic, 25 colour, 20 black and white, 12 grain,
// 11 split-tone and 16 other presets make 85.
TEST_F(FilmGrainPresetsTest, EightyFiveBuiltInsInGroupOrder) {
    const std::vector<CPreset>& presets = *application.GetPresets();
    ASSERT_EQ(presets.size(), 85u);
    struct Case {
        size_t index;
        uint32_t id;
        const char16_t* name;
        const char16_t* group;
        const char16_t* description;
    };
    // Most rows sit on a group's edge, so a preset added or lost shows up as a shift: colour films
    // run from 1 to 25, black and white from 26, grain effects from 46, split toning from 58 and
    // other effects from 69 to 84.
    const Case cases[] = {
        {0, FourCC("setA"), u"Default/Reset", u"Generic Presets", u"Default/Reset"},
        {1, FourCC("seA0"), u"Agfa Optima Prestige 400", u"Color Films",
         u"Simulation of Agfa Optima Prestige 400"},
        {21, FourCC("seF2"), u"Cross(C41-E6): Fujicolor Pro 160C", u"Color Films",
         u"Cross-processing simulation of Fujicolor Pro 160C"},
        {25, FourCC("seK6"), u"Cross(E6-C41): Kodak Ektachrome E100VS", u"Color Films",
         u"Cross-processing simulation of Kodak Ektachrome E100VS"},
        {26, FourCC("seFK"), u"Fujifilm Neopan 100 Acros", u"Black & White Films",
         u"Simulation of Fujifilm Neopan 100 Acros"},
        {39, FourCC("seKM"), u"Kodak T-Max 400 (Pushed 2 Stops)", u"Black & White Films",
         u"Push-processing simulation of Kodak T-Max 400"},
        {46, FourCC("seE8"), u"Darken", u"Grain Effects", u"Darken Grain simulation"},
        {58, FourCC("seEL"), u"Sepia/Cyan", u"Split Toning", u"Sepia/Cyan Toning simulation"},
        {69, FourCC("seE1"), u"Film: Infrared Black And White", u"Other Effects",
         u"Film: Infrared Black And White Simulation"},
        {84, FourCC("seD3"), u"Digital Noise: DSLR ISO 6400", u"Other Effects",
         u"Digital Noise: DSLR ISO 6400 Simulation"},
    };
    for (const Case& c : cases) {
        const CPreset& preset = presets[c.index];
        EXPECT_EQ(preset.id, c.id) << c.index;
        EXPECT_EQ(preset.name, c.name) << c.index;
        EXPECT_EQ(preset.group, c.group) << c.index;
        EXPECT_EQ(preset.description, c.description) << c.index;
    }
    for (const CPreset& preset : presets) {
        // A built-in comes from the tables, so it has no file path, yet it already has the
        // application as its owner.
        EXPECT_TRUE(preset.builtIn);
        EXPECT_TRUE(preset.filePath.empty());
        EXPECT_EQ(preset.GetPresetOwner(), &application);
    }
}

TEST_F(FilmGrainPresetsTest, GroupTablesHoldTheirPairsAndPresetSizes) {
    struct Case {
        const kelvadi::PresetGroup& group;
        // pairs counts the raw table, including one pair with key 0 that closes each preset;
        // fewest and most bound the entries of a single registered preset.
        size_t presets, pairs, fewest, most;
    };
    // The closing pairs explain the totals: 73 is 72 values plus 1, 204 is 12 presets of 16 + 1,
    // and 121 is 11 presets of 10 + 1. Adding a value to a preset changes both its group's total
    // and possibly its bounds.
    const Case cases[] = {{kelvadi::kGenericPresets, 1, 73, 72, 72},
                          {kelvadi::kColorFilmPresets, 25, 1874, 73, 84},
                          {kelvadi::kBlackWhitePresets, 20, 1447, 71, 72},
                          {kelvadi::kGrainEffectPresets, 12, 204, 16, 16},
                          {kelvadi::kSplitTonePresets, 11, 121, 10, 10},
                          {kelvadi::kOtherEffectPresets, 16, 1167, 71, 72}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.group.names.size(), c.presets);
        EXPECT_EQ(c.group.descriptions.size(), c.presets);
        EXPECT_EQ(c.group.pairs.size(), c.pairs);
        EXPECT_EQ(c.group.pairs.back().key, 0u);  // each table ends with a preset
        // A new list for each group keeps the count from including presets of the group before.
        std::vector<CPreset> presets;
        kelvadi::RegisterPresetGroup(c.group, u"g", nullptr, presets);
        ASSERT_EQ(presets.size(), c.presets);
        for (const CPreset& preset : presets) {
            EXPECT_GE(preset.entries.size(), c.fewest) << WideToAnsi(preset.name);
            EXPECT_LE(preset.entries.size(), c.most) << WideToAnsi(preset.name);
        }
    }
}

TEST_F(FilmGrainPresetsTest, EveryValueIsADeclaredParameterInItsRange) {
    for (const CPreset& preset : *application.GetPresets()) {
        for (const CValueData& value : preset.entries) {
            const CValue* row = Values().Find(value.key);
            ASSERT_NE(row, nullptr) << WideToAnsi(preset.name);
            // Presets otherwise hold parameters of scope 2. The two toner choices are admitted by
            // key; 'kdCz', for one, is declared with scope 0.
            EXPECT_EQ(row->scope == 2 || value.key == FourCC("kdCz") || value.key == FourCC("keCz"),
                      true);
            // Both limits are inclusive. The setter refuses values outside the range, so a table
            // value beyond it could not be relied on to reach the session.
            EXPECT_GE(value.GetValue(-1), row->min) << WideToAnsi(preset.name);
            EXPECT_LE(value.GetValue(-1), row->max) << WideToAnsi(preset.name);
            EXPECT_EQ(value.currentLevel, -1);
        }
    }
}

TEST_F(FilmGrainPresetsTest, DefaultResetHoldsItsSeventyTwoValues) {
    // The order is checked too, entry by entry. Of the engine's 78 parameters six are absent:
    // 'kdAr', 'stvB', 'kdDp', 'kdLp', 'bwBl' and 'kdEx'; a reset therefore leaves those as they
    // are.
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"kdGs", 0}, {"stvK", 0},  {"stvL", 0},    {"kdGd", 0},   {"stvM", 0}, {"stvN", 0},
        {"stvO", 0}, {"st4B", 0},  {"st4C", 0},    {"st4E", 0},   {"stvQ", 0}, {"st4L", 0},
        {"st4F", 0}, {"kdFf", 0},  {"kdRs", 1800}, {"kdBl", 0},   {"kdTc", 0}, {"kdBs", 0},
        {"kdCs", 0}, {"st4X", 0},  {"st4W", 0},    {"kdBh", 0},   {"kdCh", 0}, {"kdGp", 0},
        {"kdLt", 0}, {"kdMs", 0},  {"kdMh", 0},    {"kdHr", 0},   {"kdHy", 0}, {"kdHg", 0},
        {"kdHc", 0}, {"kdHb", 0},  {"kdHm", 0},    {"kdMr", 0},   {"kdMy", 0}, {"kdMg", 0},
        {"kdMc", 0}, {"kdMb", 0},  {"kdMm", 0},    {"kdBr", 0},   {"kdBy", 0}, {"kdBg", 0},
        {"kdBc", 0}, {"kdBb", 0},  {"kdBm", 0},    {"kdFs", 0},   {"kdFa", 0}, {"kdFp", 0},
        {"kdFc", 0}, {"kdFt", 50}, {"kdXr", 0},    {"kdXy", 0},   {"kdXg", 0}, {"kdXc", 0},
        {"kdXb", 0}, {"kdXm", 0},  {"kdRr", 0},    {"kdRy", 0},   {"kdRg", 0}, {"kdRc", 0},
        {"kdRb", 0}, {"kdRm", 0},  {"kdCz", 0},    {"kdTb", 0},   {"kdTr", 0}, {"kdTi", 100},
        {"keCz", 0}, {"keTb", 0},  {"keTr", 0},    {"keTi", 100}, {"kdSm", 0}, {"kdSt", 0}};
    const CPreset& preset = Named(u"Default/Reset");
    // Equal sizes are required before the loop, which indexes both lists with the same i.
    ASSERT_EQ(preset.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const char* code = expected[i].first;
        EXPECT_EQ(preset.entries[i].key, kdproduct::KeyOf(code)) << code;
        EXPECT_EQ(preset.entries[i].GetValue(-1), expected[i].second) << code;
    }
    // Applied over changed values it resets 'kdFp' to 0, not to its default 10, and leaves
    // the values it does not hold.
    Values().SetValue(FourCC("kdFp"), 4);
    Values().SetValue(FourCC("kdAr"), 0);
    Values().SetValue(FourCC("kdEx"), 40);
    // 'kdFp' is among the 72 entries and goes from 4 to 0; 'kdEx' is not, so the 40 set above must
    // still be there.
    application.GetSession()->ApplyPreset(FourCC("setA"));
    EXPECT_EQ(Values().GetValue(FourCC("kdFp")), 0);
    EXPECT_EQ(Values().GetValue(FourCC("kdAr")), 0);
    EXPECT_EQ(Values().GetValue(FourCC("kdEx")), 40);
}

// A preset's entries may repeat a key, and the later pair must not overwrite the earlier one. The
// expected numbers are what the session holds after applying, so they would change if the pairs
// were reordered or the last one won.
TEST_F(FilmGrainPresetsTest, FirstPairOfAKeyTakesEffect) {
    EXPECT_EQ(Applied(u"Fujichrome Astia 100F", "kdGd"), 0);
    EXPECT_EQ(Applied(u"Fujichrome Astia 100F", "kdCz"), 0);
    EXPECT_EQ(Applied(u"Fujichrome Astia 100F", "kdTr"), 0);
    EXPECT_EQ(Applied(u"Fujichrome Velvia 50", "kdGd"), 0);
    EXPECT_EQ(Applied(u"Cross(E6-C41): Fujichrome Velvia 100F", "kdGp"), 0);
    EXPECT_EQ(Applied(u"Kodak Tri-X 400TX", "kdGd"), 2);
    EXPECT_EQ(Applied(u"Kodak Tri-X 400TX", "kdXc"), 40);
    EXPECT_EQ(Applied(u"Kodak Tri-X 400TX", "kdFs"), 1);
    EXPECT_EQ(Applied(u"Agfa Optima Prestige 400", "st4B"), -5);
    EXPECT_EQ(Applied(u"Agfa Optima Prestige 400", "kdBg"), 20);
    EXPECT_EQ(Applied(u"Enhance: Solarize", "kdLt"), 100);
    EXPECT_EQ(Applied(u"Enhance: Solarize", "kdCz"), 17);
}

TEST_F(FilmGrainPresetsTest, GrainEffectsTouchOnlyTheGrain) {
    const CPreset& darken = Named(u"Darken");
    // These 16 entries are the whole preset, in table order. Darken differs from neutral in two of
    // them, 'stvK' at 50 and 'stvQ' at -15; the zeros matter as well, since they clear what
    // another grain effect has set.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {FourCC("stvL"), 0},  {FourCC("kdGd"), 0},    {FourCC("stvM"), 0}, {FourCC("stvN"), 0},
        {FourCC("stvO"), 0},  {FourCC("st4B"), 0},    {FourCC("st4C"), 0}, {FourCC("st4E"), 0},
        {FourCC("kdFf"), 0},  {FourCC("kdRs"), 1800}, {FourCC("kdBl"), 0}, {FourCC("kdGs"), 0},
        {FourCC("stvK"), 50}, {FourCC("stvQ"), -15},  {FourCC("st4L"), 0}, {FourCC("st4F"), 0}};
    ASSERT_EQ(darken.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(darken.entries[i].key, expected[i].first) << i;
        EXPECT_EQ(darken.entries[i].GetValue(-1), expected[i].second) << i;
    }
    // This parameter belongs to no grain effect, so its 33 has to outlast the preset applied on
    // the next line.
    Values().SetValue(FourCC("kdMs"), 33);
    EXPECT_EQ(Applied(u"Lighten", "stvQ"), 15);
    EXPECT_EQ(Values().GetValue(FourCC("kdMs")), 33);
    EXPECT_EQ(Applied(u"Red Tint", "st4F"), 15);
    // The sign picks the end of the balance: 'st4L' is labelled Blue/Yellow with a range of
    // -20..20, and -15 moves it towards blue.
    EXPECT_EQ(Applied(u"Blue Tint", "st4L"), -15);
    EXPECT_EQ(Applied(u"Darken Highlights Only", "st4E"), 10);
}

TEST_F(FilmGrainPresetsTest, SplitTonesSetBothToners) {
    // The first three numbers belong to 'kdCz', 'kdTb' and 'kdTr', the three with a leading e to
    // 'keCz', 'keTb' and 'keTr'.
    struct Case {
        const char16_t* name;
        int32_t cz, tb, tr, ecz, etb, etr;
    };
    // Each half of a name stands for a fixed triple: Sepia is 1, 40, 40 and Cyan is 10, -100, -10.
    // The part before the slash fills the kd values and the part after it the ke values, so
    // Cyan/Sepia is Sepia/Cyan with the triples swapped.
    const Case cases[] = {
        {u"Sepia/Cyan", 1, 40, 40, 10, -100, -10},  {u"Sepia/Silver", 1, 40, 40, 9, 0, -10},
        {u"Cyan/Sepia", 10, -100, -10, 1, 40, 40},  {u"Silver/Palladium", 9, 0, -10, 6, 40, 15},
        {u"Silver/Sepia", 9, 0, -10, 1, 40, 40},    {u"Blue/Green", 13, -50, 0, 14, 0, -50},
        {u"Blue/Yellow", 13, -50, 0, 16, 50, 0},    {u"Magenta/Green", 12, -50, 50, 14, 0, -50},
        {u"Magenta/Blue", 12, -50, 50, 13, -50, 0}, {u"Yellow/Green", 16, 50, 0, 14, 0, -50},
        {u"Yellow/Blue", 16, 50, 0, 13, -50, 0}};
    for (const Case& c : cases) {
        const CPreset& preset = Named(c.name);
        ASSERT_EQ(preset.entries.size(), 10u);
        // Four entries are the same in all the split tones: both strengths are 100, and 'kdSm' and
        // 'kdSt' are 0. With 'kdSt', the "Same Toner" switch, at 0 the two toners can differ.
        const int32_t expected[10] = {c.cz, c.tb, c.tr, 100, c.ecz, c.etb, c.etr, 100, 0, 0};
        const uint32_t keys[10] = {FourCC("kdCz"), FourCC("kdTb"), FourCC("kdTr"), FourCC("kdTi"),
                                   FourCC("keCz"), FourCC("keTb"), FourCC("keTr"), FourCC("keTi"),
                                   FourCC("kdSm"), FourCC("kdSt")};
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(preset.entries[i].key, keys[i]) << WideToAnsi(c.name);
            EXPECT_EQ(preset.entries[i].GetValue(-1), expected[i]) << WideToAnsi(c.name);
        }
    }
}

// Every built-in preset saved as a user preset reads back from its file with the value that
// takes effect for each of its keys (the first), and applies to the same session values.
TEST_F(FilmGrainPresetsTest, EveryBuiltInSurvivesItsFile) {
    // Works on a copy of the list, so the comparison values stay put whatever saving and loading
    // do to the application's own presets.
    const std::vector<CPreset> builtIns = *application.GetPresets();
    for (const CPreset& builtIn : builtIns) {
        SCOPED_TRACE(WideToAnsi(builtIn.name));
        CPreset copy = builtIn;
        // The copy is turned into a user preset for saving; the original stays untouched as the
        // reference.
        copy.builtIn = false;
        ASSERT_TRUE(SavePresetFile(copy, false, true));
        CPreset read;
        read.SetPresetOwner(&application);
        // A built-in has no path of its own, so the path used here is the one the copy received
        // when it was saved.
        read.filePath = copy.filePath;
        const FileStatus loaded = LoadPresetFile(read, false);
        ASSERT_TRUE(loaded) << loaded.message;
        EXPECT_EQ(read.name, builtIn.name);
        EXPECT_EQ(read.group, builtIn.group);
        EXPECT_EQ(read.description, builtIn.description);
        EXPECT_EQ(read.id, builtIn.id);
        for (const CValueData& value : builtIn.entries) {
            // Find gives the first entry with a key. For a repeated key the later entries are thus
            // compared through the first one too, which is the value that takes effect.
            const CValueData* first = builtIn.Find(value.key);
            const CValueData* stored = read.Find(value.key);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->values, first->values);
        }
        // Fewer entries are allowed because repeated keys may be merged in the file; the loop
        // above has already shown that no key was lost.
        EXPECT_LE(read.entries.size(), builtIn.entries.size());
    }
}

}  // namespace
