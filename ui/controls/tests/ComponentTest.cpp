/*
 * Checks the parts that a control is composed of, above all the label. A part keeps its rectangle
 * relative to its owner, and a label asks its owner for the caption, alignment and font kind it
 * has not been given itself. Painting is observed through a surface that records the arguments of
 * DrawText instead of drawing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Canvas.h"
#include "ui/controls/CControlComponent.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

// Remembers the colour and alignment of the last text drawn.
class TextColorRecorder : public WinControlDC {
public:
    using WinControlDC::WinControlDC;
    void DrawText(const char16_t* text, int32_t, const UiRect& rect, uint32_t color,
                  int32_t alignment, bool, uint32_t, bool, int32_t) override {
        lastText = text;
        lastColor = color;
        lastAlignment = alignment;
        lastRect = rect;
    }
    std::u16string lastText;
    // None of the tested colours is 1, so a Paint that draws no text fails the colour check.
    uint32_t lastColor = 1;
    int32_t lastAlignment = -5;
    UiRect lastRect;
};

TEST(ComponentTest, RectanglesAreRelativeToTheOwnersPaintRectangleWithEdgesInside) {
    CGenericControl owner(nullptr, u"Owner");
    owner.SetRect({100, 40, 200, 80});  // windowless: the paint rectangle is the rectangle
    CControlComponent part(&owner);
    part.SetRect({5, 5, 25, 15});
    UiRect r;
    // Adds the owner's left and top: 100 + 5 = 105, 40 + 5 = 45, 100 + 25 = 125 and 40 + 15 = 55.
    part.GetWindowRect(r);
    EXPECT_EQ(r, (UiRect{105, 45, 125, 55}));
    EXPECT_TRUE(part.HitTest({125, 55}));
    EXPECT_TRUE(part.HitTest({105, 45}));
    // One past the right edge at 125; the next point lies one above the top edge at 45.
    EXPECT_FALSE(part.HitTest({126, 50}));
    EXPECT_FALSE(part.HitTest({110, 44}));
    EXPECT_FALSE(part.GetStateFlag());
    // Deleted through the base, as owners delete their parts.
    std::unique_ptr<CControlComponent> label = std::make_unique<CLabel>(&owner);
    // Needs a virtual destructor in the base class; without one this deletion would be undefined
    // behaviour.
    label.reset();
}

TEST(ComponentTest, ALabelShowsItsOwnersCaptionAndAlignmentUntilItHasItsOwn) {
    CGenericControl owner(nullptr, u"Owner");
    owner.SetStyleValue(2);
    owner.SetFontKind(3);
    CLabel label(&owner);
    EXPECT_EQ(std::u16string(label.GetText()), u"Owner");
    EXPECT_EQ(label.GetAlignment(), 2);
    EXPECT_EQ(label.GetFontKind(), 3);
    label.SetText(u"Own");
    // 0 counts as a value of the label's own, so it cannot double as the mark for "not set", which
    // would give the owner's 2.
    label.SetAlignment(0);
    EXPECT_EQ(std::u16string(label.GetText()), u"Own");
    EXPECT_EQ(label.GetAlignment(), 0);
    label.SetText(nullptr);
    EXPECT_EQ(std::u16string(label.GetText()), u"Owner");
    CLabel orphan(nullptr);
    EXPECT_EQ(orphan.GetText(), nullptr);
    EXPECT_EQ(orphan.GetAlignment(), 0);
}

TEST(ComponentTest, ALabelIsPaintedInTheTextColourLighterWhenHotAndDisabledWhenDisabled) {
    ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    CGenericControl owner(nullptr, u"Caption");
    owner.SetRect({0, 0, 100, 30});
    CLabel label(&owner);
    label.SetRect({0, 0, 100, 30});
    auto canvas = qv::platform::Canvas::Create(100, 30);
    struct Case {
        bool hot, enabled;
        uint32_t color;
    } cases[] = {
        {false, true, 0xADADAD},  // brightness 0: 173
        {true, true, 0xD0D0D0},   // 173 lightened: (288 * 173 + 3584) >> 8 = 208
        {true, false, 0x909090},  // disabled wins over hot: 144
        {false, false, 0x909090},
    };
    for (const Case& c : cases) {
        // Both flags are set in each round because the owner carries its state from case to case.
        owner.SetHot(c.hot);
        owner.Enable(c.enabled);
        TextColorRecorder surface(nullptr, canvas.get());
        label.Paint(surface);
        EXPECT_EQ(surface.lastText, u"Caption");
        EXPECT_EQ(surface.lastColor, c.color) << c.hot << c.enabled;
        // Vertically centred on the text's own height (rounded up when it is odd).
        const int32_t height = surface.lastRect.bottom - surface.lastRect.top;
        EXPECT_GT(height, 0);
        EXPECT_EQ(surface.lastRect.top, (30 - height) / 2);
    }
}

}  // namespace
}  // namespace qv::controls::test
