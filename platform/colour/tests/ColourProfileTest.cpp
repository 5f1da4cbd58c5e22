/*
 * Checks profiles and transforms against results known beforehand: sRGB to itself changes almost
 * nothing, unreadable input gives null, and a linear profile built in memory brightens mid-grey by
 * a computed amount. The monitor test covers the case without an X server and is skipped when
 * DISPLAY is set.
 */
#include "platform/colour/ColourProfile.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <vector>

#include "platform/colour/MonitorProfile.h"

namespace qv::platform {
namespace {

TEST(ColourProfileTest, SrgbToSrgbIsTheIdentityWithinOneCodeValue) {
    auto srgb = ColourProfile::Srgb();
    ASSERT_NE(srgb, nullptr);
    for (const PixelOrder order : {PixelOrder::kRgb, PixelOrder::kBgr}) {
        auto transform = ColourTransform::Create(*srgb, *srgb, RenderingIntent::kPerceptual, order);
        ASSERT_NE(transform, nullptr);
        // Every grey and a spread of colours, 5 pixels a row in rows of 16 bytes.
        std::vector<uint8_t> rows(16 * 52, 0), out(rows.size(), 0);
        // 256 pixels at 5 a row need 52 rows; the last four of the 260 places stay black. Pixel 7
        // is in row 1, column 2, at byte 1 * 16 + 2 * 3 = 22, with the values 7, 248 and 49.
        for (int i = 0; i < 256; ++i) {
            uint8_t* pixel = rows.data() + (i / 5) * 16 + (i % 5) * 3;
            pixel[0] = static_cast<uint8_t>(i);
            pixel[1] = static_cast<uint8_t>(255 - i);
            pixel[2] = static_cast<uint8_t>((i * 7) & 255);
        }
        transform->TransformRows(rows.data(), 16, out.data(), 16, 5, 52);
        // Byte 15 of a row is padding, so 15 bytes are compared.
        for (size_t row = 0; row < 52; ++row)
            for (size_t b = 0; b < 15; ++b)
                EXPECT_NEAR(out[row * 16 + b], rows[row * 16 + b], 1) << row << " " << b;
        // In place as well.
        transform->TransformRows(rows.data(), 16, rows.data(), 16, 5, 52);
        // rows now holds its own conversion, so it must match out, which was made from the same
        // input.
        for (size_t row = 0; row < 52; ++row)
            for (size_t b = 0; b < 15; ++b)
                EXPECT_NEAR(rows[row * 16 + b], out[row * 16 + b], 1);
    }
}

TEST(ColourProfileTest, BrokenProfilesAndMissingFilesGiveNoProfile) {
    const std::vector<uint8_t> junk(200, 7);
    // The 200 bytes reach lcms2, which rejects them; the empty span below is turned away before
    // that.
    EXPECT_EQ(ColourProfile::FromMemory(junk), nullptr);
    EXPECT_EQ(ColourProfile::FromMemory({}), nullptr);
    EXPECT_EQ(ColourProfile::FromFile("/no/such/profile.icc"), nullptr);
}

// A linear-light profile with the sRGB primaries, made by lcms2 and read from memory.
std::vector<uint8_t> LinearProfileBytes() {
    cmsCIExyY white;
    // This white is close to that of sRGB, so neutral greys stay neutral in the conversion.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    // Without a buffer the call just finds the size; the second call fills the buffer.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    // The three channels share one curve, so it is freed once.
    cmsFreeToneCurve(linear);
    return bytes;
}

TEST(ColourProfileTest, AnImageProfileFromMemoryIsTranslatedToSrgb) {
    auto linear = ColourProfile::FromMemory(LinearProfileBytes());
    ASSERT_NE(linear, nullptr);
    auto srgb = ColourProfile::Srgb();
    auto transform =
        ColourTransform::Create(*linear, *srgb, RenderingIntent::kPerceptual, PixelOrder::kBgr);
    ASSERT_NE(transform, nullptr);
    // Linear 128/255 = 0.502 encodes in sRGB as 1.055 * 0.502^(1/2.4) - 0.055 = 0.735,
    // code 188; black and white stay.
    uint8_t pixels[9] = {128, 128, 128, 0, 0, 0, 255, 255, 255};
    transform->TransformRows(pixels, 9, pixels, 9, 3, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(pixels[c], 188, 2);
        EXPECT_NEAR(pixels[3 + c], 0, 1);
        EXPECT_NEAR(pixels[6 + c], 255, 1);
    }
}

TEST(MonitorProfileTest, WithoutAnXServerThereIsNoMonitorProfile) {
    const char* display = std::getenv("DISPLAY");
    // With a display the root window may hold a real profile, so an empty result could not be
    // expected.
    if (display != nullptr)
        GTEST_SKIP() << "an X server is present";
    EXPECT_TRUE(ReadMonitorProfile(0).empty());
    EXPECT_TRUE(ReadMonitorProfile(-1).empty());
}

}  // namespace
}  // namespace qv::platform
