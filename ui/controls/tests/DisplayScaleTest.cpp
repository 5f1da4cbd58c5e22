/*
 * Checks the state shared by the controls: the display scale, the counted dialog fonts and the
 * current cursor, along with text measurement, which depends on the fonts. The scale and fonts are
 * process-wide, so tests that change them put them back, either through a scoped object or with a
 * matching release. Fonts have to be acquired before they can be looked up or used for measuring.
 */
#include <gtest/gtest.h>

#include "platform/ui/Cursors.h"
#include "platform/ui/UiFont.h"
#include "ui/controls/DialogFonts.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

// The expected values follow floor(v + 0.5). Truncating instead would go wrong below zero: -1 x
// 1.25 + 0.5 = -0.75 has to become -1, and -3 x 1.5 + 0.5 = -4 stays -4.
TEST(DisplayScaleTest, UnitsRoundToTheNearestPixelWithHalvesUpwards) {
    struct Case {
        int32_t value;
        float scale;
        int32_t device, back;  // back: device value divided again
    } cases[] = {
        {10, 1.5f, 15, 10},    {31, 1.5f, 47, 31},   // 46.5 -> 47; 47 / 1.5 = 31.33 -> 31
        {21, 1.5f, 32, 21},    {-1, 1.25f, -1, -1},  // -1.25 -> -1 (not 0)
        {-3, 1.5f, -4, -3},    {3, 1.25f, 4, 3},     // -4.5 -> -4; 3.75 -> 4
        {100, 1.0f, 100, 100}, {0, 2.0f, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogicalToDevice(c.value, c.scale), c.device) << c.value << " x " << c.scale;
        EXPECT_EQ(DeviceToLogical(c.device, c.scale), c.back) << c.device << " / " << c.scale;
    }
    // 100 pixels at 144 dots per inch reach logical 67 (66.67 + 0.5).
    EXPECT_EQ(DeviceToLogical(100, 1.5f), 67);
}

TEST(DisplayScaleTest, TheScaleComesFromTheScreensDotsPerInch) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    UpdateDisplayScaleFromScreen();
    const qv::platform::ScreenDotsPerInch dpi = qv::platform::ReadScreenDotsPerInch();
    // 96 dots per inch is scale 1, so a screen at 144 gives 1.5.
    EXPECT_FLOAT_EQ(GetDisplayScale().x, dpi.x / 96.0f);
    EXPECT_FLOAT_EQ(GetDisplayScale().y, dpi.y / 96.0f);
    // Restores the neutral scale, since later tests share it.
    SetDisplayScale({1.0f, 1.0f});
}

TEST(DialogFontsTest, FontKindsPickHeightAndWeightAndLiveWhileHeld) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    // Without a holder there are no fonts, and the lookup returns null instead of creating one.
    EXPECT_EQ(GetDialogFont(0, false), nullptr);
    ScopedDisplayScale scale(1.5f, 1.5f);
    AcquireDialogFonts();
    // The second hold is what the two releases below are measured against: the first must keep the
    // fonts and the second must drop them.
    AcquireDialogFonts();
    struct Case {
        int32_t kind, height, weight;
    } cases[] = {{0, 12, 400}, {3, 12, 700}, {4, 14, 400}, {6, 14, 700},
                 {7, 11, 400}, {9, 11, 700}, {5, 12, 400}, {-2, 12, 400}};
    // Kinds 3, 6 and 9 are the bold forms of the 12, 14 and 11 high fonts. Kinds 5 and -2 have no
    // entry of their own and fall back to 12 normal.
    for (const Case& c : cases) {
        const qv::platform::UiFont* font = GetDialogFont(c.kind, false);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->CharacterHeight(), c.height) << c.kind;
        EXPECT_EQ(font->Weight(), c.weight) << c.kind;
        // Scaled by 1.5 and truncated: 18, 16 (16.5) and 21.
        EXPECT_EQ(GetDialogFont(c.kind, true)->CharacterHeight(), c.height * 3 / 2) << c.kind;
        EXPECT_EQ(font->Family(), "DejaVu Sans");
    }
    ReleaseDialogFonts();
    EXPECT_TRUE(HaveDialogFonts());  // still held once
    ReleaseDialogFonts();
    EXPECT_FALSE(HaveDialogFonts());
    EXPECT_EQ(GetDialogFont(3, false), nullptr);
    ReleaseDialogFonts();  // one release too many changes nothing
    EXPECT_FALSE(HaveDialogFonts());
}

