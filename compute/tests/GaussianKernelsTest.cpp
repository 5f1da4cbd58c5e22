#include "compute/GaussianKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compute/YccPixel.h"
#include "compute/tests/LayoutFixture.h"

namespace qv::filter::generic {
namespace {

// Dyadic weights (sum 1) keep every step exact, so hand values compare with ==.
const GaussianCoefficients kDyadic{0.5f, 0.25f, 0.125f, 0.125f};

// Realistic weights: Young and van Vliet's normalised coefficients for sigma 3 (they sum
// to 1; the tests need no more of them).
GaussianCoefficients Sigma3() {
    const double q = 0.98711 * 3.0 - 0.96330;
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
    const double b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
    const double b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
    const double b3 = 0.422205 * q * q * q;
    const double record[4] = {b1 / b0, b2 / b0, b3 / b0, 1.0 - (b1 + b2 + b3) / b0};
    return GaussianCoefficientsOf(record);
}

TEST(GaussianCoefficientsOf, ReadsFourDoublesInOrder) {
    const double record[4] = {0.5, 0.25, 0.125, 0.125};
    const GaussianCoefficients c = GaussianCoefficientsOf(record);
    EXPECT_EQ(c.c1, 0.5f);
    EXPECT_EQ(c.c2, 0.25f);
    EXPECT_EQ(c.c3, 0.125f);
    EXPECT_EQ(c.b, 0.125f);
}

// Row 8, 0, 0 with c1 = 1/2, c2 = 1/4, c3 = 1/8, B = 1/8.
// Forward, the three outputs before x = 0 taken as v0 = 8:
//   w0 = ((1 + 2) + 4) + 1 = 8, w1 = ((1 + 2) + 4) + 0 = 7, w2 = ((1 + 2) + 3.5) + 0 = 6.5.
// Backward, the three outputs after the end taken as w2 = 6.5:
//   z2 = ((0.8125 + 1.625) + 3.25) + 0.8125 = 6.5
//   z1 = ((0.8125 + 1.625) + 3.25) + 0.875 = 6.5625
//   z0 = ((0.8125 + 1.625) + 3.28125) + 1 = 6.71875
TEST(BlurRow, ForwardAndBackwardWithEdgeValues) {
    std::vector<float> row = {8, 0, 0};
    BlurRow(kDyadic, row.data(), 3);
    EXPECT_EQ(row, (std::vector<float>{6.71875f, 6.5625f, 6.5f}));
}

// Width 1: B v + (c1 + c2 + c3) v forward and again backward: v up to rounding.
TEST(BlurRow, OnePixelAndEmptyRows) {
    std::vector<float> one = {1234.0f};
    BlurRow(Sigma3(), one.data(), 1);
    EXPECT_NEAR(one[0], 1234.0f, 1234.0f * 1e-5f);
    std::vector<float> untouched = {5.0f};
    BlurRow(Sigma3(), untouched.data(), 0);
    EXPECT_EQ(untouched[0], 5.0f);
}

// A constant row stays constant (weights sum to 1), at every width around the unrolling.
TEST(BlurRow, ConstantRowStaysConstant) {
    for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 33}) {
        std::vector<float> row(static_cast<size_t>(width), 43983.0f);
        BlurRow(Sigma3(), row.data(), width);
        for (float v : row) {
            EXPECT_NEAR(v, 43983.0f, 0.1f) << width;
        }
    }
}

