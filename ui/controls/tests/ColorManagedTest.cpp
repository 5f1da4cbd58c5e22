#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/resources/ResourceModule.h"
#include "platform/ui/Canvas.h"
#include "ui/controls/ColorManagedDisplay.h"
#include "ui/controls/WinControlDC.h"
#include "ui/controls/tests/ControlTestSupport.h"

namespace qv::controls::test {
namespace {

namespace ui = qv::platform;

class TrackingControl : public CGenericControl {
public:
    TrackingControl() : CGenericControl(nullptr, nullptr) {}
    bool TracksMonitor() override { return tracks; }
    bool tracks = true;
};

// The linear-light test profile (sRGB primaries, gamma 1).
std::span<const uint8_t> LinearProfile() {
    return ui::FindResource(ui::CurrentResourceModule(), "ICC", 1);
}

// One row of three grey pixels of the value, padded to 12 bytes.
std::vector<uint8_t> GreyRow(uint8_t v) {
    return std::vector<uint8_t>{v, v, v, v, v, v, v, v, v, 0, 0, 0};
}

class ColorManagedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::EnsureWidgetApplication());
        ASSERT_FALSE(LinearProfile().empty());
        canvas = ui::Canvas::Create(8, 4, ui::CanvasFormat::kBgr24);
        control.SetMonitor(0);
    }
    // Draws the row at (1, 1) and answers the first pixel's blue byte as drawn.
    int Draw(const std::vector<uint8_t>& row, std::span<const uint8_t> profile = {}) {
        WinControlDC surface(&control, canvas.get());
        EXPECT_TRUE(surface.DrawColorManagedBits(row.data(), 3, 1, {1, 1}, 0,
                                                 profile.empty() ? nullptr : profile.data(),
                                                 static_cast<uint32_t>(profile.size())));
        return canvas->PixelAt(1, 1).b;
    }
    std::unique_ptr<ui::Canvas> canvas;
    TrackingControl control;
};

TEST_F(ColorManagedTest, RowBytesArePaddedToFour) {
    struct Case {
        int32_t width;
        int64_t bytes;
    } cases[] = {{5, 16}, {1, 4}, {4, 12}, {3, 12}, {0, 0}, {-2, 0}, {100000, 300000}};
    for (const Case& c : cases)
        EXPECT_EQ(ColorRowBytes(c.width), c.bytes) << c.width;
}

TEST_F(ColorManagedTest, AnOwnerThatDoesNotTrackItsMonitorGetsTheRowsUnchanged) {
    control.tracks = false;
    AddMonitorTransform(0, LinearProfile());
    EXPECT_EQ(Draw(GreyRow(128), LinearProfile()), 128);
    EXPECT_EQ(canvas->PixelAt(3, 1), (ui::CanvasColor{128, 128, 128}));
    EXPECT_EQ(canvas->PixelAt(4, 1), (ui::CanvasColor{0, 0, 0}));
}

TEST_F(ColorManagedTest, AMonitorWithoutProfileLeavesTheRowsUntouched) {
    AddMonitorTransform(0, {});
    ASSERT_NE(FindMonitorTransform(0), nullptr);
    EXPECT_EQ(FindMonitorTransform(0)->transform, nullptr);
    EXPECT_EQ(Draw(GreyRow(77)), 77);
}

TEST_F(ColorManagedTest, ImageRowsGoThroughTheirProfileToSrgbThenToTheMonitor) {
    AddMonitorTransform(0, {});
    // Linear 128 is sRGB 188 (see the colour layer's tests).
    EXPECT_NEAR(Draw(GreyRow(128), LinearProfile()), 188, 2);
    // A broken embedded profile: the rows count as sRGB.
    const std::vector<uint8_t> junk(100, 9);
    EXPECT_EQ(Draw(GreyRow(128), junk), 128);
    // A linear monitor shows sRGB 188 as 128.
    AddMonitorTransform(0, LinearProfile());
    EXPECT_NEAR(Draw(GreyRow(188)), 128, 2);
    AddMonitorTransform(0, {});
}

