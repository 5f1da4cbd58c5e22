// The baseline and the AVX2 build of every row function give the same bytes, over every
// layout and widths around both vector lengths (so vector bodies and scalar tails run).

#include "foundation/RowPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "compute/ColourKernels.h"
#include "compute/GaussianKernels.h"
#include "compute/ScaleKernels.h"
#include "compute/YccPixel.h"
#include "compute/tests/LayoutFixture.h"

namespace qv::filter::generic {
namespace {

using test::LayoutCase;
using test::LayoutRow;
using test::Sample4;

// The lengths 8, 16 and 32 each come with neighbours one below and one above, so a row can end
// exactly on a vector boundary or leave a remainder. Widths 1 to 3 reach the clamped edge columns.
const int kWidths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 65, 100};

// Mixes the bits of a counter so the test data looks random yet is identical on each run. The
// arithmetic is unsigned, so the multiplications wrap with defined results; 0 maps to 0.
uint32_t Hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    return v ^ (v >> 16);
}

// Runs `output` (which fills the returned bytes) once with each build and expects the same
// bytes. Restores the default build afterwards.
void ExpectSameBytes(const std::function<std::vector<uint8_t>()>& output) {
    EnableWidePath(false);
    const std::vector<uint8_t> baseline = output();
    EnableWidePath(true);
    // Without this check a switch that did not take effect would compare the baseline with itself
    // and pass.
    ASSERT_TRUE(WidePathEnabled());
    // The callback runs a second time here, so it must build its buffers anew and leave its inputs
    // unchanged.
    EXPECT_EQ(output(), baseline);
}

template <typename T>
std::vector<uint8_t> AsBytes(const std::vector<T>& v) {
    std::vector<uint8_t> bytes(v.size() * sizeof(T));
    std::memcpy(bytes.data(), v.data(), bytes.size());
    return bytes;
}

class RowPathTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so the wide build is not called on
    // a processor that lacks its instructions.
    void SetUp() override {
        if (!WidePathAvailable()) {
            GTEST_SKIP() << "this processor has no AVX2: only the baseline build runs";
        }
    }
    // The selected build outlasts a test, so it is set again here in case a test ended while the
    // baseline was active.
    void TearDown() override { EnableWidePath(true); }
};

// Samples cover 0 to full inclusive: the remainder is taken by full + 1, so 255 gives 256 possible
// values. Each channel hashes its own offset from the pixel's hash.
std::vector<Sample4> RandomPixels(int width, int32_t full, uint32_t seed) {
    std::vector<Sample4> pixels;
    for (int x = 0; x < width; ++x) {
        const uint32_t h = Hash(seed * 7919u + static_cast<uint32_t>(x));
        const auto s = [&](int c) {
            return static_cast<int32_t>(Hash(h + static_cast<uint32_t>(c)) %
                                        static_cast<uint32_t>(full + 1));
        };
        pixels.push_back({s(0), s(1), s(2), s(3)});
    }
    return pixels;
}

// Words take any 16-bit value, so the sign in bit 15 of word 1 occurs with arbitrary magnitudes
// and alphas, and the two chroma words can be negative.
std::vector<uint16_t> RandomYcc(int width, uint32_t seed) {
    std::vector<uint16_t> words(static_cast<size_t>(width) * 4);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint16_t>(Hash(seed + static_cast<uint32_t>(i)));
    }
    return words;
}

