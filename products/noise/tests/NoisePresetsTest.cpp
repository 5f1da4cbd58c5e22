/*
 * Checks the built-in presets as the application loads them, and what applying one does to the
 * session's values. A preset is a list of keyed values, and ApplyValues carries them over by key
 * into the rows the noise function has declared. Both tests load the presets first, since the
 * fixture's set-up does not call LoadPresets itself.
 */
#include "products/noise/NoisePresets.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/FourCC.h"
#include "products/noise/tests/NoiseApplication.h"

namespace {

using qv::FourCC;

class NoisePresetsTest : public dmproduct::NoiseApplicationTest {};

// Presets are compared by position, in an order that does not follow their ids: 'setF' comes
// before 'setE'. A new built-in preset needs its own entry in wants, because the loop runs over
// the loaded presets and uses the same index for both.
TEST_F(NoisePresetsTest, SevenBuiltinPresetsWithTheirTwelveValuesInOrder) {
    application.LoadPresets(true);
    const std::vector<CPreset>& presets = *application.GetPresets();
    ASSERT_EQ(presets.size(), dusmere::kBuiltinPresetCount);
    struct Want {
        uint32_t id;
        const char16_t* name;
        const char16_t* description;
        std::array<int32_t, 12> values;
    };
    const Want wants[] = {
        {FourCC("setA"),
         u"Default",
         u"Default settings suitable for most conditions",
         {0, 0, 75, 80, 75, 100, 100, 20, 0, 20, 30, 0}},
        {FourCC("setB"),
         u"One Stop",
         u"One ISO Stop noise reduction",
         {0, 0, 50, 60, 25, 100, 100, 20, 0, 20, 30, 0}},
        {FourCC("setC"),
         u"Two Stops",
         u"Two ISO Stops noise reduction",
         {0, 0, 75, 80, 50, 100, 100, 20, 0, 30, 30, 0}},
        {FourCC("setD"),
         u"Three Stops",
         u"Three ISO Stops noise reduction",
         {0, 0, 85, 95, 75, 100, 100, 20, 0, 50, 40, 0}},
        {FourCC("setF"),
         u"Full noise reduction",
         u"Full noise removal resulting in smoother surfaces",
         {0, 0, 100, 100, 100, 100, 100, 20, 0, 20, 30, 0}},
        {FourCC("setE"),
         u"Extreme Noise",
         u"Optimized for Extremely noisy images",
         {20, 10, 85, 100, 75, 100, 100, 30, 40, 75, 50, 0}},
        {FourCC("setJ"),
         u"Low Light",
         u"Optimized for Low light shots",
         {0, 20, 85, 100, 50, 100, 100, 20, 0, 20, 30, 50}},
    };
    // The columns of the values above, in order: for 'setJ' the second number, 20, belongs to
    // 'stvC' and the last, 50, to 'stEp'. This is not the order of the parameter table, where
    // 'stvM' comes after 'stEp'.
    const uint32_t keys[12] = {FourCC("stvB"), FourCC("stvC"), FourCC("stvK"), FourCC("stvL"),
                               FourCC("stvM"), FourCC("stvO"), FourCC("stvP"), FourCC("stvH"),
                               FourCC("stvU"), FourCC("st4S"), FourCC("st4T"), FourCC("stEp")};
    for (size_t i = 0; i < presets.size(); ++i) {
        const CPreset& preset = presets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(preset.id, wants[i].id);
        EXPECT_EQ(preset.name, wants[i].name);
        EXPECT_EQ(preset.description, wants[i].description);
        EXPECT_EQ(preset.group, u"Generic Presets");
        EXPECT_TRUE(preset.filePath.empty());
        EXPECT_TRUE(preset.builtIn);
        EXPECT_EQ(preset.GetPresetOwner(), static_cast<CPresetOwner*>(&application));
        // Guards the inner loop, which reads twelve entries whatever the preset holds.
        ASSERT_EQ(preset.entries.size(), 12u);
        for (size_t v = 0; v < 12; ++v) {
            EXPECT_EQ(preset.entries[v].key, keys[v]);
            EXPECT_EQ(preset.entries[v].GetValue(-1), wants[i].values[v]);
            EXPECT_EQ(preset.entries[v].currentLevel, -1);
        }
    }
    EXPECT_EQ(function->GetDefaultPresetId(), FourCC("setA"));
}

TEST_F(NoisePresetsTest, AppliedPresetSetsTheDeclaredValuesOnly) {
    application.LoadPresets(true);
    // Taken before the preset is applied, so that an entry added by ApplyValues would change the
    // count.
    const size_t rows = Values().entries.size();
    // 'setE' suits this check because it is the one preset with values other than 0 for 'stvB' and
    // 'stvU'. The defaults of the three parameters read below are 0, so 20, 40 and 75 can only
    // have come from the preset.
    function->ApplyValues(*application.FindPreset(FourCC("setE")));
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("stvB")), 20);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("stvU")), 40);
    EXPECT_EQ(Values().GetLevelValue(-1, FourCC("st4S")), 75);
    // 'stvO' and 'stvP' reach no parameter: no entry is added for them.
    EXPECT_EQ(Values().entries.size(), rows);
    EXPECT_EQ(Values().Find(FourCC("stvO")), nullptr);
}

}  // namespace
