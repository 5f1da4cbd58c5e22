#include "compute/ScaleKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "compute/ColourKernels.h"
#include "compute/YccPixel.h"
#include "compute/tests/LayoutFixture.h"

namespace qv::filter::generic {
namespace {

using test::LayoutCase;
using test::LayoutRow;
using test::Sample4;
using test::Ycc;

using Entry = std::array<int32_t, 4>;

std::vector<Entry> SumsOf(const LayoutCase& layout, const std::vector<Sample4>& pixels,
                          int32_t entries) {
    const LayoutRow row(layout, pixels);
    std::vector<Entry> sums(static_cast<size_t>(entries) + 1, Entry{-7, -7, -7, -7});
    EXPECT_TRUE(ReduceRowSums(layout.format, row.data(), row.planeBytes(), row.width(), entries,
                              sums[0].data()));
    EXPECT_EQ(sums.back(), (Entry{-7, -7, -7, -7})) << "wrote past its entries";
    sums.pop_back();
    return sums;
}

const LayoutCase kRgb8{0x502, 1, false, "RGB"};

// A 5-pixel row (R = 1, 2, 4, 8, 16) reduced to width 3 with the even flag 0 writes four
// entries: 2 p0 + p1, p1 + p2 + p3, p3 + 2 p4, 3 p4. Without alpha the fourth sum is
// 3 x 255.
TEST(ReduceRowSums, OddWidthSumsThreeColumnsPerEntryWithRepeatedEdges) {
    const std::vector<Sample4> row = {
        {1, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}, {16, 0, 0, 0}};
    EXPECT_EQ(
        SumsOf(kRgb8, row, 4),
        (std::vector<Entry>{{4, 0, 0, 765}, {14, 0, 0, 765}, {40, 0, 0, 765}, {48, 0, 0, 765}}));
}

// Widths 1 to 4, each with the entry count a pyramid level asks for (even flag 0 adds one):
// every column index is clamped to the row.
TEST(ReduceRowSums, NarrowRowsClampEveryColumn) {
    const std::vector<Sample4> row = {{1, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}};
    struct Case {
        int width;
        int entries;
        std::vector<int32_t> r;  // sum 0 of each entry
    };
    const Case cases[] = {
        {1, 2, {3, 3}},       // 3 p0 twice
        {2, 1, {4}},          // 2 p0 + p1 (even: one entry)
        {3, 3, {4, 10, 12}},  // 2 p0 + p1, p1 + 2 p2, 3 p2
        {4, 2, {4, 14}},      // 2 p0 + p1, p1 + p2 + p3
        {4, 3, {4, 14, 24}},  // ... and 3 p3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<Sample4> pixels(row.begin(), row.begin() + c.width);
        std::vector<int32_t> r;
        for (const Entry& e : SumsOf(kRgb8, pixels, c.entries)) {
            r.push_back(e[0]);
        }
        EXPECT_EQ(r, c.r);
    }
}

// The raw alpha summed per layout: the sample, the full scale without alpha (3 x 65535 for
// 16 bits), and twice the alpha word for working pixels.
TEST(ReduceRowSums, AlphaSumsFollowTheLayout) {
    const LayoutCase argb8{0x1504, 1, false, "ARGB"};
    const LayoutCase rgb16{0x90a, 2, false, "RGB"};
    EXPECT_EQ(SumsOf(argb8, {{0, 0, 0, 10}, {0, 0, 0, 20}}, 1)[0][3], 40);  // 2 x 10 + 20
    EXPECT_EQ(SumsOf(rgb16, {{0, 0, 0, 0}, {0, 0, 0, 0}}, 1)[0][3], 196605);
    // Working pixels: Y -1000 (sign bit), Cr -5, Cb 6, alpha 32767 -> twice the alpha 65534.
    const uint16_t pixel[8] = {1000, 0x8000 | 32767, static_cast<uint16_t>(-5), 6,
                               1000, 0x8000 | 32767, static_cast<uint16_t>(-5), 6};
    Entry e{};
    ASSERT_TRUE(
        ReduceRowSums(kYccFormat, reinterpret_cast<const uint8_t*>(pixel), 0, 2, 1, e.data()));
    EXPECT_EQ(e, (Entry{-3000, -15, 18, 3 * 65534}));
}

TEST(ReduceRowSums, UnknownFormatWritesNothing) {
    const std::vector<uint8_t> src(64, 1);
    Entry e{-7, -7, -7, -7};
    EXPECT_FALSE(ReduceRowSums(0x4016, src.data(), 0, 4, 1, e.data()));
    EXPECT_EQ(e, (Entry{-7, -7, -7, -7}));
}

// Widths around the vector length: every entry equals its definition, min-clamped columns
// 2k - 1, 2k, 2k + 1 (column 0 twice for the first entry).
TEST(ReduceRowSums, AnyWidthMatchesTheClampedDefinition) {
    for (int width = 1; width <= 40; ++width) {
        for (int entries : {(width + 1) / 2, (width + 1) / 2 + 1}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " entries " << entries);
            std::vector<Sample4> pixels;
            for (int x = 0; x < width; ++x) {
                pixels.push_back({x * 7 % 256, x * 13 % 256, x * 29 % 256, 0});
            }
            const std::vector<Entry> sums = SumsOf(kRgb8, pixels, entries);
            for (int k = 0; k < entries; ++k) {
                const int m = std::min(2 * k, width - 1);
                const int r = std::min(m + 1, width - 1);
                const int l = k == 0 ? 0 : std::min(2 * k - 1, width - 1);
                EXPECT_EQ(sums[static_cast<size_t>(k)][1], pixels[static_cast<size_t>(l)].g +
                                                               pixels[static_cast<size_t>(m)].g +
                                                               pixels[static_cast<size_t>(r)].g);
            }
        }
    }
}

// Which scratch rows make destination row a: {first, second, third}.
TEST(ReduceRowsFor, PicksThreeRowsWithTheEdgeRules) {
    struct Case {
        int a, srcHeight, dstHeight;
        ReduceRows rows;
    };
    const Case cases[] = {
        {0, 4, 3, {0, 0, 1}},  // S(1) + 2 S(0)
        {1, 4, 3, {1, 2, 3}},  // S(1) + S(2) + S(3)
        {2, 4, 3, {3, 3, 3}},  // last row: S(4) does not exist, so 3 S(3)
        {2, 5, 3, {3, 3, 4}},  // odd height: S(4) + 2 S(3)
        {0, 1, 1, {0, 0, 0}},  // one row: 3 S(0)
        {1, 2, 2, {1, 1, 1}},  // two rows: the last destination row is 3 S(1)
        {1, 3, 3, {1, 2, 2}},  // 2a = H - 1: S(2a + 1) is S(2a)
        {50, 100, 51, {99, 99, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " of " << c.srcHeight);
        const ReduceRows rows = ReduceRowsFor(c.a, c.srcHeight, c.dstHeight);
        EXPECT_EQ(rows.first, c.rows.first);
        EXPECT_EQ(rows.second, c.rows.second);
        EXPECT_EQ(rows.third, c.rows.third);
    }
}

Ycc Reduced(ReduceSource source, const Entry& a, const Entry& b, const Entry& c) {
    Ycc out{};
    ReduceRowsToYcc(source, a.data(), b.data(), c.data(), 1, out.w);
    return out;
}

Ycc YccOfRgb8(int32_t r, int32_t g, int32_t b) {
    Ycc out{};
    const uint8_t rgb[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                            static_cast<uint8_t>(b)};
    EXPECT_TRUE(ConvertRowToYcc(0x502, rgb, 0, 1, out.w));
    return out;
}

// The 4 x 4 source with R = 10 x column + 40 x row reduced to 2 x 3 (even flag 1): row sums
// S(y) = {120 y + 10, 120 y + 60}; T / 9 + 0.5 truncated gives the R means
// 150 -> 17, 300 -> 33 / 750 -> 83, 900 -> 100 / 1110 -> 123, 1260 -> 140.
TEST(ReduceRowsToYcc, FourByFourMeansAreTheNinePixelAverages) {
    const auto s = [](int y, int k) { return Entry{120 * y + (k == 0 ? 10 : 60), 0, 0, 765}; };
    const int32_t means[3][2] = {{17, 33}, {83, 100}, {123, 140}};
    for (int a = 0; a < 3; ++a) {
        const ReduceRows rows = ReduceRowsFor(a, 4, 3);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << "row " << a << " column " << k);
            const Ycc out =
                Reduced(ReduceSource::kRgb8, s(rows.first, k), s(rows.second, k), s(rows.third, k));
            EXPECT_EQ(out, YccOfRgb8(means[a][k], 0, 0));
            EXPECT_EQ(out.w[1], 32767);  // 9 x 255 / 9 = 255 -> min(255 x 257, 65535) >> 1
        }
    }
    // Mean 17 itself: Y = 4352 x 1645 >> 13 = 873, Cr = 4352 x 2810 >> 13 = 1492,
    // Cb = -4352 x 947 >> 13 = -504.
    EXPECT_EQ(YccOfRgb8(17, 0, 0), (Ycc{{873, 32767, 1492, static_cast<uint16_t>(-504)}}));
}