TEST_F(RowPathTest, LayoutRowFunctionsAgree) {
    std::vector<LayoutCase> layouts = test::AllRgbLayouts();
    layouts.insert(layouts.end(), test::GreyLayouts().begin(), test::GreyLayouts().end());
    for (const LayoutCase& layout : layouts) {
        for (int width : kWidths) {
            SCOPED_TRACE(testing::Message() << layout.format << " width " << width);
            // The width doubles as the seed, so a failing case can be reproduced from the layout
            // and width in the trace.
            const LayoutRow row(
                layout, RandomPixels(width, layout.bytesPerSample == 2 ? 65535 : 255, width));
            const auto f = layout.format;
            ExpectSameBytes([&] {
                std::vector<uint16_t> out(static_cast<size_t>(width) * 4);
                ConvertRowToYcc(f, row.data(), row.planeBytes(), width, out.data());
                return AsBytes(out);
            });
            ExpectSameBytes([&] {
                std::vector<uint8_t> out(static_cast<size_t>(width) * 3);
                ConvertRowToBgr24(f, row.data(), row.planeBytes(), width, out.data());
                return out;
            });
            ExpectSameBytes([&] {
                // One entry more than half the width, rounded up, so the last entry lies wholly
                // past the row and repeats the edge column: width 5 gives 4 entries, the last
                // being three times pixel 4.
                const int entries = (width + 1) / 2 + 1;
                std::vector<int32_t> out(static_cast<size_t>(entries) * 4);
                ReduceRowSums(f, row.data(), row.planeBytes(), width, entries, out.data());
                return AsBytes(out);
            });
            ExpectSameBytes([&] {
                std::vector<float> out(static_cast<size_t>(width));
                LumaRow(f, row.data(), row.planeBytes(), width, out.data());
                return AsBytes(out);
            });
        }
    }
}

TEST_F(RowPathTest, WorkingPixelRowFunctionsAgree) {
    for (int width : kWidths) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const std::vector<uint16_t> ycc = RandomYcc(width, static_cast<uint32_t>(width));
        const auto* bytes = reinterpret_cast<const uint8_t*>(ycc.data());
        ExpectSameBytes([&] {
            std::vector<uint16_t> out(ycc.size());
            ConvertRowToYcc(kYccFormat, bytes, 0, width, out.data());
            return AsBytes(out);
        });
        ExpectSameBytes([&] {
            std::vector<uint8_t> out(static_cast<size_t>(width) * 3);
            ConvertRowToBgr24(kYccFormat, bytes, 0, width, out.data());
            return out;
        });
        ExpectSameBytes([&] {
            std::vector<float> a(static_cast<size_t>(width)), b(a.size());
            SignedLumaRow(ycc.data(), width, a.data());
            LumaRow(kYccFormat, bytes, 0, width, b.data());
            // Both luma rows are joined so that one comparison covers them.
            a.insert(a.end(), b.begin(), b.end());
            return AsBytes(a);
        });
        for (bool linear : {false, true}) {
            ExpectSameBytes([&] {
                std::vector<int32_t> scratch(static_cast<size_t>(2 * width) * 4);
                std::vector<uint16_t> out(static_cast<size_t>(2 * width) * 4);
                EnlargeRow(ycc.data(), width, linear, 2 * width, scratch.data(), out.data());
                // The scratch row is compared too, because the 16-bit pixels hide small
                // differences: scratch values 3200 and 3201 both become 50 after division by 64.
                std::vector<uint8_t> all = AsBytes(scratch);
                const std::vector<uint8_t> pixels = AsBytes(out);
                all.insert(all.end(), pixels.begin(), pixels.end());
                return all;
            });
        }
    }
}

// Scratch sums in the ranges the halving and the doubling produce.
std::vector<int32_t> RandomSums(int width, int32_t low, int32_t high, uint32_t seed) {
    // Both bounds are included, and high - low + 1 must fit in int32_t. Entry i hashes seed + i,
    // so with equal bounds, seeds one apart give the same sequence shifted by one.
    std::vector<int32_t> sums(static_cast<size_t>(width) * 4);
    for (size_t i = 0; i < sums.size(); ++i) {
        sums[i] = low + static_cast<int32_t>(Hash(seed + static_cast<uint32_t>(i)) %
                                             static_cast<uint32_t>(high - low + 1));
    }
    return sums;
}

