// The mask view's overlay: the colour-tone mask built from the range values, the tone value
// of a pixel, the matte, the processor over small view images, and the view's image place.

#include "products/portrait/ShowSkinColorMask.h"

#include <gtest/gtest.h>

#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"
#include "products/portrait/CImageMaskView.h"

namespace {

using velisse::BuildColorToneMask;
using velisse::SkinRangeSix;
using velisse::SkinToneOf;

// One range whose hue, saturation and lightness tables all hold the value.
vl::ColorToneRecord FlatMask(int32_t value) {
    vl::ColorToneRecord record;
    record.count = 1;
    for (auto& table : record.ranges[0].tables)
        std::fill(std::begin(table), std::end(table), value);
    return record;
}

TEST(ShowSkinColorMask, RangeValuesBecomeMaskHuesAndCounts) {
    EXPECT_EQ(BuildColorToneMask({}), nullptr);
    // 'vlSh' 0, 100 and 200: 7680 x v / 100 - 4608, wrapped by 65535 below 0.
    const auto mask = BuildColorToneMask({{0, SkinRangeSix{0, 50, 70, 50, 100, 100}},
                                          {1, SkinRangeSix{100, 50, 70, 50, 100, 100}},
                                          {2, SkinRangeSix{200, 50, 70, 50, 100, 100}}});
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->ranges[0].data.hue, 60927);
    EXPECT_EQ(mask->ranges[1].data.hue, 3072);
    EXPECT_EQ(mask->ranges[2].data.hue, 10752);
    // 50 x 57344 / 100 and 70 x 57344 / 100.
    EXPECT_EQ(mask->ranges[0].data.saturation, 28672);
    EXPECT_EQ(mask->ranges[0].data.luminance, 40140);
    EXPECT_EQ(mask->ranges[0].data.latitude, 28672);
    // A range-2 copy without a range-1 copy: three ranges, range 1 empty.
    const auto gap = BuildColorToneMask({{0, SkinRangeSix{100, 50, 70, 50, 100, 100}},
                                         {2, SkinRangeSix{100, 50, 70, 50, 100, 100}}});
    EXPECT_EQ(gap->count, 3);
    EXPECT_EQ(gap->ranges[1].data.tables[0][0], 0);
}

TEST(ShowSkinColorMask, ToneValueFollowsTheTablesAndTheStrength) {
    struct Case {
        int32_t table;
        int32_t strength;
        int32_t tone;
    };
    const Case cases[] = {
        {65535, 128, 255},  // full membership keeps the pixel
        {0, 128, 0},        // none leaves the matte
        {0, 0, 255},        // strength 0 keeps every pixel
        // ((0 - 65535) x 64 + 8388480) >> 7 = 32767, >> 8 = 127.
        {0, 64, 127},
        // An empty range's lowest 32-bit value is held to 0 without overflowing.
        {INT32_MIN, 128, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkinToneOf(FlatMask(c.table), c.strength, 200, 150, 120), c.tone) << c.table;
    // A second range lifts the pixel to the better of the two.
    vl::ColorToneRecord two = FlatMask(0);
    two.count = 2;
    for (auto& table : two.ranges[1].tables)
        std::fill(std::begin(table), std::end(table), 65535);
    EXPECT_EQ(SkinToneOf(two, 128, 200, 150, 120), 255);
    // A grey pixel reads hue index 0 and saturation index 0.
    vl::ColorToneRecord grey = FlatMask(0);
    grey.ranges[0].tables[0][0] = 65535;
    grey.ranges[0].tables[1][0] = 65535;
    grey.ranges[0].tables[2][128] = 65535;
    EXPECT_EQ(SkinToneOf(grey, 128, 128, 128, 128), 255);
}

// A one-row view image of the pixels (blue, green, red and, for four channels, alpha).
template <class P>
std::unique_ptr<CViewImage<P>> RowImage(const std::vector<uint8_t>& bytes) {
    auto image = std::make_unique<CViewImage<P>>();
    constexpr int32_t kBytes = P::kBytesPerPixel;
    image->channels = kBytes;
    image->bitsPerPixel = 8 * kBytes;
    image->width = static_cast<int32_t>(bytes.size()) / kBytes;
    image->height = 1;
    image->rowBytes = (int64_t{image->width} * kBytes + 3) / 4 * 4;
    EXPECT_TRUE(image->SplitIntoTiles(image->width, 1, false));
    std::copy(bytes.begin(), bytes.end(), image->GetTile(0)->pixels);
    return image;
}

template <class P>
std::vector<uint8_t> RunOver(const std::vector<uint8_t>& bytes, int32_t table, int32_t matte,
                             int32_t strength) {
    auto source = RowImage<P>(bytes);
    auto target = RowImage<P>(std::vector<uint8_t>(bytes.size(), 7));
    velisse::ShowMaskSettings settings;
    CColorToneMask flat;
    flat.count = 1;
    for (auto& t : flat.ranges[0].data.tables)
        std::fill(std::begin(t), std::end(t), table);
    settings.mask = &flat;
    settings.matte = matte;
    settings.strength = strength;
    velisse::CShowMaskProcessor<P> processor;
    processor.Process(*source, *target, &settings, false);
    const uint8_t* out = target->GetTile(0)->pixels;
    return {out, out + bytes.size()};
}

TEST(ShowSkinColorMask, PixelsAreDarkenedOntoTheMatte) {
    const std::vector<uint8_t> pixels = {255, 0, 200, 10, 20, 30};
    // Strength 0: c x 255 >> 8 (255 becomes 254), nothing added on white.
    EXPECT_EQ(RunOver<RRGGBB8Info>(pixels, 0, 1, 0),
              (std::vector<uint8_t>{254, 0, 199, 9, 19, 29}));
    // Tone 0 on white: (255 x 255) >> 8 = 254 everywhere; on black nothing is left.
    EXPECT_EQ(RunOver<RRGGBB8Info>(pixels, 0, 1, 128), std::vector<uint8_t>(6, 254));
    EXPECT_EQ(RunOver<RRGGBB8Info>(pixels, 0, 2, 128), std::vector<uint8_t>(6, 0));
    // Tone 127 on white: 200 x 127 >> 8 = 99 plus (255 x 128) >> 8 = 127.
    EXPECT_EQ(RunOver<RRGGBB8Info>({200, 200, 200}, 0, 1, 64),
              (std::vector<uint8_t>{226, 226, 226}));
    // Four-byte pixels keep their fourth byte.
    EXPECT_EQ(RunOver<RRGGBBAA8Info>({255, 0, 200, 77}, 0, 2, 128),
              (std::vector<uint8_t>{0, 0, 0, 77}));
}

TEST(ShowSkinColorMask, MissingInputsLeaveTheTargetAsItWas) {
    auto source = RowImage<RRGGBB8Info>({1, 2, 3});
    auto target = RowImage<RRGGBB8Info>({7, 7, 7});
    CValueDataList values;
    CValueList definitions;
    EXPECT_FALSE(velisse::ShowSkinColorMask(nullptr, target.get(), &values, &definitions));
    EXPECT_FALSE(velisse::ShowSkinColorMask(source.get(), target.get(), nullptr, &definitions));
    // No 'vlSh' among the definitions: no range, no overlay.
    EXPECT_FALSE(velisse::ShowSkinColorMask(source.get(), target.get(), &values, &definitions));
    EXPECT_EQ(target->GetTile(0)->pixels[0], 7);
}

}  // namespace