// The mean is T / 9 + 0.5 in single precision, truncated toward zero, also for negative
// totals of working pixels: -9 -> -0.5 -> 0, -14 -> -1.06 -> -1, -13 -> -0.94 -> 0.
TEST(ReduceRowsToYcc, WorkingPixelMeansTruncateTowardZero) {
    const Entry zero{0, 0, 0, 0};
    EXPECT_EQ(Reduced(ReduceSource::kYcc, {-9, -14, -13, 0}, zero, zero),
              (Ycc{{0, 0, static_cast<uint16_t>(-1), 0}}));
    // -900 / 9 + 0.5 = -99.5 -> -99 (the half rounds toward zero for negative means), 900 ->
    // 100; twice the alpha 65534 in each of 9 pixels -> 65534 >> 1.
    EXPECT_EQ(Reduced(ReduceSource::kYcc, {-900, 900, 0, 9 * 65534}, zero, zero),
              (Ycc{{99, 0x8000 | 32767, 100, 0}}));
}

// 16-bit sums: white 9 x 65535 gives {43983, 32767, 7, 7}; alpha is the mean >> 1.
TEST(ReduceRowsToYcc, SixteenBitMeansUseTheSixteenBitMatrix) {
    const Entry white{3 * 65535, 3 * 65535, 3 * 65535, 3 * 40000};
    EXPECT_EQ(Reduced(ReduceSource::kRgb16, white, white, white), (Ycc{{43983, 20000, 7, 7}}));
    // 8-bit alpha: min(mean x 257, 65535) >> 1, 128 -> 16448.
    const Entry half{0, 0, 0, 3 * 128};
    EXPECT_EQ(Reduced(ReduceSource::kRgb8, half, half, half).w[1], 16448);
}

