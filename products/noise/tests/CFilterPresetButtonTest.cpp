// The preset row's buttons: a click applies the button's built-in preset to the session and
// records it in 'stvS', the shared variable selects it, and only the selected button draws
// its caption highlighted.

#include "products/noise/CFilterPresetButton.h"

#include <gtest/gtest.h>

#include <array>

#include "app/presets/CPreset.h"
#include "foundation/FourCC.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"
#include "products/noise/tests/NoiseApplication.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace {

using dusmere::CFilterPresetButton;
using qv::controls::test::TestRoot;

// The first key holds the id of the preset applied last; the other two are sampled to show that a
// preset's values reached the session.
const uint32_t kSelection = qv::FourCC("stvS");
const uint32_t kLuminance = qv::FourCC("stvK");
const uint32_t kDetail = qv::FourCC("st4S");

// A surface whose theme colour 1 is a colour no default caption has.
class MarkedSurface : public qv::controls::test::TextRecorder {
public:
    using TextRecorder::TextRecorder;
    // Writes into the caller's variable and returns its address, so the colour lives as long as
    // that variable. Row 1 yields the marker and other rows yield 0, which lets a caption colour
    // of 0x123456 be traced to theme colour 1.
    uint32_t* GetThemeColor(uint32_t& out, int32_t row) override {
        out = row == 1 ? 0x123456u : 0u;
        return &out;
    }
};

class CFilterPresetButtonTest : public dmproduct::NoiseApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        NoiseApplicationTest::SetUp();
        application.LoadPresets(true, nullptr);
        const std::array<uint32_t, 3> ids = {qv::FourCC("setA"), qv::FourCC("setB"),
                                             qv::FourCC("setD")};
        // The buttons share the address of one variable and so act as a radio group. Later tests
        // index them in this order: 0 is setA, 1 is setB, 2 is setD.
        for (size_t i = 0; i < ids.size(); ++i) {
            buttons[i] = new CFilterPresetButton(&root, u"preset", &selected);
            root.AddChildOrDelete(buttons[i]);
            buttons[i]->SetPresetId(static_cast<int32_t>(ids[i]));
        }
    }
    int32_t Session(uint32_t key) { return Values().GetLevelValue(-1, key); }
    // Taking the literal as an array keeps its length for FourCC: N is 5 for "setB", the ending
    // zero included. The cast gives the signed type that the buttons and the shared variable use.
    template <size_t N>
    int32_t Id(const char (&key)[N]) {
        return static_cast<int32_t>(qv::FourCC(key));
    }

    TestRoot root{&application};
    // Starts at 0, which is none of the three ids.
    int32_t selected = 0;
    std::array<CFilterPresetButton*, 3> buttons{};  // owned by the root
};

TEST_F(CFilterPresetButtonTest, AClickAppliesThePresetRecordsItAndSelectsTheButton) {
    // "One Stop": luminance 50, detail 20; "Three Stops": 85 and 50.
    struct Case {
        int button;
        int32_t id;
        int32_t luminance, detail;
    };
    // Luminance differs from one case to the next (50, 85, 75), so a click that applied nothing
    // would fail instead of passing on the values left by the one before.
    const Case cases[] = {
        {1, Id("setB"), 50, 20}, {2, Id("setD"), 85, 50}, {0, Id("setA"), 75, 20}};
    for (const Case& c : cases) {
        buttons[c.button]->OnClick({1, 1});
        EXPECT_EQ(selected, c.id) << c.id;
        EXPECT_EQ(Session(kSelection), c.id) << c.id;
        EXPECT_EQ(Session(kLuminance), c.luminance) << c.id;
        EXPECT_EQ(Session(kDetail), c.detail) << c.id;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->IsChecked(), i == c.button) << c.id << " " << i;
    }
}

TEST_F(CFilterPresetButtonTest, ClickingTheSelectedButtonAppliesItsPresetAgain) {
    buttons[1]->OnClick({1, 1});
    // Changing the value directly leaves the selection on setB, so the second click meets a button
    // that is already selected and must still bring 50 back.
    Values().SetValue(kLuminance, 3);
    buttons[1]->OnClick({1, 1});
    EXPECT_EQ(Session(kLuminance), 50);
    EXPECT_EQ(selected, Id("setB"));
}

TEST_F(CFilterPresetButtonTest, WithoutAPresetIdOrWhileDisabledNothingIsApplied) {
    // The starting values are kept for comparison, so the test does not depend on what they are.
    const int32_t luminance = Session(kLuminance);
    const int32_t selection = Session(kSelection);
    auto* plain = new CFilterPresetButton(&root, u"plain", &selected);
    root.AddChildOrDelete(plain);
    EXPECT_EQ(plain->GetPresetId(), -1);
    plain->OnClick({1, 1});
    EXPECT_EQ(selected, -1);  // a plain radio box takes its checked value
    // The shared variable is still -1 here, so a click that got through would show as the id of
    // setD.
    buttons[2]->Enable(false);
    buttons[2]->OnClick({1, 1});
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(Session(kLuminance), luminance);
    EXPECT_EQ(Session(kSelection), selection);
}

TEST_F(CFilterPresetButtonTest, OnlyTheSelectedButtonDrawsItsCaptionHighlighted) {
    auto canvas = qv::platform::Canvas::Create(60, 30);
    MarkedSurface surface(buttons[0], canvas.get());
    buttons[0]->OnClick({1, 1});
    for (CFilterPresetButton* b : buttons)
        b->Paint(surface);
    EXPECT_EQ(buttons[0]->GetCaptionColor(), 0x123456);
    EXPECT_EQ(buttons[1]->GetCaptionColor(), -1);
    // The colours are read after a second round of painting, in which button 0 must also give up
    // the highlight it had.
    buttons[1]->OnClick({1, 1});
    for (CFilterPresetButton* b : buttons)
        b->Paint(surface);
    EXPECT_EQ(buttons[0]->GetCaptionColor(), -1);
    EXPECT_EQ(buttons[1]->GetCaptionColor(), 0x123456);
}

TEST_F(CFilterPresetButtonTest, NameAndPathStartEmptyAndTakeEitherText) {
    CFilterPresetButton* b = buttons[0];
    EXPECT_TRUE(b->GetPresetName().empty());
    EXPECT_TRUE(b->GetPresetPath().empty());
    b->SetPresetName(u"Default");
    b->SetPresetPath(std::u16string(u"/presets/a.xml"));
    EXPECT_EQ(b->GetPresetName(), u"Default");
    EXPECT_EQ(b->GetPresetPath(), u"/presets/a.xml");
    // The cast picks the pointer form of the setter; null must clear the name set above.
    b->SetPresetName(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(b->GetPresetName().empty());
}

}  // namespace
