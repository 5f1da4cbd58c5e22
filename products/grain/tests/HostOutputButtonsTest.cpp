// The output row of the film-grain window inside a photo editor, on the session's values.

#include "products/grain/HostOutputButtons.h"

#include <gtest/gtest.h>

#include "foundation/FourCC.h"
#include "platform/ui/WidgetApplication.h"
#include "products/grain/tests/FilmGrainApplication.h"
#include "products/grain/tests/SessionDialog.h"
#include "ui/controls/CImageCheckButton.h"

namespace {

using qv::FourCC;

// Checks the three output buttons against the session values behind them. Setup builds the row in
// a dialog over the test application; the tests then click the buttons directly and compare the
// stored values with the images shown. Two buttons share one value, pdOu (0 for same layer, 1 for
// new layer), while the third switches pdOp between 0 and 1. Image 20004 stands for the checked
// state and 10004 for the unchecked one.
class HostOutputButtonsTest : public kdproduct::FilmGrainApplicationTest {
protected:
    void SetUp() override {
        FilmGrainApplicationTest::SetUp();
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        buttons = kelvadi::AddHostOutputButtons(window, Values());
        // A fatal assertion here keeps googletest from running the test body, so the tests use the
        // three pointers unchecked.
        ASSERT_NE(buttons.sameLayer, nullptr);
        ASSERT_NE(buttons.newLayer, nullptr);
        ASSERT_NE(buttons.outputAll, nullptr);
    }
    // The array reference accepts exactly four characters plus the terminating zero; a code of
    // another length does not compile.
    int32_t Get(const char (&key)[5]) { return Values().GetValue(FourCC(key)); }

    kdproduct::SessionDialog window{&application};
    kelvadi::HostOutputButtons buttons;
};

TEST_F(HostOutputButtonsTest, ThreeLabelledSkinButtons) {
    const struct {
        CImageCheckButton* button;
        const char16_t* label;
    } rows[] = {{buttons.sameLayer, u"Same\nLayer"},
                {buttons.newLayer, u"New\nLayer"},
                {buttons.outputAll, u"Ouput\nAll"}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.button->GetText(), row.label);
        EXPECT_EQ(row.button->GetWidth(), 34);
        EXPECT_EQ(row.button->GetHeight(), 34);
        EXPECT_EQ(row.button->GetCheckedImage(), 20004);
    }
    // A new session writes into the current layer and outputs one preview.
    EXPECT_EQ(buttons.sameLayer->GetImage(), 20004);
    EXPECT_EQ(buttons.newLayer->GetImage(), 10004);
    EXPECT_EQ(buttons.outputAll->GetImage(), 10004);
}

TEST_F(HostOutputButtonsTest, LayerButtonsChooseOneModeAndOutputAllToggles) {
    buttons.newLayer->OnClick(UiPoint{});
    EXPECT_EQ(Get("pdOu"), 1);
    EXPECT_EQ(window.changes, 1);
    EXPECT_TRUE(buttons.newLayer->IsChecked());
    EXPECT_FALSE(buttons.sameLayer->IsChecked());
    EXPECT_EQ(buttons.sameLayer->GetImage(), 10004);
    buttons.newLayer->OnClick(UiPoint{});  // chosen already: nothing changes
    EXPECT_EQ(Get("pdOu"), 1);
    EXPECT_EQ(window.changes, 1);
    // The way back to 0 is the other button, since a second click on the chosen one keeps it.
    buttons.sameLayer->OnClick(UiPoint{});
    EXPECT_EQ(Get("pdOu"), 0);

    buttons.outputAll->OnClick(UiPoint{});
    EXPECT_EQ(Get("pdOp"), 1);
    EXPECT_EQ(buttons.outputAll->GetImage(), 20004);
    // Disabled, the button still shows its state.
    buttons.outputAll->Enable(false);
    // pdOp is still 1 here, so the disabled image is the checked one.
    EXPECT_EQ(buttons.outputAll->GetDisabledImage(), 20004);
    buttons.outputAll->Enable(true);
    buttons.outputAll->OnClick(UiPoint{});
    EXPECT_EQ(Get("pdOp"), 0);
    // Both clicks on the third button left the layer choice alone.
    EXPECT_EQ(Get("pdOu"), 0);
}

TEST_F(HostOutputButtonsTest, CheckButtonsNeedTheirParameter) {
    EXPECT_EQ(window.AddImageCheckButton(u"None", FourCC("zzzz"), Values()), nullptr);
    // Without a label of its own, the button takes the parameter's.
    CImageCheckButton* plain = window.AddImageCheckButton(nullptr, FourCC("pdOp"), Values());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetText(), Values().Find(FourCC("pdOp"))->label);
}

}  // namespace