// The same as the row example, one step per row down a 3-row column: the rows before the
// first are the first row itself.
TEST(BlurRowStep, RowsBeforeTheFirstAreTheFirst) {
    std::vector<float> rows[3] = {{8, 16}, {0, 0}, {0, 0}};
    BlurRowStep(kDyadic, rows[0].data(), rows[0].data(), rows[0].data(), rows[0].data(), 0, 2);
    BlurRowStep(kDyadic, rows[0].data(), rows[0].data(), rows[0].data(), rows[1].data(), 0, 2);
    BlurRowStep(kDyadic, rows[0].data(), rows[0].data(), rows[1].data(), rows[2].data(), 0, 2);
    EXPECT_EQ(rows[0], (std::vector<float>{8, 16}));
    EXPECT_EQ(rows[1], (std::vector<float>{7, 14}));
    EXPECT_EQ(rows[2], (std::vector<float>{6.5f, 13}));
    // Only columns [x0, x1) change.
    std::vector<float> row = {1, 1, 1};
    const std::vector<float> zero = {0, 0, 0};
    BlurRowStep(kDyadic, zero.data(), zero.data(), zero.data(), row.data(), 1, 2);
    EXPECT_EQ(row, (std::vector<float>{1, 0.125f, 1}));
}

// Truncated toward zero, low 16 bits: -0.7 -> 0, 43983.9 -> 43983, -1.5 -> -1 -> 65535.
TEST(StoreTruncated, TruncatesTowardZero) {
    const std::vector<float> row = {-0.7f, 43983.9f, -1.5f, 65535.99f};
    std::vector<uint16_t> out(4, 7);
    StoreTruncated(row.data(), 0, 4, out.data());
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 43983, 65535, 65535}));
}

TEST(SignedLumaRow, SignBitNegates) {
    const uint16_t pixels[8] = {500, 0x8000 | 32767, 0, 0, 500, 32767, 0, 0};
    float out[2];
    SignedLumaRow(pixels, 2, out);
    EXPECT_EQ(out[0], -500.0f);
    EXPECT_EQ(out[1], 500.0f);
}

// Y of the colour matrix for every layout: 8-bit BGR and RGB of the same picture give the
// same row; 16-bit white 43983; a working pixel read as R = -1000 gives Y = -201.
TEST(LumaRow, MatrixLumaForEveryLayout) {
    using test::LayoutCase;
    using test::LayoutRow;
    const std::vector<test::Sample4> picture = {{200, 100, 50, 9}, {1, 2, 3, 4}, {255, 0, 7, 0}};
    std::vector<float> bgr(3), rgb(3);
    const LayoutRow b(LayoutCase{0x501, 1, false, "BGR"}, picture);
    const LayoutRow r(LayoutCase{0x502, 1, false, "RGB"}, picture);
    ASSERT_TRUE(LumaRow(0x501, b.data(), 0, 3, bgr.data()));
    ASSERT_TRUE(LumaRow(0x502, r.data(), 0, 3, rgb.data()));
    EXPECT_EQ(bgr, rgb);
    EXPECT_EQ(rgb[0], 21342.0f);  // 174835200 >> 13, as in the conversion tests
    for (const LayoutCase& layout : test::AllRgbLayouts()) {
        if (layout.bytesPerSample == 2) {
            const LayoutRow white(layout, {{65535, 65535, 65535, 0}});
            float y = 0;
            ASSERT_TRUE(LumaRow(layout.format, white.data(), white.planeBytes(), 1, &y));
            EXPECT_EQ(y, 43983.0f) << layout.format;
        }
    }
    const uint16_t ycc[4] = {1000, 0x8000, 0, 0};
    float y = 0;
    ASSERT_TRUE(LumaRow(kYccFormat, reinterpret_cast<const uint8_t*>(ycc), 0, 1, &y));
    EXPECT_EQ(y, -201.0f);
    // Grey 128 as R = G = B: 32768 x 5498 >> 13 = 21992.
    const uint8_t grey = 128;
    ASSERT_TRUE(LumaRow(0x413, &grey, 0, 1, &y));
    EXPECT_EQ(y, 21992.0f);
    float untouched = 3.0f;
    EXPECT_FALSE(LumaRow(0x4017, &grey, 0, 1, &untouched));
    EXPECT_EQ(untouched, 3.0f);
}

}  // namespace
}  // namespace qv::filter::generic