// A constant colour of any layout reduces to itself: every total is 9 x the value.
TEST(ReduceRowsToYcc, ConstantColourReducesToItself) {
    for (const LayoutCase& layout : test::AllRgbLayouts()) {
        SCOPED_TRACE(layout.format);
        const bool wide = layout.bytesPerSample == 2;
        const Sample4 c = wide ? Sample4{51200, 25600, 12800, 40000} : Sample4{200, 100, 50, 128};
        const std::vector<Sample4> pixels(7, c);
        const std::vector<Entry> sums = SumsOf(layout, pixels, 5);
        std::vector<Ycc> out(5);
        ReduceRowsToYcc(wide ? ReduceSource::kRgb16 : ReduceSource::kRgb8, sums[0].data(),
                        sums[0].data(), sums[0].data(), 5, out[0].w);
        Ycc expected{};
        const LayoutRow one(layout, {c});
        ASSERT_TRUE(ConvertRowToYcc(layout.format, one.data(), one.planeBytes(), 1, expected.w));
        for (const Ycc& p : out) {
            EXPECT_EQ(p, expected);
        }
    }
}

// One row of working pixels with the given signed Y (Cr = Y / 2, Cb = -Y, opaque).
std::vector<uint16_t> YccRow(const std::vector<int32_t>& ys) {
    std::vector<uint16_t> row(ys.size() * 4);
    for (size_t x = 0; x < ys.size(); ++x) {
        StoreYcc(&row[x * 4], ys[x], ys[x] / 2, -ys[x], 32767);
    }
    return row;
}

struct Enlarged {
    std::vector<Entry> scratch;
    std::vector<Ycc> row;
};

Enlarged Enlarge(const std::vector<int32_t>& ys, bool linear, int32_t dstWidth) {
    const std::vector<uint16_t> src = YccRow(ys);
    Enlarged out{std::vector<Entry>(static_cast<size_t>(dstWidth)),
                 std::vector<Ycc>(static_cast<size_t>(dstWidth))};
    EnlargeRow(src.data(), static_cast<int32_t>(ys.size()), linear, dstWidth, out.scratch[0].data(),
               out.row[0].w);
    return out;
}

