/*
 * Checks the colour and theme image answers of WinControlDC against values worked out by hand.
 * Most tests build a surface without an owner over the fixture's small canvas and set theme,
 * brightness and percentages directly; the last one lets an owner control supply them from the
 * application's preferences. The colour methods take an out variable and return a pointer, which
 * the checks dereference at once. Colours are packed with red in the low byte, then green, then
 * blue, and a 16-bit channel is cut to its high byte.
 */
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

// Repeats one channel value in all three bytes. v must stay within 0 to 255, since a larger value
// would spill into the next channel.
uint32_t Grey(uint32_t v) {
    return v | v << 8 | v << 16;
}

class ControlDrawColorTest : public ::testing::Test {
protected:
    // The canvas is made only once the widget application exists. A fatal failure here keeps the
    // test body from running with a null canvas.
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        canvas = qv::platform::Canvas::Create(4, 4);
    }
    // The surfaces get this as a raw pointer. They are locals of the test bodies, so they are gone
    // before the fixture frees the canvas.
    std::unique_ptr<qv::platform::Canvas> canvas;
    uint32_t out = 0;
};

TEST_F(ControlDrawColorTest, TextColoursFollowTheThemeAndTheBrightness) {
    WinControlDC surface(nullptr, canvas.get());
    struct Case {
        int32_t theme, brightness;
        uint32_t text, bright;
    } cases[] = {
        // Black theme: 231 * 256 * (b / 400 + 0.75), truncated, high byte.
        {0, 80, Grey(219), Grey(243)},  // 56179 -> 219; 0.95 * 65535 = 62258 -> 243
        {0, 0, Grey(173), Grey(191)},   // 44352 -> 173; 49151 -> 191
        {0, 100, Grey(231), Grey(255)},
        {1, 80, Grey(0), Grey(255)},  // Silver: black text, white bright text
        {1, 0, Grey(0), Grey(255)},
    };
    // One surface serves all rows, so a text colour kept from an earlier theme or brightness would
    // show up as a mismatch.
    for (const Case& c : cases) {
        surface.SetColorTheme(c.theme);
        surface.SetBrightness(c.brightness);
        EXPECT_EQ(*surface.TextColor(out), c.text) << c.theme << " " << c.brightness;
        EXPECT_EQ(*surface.BrightTextColor(out), c.bright) << c.theme << " " << c.brightness;
    }
}

TEST_F(ControlDrawColorTest, ThemeRowsAnswerTheirGreysAndRowsOutsideTheTableBlack) {
    WinControlDC surface(nullptr, canvas.get());
    // No theme has been set yet, so these rows are the ones a surface without an owner starts
    // with.
    EXPECT_EQ(*surface.WindowColor(out), Grey(0));
    EXPECT_EQ(*surface.ThemeColor12(out), Grey(71));
    EXPECT_EQ(*surface.DisabledTextColor(out), Grey(144));
    // An index past the end or below zero answers black; the negative one matters because the
    // index is signed.
    EXPECT_EQ(*surface.GetThemeColor(out, 13), 0u);
    EXPECT_EQ(*surface.GetThemeColor(out, -1), 0u);
    surface.SetColorTheme(1);
    EXPECT_EQ(*surface.WindowColor(out), Grey(231));
    EXPECT_EQ(*surface.ThemeColor7(out), Grey(192));
    EXPECT_EQ(*surface.TextShadowColor(out), Grey(224));
    EXPECT_EQ(*surface.FullWhiteColor(out), 0xFFFFFFu);
    EXPECT_EQ(*surface.RedColor(out), 0x0000FFu);
    // The arguments come in the order red, green, blue and only their high bytes survive: 0x12
    // lands in the low byte, 0x56 in the middle and 0x9A on top.
    EXPECT_EQ(*surface.MakeColor(out, 0x1234, 0x5678, 0x9ABC), 0x9A5612u);
}

