// The film-grain blur: its weights, its radius, the two row functions with hand-computed
// values, and both kernels through the launch path (borders, chunk edges, worker counts).

#include "engines/grain/GrainBlurKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "compute/RowKernel.h"
#include "compute/RowPath.h"
#include "compute/YccPixel.h"
#include "compute/tests/ImageFixture.h"
#include "engines/grain/tests/WorkingPixelFixture.h"

namespace kd = qv::filter::processor::kd;
using qv::filter::generic::test::BytesOf;
using qv::filter::generic::test::RowOf;
using qv::filter::generic::test::Workbench;
using qv::parallel::KernelArg;

namespace {

constexpr int32_t kYcc = qv::filter::generic::kYccFormat;

std::vector<int32_t> WeightsFor(int32_t amount) {
    std::vector<int32_t> w;
    EXPECT_TRUE(kd::ComputeBlurWeights(static_cast<float>(amount) / 20.0f, w));
    return w;
}

std::vector<int32_t> Padded(std::vector<int32_t> head) {
    head.resize(kd::kBlurWeightCount, 0);
    return head;
}

TEST(ComputeBlurWeights, WorkedValues) {
    // Amount 20, x = 1: s = 1, 2s^2 = 2, norm = 1 / 6.283; 10000 / 6.283 = 1591.6 and
    // 2.7183^-0.5, ^-2, ^-4.5, ^-8 of it: 965.3, 215.4, 17.7, 0.53.
    EXPECT_EQ(WeightsFor(20), Padded({1591, 965, 215, 17}));
    // Amount 100, x = 5: 10000 / (6.283 x 5) = 318.3, then 2.7183^(-j^2 / 10) of it.
    EXPECT_EQ(WeightsFor(100), Padded({318, 288, 213, 129, 64, 26, 8, 2}));
    // Amount 1, x = 0.05: 10000 / 0.31415 = 31831, and 2.7183^-10 of it = 1.4.
    EXPECT_EQ(WeightsFor(1), Padded({31831, 1}));
    // Amount 400, x = 20: 10000 / (6.283 x 20) = 79.6; weights for j = 0 .. 24.
    const std::vector<int32_t> top = WeightsFor(400);
    ASSERT_EQ(top.size(), 128u);
    EXPECT_EQ(top[0], 79);
    EXPECT_EQ(top[24], 0);
}

TEST(ComputeBlurWeights, RefusesVariancesNotAboveZero) {
    for (float x : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        std::vector<int32_t> w = {7};
        EXPECT_FALSE(kd::ComputeBlurWeights(x, w)) << x;
        EXPECT_EQ(w, std::vector<int32_t>{7});
    }
}

// A variance beyond the amounts' range fills all 128 entries and writes no further.
TEST(ComputeBlurWeights, LargeVariancesStayWithinTheWeights) {
    for (float x : {123.0f, 124.0f, 5000.0f, 2147483647.0f / 20.0f}) {
        std::vector<int32_t> w;
        EXPECT_TRUE(kd::ComputeBlurWeights(x, w)) << x;
        EXPECT_EQ(w.size(), 128u) << x;
    }
}

TEST(BlurRadius, TruncatedInSinglePrecision) {
    // trunc(a / 20 + 1) + 5: 1.05 -> 6, 1.95 -> 6, 2 -> 7, 2.95 -> 7, 21 -> 26.
    const std::pair<int32_t, int32_t> cases[] = {{1, 6}, {19, 6}, {20, 7}, {39, 7}, {400, 26}};
    for (const auto& [amount, radius] : cases) {
        EXPECT_EQ(kd::BlurRadius(amount), radius) << amount;
    }
}

using kd::test::Fill;
using kd::test::Px;

// Working pixels as rows of words.

std::vector<uint16_t> RowOfPixels(const std::vector<Px>& pixels) {
    std::vector<uint16_t> row(pixels.size() * 4);
    for (size_t x = 0; x < pixels.size(); ++x) {
        const Px& p = pixels[x];
        qv::filter::generic::StoreYcc(&row[x * 4], p.y, p.cr, p.cb, p.alpha);
    }
    return row;
}

std::vector<int32_t> LumaOf(const std::vector<uint16_t>& row) {
    std::vector<int32_t> y;
    for (size_t x = 0; x < row.size(); x += 4) {
        y.push_back(qv::filter::generic::SignedFirst(&row[x]));
    }
    return y;
}

std::vector<uint16_t> BlurRow(const std::vector<Px>& pixels, int32_t amount) {
    const std::vector<uint16_t> in = RowOfPixels(pixels);
    std::vector<uint16_t> out(in.size(), 0xEEEE);
    kd::HorizontalBlurRow(in.data(), static_cast<int32_t>(pixels.size()), WeightsFor(amount).data(),
                          kd::BlurRadius(amount), out.data());
    return out;
}

// Amount 20 (weights 1591, 965, 215, 17, R = 7, total 1591 + 2 x 1197 = 3985): Y 10000 on
// zero becomes 10000 x 1591 / 3985 = 3992, then 9650000 / 3985 = 2421, 539, 42, 0; a
// negative Y the same with its sign; alpha stays each pixel's own.
TEST(HorizontalBlurRow, SinglePixelSpreadsByTheWeights) {
    std::vector<Px> pixels(15, Px{0, 0, 0, 100});
    pixels[7] = {10000, -10000, 20000, 32767};
    const std::vector<uint16_t> out = BlurRow(pixels, 20);
    EXPECT_EQ(LumaOf(out),
              (std::vector<int32_t>{0, 0, 0, 0, 42, 539, 2421, 3992, 2421, 539, 42, 0, 0, 0, 0}));
    EXPECT_EQ(static_cast<int16_t>(out[7 * 4 + 2]), -3992);
    EXPECT_EQ(static_cast<int16_t>(out[6 * 4 + 2]), -2421);
    EXPECT_EQ(static_cast<int16_t>(out[5 * 4 + 3]), 1079);  // 20000 x 215 / 3985
    EXPECT_EQ(out[7 * 4 + 1], 32767);
    EXPECT_EQ(out[6 * 4 + 1], 100);

    pixels[7].y = -10000;
    const std::vector<uint16_t> negative = BlurRow(pixels, 20);
    EXPECT_EQ(LumaOf(negative)[7], -3992);  // truncated toward zero
    EXPECT_EQ(negative[7 * 4 + 0], 3992);
    EXPECT_EQ(negative[7 * 4 + 1], 0x8000 | 32767);
    EXPECT_EQ(negative[6 * 4 + 1], 0x8000 | 100);
}

// At the ends the taps repeat the end pixel: a bright pixel at x = 0 counts with
// 1591 + 965 + 215 + 17 there (6996) and with 965 + 215 + 17 at x = 1 (3003).
TEST(HorizontalBlurRow, EndsRepeatTheEndPixel) {
    std::vector<Px> pixels(9, Px{0, 0, 0, 0});
    pixels[0].y = 10000;
    EXPECT_EQ(LumaOf(BlurRow(pixels, 20)),
              (std::vector<int32_t>{6996, 3003, 582, 42, 0, 0, 0, 0, 0}));
}

// A uniform row is unchanged at every width, borders included; one pixel is its own blur.
TEST(HorizontalBlurRow, UniformRowsAndSinglePixels) {
    for (int width : {1, 2, 3, 7, 8, 9, 33}) {
        const std::vector<Px> pixels(static_cast<size_t>(width), Px{43983, -22472, 22479, 32767});
        EXPECT_EQ(BlurRow(pixels, 400), RowOfPixels(pixels)) << width;
    }
    const std::vector<Px> one = {{-1234, 567, -890, 4321}};
    EXPECT_EQ(BlurRow(one, 100), RowOfPixels(one));
}

// Weights beyond the filter stage's (here 40000 and 3000, total 46000) give sums beyond 32
// bits for bright pixels (65535 x 40000 > 2^31) and are still averaged exactly:
// 65535 x 40000 / 46000 = 56986 and 65535 x 3000 / 46000 = 4274, down the column too.
TEST(HorizontalBlurRow, LargeWeightsSumExactly) {
    const std::vector<int32_t> w = {40000, 3000};
    const std::vector<uint16_t> in = RowOfPixels({{0, 0, 0, 0}, {65535, 0, 0, 0}, {0, 0, 0, 0}});
    std::vector<uint16_t> out(in.size(), 0);
    kd::HorizontalBlurRow(in.data(), 3, w.data(), 1, out.data());
    EXPECT_EQ(LumaOf(out), (std::vector<int32_t>{4274, 56986, 4274}));
    const std::vector<uint16_t> dark = RowOfPixels({{0, 0, 0, 0}});
    const std::vector<uint16_t> bright = RowOfPixels({{-65535, 0, 0, 0}});
    const uint16_t* rows[] = {dark.data(), bright.data(), dark.data()};
    std::vector<uint16_t> column(4, 0);
    kd::VerticalBlurRow(rows, 1, w.data(), 1, column.data());
    EXPECT_EQ(LumaOf(column), (std::vector<int32_t>{-56986}));
}

// The vertical row function takes its rows from the caller: the same spread down a column.
TEST(VerticalBlurRow, CentreAndClampedRows) {
    const std::vector<uint16_t> bright = RowOfPixels({{10000, 0, 0, 7}, {0, 0, 0, 7}});
    const std::vector<uint16_t> dark = RowOfPixels({{0, 0, 0, 9}, {0, 0, 0, 9}});
    const std::vector<int32_t> w = WeightsFor(20);
    const int32_t r = kd::BlurRadius(20);
    std::vector<const uint16_t*> rows(2 * r + 1, dark.data());
    rows[r] = bright.data();
    std::vector<uint16_t> out(8, 0xEEEE);
    kd::VerticalBlurRow(rows.data(), 2, w.data(), r, out.data());
    EXPECT_EQ(LumaOf(out), (std::vector<int32_t>{3992, 0}));
    EXPECT_EQ(out[1], 7);  // the centre row's alpha
    rows[r] = dark.data();
    rows[r + 1] = bright.data();
    kd::VerticalBlurRow(rows.data(), 2, w.data(), r, out.data());
    EXPECT_EQ(LumaOf(out), (std::vector<int32_t>{2421, 0}));
    EXPECT_EQ(out[1], 9);
}

// Through the launch path: images on a device with the blur kernels registered.
class GrainBlurKernelsTest : public ::testing::Test {
protected:
    static std::unique_ptr<Workbench> MakeBench(uint32_t workers) {
        static const qv::filter::KernelEntry kEntries[] = {
            {kd::kApplyKDHorizontalBlur, qv::filter::RowKernel<kd::apply_KD_horizontal_blur>},
            {kd::kApplyKDVerticalBlur, qv::filter::RowKernel<kd::apply_KD_vertical_blur>},
        };
        return kd::test::BenchWith(workers, kEntries);
    }