TEST_F(ColorManagedTest, AnImageProfileMakesItsTransformOnceForEveryDrawingCall) {
    const ui::ColourTransform* linear = FindImageTransform(LinearProfile());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(FindImageTransform(LinearProfile()), linear);
    // A copy of the bytes elsewhere in memory is the same profile.
    const std::vector<uint8_t> copy(LinearProfile().begin(), LinearProfile().end());
    EXPECT_EQ(FindImageTransform(copy), linear);
    // Broken profiles are no transform, and that answer is kept as well.
    const std::vector<uint8_t> junk(100, 9);
    EXPECT_EQ(FindImageTransform(junk), nullptr);
    EXPECT_EQ(FindImageTransform({}), nullptr);
    // Drawing with the profile keeps using the kept transform: one more draw converts the
    // same and the kept transform is still the one made first.
    AddMonitorTransform(0, {});
    EXPECT_NEAR(Draw(GreyRow(128), LinearProfile()), 188, 2);
    EXPECT_EQ(FindImageTransform(LinearProfile()), linear);
    // Four other profiles asked for later push it out; it is then made again.
    for (uint8_t fill = 1; fill <= 4; ++fill)
        FindImageTransform(std::vector<uint8_t>(64, fill));
    ASSERT_NE(FindImageTransform(LinearProfile()), nullptr);
    EXPECT_NEAR(Draw(GreyRow(128), LinearProfile()), 188, 2);
}

// Two rows of three pixels that lie in a block of 20-byte rows draw as the same rows packed,
// as they are or through the monitor's profile.
TEST_F(ColorManagedTest, RowsOfAWiderBlockDrawAsTheirPackedCopy) {
    std::vector<uint8_t> block(40), packed(24, 0);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(11 * i + 40);
    for (int y = 0; y < 2; ++y)
        std::copy_n(block.begin() + y * 20, 9, packed.begin() + y * 12);
    struct Case {
        bool tracks;
        bool linearMonitor;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        control.tracks = c.tracks;
        AddMonitorTransform(0, c.linearMonitor ? LinearProfile() : std::span<const uint8_t>{});
        auto packedCanvas = ui::Canvas::Create(8, 4, ui::CanvasFormat::kRgb32);
        auto blockCanvas = ui::Canvas::Create(8, 4, ui::CanvasFormat::kRgb32);
        WinControlDC packedSurface(&control, packedCanvas.get());
        WinControlDC blockSurface(&control, blockCanvas.get());
        ASSERT_TRUE(packedSurface.DrawColorManagedBits(packed.data(), 3, 2, {2, 1}, 0, nullptr, 0));
        ASSERT_TRUE(blockSurface.DrawColorManagedRows(block.data(), 20, 3, 2, {2, 1}));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(blockCanvas->PixelAt(x, y), packedCanvas->PixelAt(x, y))
                    << c.tracks << c.linearMonitor << " at " << x << "," << y;
        // The monitor's profile changes the pixels: the case compares converted rows.
        if (c.linearMonitor)
            EXPECT_NE(blockCanvas->PixelAt(2, 1).b, block[0]);
        else
            EXPECT_EQ(blockCanvas->PixelAt(4, 2).r, block[28]);
    }
    AddMonitorTransform(0, {});
    EXPECT_FALSE(WinControlDC(&control, canvas.get()).DrawColorManagedRows(nullptr, 20, 3, 2, {}));
}

// Rows large enough to be put on several threads land as one pass would put them: every
// pixel from its own place in the block, clipped at the canvas's edges, widened to opaque
// 32-bit pixels or copied as B, G, R.
TEST_F(ColorManagedTest, LargeBlocksLandPixelForPixelWithinTheCanvas) {
    constexpr int32_t kWidth = 700, kHeight = 520;
    constexpr int64_t kRowBytes = kWidth * 3 + 5;
    std::vector<uint8_t> block(static_cast<size_t>(kRowBytes * kHeight));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + i / 4093);
    control.tracks = false;
    for (const ui::CanvasFormat format : {ui::CanvasFormat::kRgb32, ui::CanvasFormat::kBgr24}) {
        auto target = ui::Canvas::Create(690, 500, format);
        WinControlDC surface(&control, target.get());
        ASSERT_TRUE(
            surface.DrawColorManagedRows(block.data(), kRowBytes, kWidth, kHeight, {-3, 2}));
        bool same = true;
        for (int y = 0; y < target->Height() && same; ++y)
            for (int x = 0; x < target->Width() && same; ++x) {
                ui::CanvasColor expected{};
                if (y >= 2) {
                    const uint8_t* at = block.data() + (y - 2) * kRowBytes + (x + 3) * 3;
                    expected = {at[2], at[1], at[0]};
                }
                same = target->PixelAt(x, y) == expected;
                EXPECT_TRUE(same) << static_cast<int>(format) << " at " << x << "," << y;
            }
    }
}

