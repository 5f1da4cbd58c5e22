// The window's "Custom" tracking on the session's values: a value moved off its choice's
// table row turns the drop-down to "Custom" and is remembered; a value on its row, or a
// choice the tracking leaves alone, changes nothing.

#include "products/grain/CustomChoiceTracking.h"

#include <gtest/gtest.h>

#include "foundation/FourCC.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using qv::FourCC;
using namespace kelvadi;

class CustomChoiceTrackingTest : public kdproduct::FilmGrainApplicationTest {
protected:
    int32_t Get(const char* key) { return Values().GetLevelValue(-1, kdproduct::KeyOf(key)); }
    void Set(const char* key, int32_t value) {
        Values().Find(kdproduct::KeyOf(key))->SetValue(value);
    }
    void SetTone(const ToneValues& tone) {
        for (size_t i = 0; i < kToneValueCount; ++i)
            Values().Find(kToneKeys[i])->SetValue(tone[i]);
    }
};

TEST_F(CustomChoiceTrackingTest, ToneValuesOffTheCurveTypesRowTurnItCustom) {
    ToneValues custom{};
    // On the row of "Medium Contrast" (1): nothing changes, nothing is remembered.
    Set("kdTc", 1);
    SetTone(kTonePresets[1]);
    TrackCustomTone(Values(), custom);
    EXPECT_EQ(Get("kdTc"), 1);
    EXPECT_EQ(custom, ToneValues{});
    // Midtones contrast moved from 20 to 25: "Custom" with all nine remembered.
    Set("st4W", 25);
    TrackCustomTone(Values(), custom);
    EXPECT_EQ(Get("kdTc"), kCustomToneType);
    EXPECT_EQ(custom, (ToneValues{0, 0, 10, 0, 25, 0, 0, 0, 0}));
    // The blank item (5) has no row: the values are taken as custom whatever they are.
    Set("kdTc", 5);
    SetTone(kTonePresets[0]);
    TrackCustomTone(Values(), custom);
    EXPECT_EQ(Get("kdTc"), kCustomToneType);
    EXPECT_EQ(custom, ToneValues{});
}

TEST_F(CustomChoiceTrackingTest, ATonersPairOffItsRowTurnsItCustomAndNoneAtZeroStays) {
    struct Case {
        int32_t toner, greenRed, blueYellow;
        bool custom;
    };
    const Case cases[] = {
        {0, 0, 0, false},      // "None" at (0, 0)
        {1, 40, 40, false},    // "Sepia" on its row
        {1, 45, 40, true},     // "Sepia" with green/red moved
        {12, 50, 0, false},    // the empty item after "Red" shares its row
        {13, 50, -50, false},  // item 13 is row 12, "Magenta"
        {18, 0, 50, false},    // the empty item after "Green" shares the row of "Yellow"
        {19, 0, 0, true},      // "Custom" has no row and always counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toner);
        ToningPair custom{7, 7};
        Set("kdCz", c.toner);
        Set("kdTr", c.greenRed);
        Set("kdTb", c.blueYellow);
        EXPECT_EQ(TrackToner(Values(), kShadowsToner, custom), c.custom);
        EXPECT_EQ(Get("kdCz"), c.custom ? kCustomToner : c.toner);
        EXPECT_EQ(custom, c.custom ? (ToningPair{c.greenRed, c.blueYellow}) : (ToningPair{7, 7}));
    }
    // The highlights toner is tracked on its own values.
    ToningPair custom;
    Set("keCz", 2);  // "Copper": (40, 20)
    Set("keTr", 40);
    Set("keTb", 21);
    EXPECT_TRUE(TrackToner(Values(), kHighlightsToner, custom));
    EXPECT_EQ(Get("keCz"), kCustomToner);
    EXPECT_EQ(custom, (ToningPair{40, 21}));
}

TEST_F(CustomChoiceTrackingTest, TheLensFilterTurnsCustomOffItsHueOnCustomAndOnTheInitialItem) {
    struct Case {
        int32_t filter, hue;
        bool custom;
    };
    const Case cases[] = {
        {2, 45, false},                    // "Orange" at its 45 degrees
        {2, 50, true},                     // moved off it
        {7, 300, false}, {8, 123, false},  // the empty item changes nothing
        {9, 123, true},                    // "Custom" keeps following the hue
        {10, 77, true},                    // the initial value has no item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        int32_t customHue = -1;
        Set("kdFp", c.filter);
        Set("kdFc", c.hue);
        TrackLensFilter(Values(), customHue);
        EXPECT_EQ(Get("kdFp"), c.custom ? kCustomLensFilter : c.filter);
        EXPECT_EQ(customHue, c.custom ? c.hue : -1);
    }
}

}  // namespace
