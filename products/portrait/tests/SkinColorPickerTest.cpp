// The skin-colour picker in the portrait window on the test portrait, offscreen: picks and
// expansions into the session or into a list, and the colour panel's readout.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/shell/CImageStandaloneDataProvider.h"
#include "foundation/FourCC.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/WidgetApplication.h"
#include "products/portrait/CFilterGradientSlider.h"
#include "products/portrait/CImageMaskView.h"
#include "products/portrait/CImageVLView.h"
#include "products/portrait/CSkinColorSampleBox.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "products/portrait/HslColor.h"
#include "products/portrait/tests/PortraitApplication.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/tests/DialogTestSupport.h"
#include "ui/controls/tests/WindowShot.h"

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
        // The program's pixel reads and colour-managed drawing.
        application.SetDataProvider(&provider);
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
        application.SetDataProvider(nullptr);
        application.source = nullptr;
    }
    std::array<int32_t, 4> Range() {
        std::array<int32_t, 4> range{};
        for (size_t i = 0; i < range.size(); ++i)
            range[i] = Values().GetLevelValue(-1, kRangeKeys[i]);
        return range;
    }
    std::u16string Label(int32_t i) { return window->GetReadoutLabel(i)->GetText(); }
    // The first point of the first pane, on a 10-pixel grid, whose sampled colour is (or is
    // not) a skin colour.
    std::optional<UiPoint> FindPoint(bool skin) {
        velisse::CImageVLView* viewer = window->GetPortraitViewer();
        const UiRect pane = viewer->FirstPaneRect();
        for (int32_t y = pane.top + 5; y < pane.bottom; y += 10) {
            for (int32_t x = pane.left + 5; x < pane.right; x += 10) {
                ColorWord colour = 0;
                if (viewer->SampleColor({x, y}, colour) && window->IsSkinColor(colour) == skin)
                    return UiPoint{x, y};
            }
        }
        return std::nullopt;
    }
    // The mask view's overlay bytes as the next paint makes them.
    std::vector<uint8_t> Overlay() {
        velisse::CImageMaskView* view = window->GetMaskView();
        view->RebuildDisplayImage();
        std::vector<uint8_t> bytes;
        ui::image::CImage* display = view->GetDisplayImage();
        for (int32_t i = 0; display != nullptr && i < display->TileCount(); ++i) {
            const ui::image::CImageTile* tile = display->GetTile(i);
            for (int32_t y = 0; y < tile->bottom - tile->top; ++y) {
                const uint8_t* row = tile->pixels + y * tile->GetRowBytes();
                bytes.insert(bytes.end(), row, row + (tile->right - tile->left) * 3);
            }
        }
        return bytes;
    }

    std::unique_ptr<qv::filter::xImage> photo;
    CImageStandaloneDataProvider provider{nullptr, false};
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

TEST_F(SkinColorPicker, AClickOnASkinPixelPicksTheRangeAndTheMaskFollows) {
    // A range that no click gives: hue, saturation and lightness all change with a pick.
    for (const auto& [key, value] :
         {std::pair{kRangeKeys[0], 150}, {kRangeKeys[1], 95}, {kRangeKeys[2], 5}})
        Values().Find(key)->values[-1] = value;
    // The pictures below show the masking section open with the mask view and the readout.
    window->SetSizeAndPlace(1400, 980, false);
    window->GetGroup(CVelisseFilterMob::kSmoothing)->SetExpanded(false);
    window->GetGroup(CVelisseFilterMob::kFillLight)->SetExpanded(false);
    window->GetGroup(CVelisseFilterMob::kMasking)->SetExpanded(true);
    window->OnGroupToggled(window->GetGroup(CVelisseFilterMob::kMasking));
    window->Relayout();
    window->HandleAction(nullptr, 0, CVelisseFilterMob::kTogglePick);
    velisse::CImageVLView* viewer = window->GetPortraitViewer();
    velisse::CImageMaskView* mask = window->GetMaskView();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(viewer->GetPickerMode(), 1);
    ASSERT_TRUE(mask->IsImageShown());
    ASSERT_NE(mask->GetSourceImage(), nullptr);
    const std::optional<UiPoint> skin = FindPoint(true);
    const std::optional<UiPoint> other = FindPoint(false);
    ASSERT_TRUE(skin && other);
    const std::array<int32_t, 4> before = Range();
    const std::vector<uint8_t> maskBefore = Overlay();

    // Hovering previews the pick in the mask view only.
    viewer->OnMouseMove(*skin);
    EXPECT_TRUE(viewer->IsSkinColorUnderCursor());
    EXPECT_FALSE(mask->IsOverridePermanent());
    EXPECT_FALSE(mask->GetOverrides().entries.empty());
    EXPECT_NE(Label(0), u"Not a skin color");
    EXPECT_EQ(Range(), before);
    const std::vector<uint8_t> hovered = Overlay();
    EXPECT_NE(hovered, maskBefore);

    viewer->OnLButtonDown(*skin);
    viewer->OnLButtonUp(*skin);
    const std::array<int32_t, 4> picked = Range();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(picked[i], before[i]) << i;
    EXPECT_EQ(picked[3], 40);
    mask->ResetOverrides(true);
    EXPECT_EQ(Overlay(), hovered) << "the mask follows the picked values as the hover showed";
    qv::controls::test::WindowShot(*window, window->GetDialogWindow(), "skin_picked");

    // A colour that is no skin colour: the readout says so, a click changes nothing.
    viewer->OnMouseMove(*other);
    EXPECT_FALSE(viewer->IsSkinColorUnderCursor());
    EXPECT_EQ(Label(0), u"Not a skin color");
    EXPECT_TRUE(mask->GetOverrides().entries.empty());
    qv::controls::test::WindowShot(*window, window->GetDialogWindow(), "skin_not_skin");
    viewer->OnLButtonDown(*other);
    viewer->OnLButtonUp(*other);
    EXPECT_EQ(Range(), picked);
    viewer->OnMouseLeave();
    EXPECT_EQ(Label(0), u"");
}