    // Both passes, A -> B -> A, as the filter stage launches them; the weights buffer wraps
    // `weights`, which must stay alive for the run.
    static bool Blur(Workbench& bench, qv::filter::xImage* a, qv::filter::xImage* b,
                     std::vector<int32_t>& weights, int32_t amount, int32_t style = 0) {
        std::unique_ptr<qv::parallel::xBuffer> w(bench.device()->CreateBufferFromHost(
            1, weights.size() * sizeof(int32_t), weights.data()));
        const auto w32 = static_cast<int32_t>(a->GetWidth());
        const auto h32 = static_cast<int32_t>(a->GetHeight());
        return bench.Run({{kd::kApplyKDHorizontalBlur,
                           {a->GetBuffer(), b->GetBuffer(), w.get(), amount, style, w32, h32},
                           h32},
                          {kd::kApplyKDVerticalBlur,
                           {b->GetBuffer(), a->GetBuffer(), w.get(), amount, style, w32, h32},
                           h32}});
    }
};

// A single bright pixel through both passes: the horizontal 3992 / 2421 then down the
// column 3992 x 1591 / 3985 = 1593 at the centre, 2421 x 965 / 3985 = 586 diagonally.
// Sizes 1x1, 2x2 and odd sizes with a last chunk of 5 rows.
TEST_F(GrainBlurKernelsTest, BothPassesOnSmallAndOddImages) {
    auto bench = MakeBench(4);
    std::vector<int32_t> weights = WeightsFor(20);
    struct Case {
        int w, h, cx, cy;
        int32_t centre, diagonal;
    };
    // 1x1: every tap is the one pixel. 2x2 from the corner (0, 0): the horizontal pass gives
    // 10000 x (1591 + 965 + 215 + 17) / 3985 = 6996 at x = 0 and 10000 x 1197 / 3985 = 3003 at
    // x = 1 (all its left taps clamp to x = 0); down the columns 6996 x 2788 / 3985 = 4894 and
    // 3003 x 1197 / 3985 = 902. 5 x 69 with the pixel at row 30: the column's taps cross the
    // chunk edge at row 32 and the row's taps are clamped on both sides.
    const Case cases[] = {{1, 1, 0, 0, 10000, 0},
                          {2, 2, 0, 0, 4894, 902},
                          {37, 37, 18, 18, 1593, 586},
                          {5, 69, 2, 30, 1593, 586}};
    for (const Case& c : cases) {
        qv::filter::xImage* a = bench->Image(c.w, c.h, kYcc);
        qv::filter::xImage* b = bench->Image(c.w, c.h, kYcc);
        Fill(a, [&](int x, int y) {
            return x == c.cx && y == c.cy ? Px{10000, 0, 0, 32767} : Px{0, 0, 0, 32767};
        });
        ASSERT_TRUE(Blur(*bench, a, b, weights, 20));
        EXPECT_EQ(qv::filter::generic::SignedFirst(RowOf<uint16_t>(a, c.cy) + c.cx * 4), c.centre)
            << c.w << "x" << c.h;
        if (c.w > 1) {
            EXPECT_EQ(
                qv::filter::generic::SignedFirst(RowOf<uint16_t>(a, c.cy + 1) + (c.cx + 1) * 4),
                c.diagonal)
                << c.w << "x" << c.h;
        }
    }
}

// A uniform image stays uniform through both passes, borders and the last chunk included.
TEST_F(GrainBlurKernelsTest, UniformImagesStayUniform) {
    auto bench = MakeBench(3);
    std::vector<int32_t> weights = WeightsFor(400);
    for (const auto& [w, h] : {std::pair{2, 2}, std::pair{3, 33}, std::pair{40, 65}}) {
        qv::filter::xImage* a = bench->Image(w, h, kYcc);
        qv::filter::xImage* b = bench->Image(w, h, kYcc);
        Fill(a, [](int, int) { return Px{-4321, 1234, -22472, 16384}; });
        const std::vector<uint8_t> before = BytesOf(a, w * 8);
        ASSERT_TRUE(Blur(*bench, a, b, weights, 400));
        EXPECT_EQ(BytesOf(a, w * 8), before) << w << "x" << h;
    }
}

// The same bytes with 2 and 8 workers on a patterned image.
TEST_F(GrainBlurKernelsTest, SameBytesWithTwoAndEightWorkers) {
    std::vector<std::vector<uint8_t>> results;
    for (uint32_t workers : {2u, 8u}) {
        auto bench = MakeBench(workers);
        std::vector<int32_t> weights = WeightsFor(100);
        qv::filter::xImage* a = bench->Image(77, 131, kYcc);
        qv::filter::xImage* b = bench->Image(77, 131, kYcc);
        Fill(a, [](int x, int y) {
            return Px{(x * 7919 + y * 104729) % 43984 - 20000, (x * 31 - y * 17) % 22000,
                      (x * y) % 20000 - 10000, (x + y) % 32768};
        });
        ASSERT_TRUE(Blur(*bench, a, b, weights, 100));
        results.push_back(BytesOf(a, 77 * 8));
    }
    EXPECT_EQ(results[0], results[1]);
}

// The row is left as it was for: amount 0, the digital-noise style, a weight buffer shorter
// than R + 1, a wrong argument count, and rows at or beyond the height argument.
TEST_F(GrainBlurKernelsTest, RowsThatAreNotBlurredStayUntouched) {
    auto bench = MakeBench(2);
    qv::filter::xImage* a = bench->Image(9, 40, kYcc);
    qv::filter::xImage* b = bench->Image(9, 40, kYcc);
    Fill(a, [](int x, int y) { return Px{x * 100, y, 0, 1}; });
    const std::vector<uint8_t> untouched = BytesOf(b, 9 * 8);
    std::vector<int32_t> weights = WeightsFor(20);
    std::vector<int32_t> shortWeights(weights.begin(), weights.begin() + 7);  // R = 7 needs 8
    std::unique_ptr<qv::parallel::xBuffer> w(
        bench->device()->CreateBufferFromHost(1, 512, weights.data()));
    std::unique_ptr<qv::parallel::xBuffer> s(
        bench->device()->CreateBufferFromHost(1, 28, shortWeights.data()));
    const auto launch = [&](std::vector<KernelArg> args) {
        ASSERT_TRUE(bench->Run({{kd::kApplyKDHorizontalBlur, args, 40}}));
        EXPECT_EQ(BytesOf(b, 9 * 8), untouched);
    };
    launch({a->GetBuffer(), b->GetBuffer(), w.get(), 0, 0, 9, 40});
    launch({a->GetBuffer(), b->GetBuffer(), w.get(), 20, 1, 9, 40});
    launch({a->GetBuffer(), b->GetBuffer(), s.get(), 20, 0, 9, 40});
    launch({a->GetBuffer(), b->GetBuffer(), w.get(), 20, 0, 9});
    ASSERT_TRUE(bench->Run(
        {{kd::kApplyKDVerticalBlur, {a->GetBuffer(), b->GetBuffer(), w.get(), 20, 1, 9, 40}, 40}}));
    EXPECT_EQ(BytesOf(b, 9 * 8), untouched);

    // Height 35 of 40 rows: rows 35 .. 39 keep their bytes.
    ASSERT_TRUE(bench->Run(
        {{kd::kApplyKDVerticalBlur, {a->GetBuffer(), b->GetBuffer(), w.get(), 20, 0, 9, 35}, 40}}));
    EXPECT_NE(RowOf<uint16_t>(b, 34)[0], 0xEEEE);
    EXPECT_EQ(RowOf<uint16_t>(b, 35)[0], 0xEEEE);
    EXPECT_EQ(RowOf<uint16_t>(b, 39)[8 * 4 + 3], 0xEEEE);
}

}  // namespace

