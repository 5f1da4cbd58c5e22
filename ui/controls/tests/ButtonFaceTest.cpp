// Button frames, faces and colours in the Black theme at brightness 0, so text is grey 173
// (231 * 0.75) and the theme rows are 6: 80, 7: 48, 8: 96, 10: 128, 11: 16, 12: 71.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Canvas.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

uint32_t Grey(uint32_t v) {
    return v | v << 8 | v << 16;
}

class ButtonFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        canvas = qv::platform::Canvas::Create(48, 24);
        surface = std::make_unique<WinControlDC>(nullptr, canvas.get());
    }
    int GreyAt(int x, int y) const {
        const auto c = canvas->PixelAt(x, y);
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.g, c.b);
        return c.r;
    }
    void Clear() { surface->FillRect({0, 0, 48, 24}, 0); }

    std::unique_ptr<qv::platform::Canvas> canvas;
    std::unique_ptr<WinControlDC> surface;
};

TEST_F(ButtonFaceTest, FramesDrawAnOuterAndAnInnerLineAndShrinkTheRectangle) {
    UiRect r{0, 0, 20, 20};
    surface->DrawButtonFrame(r, true, false, nullptr);  // outer 71, inner 16
    EXPECT_EQ(r, (UiRect{0, 0, 19, 19}));
    surface->DrawButtonFrame(r, true, false, nullptr);
    EXPECT_EQ(r, (UiRect{0, 0, 18, 18}));
    EXPECT_EQ(GreyAt(19, 10), 71);  // first outer line
    EXPECT_EQ(GreyAt(18, 10), 71);  // second outer line over the first inner one
    EXPECT_EQ(GreyAt(17, 10), 16);  // second inner line
    EXPECT_EQ(GreyAt(16, 10), 0);
    EXPECT_EQ(GreyAt(0, 10), 16);

    // Not custom and no owner: no outer line; the inner line lightened once (16 -> 32).
    Clear();
    UiRect plain{0, 0, 20, 20};
    surface->DrawButtonFrame(plain, false, false, nullptr);
    EXPECT_EQ(GreyAt(19, 10), 0);
    EXPECT_EQ(GreyAt(18, 10), 32);

    // A light custom colour 128: outer lightened (158), inner darkened twice (98, then 71).
    Clear();
    const uint32_t base = Grey(128);
    UiRect custom{0, 0, 20, 20};
    surface->DrawButtonFrame(custom, true, true, &base);
    EXPECT_EQ(GreyAt(19, 10), 158);
    EXPECT_EQ(GreyAt(18, 10), 71);
    // Dark custom: outer darkened (98), inner the theme's 16.
    Clear();
    UiRect dark{0, 0, 20, 20};
    surface->DrawButtonFrame(dark, true, false, &base);
    EXPECT_EQ(GreyAt(19, 10), 98);
    EXPECT_EQ(GreyAt(18, 10), 16);
}

TEST_F(ButtonFaceTest, FacesTakeTheirColoursFromTheButtonsState) {
    struct Case {
        const char* what;
        bool enabled, hot, pressed, checked, focused;
        int edge;          // the face's outline, at (1, 5) or (2, 5) when sunken
        int upper, lower;  // the gradient's colours
    } cases[] = {
        {"normal", true, false, false, false, false, 96, 96, 48},
        {"hot: upper lightened", true, true, false, false, false, 122, 122, 48},
        {"pressed", true, false, true, false, false, 80, 80, 80},
        {"pressed and checked", true, false, true, true, false, 96, 96, 96},
        {"checked: 96 lightened twice, then once more", true, false, false, true, false, 151, 151,
         183},
        {"focused: outlined in the text colour", true, false, false, false, true, 173, 96, 48},
        {"disabled", false, false, false, false, false, 80, 80, 80},
        {"disabled and checked", false, false, false, true, false, 128, 128, 128},
    };
    for (const Case& c : cases) {
        Clear();
        surface->DrawButtonFace({0, 0, 20, 12}, c.enabled, c.hot, c.pressed, c.checked, c.focused,
                                nullptr, 0, nullptr);
        // The frame's inner line (32) around the rectangle less 1 right and bottom.
        EXPECT_EQ(GreyAt(0, 5), 32) << c.what;
        EXPECT_EQ(GreyAt(18, 5), 32) << c.what;
        EXPECT_EQ(GreyAt(19, 5), 0) << c.what;
        // The face is (1, 1, 18, 10), or (2, 2, 18, 10) inside a sunken edge of 80.
        const bool sunk = c.pressed || c.checked;
        const int top = sunk ? 2 : 1;
        if (sunk) {
            EXPECT_EQ(GreyAt(1, 5), 80) << c.what;
        }
        EXPECT_EQ(GreyAt(top, 5), c.edge) << c.what;
        // The gradient at the centre of the first row inside the outline.
        const float t = 1.5f / static_cast<float>(10 - top);
        EXPECT_NEAR(GreyAt(9, top + 1), c.upper + (c.lower - c.upper) * t, 1.5) << c.what;
    }
}

