/*
 * Checks the preferences that the application holds once the film-grain function is attached:
 * their declaration, the export settings derived from them, and a round trip through the saved
 * file. The shared fixture attaches the function and loads preferences before a test starts, with
 * nothing saved yet, so the first test sees defaults. The second saves from the fixture's
 * application and loads into another one under the same temporary home.
 */
#include "app/shell/FilterPreferences.h"

#include <gtest/gtest.h>

#include "app/presets/CPreferences.h"
#include "foundation/FourCC.h"
#include "products/grain/tests/FilmGrainApplication.h"

namespace {

using qv::FourCC;

class FilmGrainPreferencesTest : public kdproduct::FilmGrainApplicationTest {
protected:
    CPreferences& Preferences() { return *application.GetPreferences(); }
};

TEST_F(FilmGrainPreferencesTest, DeclaredOnceWithRangesAndItems) {
    const CPreferences& preferences = Preferences();
    ASSERT_EQ(preferences.entries.size(), 37u);
    EXPECT_EQ(preferences.entries.front().key, FourCC("prWw"));
    EXPECT_EQ(preferences.entries.back().key, FourCC("prLn"));
    // One long text serves two fields: it is compared with both shortLabel and longLabel, while
    // label may differ, as it does for 'prPb'.
    struct Case {
        const char* key;
        const char16_t* label;
        const char16_t* longLabel;
        int32_t kind, min, max, defaultValue;
        size_t items;
    };
    // 'prTc' has nine items because its range 0..8 includes both ends.
    const Case cases[] = {
        {"prWx", u"Window Pos X", u"Window Pos X", 0, -10000, 10000, -1, 0},
        {"prTm", u"Color Theme", u"Color Theme", 4, 0, 1, 0, 2},
        {"prPb", u"Background Color", u"Main Preview Background Color", 1, 0, 100, 50, 0},
        {"prTc", u"Thread Count", u"Thread Count", 4, 0, 8, 0, 9},
        {"prSe", u"Auto-switch to \"Expand Mask Color\"", u"Auto-switch to \"Expand Mask Color\"",
         0, 0, 1, 1, 0},
        {"prJp", u"Quality", u"Quality", 0, 6, 12, 11, 0},
        {"prTC", u"Compression", u"Compression", 4, 0, 2, 0, 3},
        {"prDc", u"Data Collection Accepted", u"Data Collection Accepted", 0, -1, 1, -1, 0},
        {"prLn", u"Language", u"Language", 4, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const CValue* v = preferences.Find(kdproduct::KeyOf(c.key));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->label, c.label);
        EXPECT_EQ(v->shortLabel, c.longLabel);
        EXPECT_EQ(v->longLabel, c.longLabel);
        EXPECT_EQ(v->kind, c.kind);
        EXPECT_EQ(v->min, c.min);
        EXPECT_EQ(v->max, c.max);
        // The current value is read instead of the declared default; they agree here because no
        // preferences file existed when the fixture loaded.
        EXPECT_EQ(v->GetValue(-1), c.defaultValue);
        EXPECT_EQ(v->items.size(), c.items);
        EXPECT_EQ(v->step, 1);
        EXPECT_EQ(v->scale, 100);
        EXPECT_EQ(v->scope, 0);
        EXPECT_EQ(v->groupKey, -1);
        EXPECT_EQ(v->categoryFlags, 0u);
    }
    EXPECT_EQ(Preferences().Find(FourCC("prTC"))->items[2], u"Zip");
    // The quality is handed on as a fraction of the maximum: the default 11 in a range ending at
    // 12 gives 11/12, about 0.917.
    EXPECT_FLOAT_EQ(GetJpegQuality(Preferences()), 11.0f / 12.0f);
    EXPECT_EQ(GetTiffCompression(Preferences()), 0);
}

// The bracketing parameter holds a parameter's key; it must survive saving and reading the
// preferences, which clamps every value to its range.
TEST_F(FilmGrainPreferencesTest, BracketingParameterSurvivesAReload) {
    // Read as a number, 'kdGd' is about 1.8 billion. The declared range must reach that far, or
    // the clamp on loading would turn it into a different key.
    Preferences().SetRawValue(FourCC("prBp"), static_cast<int32_t>(FourCC("kdGd")));
    Preferences().SetValue(FourCC("prBs"), 10);
    ASSERT_TRUE(application.SavePreferences());

    // The second application stands for a restart. It lives inside the fixture's temporary home,
    // so it finds the file just saved, and it gets its function before loading, as in the
    // fixture's SetUp.
    shelltest::TestPhotoApplication restarted;
    restarted.SetFunction(new kelvadi::CVLFunction(&restarted));
    ASSERT_TRUE(restarted.LoadPreferences());
    EXPECT_EQ(restarted.GetPreferences()->GetValue(FourCC("prBp")),
              static_cast<int32_t>(FourCC("kdGd")));
    EXPECT_EQ(restarted.GetPreferences()->GetValue(FourCC("prBs")), 10);
}

}  // namespace
