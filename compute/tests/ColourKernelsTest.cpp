#include "compute/ColourKernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "compute/YccPixel.h"
#include "compute/tests/LayoutFixture.h"

namespace qv::filter::generic {
namespace {

using test::LayoutCase;
using test::LayoutRow;
using test::Sample4;
using test::Ycc;

std::vector<Ycc> ToYcc(const LayoutCase& layout, const std::vector<Sample4>& pixels) {
    const LayoutRow row(layout, pixels);
    std::vector<Ycc> out(pixels.size(), Ycc{{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}});
    EXPECT_TRUE(
        ConvertRowToYcc(layout.format, row.data(), row.planeBytes(), row.width(), &out[0].w[0]));
    return out;
}

Ycc OneToYcc(int32_t format, const std::vector<uint16_t>& words) {
    Ycc out{{0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA}};
    EXPECT_TRUE(
        ConvertRowToYcc(format, reinterpret_cast<const uint8_t*>(words.data()), 0, 1, out.w));
    return out;
}

// Every RGB layout, holding (R, G, B, A) = (200, 100, 50, 128) in 8 bits or the same
// colour x 256 with alpha 40000 in 16 bits. The colour is the same at both depths because
// 8-bit samples enter the matrix multiplied by 256:
//   Y  = (1645 x 51200 + 3226 x 25600 + 627 x 12800) >> 13 = 174835200 >> 13 = 21342
//   Cr = (2810 x 51200 - 2355 x 25600 - 454 x 12800) >> 13 = 77772800 >> 13  = 9493
//   Cb = (2810 x 12800 - 947 x 51200 - 1862 x 25600) >> 13 = -60185600 >> 13 = -7347
// Alpha word: 8-bit (128 x 257) >> 1 = 16448, 16-bit 40000 >> 1 = 20000, none 32767.
TEST(ConvertRowToYcc, EveryLayoutReadsItsChannelOrderAndAlpha) {
    for (const LayoutCase& layout : test::AllRgbLayouts()) {
        SCOPED_TRACE(layout.format);
        const bool wide = layout.bytesPerSample == 2;
        const Sample4 colour =
            wide ? Sample4{51200, 25600, 12800, 40000} : Sample4{200, 100, 50, 128};
        const uint16_t alpha = !test::HasAlpha(layout) ? 32767 : wide ? 20000 : 16448;
        const Ycc expected{{21342, alpha, 9493, static_cast<uint16_t>(-7347)}};
        EXPECT_EQ(ToYcc(layout, {colour, colour})[1], expected);
    }
}

// Hand values: white 8-bit 65280 x 5498 >> 13 = 43812, 16-bit 65535 x 5498 >> 13 = 43983;
// the Cr and Cb rows sum to 1, so grey v gives v >> 13 = 7 for white at either depth.
// Red 65535: Y 107805075 >> 13 = 13159, Cr 184153350 >> 13 = 22479,
// Cb -62061645 >> 13 = -7576 (arithmetic shift rounds down).
TEST(ConvertRowToYcc, WhiteBlackAndRedGiveTheStatedWorkingPixels) {
    const LayoutCase rgb8{0x502, 1, false, "RGB"};
    const LayoutCase rgb16{0x90a, 2, false, "RGB"};
    const LayoutCase argb8{0x1504, 1, false, "ARGB"};
    const LayoutCase rgba16{0x190d, 2, false, "RGBA"};
    EXPECT_EQ(ToYcc(rgb8, {{255, 255, 255, 0}})[0], (Ycc{{43812, 32767, 7, 7}}));
    EXPECT_EQ(ToYcc(rgb8, {{0, 0, 0, 0}})[0], (Ycc{{0, 32767, 0, 0}}));
    EXPECT_EQ(ToYcc(rgb16, {{65535, 65535, 65535, 0}})[0], (Ycc{{43983, 32767, 7, 7}}));
    EXPECT_EQ(ToYcc(rgb16, {{65535, 0, 0, 0}})[0],
              (Ycc{{13159, 32767, 22479, static_cast<uint16_t>(-7576)}}));
    EXPECT_EQ(ToYcc(argb8, {{0, 0, 0, 128}})[0].w[1], 16448);  // (128 x 257) >> 1
    EXPECT_EQ(ToYcc(rgba16, {{0, 0, 0, 65535}})[0].w[1], 32767);
}

// A working-pixel source is read as R, G, B with a signed R: R = -1000 gives
// Y = -1645000 >> 13 = -201 (word 0 201, sign bit set), Cr = -2810000 >> 13 = -344,
// Cb = 947000 >> 13 = 115. Its alpha bits 0-14 are kept.
TEST(ConvertRowToYcc, WorkingPixelSourceKeepsSignAndAlpha) {
    const Ycc out = OneToYcc(kYccFormat, {1000, 0x8000 | 1234, 0, 0});
    EXPECT_EQ(out, (Ycc{{201, 0x8000 | 1234, static_cast<uint16_t>(-344), 115}}));
    // A positive result clears the sign: R = 1000 gives Y 200.
    EXPECT_EQ(OneToYcc(kYccFormat, {1000, 1234, 0, 0}).w[0], 200);
    EXPECT_EQ(OneToYcc(kYccFormat, {1000, 1234, 0, 0}).w[1], 1234);
}

// Grey masks and luma images convert as R = G = B. Grey 128 (8-bit) and 32768 (16-bit):
// Y = 32768 x 5498 >> 13 = 21992, Cr = Cb = 32768 >> 13 = 4, opaque.
TEST(ConvertRowToYcc, GreyLayoutsConvertAsEqualChannels) {
    for (const LayoutCase& layout : test::GreyLayouts()) {
        SCOPED_TRACE(layout.format);
        const int32_t v = layout.bytesPerSample == 2 ? 32768 : 128;
        EXPECT_EQ(ToYcc(layout, {{v, v, v, 0}})[0], (Ycc{{21992, 32767, 4, 4}}));
    }
}

TEST(ConvertRowToYcc, UnknownFormatOrEmptyWidthWritesNothing) {
    const std::vector<uint8_t> src(64, 0x40);
    for (int32_t format : {-1, 0, 0x412, 0x4015, 0x4017, 0x500}) {
        Ycc out{{1, 2, 3, 4}};
        EXPECT_FALSE(ConvertRowToYcc(format, src.data(), 0, 1, out.w));
        EXPECT_EQ(out, (Ycc{{1, 2, 3, 4}}));
    }
    Ycc out{{1, 2, 3, 4}};
    EXPECT_TRUE(ConvertRowToYcc(0x502, src.data(), 0, 0, out.w));
    EXPECT_EQ(out, (Ycc{{1, 2, 3, 4}}));
}

// Widths around the vector length, so that both the vectorised body and its scalar tail
// run: every pixel must equal the conversion of that pixel alone.
TEST(ConvertRowToYcc, RowsOfAnyWidthMatchPixelByPixel) {
    for (const LayoutCase& layout : test::AllRgbLayouts()) {
        for (int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67}) {
            SCOPED_TRACE(testing::Message() << layout.format << " width " << width);
            const int32_t full = layout.bytesPerSample == 2 ? 65535 : 255;
            std::vector<Sample4> pixels;
            uint32_t seed = 12345u + static_cast<uint32_t>(width);
            for (int x = 0; x < width; ++x) {
                const auto next = [&] {
                    seed = seed * 1103515245u + 12345u;
                    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(full + 1));
                };
                pixels.push_back({next(), next(), next(), next()});
            }
            const std::vector<Ycc> row = ToYcc(layout, pixels);
            for (int x = 0; x < width; ++x) {
                EXPECT_EQ(row[static_cast<size_t>(x)],
                          ToYcc(layout, {pixels[static_cast<size_t>(x)]})[0]);
            }
        }
    }
}