TEST_F(ButtonFaceTest, FlatFacesAreFilledAndEdgedInTheirBaseColour) {
    surface->DrawButtonFace({0, 0, 20, 12}, true, false, false, false, false, nullptr, 2, nullptr);
    EXPECT_EQ(GreyAt(0, 0), 104);  // 80 lightened
    EXPECT_EQ(GreyAt(19, 11), 104);
    EXPECT_NEAR(GreyAt(10, 1), 104, 3);
    EXPECT_NEAR(GreyAt(10, 10), 80, 3);
    surface->DrawButtonFace({0, 0, 20, 12}, true, true, false, false, false, nullptr, 2, nullptr);
    EXPECT_EQ(GreyAt(0, 0), 131);  // lightened twice when hot
    const uint32_t focus = Grey(200);
    Clear();
    surface->DrawButtonFace({0, 0, 20, 12}, true, false, false, false, true, nullptr, 0, &focus);
    EXPECT_EQ(GreyAt(1, 5), 200);
}

TEST_F(ButtonFaceTest, RoundButtonTicksStandAtTheirFractionsAndAreConsumed) {
    std::vector<float> ticks{0.25f, 0.5f};
    surface->DrawRoundButton({0, 0, 40, 10}, ticks, false, true, false, false, false, false, 0, 0,
                             nullptr, nullptr);
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(GreyAt(10, 5), 122);  // the line colour: 96 lightened
    EXPECT_EQ(GreyAt(20, 5), 122);
    EXPECT_EQ(GreyAt(15, 5), 80);  // the fill
    // Round, checked: the fill is the text colour.
    Clear();
    std::vector<float> none;
    surface->DrawRoundButton({0, 0, 20, 20}, none, false, true, false, false, true, false, 3, 0,
                             nullptr, nullptr);
    EXPECT_EQ(GreyAt(10, 10), 173);
    EXPECT_EQ(GreyAt(0, 0), 0);
}

TEST_F(ButtonFaceTest, ButtonColoursTable) {
    struct Case {
        int32_t shape;
        bool enabled, hot, pressed, checked, focused, hotUsesText;
        uint32_t fill, line;
    } cases[] = {
        {0, true, true, true, true, true, true, 80, 122},  // other shapes: base and 96 lit
        {4, false, false, false, false, false, false, 56, 80},
        {4, false, false, false, true, false, false, 98, 128},
        {4, true, true, false, false, false, true, 173, 208},
        {4, true, true, false, false, false, false, 80, 208},
        {4, true, false, true, true, false, false, 80, 96},
        {4, true, false, true, false, false, false, 80, 104},
        {4, true, false, false, true, false, false, 80, 151},
        {4, true, false, false, false, true, false, 80, 173},
        {3, true, true, false, false, false, false, 80, 208},
        {3, true, false, true, true, false, false, 137, 168},
        {3, true, false, true, false, false, false, 104, 131},
        {3, true, false, false, true, false, false, 173, 105},
        {3, true, false, false, false, true, false, 173, 122},
        {3, false, false, false, false, false, false, 56, 80},
    };
    for (const Case& c : cases) {
        uint32_t fill = 1, line = 1;
        surface->GetButtonColors(fill, line, c.enabled, c.hot, c.pressed, c.checked, c.focused,
                                 c.hotUsesText, nullptr, c.shape, nullptr);
        EXPECT_EQ(fill, Grey(c.fill)) << "shape " << c.shape << " hot " << c.hot << " pressed "
                                      << c.pressed << " checked " << c.checked;
        EXPECT_EQ(line, Grey(c.line)) << "shape " << c.shape << " hot " << c.hot << " pressed "
                                      << c.pressed << " checked " << c.checked;
    }
}

}  // namespace
}  // namespace qv::controls::test