// Each row calls one setter through a member pointer and then reads back the cursor actually
// shown. Rows with resource 0 expect a system cursor and skip the image checks.
TEST(CursorSetterTest, SettersShowTheirModuleCursorOrSystemCursor) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    CGenericControl control(nullptr, nullptr);
    struct Case {
        void (CGenericControl::*setter)();
        int32_t resource;  // 0: a system cursor
        qv::platform::SystemCursor system;
    } cases[] = {
        {&CGenericControl::SetHandCursor, 128, {}},
        {&CGenericControl::SetOpenHandCursor, 129, {}},
        {&CGenericControl::SetClosedHandCursor, 130, {}},
        {&CGenericControl::SetCrosshairCursor, 132, {}},
        {&CGenericControl::SetZoomInCursor, 133, {}},
        {&CGenericControl::SetZoomOutCursor, 134, {}},
        {&CGenericControl::SetZoomCursor, 136, {}},
        {&CGenericControl::SetHorzResizeCursor, 137, {}},
        {&CGenericControl::SetVertResizeCursor, 138, {}},
        {&CGenericControl::SetGrabCursor, 129, {}},
        {&CGenericControl::SetPipetteCursor, 139, {}},
        {&CGenericControl::SetPipettePlusCursor, 140, {}},
        {&CGenericControl::SetPipetteBadgeCursor, 141, {}},
        {&CGenericControl::SetWaitCursor, 0, qv::platform::SystemCursor::kWait},
        {&CGenericControl::SetTextCursor, 0, qv::platform::SystemCursor::kIBeam},
        {&CGenericControl::SetArrowCursor, 0, qv::platform::SystemCursor::kArrow},
    };
    for (const Case& c : cases) {
        (control.*c.setter)();
        const qv::platform::CurrentCursor now = qv::platform::GetCurrentCursor();
        if (c.resource == 0) {
            EXPECT_FALSE(now.isImage);
            EXPECT_EQ(now.system, c.system);
            continue;
        }
        // The control keeps the id it asked for even when the image is not found and the arrow is
        // shown instead.
        EXPECT_EQ(control.GetCursorId(), c.resource);
        // The test module holds cursor 128 only; the others fall back to the arrow.
        EXPECT_EQ(now.isImage, c.resource == 128) << c.resource;
        if (now.isImage) {
            EXPECT_EQ(now.width, 20);
            EXPECT_EQ(now.hotX, 11);
            EXPECT_EQ(now.hotY, 3);
        }
    }
    EXPECT_TRUE(control.OnSetCursor({0, 0}));
    EXPECT_FALSE(qv::platform::GetCurrentCursor().isImage);
}

TEST(MeasureTextTest, AWindowedControlMeasuresInItsFontKindAndAWindowlessOneLeavesTheSizes) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    // Measuring needs a font, and lookups return null until the fonts are held.
    AcquireDialogFonts();
    TestRoot root(nullptr, true);
    auto* control = root.AddChildOrDelete(new WindowedControl(&root));
    auto* windowless = root.AddChildOrDelete(new CGenericControl(&root, nullptr));
    // The windows are created after the children are added, so the windowed control has one to
    // measure with.
    root.Create(false);
    int32_t w = 0, h = 0;
    control->MeasureText(u"Width", 0, w, h, false);
    int32_t wBig = 0, hBig = 0;
    control->MeasureText(u"Width", 6, wBig, hBig, false);
    EXPECT_GT(w, 20);
    EXPECT_GE(h, 12);
    EXPECT_GT(wBig, w);  // 14 bold is wider than 12 normal
    // When wrapping, the width goes in as the limit. Four pixels more than one word leaves no room
    // for the second, so the text needs at least two lines.
    int32_t wrapW = w + 4, wrapH = 0;
    control->MeasureText(u"Width Width", 0, wrapW, wrapH, true);
    EXPECT_GE(wrapH, 2 * h);
    // Negative start values cannot come from a measurement, so finding them unchanged shows that
    // nothing was written.
    int32_t untouchedW = -5, untouchedH = -6;
    windowless->MeasureText(u"Width", 0, untouchedW, untouchedH, false);
    EXPECT_EQ(untouchedW, -5);
    EXPECT_EQ(untouchedH, -6);
    ReleaseDialogFonts();
}

}  // namespace
}  // namespace qv::controls::test