// Many rows through a profile, cut into bands for several threads, convert as one call
// over all of them does, into other rows or in place.
TEST_F(ColorManagedTest, RowsConvertedInBandsMatchOneCallOverAllOfThem) {
    const ui::ColourTransform* linear = FindImageTransform(LinearProfile());
    ASSERT_NE(linear, nullptr);
    constexpr int32_t kWidth = 700, kHeight = 520;
    constexpr int64_t kStride = kWidth * 3 + 4;
    std::vector<uint8_t> block(static_cast<size_t>(kStride * kHeight));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 13 + i / 997);
    std::vector<uint8_t> once(block.size()), banded(block.size()), inPlace = block;
    linear->TransformRows(block.data(), kStride, once.data(), kStride, kWidth, kHeight);
    TransformColorRows(*linear, block.data(), kStride, banded.data(), kStride, kWidth, kHeight);
    TransformColorRows(*linear, inPlace.data(), kStride, inPlace.data(), kStride, kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        const auto row = [&](const std::vector<uint8_t>& rows) {
            return std::vector<uint8_t>(rows.begin() + y * kStride,
                                        rows.begin() + y * kStride + kWidth * 3);
        };
        ASSERT_EQ(row(banded), row(once)) << y;
        ASSERT_EQ(row(inPlace), row(once)) << y;
    }
    EXPECT_NE(once, block);  // the profile changes the values
}

TEST_F(ColorManagedTest, MonitorEntriesAreKeptRetriedWhenFailedOrChangedAndDroppedWhenGone) {
    AddMonitorTransform(0, LinearProfile());
    const ui::ColourTransform* first = FindMonitorTransform(0)->transform.get();
    ASSERT_NE(first, nullptr);
    AddMonitorTransform(0, LinearProfile());  // same profile: the first entry stays
    EXPECT_EQ(FindMonitorTransform(0)->transform.get(), first);
    AddMonitorTransform(0, {});  // changed: made again, here without transform
    EXPECT_EQ(FindMonitorTransform(0)->transform, nullptr);
    AddMonitorTransform(0, LinearProfile());  // a failed entry is tried again
    EXPECT_NE(FindMonitorTransform(0)->transform, nullptr);
    AddMonitorTransform(57, {});
    DropRemovedMonitors();
    EXPECT_EQ(FindMonitorTransform(57), nullptr);
    EXPECT_NE(FindMonitorTransform(0), nullptr);
    AddMonitorTransform(0, {});
}

TEST_F(ColorManagedTest, TheScratchBufferOnlyGrowsAndRefusesImpossibleSizes) {
    uint8_t* large = GetColorScratchBuffer(1024, 64);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(GetColorScratchBuffer(16, 4), large);
    EXPECT_EQ(GetColorScratchBuffer(0, 4), nullptr);
    EXPECT_EQ(GetColorScratchBuffer(INT64_MAX / 2, 4), nullptr);
}

TEST_F(ColorManagedTest, ProfileFilesMakeMonitorTransformsAndMissingOnesNone) {
    ColorTransform record;
    EXPECT_FALSE(CreateColorTransform(record, u"/no/such.icc", nullptr, 0));
    EXPECT_EQ(record.profilePath, u"/no/such.icc");
    EXPECT_TRUE(CreateColorTransform(record, u"", LinearProfile().data(),
                                     static_cast<uint32_t>(LinearProfile().size())));
    EXPECT_TRUE(record.profilePath.empty());
}

}  // namespace
}  // namespace qv::controls::test