std::vector<uint8_t> ToBgr(const LayoutCase& layout, const std::vector<Sample4>& pixels) {
    const LayoutRow row(layout, pixels);
    std::vector<uint8_t> out(pixels.size() * 3, 0xAA);
    EXPECT_TRUE(
        ConvertRowToBgr24(layout.format, row.data(), row.planeBytes(), row.width(), out.data()));
    return out;
}

// RGB layouts copy 8-bit channels and give the high byte of 16-bit ones (0x12FF -> 0x12);
// alpha is dropped.
TEST(ConvertRowToBgr24, EveryLayoutGivesBlueGreenRed) {
    for (const LayoutCase& layout : test::AllRgbLayouts()) {
        SCOPED_TRACE(layout.format);
        const Sample4 colour = layout.bytesPerSample == 2 ? Sample4{0x12FF, 0x3400, 0x56AB, 9}
                                                          : Sample4{0x12, 0x34, 0x56, 9};
        EXPECT_EQ(ToBgr(layout, {colour, colour}),
                  (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x56, 0x34, 0x12}));
    }
    for (const LayoutCase& layout : test::GreyLayouts()) {
        SCOPED_TRACE(layout.format);
        const int32_t v = layout.bytesPerSample == 2 ? 0x12FF : 0x12;
        EXPECT_EQ(ToBgr(layout, {{v, v, v, 0}}), (std::vector<uint8_t>{0x12, 0x12, 0x12}));
    }
}

