// Conversions to sRGB: from sRGB itself nothing changes (within rounding), from a profile of
// another colour space the conversion is refused.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <vector>

#include "platform/imagefile/ColourProfile.h"

namespace qv::platform::test {
namespace {

std::vector<uint8_t> Rows(uint32_t width, uint32_t height, size_t rowBytes) {
    std::vector<uint8_t> rows(rowBytes * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 3; ++x)
            rows[rowBytes * y + x] = static_cast<uint8_t>(x * 37 + y * 11);
    return rows;
}

TEST(ColourProfile, SrgbToSrgbKeepsThePixels) {
    constexpr uint32_t kWidth = 7, kHeight = 3;
    constexpr size_t kRowBytes = 24;  // padded
    const std::vector<uint8_t> source = Rows(kWidth, kHeight, kRowBytes);
    std::vector<uint8_t> target(source.size(), 0xEE);
    ASSERT_TRUE(TransformBgr8ToSrgb(SrgbProfile(), kWidth, kHeight, kRowBytes, source.data(),
                                    target.data()));
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth * 3; ++x)
            EXPECT_LE(std::abs(target[kRowBytes * y + x] - source[kRowBytes * y + x]), 1);
        EXPECT_EQ(target[kRowBytes * y + kWidth * 3], 0xEE);  // padding untouched
    }
    // No profile: sRGB, copied as it is.
    std::vector<uint8_t> copy(source.size(), 0);
    ASSERT_TRUE(TransformBgr8ToSrgb({}, kWidth, kHeight, kRowBytes, source.data(), copy.data()));
    EXPECT_EQ(copy[kRowBytes + 5], source[kRowBytes + 5]);
}

TEST(ColourProfile, OtherColourSpacesAndBrokenProfilesAreRefused) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(grey, nullptr, &size);
    std::vector<uint8_t> greyProfile(size);
    cmsSaveProfileToMem(grey, greyProfile.data(), &size);
    cmsCloseProfile(grey);
    cmsFreeToneCurve(gamma);
    const std::vector<uint8_t> rows = Rows(2, 2, 6);
    std::vector<uint8_t> target(rows.size());
    EXPECT_FALSE(TransformBgr8ToSrgb(greyProfile, 2, 2, 6, rows.data(), target.data()));
    EXPECT_FALSE(TransformBgr8ToSrgb({1, 2, 3, 4}, 2, 2, 6, rows.data(), target.data()));
}

}  // namespace
}  // namespace qv::platform::test
