// The skin-colour picker in the portrait window on the test portrait, offscreen: picks and
// expansions into the session or into a list, and the colour panel's readout.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/FourCC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/portrait/CSkinColorSampleBox.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "products/portrait/tests/PortraitApplication.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace {

using qv::FourCC;
using velisse::CVelisseFilterMob;

constexpr ColorWord Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

const uint32_t kRangeKeys[] = {FourCC("vlSh"), FourCC("vlSs"), FourCC("vlSt"), FourCC("vlSr")};

class SkinColorPicker : public vlproduct::PortraitApplicationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
        PortraitApplicationTest::SetUp();
        photo = LoadPortrait(1);
        ASSERT_NE(photo, nullptr);
        application.source = photo.get();
        function->PrepareRun();
        application.GetPreferences()->Find(FourCC("prMl"))->values[-1] = 40;
        Values().Find(FourCC("vlMk"))->values[-1] = 1;
        window = std::make_unique<CVelisseFilterMob>(&application, function);
        ASSERT_TRUE(window->CreateModeless(nullptr, u"Velisse", true));
        window->SetSizeAndPlace(1200, 740, false);
        qv::platform::ShowWindow(window->GetDialogWindow(), true);
        qv::controls::test::DropWaiting();
    }
    void TearDown() override {
        if (window) {
            window->StopEngine();
            window->EndWithCancel();
            window.reset();
        }
        function->StopFilter();
        application.source = nullptr;
    }
    std::array<int32_t, 4> Range() {
        std::array<int32_t, 4> range{};
        for (size_t i = 0; i < range.size(); ++i)
            range[i] = Values().GetLevelValue(-1, kRangeKeys[i]);
        return range;
    }
    std::u16string Label(int32_t i) { return window->GetReadoutLabel(i)->GetText(); }

    std::unique_ptr<qv::filter::xImage> photo;
    std::unique_ptr<CVelisseFilterMob> window;
};

TEST_F(SkinColorPicker, APickWritesTheSessionRangeAndANonSkinColourNothing) {
    // Grey: hue byte 0 turned by 18 gives 18 x 256 x 100 / 7680 = 60; luminance byte 128
    // gives 128 x 25600 / 57344 = 57; the latitude is the 'prMl' preference.
    window->ApplyPickedColor(Rgb(128, 128, 128), 1, nullptr);
    EXPECT_EQ(Range(), (std::array<int32_t, 4>{60, 0, 57, 40}));
    window->ApplyPickedColor(Rgb(0, 200, 40), 1, nullptr);  // green
    EXPECT_EQ(Range(), (std::array<int32_t, 4>{60, 0, 57, 40}));
    // Expanding by the same colour: the range's luminance byte 57 x 57344 / 25600 = 127 and
    // the colour's 128 meet at 127, written back as 56; the latitude stays at its minimum 40.
    window->ApplyPickedColor(Rgb(128, 128, 128), 2, nullptr);
    EXPECT_EQ(Range(), (std::array<int32_t, 4>{60, 0, 56, 40}));
}

TEST_F(SkinColorPicker, APickIntoAListLeavesTheSession) {
    const std::array<int32_t, 4> before = Range();
    CValueDataList list;
    for (uint32_t key : kRangeKeys) {
        CValueData entry = *Values().Find(key);
        entry.currentLevel = 2;
        list.entries.push_back(entry);
    }
    window->ApplyPickedColor(Rgb(128, 128, 128), 1, &list);
    EXPECT_EQ(Range(), before);
    const int32_t expected[] = {60, 0, 57, 40};
    for (size_t i = 0; i < std::size(kRangeKeys); ++i) {
        EXPECT_EQ(list.Find(kRangeKeys[i])->GetValue(-1), expected[i]) << i;
        EXPECT_EQ(list.Find(kRangeKeys[i])->GetValue(2), expected[i]) << i;
    }
}

TEST_F(SkinColorPicker, TheReadoutShowsTheColourUnderThePicker) {
    window->HandleAction(nullptr, 0, CVelisseFilterMob::kTogglePick);
    ASSERT_TRUE(window->IsPickerActive());
    CSkinColorSampleBox* box = window->GetColorSampleBox();
    window->UpdateColorReadout(Rgb(128, 128, 128));
    EXPECT_EQ(Label(0), u" 60 (0.0\u00BA)");
    EXPECT_EQ(Label(1), u"  0");
    EXPECT_EQ(Label(2), u" 57");
    for (int32_t i = 3; i < 6; ++i)
        EXPECT_EQ(Label(i), u"128") << i;
    EXPECT_FALSE(box->IsEmpty());
    EXPECT_EQ(box->GetLightness(), 128);

    window->UpdateColorReadout(Rgb(0, 200, 40));
    EXPECT_EQ(Label(0), u"Not a skin color");
    EXPECT_EQ(Label(1), u"");
    EXPECT_EQ(Label(2), u"");
    EXPECT_EQ(Label(4), u"200");
    EXPECT_TRUE(box->IsEmpty());

    window->UpdateColorReadout(std::nullopt);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Label(i), u"") << i;
    EXPECT_TRUE(box->IsEmpty());
    EXPECT_EQ(box->GetLightness(), 0);
}

}  // namespace