std::vector<uint8_t> YccToBgr(const Ycc& pixel) {
    std::vector<uint8_t> out(3, 0xAA);
    EXPECT_TRUE(
        ConvertRowToBgr24(kYccFormat, reinterpret_cast<const uint8_t*>(pixel.w), 0, 1, out.data()));
    return out;
}

// {43983, 32767, 7, 7}: Y' = 1526 x 43983 = 67118058; R' = Y' + 2092 x 7 gives
// (R' >> 10) + 2 = 65561, clamped to 65535 -> 255; G' and B' likewise.
// Red {13159, -, 22479, -7576}: R' = 20080634 + 47026068 = 67106702 -> 65533 + 2 -> 255;
// G' = 20080634 - 23962614 + 3909216 = 27236 -> 26 -> 0; B' = 49690 -> 48 + 0 -> 0.
// Grey 128 -> {21992, 32767, 4, 4} -> R' = 33568160 -> 32781 + 2 = 32783 -> 128,
// G' = 33553464 -> 32767 + 2 -> 128, B' = 33570368 -> 32783 + 2 -> 128.
TEST(ConvertRowToBgr24, WorkingPixelsGoBackThroughTheInverseMatrix) {
    EXPECT_EQ(YccToBgr(Ycc{{43983, 32767, 7, 7}}), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(YccToBgr(Ycc{{13159, 32767, 22479, static_cast<uint16_t>(-7576)}}),
              (std::vector<uint8_t>{0, 0, 255}));
    const Ycc grey = ToYcc({0x502, 1, false, "RGB"}, {{128, 128, 128, 0}})[0];
    EXPECT_EQ(YccToBgr(grey), (std::vector<uint8_t>{128, 128, 128}));
    // A negative first component clamps to black.
    EXPECT_EQ(YccToBgr(Ycc{{20000, 0x8000, 0, 0}}), (std::vector<uint8_t>{0, 0, 0}));
}

// The inverse drops the matrix's small cross terms, so a grey level comes back within one
// step (128 exactly, above), never further.
TEST(ConvertRowToBgr24, GreyLevelsComeBackWithinOneStep) {
    for (int32_t v = 0; v < 256; ++v) {
        const Ycc ycc = ToYcc({0x502, 1, false, "RGB"}, {{v, v, v, 0}})[0];
        for (uint8_t channel : YccToBgr(ycc)) {
            EXPECT_LE(std::abs(channel - v), 1) << v;
        }
    }
}

TEST(ConvertRowToBgr24, UnknownFormatWritesNothing) {
    const std::vector<uint8_t> src(64, 0x40);
    std::vector<uint8_t> out(3, 7);
    EXPECT_FALSE(ConvertRowToBgr24(0x4016, src.data(), 0, 1, out.data()));
    EXPECT_EQ(out, (std::vector<uint8_t>{7, 7, 7}));
}

}  // namespace
}  // namespace qv::filter::generic