TEST_F(ControlDrawColorTest, DarkenLightenAndBlendWorkPerChannel) {
    WinControlDC surface(nullptr, canvas.get());
    struct Case {
        uint32_t in, darker, lighter;
    } cases[] = {
        {Grey(17), Grey(0), Grey(33)},         // 224*17-3584 = 224 -> 0; 288*17+3584 = 8480 -> 33
        {Grey(18), Grey(1), Grey(34)},         // 448 -> 1; 8768 -> 34
        {Grey(16), Grey(0), Grey(32)},         // 0 -> 0; 8192 -> 32
        {Grey(0), Grey(0), Grey(14)},          // 3584 -> 14
        {Grey(214), Grey(173), Grey(254)},     // 44352 -> 173; 65216 -> 254
        {Grey(215), Grey(174), Grey(255)},     // 44576 -> 174; 65504 -> 255
        {Grey(255), Grey(209), Grey(255)},     // 53536 -> 209; capped at 65535
        {0x00FF1100, 0x00D10000, 0x00FF210E},  // channels apart: red 0, green 17, blue 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*surface.DarkenColor(out, c.in), c.darker) << std::hex << c.in;
        EXPECT_EQ(*surface.LightenColor(out, c.in), c.lighter) << std::hex << c.in;
    }
    const uint32_t a = 0x00C86432, b = 0x00102030;
    // The weight is the share of the first colour, so 1 gives a and 0 gives b exactly, without a
    // rounding loss.
    EXPECT_EQ(*surface.BlendColor(out, a, b, 1.0f), a);
    EXPECT_EQ(*surface.BlendColor(out, a, b, 0.0f), b);
    // Halfway: (200 + 16) / 2 = 108, (100 + 32) / 2 = 66, (50 + 48) / 2 = 49.
    EXPECT_EQ(*surface.BlendColor(out, a, b, 0.5f), 0x006C4231u);
}

TEST_F(ControlDrawColorTest, BackgroundGreysArePercentagesOfWhite) {
    WinControlDC surface(nullptr, canvas.get());
    EXPECT_EQ(*surface.PreviewBackgroundColor(out), 0u);  // no owner: all percentages 0
    surface.SetPreviewBackground(50);    // 50 * 65535 / 100 = 32767.5 -> 32767 -> 127
    surface.SetThumbnailBackground(20);  // 13107 -> 51
    EXPECT_EQ(*surface.PreviewBackgroundColor(out), Grey(127));
    EXPECT_EQ(*surface.ThumbnailBackgroundColor(out), Grey(51));
    surface.SetPreviewBackground(100);
    EXPECT_EQ(*surface.PreviewBackgroundColor(out), Grey(255));
}

TEST_F(ControlDrawColorTest, ThemeImagesPickTheirVariant) {
    WinControlDC surface(nullptr, canvas.get());
    struct Case {
        int32_t id, black, silver;
    } cases[] = {
        {10001, 10001, 11001}, {11001, 10001, 11001}, {2208, 2108, 2208},
        {10008, 10008, 10008}, {11003, 10003, 11003}, {203, 203, 10203},
        {15003, 11003, 11003}, {12345, 12345, 12345}, {20004, 20004, 20004},
    };
    // Each id is asked for under both themes, because the mapping works both ways: 10001 and 11001
    // both give 10001 under theme 0 and 11001 under theme 1. Ids without a variant, such as 12345,
    // come back unchanged.
    for (const Case& c : cases) {
        surface.SetColorTheme(0);
        EXPECT_EQ(surface.GetThemeImageId(c.id), c.black) << c.id;
        surface.SetColorTheme(1);
        EXPECT_EQ(surface.GetThemeImageId(c.id), c.silver) << c.id;
    }
}

TEST_F(ControlDrawColorTest, AnOwnerHandsTheSurfaceTheApplicationsPreferences) {
    TestApplication application(1, 60, 40, 30);
    TestRoot root(&application);
    auto* control = root.AddChildOrDelete(new CGenericControl(&root, nullptr));
    WinControlDC surface(control, canvas.get());
    EXPECT_EQ(surface.GetColorTheme(), 1);
    EXPECT_EQ(surface.GetBrightness(), 60);
    EXPECT_EQ(surface.GetPreviewBackground(), 40);
    EXPECT_EQ(surface.GetThumbnailBackground(), 30);
    // The current values are read again at every SetOwner.
    application.preferences.SetRawValue(qv::FourCC("prTm"), 0);
    application.preferences.entries.pop_back();  // 'prTb' gone: read as 0
    surface.SetOwner(control);
    EXPECT_EQ(surface.GetColorTheme(), 0);
    EXPECT_EQ(surface.GetThumbnailBackground(), 0);
    EXPECT_EQ(surface.GetOwner(), control);
    // Starts at a value that is not the expected one, so an untouched variable could not pass.
    // Theme 0 was read again just above; under theme 1 the root's window colour would be
    // Grey(231).
    uint32_t background = 7;
    EXPECT_EQ(*control->GetBackgroundColor(background, surface), 0u);  // root's window colour
}

}  // namespace
}  // namespace qv::controls::test