namespace {

using kd::test::Mix;

// Any words: signed Y of every magnitude, both signs, any chroma and alpha.
std::vector<uint16_t> RandomWords(size_t count, uint32_t seed) {
    std::vector<uint16_t> words(count);
    for (size_t i = 0; i < count; ++i) {
        words[i] = static_cast<uint16_t>(Mix(seed + static_cast<uint32_t>(i)));
    }
    return words;
}

// The baseline and the AVX2 build of both row functions give the same words, at widths
// around the vector lengths and the 256-pixel tiles, and radii from 6 to 26.
TEST(GrainBlurRowPath, BothBuildsAgree) {
    if (!qv::filter::generic::WidePathAvailable()) {
        GTEST_SKIP() << "this processor has no AVX2: only the baseline build runs";
    }
    for (int32_t amount : {1, 20, 77, 400}) {
        const std::vector<int32_t> w = WeightsFor(amount);
        const int32_t r = kd::BlurRadius(amount);
        for (int width : {1, 2, 3, 5, 8, 9, 17, 31, 33, 255, 256, 257, 600}) {
            const size_t words = static_cast<size_t>(width) * 4;
            std::vector<std::vector<uint16_t>> rows;
            for (int k = 0; k <= 2 * r; ++k) {
                rows.push_back(RandomWords(words, static_cast<uint32_t>(k * 1000 + width)));
            }
            std::vector<const uint16_t*> pointers;
            for (const auto& row : rows) {
                pointers.push_back(row.data());
            }
            std::vector<uint16_t> out[2][2];
            for (int wide = 0; wide < 2; ++wide) {
                qv::filter::generic::EnableWidePath(wide == 1);
                out[wide][0].assign(words, 0);
                out[wide][1].assign(words, 0);
                kd::HorizontalBlurRow(rows[0].data(), width, w.data(), r, out[wide][0].data());
                kd::VerticalBlurRow(pointers.data(), width, w.data(), r, out[wide][1].data());
            }
            qv::filter::generic::EnableWidePath(true);
            EXPECT_EQ(out[0][0], out[1][0])
                << "horizontal, amount " << amount << " width " << width;
            EXPECT_EQ(out[0][1], out[1][1]) << "vertical, amount " << amount << " width " << width;
        }
    }
}

// The blur as the rules state it, one output pixel: every tap 1 .. r, at(k) the input pixel
// k steps from the centre (the caller clamps), 32-bit products added to double sums and
// divided by the integer total.
void ReferencePixel(const std::function<const uint16_t*(int32_t)>& at, const int32_t* w, int32_t r,
                    uint16_t* out) {
    using qv::filter::generic::SignedFirst;
    const uint16_t* c = at(0);
    int64_t total = w[0];
    double sy = w[0] * SignedFirst(c);
    double scr = w[0] * int32_t{static_cast<int16_t>(c[2])};
    double scb = w[0] * int32_t{static_cast<int16_t>(c[3])};
    for (int32_t j = 1; j <= r; ++j) {
        const uint16_t* left = at(-j);
        const uint16_t* right = at(j);
        total += 2 * w[j];
        sy += (SignedFirst(left) + SignedFirst(right)) * w[j];
        scr += (static_cast<int16_t>(left[2]) + static_cast<int16_t>(right[2])) * w[j];
        scb += (static_cast<int16_t>(left[3]) + static_cast<int16_t>(right[3])) * w[j];
    }
    const auto t = static_cast<double>(total);
    qv::filter::generic::StoreYcc(out, static_cast<int32_t>(sy / t), static_cast<int32_t>(scr / t),
                                  static_cast<int32_t>(scb / t), c[1]);
}

// Taps whose weight is 0 add nothing, so the row functions leave them out (the Gaussian
// weights end in zeros: at amount 77, taps 7 to 9 weigh 0): the words must still be those of
// every tap. Weights with zeros inside as well as at the end, and both builds.
TEST(GrainBlurRowPath, ZeroWeightTapsLeftOutGiveTheSameWords) {
    struct Case {
        std::vector<int32_t> w;
        int32_t r;
    };
    const Case cases[] = {
        {WeightsFor(20), kd::BlurRadius(20)},    // 1591, 965, 215, 17, then 0 up to 7
        {WeightsFor(77), kd::BlurRadius(77)},    // 9 taps, the last three 0
        {WeightsFor(400), kd::BlurRadius(400)},  // 26 taps, the last two 0
        {Padded({500, 0, 300, 0, 0, 40, 0, 0}), 7},
        {Padded({0, 0, 9, 0}), 3},  // no centre weight
        {Padded({1000}), 6},        // only the centre: the input itself
    };
    for (const Case& c : cases) {
        for (int width : {1, 2, 7, 40, 300}) {
            const size_t words = static_cast<size_t>(width) * 4;
            std::vector<std::vector<uint16_t>> rows;
            std::vector<const uint16_t*> pointers;
            for (int k = 0; k <= 2 * c.r; ++k) {
                rows.push_back(RandomWords(words, static_cast<uint32_t>(k * 7919 + width)));
            }
            for (const auto& row : rows) {
                pointers.push_back(row.data());
            }
            std::vector<uint16_t> wantH(words), wantV(words);
            for (int x = 0; x < width; ++x) {
                ReferencePixel(
                    [&](int32_t k) { return &rows[0][std::clamp(x + k, 0, width - 1) * 4]; },
                    c.w.data(), c.r, &wantH[x * 4]);
                ReferencePixel([&](int32_t k) { return &rows[c.r + k][x * 4]; }, c.w.data(), c.r,
                               &wantV[x * 4]);
            }
            for (bool wide : {false, true}) {
                qv::filter::generic::EnableWidePath(wide);
                std::vector<uint16_t> gotH(words), gotV(words);
                kd::HorizontalBlurRow(rows[0].data(), width, c.w.data(), c.r, gotH.data());
                kd::VerticalBlurRow(pointers.data(), width, c.w.data(), c.r, gotV.data());
                EXPECT_EQ(gotH, wantH) << "horizontal, r " << c.r << " width " << width;
                EXPECT_EQ(gotV, wantV) << "vertical, r " << c.r << " width " << width;
            }
            qv::filter::generic::EnableWidePath(true);
        }
    }
}

}  // namespace