TEST_F(SkinColorPicker, TheRightButtonDuringADragPutsTheClickBack) {
    window->HandleAction(nullptr, 0, CVelisseFilterMob::kTogglePick);
    velisse::CImageVLView* viewer = window->GetPortraitViewer();
    const std::optional<UiPoint> skin = FindPoint(true);
    ASSERT_TRUE(skin);
    viewer->OnLButtonDown(*skin);
    ASSERT_TRUE(viewer->IsPickInProgress());
    const std::array<int32_t, 4> clicked = Range();
    // Drag to the first other skin colour that gives another range.
    const UiRect pane = viewer->FirstPaneRect();
    bool moved = false;
    for (int32_t x = skin->x + 10; x < pane.right && !moved; x += 10) {
        for (int32_t y = skin->y; y < pane.bottom && !moved; y += 10) {
            viewer->OnMouseDrag({x, y});
            moved = Range() != clicked;
        }
    }
    ASSERT_TRUE(moved);
    viewer->OnRButtonDown(*skin);
    EXPECT_EQ(Range(), clicked);
    viewer->OnLButtonUp(*skin);
    EXPECT_FALSE(viewer->IsPickInProgress());
}

TEST_F(SkinColorPicker, ASampleOutsideTheImageFailsAndKeepsTheColour) {
    velisse::CImageVLView* viewer = window->GetPortraitViewer();
    const UiRect pane = viewer->FirstPaneRect();
    // The square portrait fits the wider pane with room at its left.
    const UiPoint left = viewer->ImageToScreen({0, 0}, false);
    ASSERT_GT(left.x, pane.left + 2);
    ColorWord colour = 0x123456;
    EXPECT_FALSE(viewer->SampleColor({pane.left + 1, (pane.top + pane.bottom) / 2}, colour));
    EXPECT_FALSE(viewer->SampleColor({pane.right + 50, pane.bottom + 50}, colour));
    EXPECT_EQ(colour, 0x123456u);
    EXPECT_TRUE(viewer->SampleColor({left.x, left.y}, colour));
    EXPECT_NE(colour, 0x123456u);
}

TEST_F(SkinColorPicker, TheColourSlidersTracksFollowTheSkinColour) {
    auto colours = [&](uint32_t key) {
        auto* slider = dynamic_cast<velisse::CFilterGradientSlider*>(window->GetSlider(key));
        EXPECT_NE(slider, nullptr) << key;
        return slider != nullptr ? slider->TrackColors() : std::array<ColorWord, 3>{};
    };
    for (const auto& [key, value] :
         {std::pair{kRangeKeys[0], 100}, {kRangeKeys[1], 50}, {kRangeKeys[2], 70}})
        Values().Find(key)->values[-1] = value;
    // Hue words 60927, 3072 and 10752 at saturation 28672 and lightness 40140.
    EXPECT_EQ(colours(FourCC("vlSh")), (std::array<ColorWord, 3>{0x9671C8, 0x7189C8, 0x71C6C8}));
    // The saturation track runs from the grey of the lightness.
    EXPECT_EQ(colours(FourCC("vlSs"))[0], HslToColorWord(3072, 0, 40140));
    EXPECT_EQ(colours(FourCC("vlSt"))[0], 0u);
    EXPECT_EQ(colours(FourCC("vlCo"))[2], 0x7189C8u);
    // Lightness 0: the colour-opacity track is black along its length.
    Values().Find(kRangeKeys[2])->values[-1] = 0;
    EXPECT_EQ(colours(FourCC("vlCo")), (std::array<ColorWord, 3>{0, 0, 0}));
    // Saturation 0: every hue is the grey of the lightness.
    Values().Find(kRangeKeys[1])->values[-1] = 0;
    Values().Find(kRangeKeys[2])->values[-1] = 70;
    const ColorWord grey = HslToColorWord(0, 0, 40140);
    EXPECT_EQ(colours(FourCC("vlSh")), (std::array<ColorWord, 3>{grey, grey, grey}));
}

}  // namespace