// Cubic taps (-1, 9, 9, -1) / 16 at column 2x + 1: 0, 0, 100, 100 gives
// 4 x (9 x 100 - 100) = 3200 -> 3200 / 64 = 50; 0, 100, 0, 0 gives 4 x 900 = 3600 -> 56.
TEST(EnlargeRow, CubicTapsBetweenFourColumns) {
    EXPECT_EQ(Enlarge({0, 0, 100, 100}, false, 8).row[3].w[0], 50);
    EXPECT_EQ(Enlarge({0, 0, 100, 100}, false, 8).scratch[3][0], 3200);
    EXPECT_EQ(Enlarge({0, 100, 0, 0}, false, 8).row[3].w[0], 56);
    // Linear mode: (64 x 0 + 64 x 100) / 2 = 3200 -> 50 for the same column.
    EXPECT_EQ(Enlarge({0, 100, 0, 0}, true, 8).row[3].w[0], 50);
}

// Even columns copy the source pixel (scratch 64 x value); the first odd column and the
// ones before the last are linear; the last odd column copies the last pixel.
TEST(EnlargeRow, EdgesAreLinearOrCopied) {
    const Enlarged e = Enlarge({10, 20, 30, 40}, false, 8);
    std::vector<int32_t> y;
    for (const Ycc& p : e.row) {
        y.push_back(p.w[0]);
    }
    // Column 3 (x = 1) is cubic: 4 x (9 x 50 - 10 - 40) = 1600 -> 25, a line stays straight;
    // columns 1 and 5 (x = 0 and x = 2, outside 1 .. W - 3) are linear; column 7 copies.
    EXPECT_EQ(y, (std::vector<int32_t>{10, 15, 20, 25, 30, 35, 40, 40}));
    EXPECT_EQ(e.scratch[0], (Entry{640, 320, -640, 65534 * 64}));
    EXPECT_EQ(e.row[1], (Ycc{{15, 32767, 7, static_cast<uint16_t>(-15)}}));
}

TEST(EnlargeRow, OnePixelWideSourceFillsBothColumns) {
    const Enlarged e = Enlarge({77}, false, 2);
    EXPECT_EQ(e.row[0], e.row[1]);
    EXPECT_EQ(e.row[0].w[0], 77);
}

// Bit 15 of word 1 with word 0 = 0: the copy clears it (the sign of zero is not kept).
TEST(EnlargeRow, ZeroKeepsNoSign) {
    const uint16_t src[4] = {0, 0x8000 | 100, 0, 0};
    Entry scratch[2];
    Ycc dst[2];
    EnlargeRow(src, 1, false, 2, scratch[0].data(), dst[0].w);
    EXPECT_EQ(dst[0], (Ycc{{0, 100, 0, 0}}));
}

Ycc Between(EnlargeTaps taps, const Entry& m2, const Entry& a, const Entry& b, const Entry& p2) {
    Ycc out{};
    EnlargeRowsBetween(taps, m2.data(), a.data(), b.data(), p2.data(), 1, out.w);
    return out;
}

// Stage 2 on scratch values (64 x pixel values): cubic (9 (R0 + R2) - Rm2 - R4) x 8 / 8192:
// Y 0, 6400, 6400, 0 -> 115200 x 8 / 8192 = 112.5 -> 112; Cr 9 x -1280 x 8 / 8192 = -11.25
// -> -11; Cb 9216 / 8192 -> 1; twice the alpha 9 x 8388352 x 8 / 8192 = 73725.75 -> 73725,
// >> 1 = 36862, low 15 bits 4094 (the overshoot wraps). Linear (R0 + R2) / 128, copy R0 / 64.
TEST(EnlargeRowsBetween, OddRowTaps) {
    const Entry zero{0, 0, 0, 0};
    const Entry y100{6400, -640, 64, 64 * 65534};
    EXPECT_EQ(Between(EnlargeTaps::kCubic, zero, y100, y100, zero),
              (Ycc{{112, 4094, static_cast<uint16_t>(-11), 1}}));
    EXPECT_EQ(Between(EnlargeTaps::kLinear, zero, y100, zero, zero),
              (Ycc{{50, 16383, static_cast<uint16_t>(-5), 0}}));
    EXPECT_EQ(Between(EnlargeTaps::kCopy, zero, y100, zero, zero),
              (Ycc{{100, 32767, static_cast<uint16_t>(-10), 1}}));
    // Overshoot: 0, 0, 6400, 6400 around a step gives (9 x 6400 - 6400) x 8 / 8192 = 50, and
    // 6400, 0, 0, 0 gives -6400 x 8 / 8192 = -6 (sign bit set, not clamped to 0).
    EXPECT_EQ(Between(EnlargeTaps::kCubic, y100, zero, zero, zero).w[0], 6);
    EXPECT_EQ(Between(EnlargeTaps::kCubic, y100, zero, zero, zero).w[1] & 0x8000, 0x8000);
}

}  // namespace
}  // namespace qv::filter::generic