namespace {

// The rows the bound blur step hands on, with every chunk's horizontal pass done: chunk c the
// rows of chunk c - 1, the last one its own as well, the first none (32-row chunks).
TEST(FollowHorizontalBlur, HandsOnTheRowsOfTheChunkAbove) {
    struct Case {
        int32_t height, chunk, first, end;  // the chunk's rows [first, end)
        int32_t handedFirst, handedEnd;
    };
    const Case kCases[] = {
        {100, 0, 0, 32, 0, 0},       // none yet: its vertical pass needs the chunk below
        {100, 1, 32, 64, 0, 32},     //
        {100, 2, 64, 96, 32, 64},    //
        {100, 3, 96, 100, 64, 100},  // the last, 4 rows: its own rows too
        {20, 0, 0, 20, 0, 20},       // one chunk: all of it
        {64, 1, 32, 64, 0, 64},      // a whole last chunk
    };
    for (const Case& c : kCases) {
        std::vector<uint8_t> flags(static_cast<size_t>((c.height + 31) / 32), 1);
        std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("t", 2));
        std::unique_ptr<qv::parallel::xBuffer> buffer(
            device->CreateBufferFromHost(1, flags.size(), flags.data()));
        const std::vector<qv::parallel::KernelArg> args{buffer.get(), 32, c.height};
        const qv::parallel::KernelRet range =
            kd::follow_horizontal_blur(args, c.first, c.end, {c.chunk, 0, nullptr});
        EXPECT_EQ(range.first, c.handedFirst) << c.height << " chunk " << c.chunk;
        EXPECT_EQ(range.end, c.handedEnd) << c.height << " chunk " << c.chunk;
    }
}