TEST_F(RowPathTest, ScratchRowFunctionsAgree) {
    for (int width : kWidths) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        for (ReduceSource source : {ReduceSource::kRgb8, ReduceSource::kRgb16}) {
            // The largest sum of three full-scale columns: 765 for 8 bits, 196605 for 16 bits.
            const int32_t full = source == ReduceSource::kRgb8 ? 3 * 255 : 3 * 65535;
            const auto a = RandomSums(width, 0, full, 1), b = RandomSums(width, 0, full, 2),
                       c = RandomSums(width, 0, full, 3);
            ExpectSameBytes([&] {
                std::vector<uint16_t> out(static_cast<size_t>(width) * 4);
                ReduceRowsToYcc(source, a.data(), b.data(), c.data(), width, out.data());
                return AsBytes(out);
            });
        }
        // Working pixels have signed sums, which must truncate toward zero in both builds: -14 / 9
        // + 0.5 is -1.06 and gives -1. The bound 3 * 65534 is three times the doubled opaque
        // alpha, 2 * 32767.
        const auto a = RandomSums(width, -3 * 65535, 3 * 65535, 4),
                   b = RandomSums(width, -3 * 65535, 3 * 65535, 5),
                   c = RandomSums(width, 0, 3 * 65534, 6);
        ExpectSameBytes([&] {
            std::vector<uint16_t> out(static_cast<size_t>(width) * 4);
            ReduceRowsToYcc(ReduceSource::kYcc, a.data(), b.data(), c.data(), width, out.data());
            return AsBytes(out);
        });
        // Scratch values are 64 times a pixel value. At these limits the cubic total 9 (r0 + r2) -
        // rm2 - r4 reaches 83884800, and 671078400 after the factor 8, which still fits in
        // int32_t.
        const auto r = [&](uint32_t seed) {
            return RandomSums(width, -64 * 65535, 64 * 65535, seed);
        };
        const auto rm2 = r(7), r0 = r(8), r2 = r(9), r4 = r(10);
        // All four rows are passed for each tap set, although linear depends only on r0 and r2,
        // and copy only on r0.
        for (EnlargeTaps taps : {EnlargeTaps::kCubic, EnlargeTaps::kLinear, EnlargeTaps::kCopy}) {
            ExpectSameBytes([&] {
                std::vector<uint16_t> out(static_cast<size_t>(width) * 4);
                EnlargeRowsBetween(taps, rm2.data(), r0.data(), r2.data(), r4.data(), width,
                                   out.data());
                return AsBytes(out);
            });
        }
    }
}

TEST_F(RowPathTest, GaussianRowFunctionsAgree) {
    const double record[4] = {1.0546, -0.5042, 0.0939, 0.3557};
    const GaussianCoefficients c = GaussianCoefficientsOf(record);
    for (int width : kWidths) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<float> rows[4];
        for (int k = 0; k < 4; ++k) {
            for (int x = 0; x < width; ++x) {
                // Gives values from 0 to about 65535.99 in steps of 0.01, so the inputs have
                // fractions for the truncation to drop. The factor 1000 exceeds the largest width,
                // which keeps the hash inputs of the four rows apart.
                rows[k].push_back(
                    static_cast<float>(Hash(static_cast<uint32_t>(k * 1000 + x)) % 6553600) /
                    100.0f);
            }
        }
        ExpectSameBytes([&] {
            // The step writes its result into this row, so each run needs a fresh copy; otherwise
            // the second build would start from the output of the first.
            std::vector<float> row = rows[3];
            BlurRowStep(c, rows[0].data(), rows[1].data(), rows[2].data(), row.data(), 0, width);
            std::vector<uint16_t> out(static_cast<size_t>(width));
            StoreTruncated(row.data(), 0, width, out.data());
            // The float row is compared along with the stored samples, since truncation would hide
            // a difference such as 120.25 against 120.75.
            std::vector<uint8_t> all = AsBytes(row);
            const std::vector<uint8_t> samples = AsBytes(out);
            all.insert(all.end(), samples.begin(), samples.end());
            return all;
        });
    }
}

}  // namespace
}  // namespace qv::filter::generic
