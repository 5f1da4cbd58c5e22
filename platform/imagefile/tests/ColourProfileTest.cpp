// Conversions to sRGB: from sRGB itself nothing changes (within rounding), from a profile of
// another colour space the conversion is refused.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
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

// The generated profile carries a fixed creation date, not the moment it was made, so two
// saves of the same pixels a second apart give the same bytes; the library still reads it.
TEST(ColourProfile, SrgbProfileIsTheSameBytesAtEveryCall) {
    const std::vector<uint8_t> profile = SrgbProfile();
    ASSERT_GT(profile.size(), 128u);
    cmsHPROFILE opened =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    ASSERT_NE(opened, nullptr);
    struct tm created = {};
    EXPECT_TRUE(cmsGetHeaderCreationDateTime(opened, &created));
    EXPECT_EQ(created.tm_year + 1900, 1999);
    EXPECT_EQ(created.tm_mon + 1, 10);
    EXPECT_EQ(created.tm_mday, 18);
    EXPECT_EQ(created.tm_hour + created.tm_min + created.tm_sec, 0);
    EXPECT_EQ(cmsGetColorSpace(opened), cmsSigRgbData);
    cmsCloseProfile(opened);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past a second's turn
    EXPECT_EQ(SrgbProfile(), profile);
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

// A CMYK profile whose colours are all grey: the lightness is what the inks leave,
// (1 - C)(1 - M)(1 - Y)(1 - K), so no ink is white and any full ink black.
std::vector<uint8_t> GreyInksProfile() {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsUInt16Number table[16 * 3];
    for (int corner = 0; corner < 16; ++corner) {
        const bool anyInk = corner != 0;          // grid point 1 of an ink is full ink
        table[3 * corner] = anyInk ? 0 : 0xFFFF;  // L*
        table[3 * corner + 1] = 0x8080;           // a*, b* neutral
        table[3 * corner + 2] = 0x8080;
    }
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, table));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Stored inverted (255 no ink), as Adobe's files do, and plain.
TEST(ColourProfile, CmykBecomesRgb) {
    const struct {
        uint8_t c, m, y, k;  // inks, 255 full
        uint8_t r, g, b;     // by the plain formula
    } cases[] = {
        {0, 0, 0, 0, 255, 255, 255},   {255, 0, 0, 0, 0, 255, 255},
        {0, 255, 0, 0, 255, 0, 255},   {0, 0, 255, 0, 255, 255, 0},
        {0, 0, 0, 255, 0, 0, 0},       {128, 0, 0, 0, 127, 255, 255},   // 127 x 255 / 255
        {0, 0, 0, 128, 127, 127, 127}, {128, 0, 0, 128, 63, 127, 127},  // 127 x 127 / 255
    };
    for (bool inverted : {false, true}) {
        for (const auto& c : cases) {
            const uint8_t stored[4] = {static_cast<uint8_t>(inverted ? 255 - c.c : c.c),
                                       static_cast<uint8_t>(inverted ? 255 - c.m : c.m),
                                       static_cast<uint8_t>(inverted ? 255 - c.y : c.y),
                                       static_cast<uint8_t>(inverted ? 255 - c.k : c.k)};
            uint8_t rgb[3] = {};
            CmykToRgb plain({}, inverted, false, 8);
            EXPECT_FALSE(plain.UsesProfile());
            plain.Convert(stored, rgb, 1);
            EXPECT_EQ(rgb[0], c.r);
            EXPECT_EQ(rgb[1], c.g);
            EXPECT_EQ(rgb[2], c.b);
            uint8_t bgr[3] = {};
            CmykToRgb(std::vector<uint8_t>{}, inverted, true, 8).Convert(stored, bgr, 1);
            EXPECT_EQ(bgr[0], c.b);
        }
    }
    // Through a profile: white without ink, black with full black ink.
    CmykToRgb profiled(GreyInksProfile(), false, false, 8);
    ASSERT_TRUE(profiled.UsesProfile());
    const uint8_t inks[8] = {0, 0, 0, 0, 0, 0, 0, 255};
    uint8_t rgb[6] = {};
    profiled.Convert(inks, rgb, 2);
    EXPECT_GE(rgb[0], 250);
    EXPECT_LE(rgb[3], 5);
    // An RGB profile is no CMYK profile: the plain formula is used.
    EXPECT_FALSE(CmykToRgb(SrgbProfile(), false, false, 8).UsesProfile());
}

// 16-bit inks, by the plain formula and through a profile, in R, G, B and B, G, R order.
TEST(ColourProfile, SixteenBitCmykBecomesRgb) {
    // No ink; full magenta; half cyan (32768) with half black: 32767 x 32767 / 65535 rounds to
    // 16383, 65535 x 32767 / 65535 is 32767.
    const uint16_t inks[12] = {0, 0, 0, 0, 0, 65535, 0, 0, 32768, 0, 0, 32768};
    const uint16_t expected[9] = {65535, 65535, 65535, 65535, 0, 65535, 16383, 32767, 32767};
    uint16_t rgb[9] = {};
    CmykToRgb plain({}, false, false, 16);
    plain.Convert(reinterpret_cast<const uint8_t*>(inks), reinterpret_cast<uint8_t*>(rgb), 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rgb[i], expected[i]) << i;
    uint16_t inverted[12];
    for (int i = 0; i < 12; ++i)
        inverted[i] = static_cast<uint16_t>(65535 - inks[i]);
    uint16_t bgr[9] = {};
    CmykToRgb(std::vector<uint8_t>{}, true, true, 16)
        .Convert(reinterpret_cast<const uint8_t*>(inverted), reinterpret_cast<uint8_t*>(bgr), 3);
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(bgr[3 * x + 2 - c], expected[3 * x + c]) << x << " " << c;

    CmykToRgb profiled(GreyInksProfile(), false, false, 16);
    ASSERT_TRUE(profiled.UsesProfile());
    const uint16_t blackAndNone[8] = {0, 0, 0, 65535, 0, 0, 0, 0};
    uint16_t out[6] = {};
    profiled.Convert(reinterpret_cast<const uint8_t*>(blackAndNone),
                     reinterpret_cast<uint8_t*>(out), 2);
    EXPECT_LE(out[0], 1280);
    EXPECT_GE(out[3], 64250);
}

}  // namespace
}  // namespace qv::platform::test