// A chunk waiting for the one above it gives up, handing on nothing, once the run is
// cancelled; its own flag is set all the same. Bad arguments hand on nothing.
TEST(FollowHorizontalBlur, ACancelEndsTheWaitAndBadArgumentsHandOnNothing) {
    std::vector<uint8_t> flags(4, 0);
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("t", 2));
    std::unique_ptr<qv::parallel::xBuffer> buffer(
        device->CreateBufferFromHost(1, flags.size(), flags.data()));
    const qv::parallel::CancelByte cancel{1};
    const std::vector<qv::parallel::KernelArg> args{buffer.get(), 32, 128};
    qv::parallel::KernelRet range = kd::follow_horizontal_blur(args, 64, 96, {2, 0, &cancel});
    EXPECT_EQ(range.first, range.end);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 1, 0}));
    range = kd::follow_horizontal_blur({buffer.get(), 32}, 64, 96, {2, 0, nullptr});
    EXPECT_EQ(range.first, range.end);
    std::vector<uint8_t> short_(1, 1);
    std::unique_ptr<qv::parallel::xBuffer> shortBuffer(
        device->CreateBufferFromHost(1, short_.size(), short_.data()));
    range = kd::follow_horizontal_blur({shortBuffer.get(), 32, 128}, 64, 96, {2, 0, nullptr});
    EXPECT_EQ(range.first, range.end);
}

}  // namespace
