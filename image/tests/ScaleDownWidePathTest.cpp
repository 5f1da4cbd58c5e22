// The AVX2 and AVX-512 forms of the scale-down loops against the plain loops (row by row)
// and against the baseline build (whole images), over random pixels, odd and even sizes and
// tile edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/RowPath.h"
#include "image/ScaleDownBilinearKernels.h"
#include "image/tests/TestImages.h"

#if defined(__x86_64__)

namespace ui::image {
namespace {

using qv::filter::generic::Avx512PathAvailable;
using qv::filter::generic::EnableAvx512Path;
using qv::filter::generic::EnableWidePath;
using qv::filter::generic::WidePathAvailable;

// Turns the AVX2 path (and with it the AVX-512 one) on or off for one scope, and the AVX-512
// path alone, and both back on after it.
class WidePathScope {
public:
    explicit WidePathScope(bool enabled, bool avx512 = true) {
        EnableWidePath(enabled);
        EnableAvx512Path(avx512);
    }
    // Both paths are turned on whatever they were before, since the earlier state is not saved. A
    // scope nested inside another would leave the paths on for the rest of the outer one.
    ~WidePathScope() {
        EnableWidePath(true);
        EnableAvx512Path(true);
    }
};

// ExpectAcrossMatchesPlain adds to these counts over all its calls, and the across test checks
// them at its end. Which loops a row reaches depends on its weights and layout, so without the
// counts a loop that no row reached would go unnoticed.
int wholeRuns = 0;
int windowRuns = 0;       // rows whose groups fit the AVX-512 window
int wholeWindowRuns = 0;  // rows of whole-number weights through the AVX-512 integer loop

// Scales in 1024ths, so 512 is one half and 1024 is full size. The neighbours 511, 513 and 1023
// give ratios just off those two.
const int32_t kRatios[] = {1, 97, 300, 437, 511, 512, 513, 700, 1023, 1024};

// Runs one random row through the plain loop and then through the vector loops that the processor
// and the row's weights allow, expecting equal sums. The AVX2 float loop runs without a check
// here, so the caller must have tested WidePathAvailable first.
template <int N>
void ExpectAcrossMatchesPlain(int32_t a, int32_t width, std::mt19937& random) {
    // One spare pixel stands before the row and one after it, so source pixel 0 is pixel 1 of the
    // line. The first taps below are shifted by one to match, which keeps a tap at source pixel -1
    // inside the vector.
    std::vector<uint8_t> line((width + 2) * N);
    for (uint8_t& v : line)
        v = static_cast<uint8_t>(random());
    std::vector<int32_t> firstTap;
    std::vector<float> weights;
    // Both with and without a readable source past the row's end.
    const int32_t hi = width - static_cast<int32_t>(random() % 2);
    // Columns are taken up to a * (hi - 1) / 1024, rounded down. With a = 512 and hi = 9 the limit
    // is 4, which gives five columns; with hi = 0 there are none and the loops get a count of 0.
    for (int32_t fx = 0; hi > 0 && ((int64_t{a} * (hi - 1)) >> 10) >= fx; ++fx) {
        const TentTaps t = ComputeTentTaps(fx, a, 0, hi);
        firstTap.push_back(t.first + 1);
        weights.insert(weights.end(), t.w, t.w + 3);
    }
    const auto count = static_cast<int32_t>(firstTap.size());
    std::vector<int16_t> plain(count * N);
    FilterRowAcrossPlain<N>(line.data(), firstTap.data(), weights.data(), count, plain.data());
    std::vector<float> pairWeights(12 * (count + 1));
    SpreadPairWeights(weights.data(), count, pairWeights.data());
    std::vector<float> floats(line.begin(), line.end());
    floats.push_back(0.0f);  // the spare float the vector loops read
    // The AVX2 loop gets room for kSpareSums sums past the last real one. They are cut off before
    // the comparison, because only the first count * N have a plain counterpart.
    std::vector<int16_t> wide(count * N + kSpareSums);
    FilterRowAcrossAvx2<N>(floats.data(), firstTap.data(), pairWeights.data(), count, wide.data());
    wide.resize(plain.size());
    EXPECT_EQ(wide, plain) << N << " channels, a = " << a << ", width " << width;
    if (Avx512PathAvailable()) {
        // Rounded up, so a last group that is only partly filled still has its base, its 64 tap
        // bytes and its 48 weights.
        const size_t groups = (plain.size() + kGroupSums - 1) / kGroupSums;
        std::vector<int32_t> groupBase(groups);
        std::vector<uint8_t> groupTaps(64 * groups);
        std::vector<float> groupWeights(48 * groups);
        // The layout can be refused, and then the AVX-512 float loop is not run for this row. The
        // channel count goes in here only: the loop itself is given a number of sums, not of
        // pixels.
        if (LayOutSumGroups<N>(firstTap.data(), weights.data(), count, groupBase.data(),
                               groupTaps.data(), groupWeights.data())) {
            // A copy with kWindowBytes of zeros after it gives a window that starts near the row's
            // end bytes to read.
            std::vector<uint8_t> window = line;
            window.resize(line.size() + kWindowBytes);
            // Exactly the sums, nothing past them.
            std::vector<int16_t> widest(plain.size() + kGroupSums, -1);
            FilterRowAcrossAvx512(window.data(), groupBase.data(), groupTaps.data(),
                                  groupWeights.data(), count * N, widest.data());
            // The sums are at most 255 x 8 and not negative, so -1 cannot be mistaken for one, and
            // a sum written past the end shows up.
            EXPECT_TRUE(std::all_of(widest.begin() + plain.size(), widest.end(),
                                    [](int16_t v) { return v == -1; }));
            widest.resize(plain.size());
            EXPECT_EQ(widest, plain) << N << " channels, a = " << a << ", width " << width;
            ++windowRuns;
        } else {
            // Of kRatios only 1 and 97 may be refused. A refusal from 300 up fails, so a layout
            // that gives up too early is noticed.
            EXPECT_LT(a, 300) << "only ratios far below one half spill over the window";
        }
    }
    // A weight is whole if rounding it down changes nothing: 2.0 passes, 2.5 becomes 2.0 and
    // fails. One fractional weight keeps the entire row out of the integer loops.
    if (Avx512PathAvailable() &&
        std::all_of(weights.begin(), weights.end(), [](float w) { return w == std::floor(w); })) {
        const size_t groups = (plain.size() + kWholeGroupSums - 1) / kWholeGroupSums;
        std::vector<int32_t> groupBase(groups);
        std::vector<uint8_t> groupTaps(kWholeWindowBytes * groups);
        std::vector<int16_t> groupWeights(3 * kWholeGroupSums * groups);
        // Unlike the float layout, this one has to succeed for every row that gets here. A failure
        // leaves only this function, and the test goes on with its next row.
        ASSERT_TRUE(LayOutWholeSumGroups<N>(firstTap.data(), weights.data(), count,
                                            groupBase.data(), groupTaps.data(),
                                            groupWeights.data()))
            << "a = " << a;
        std::vector<uint8_t> window = line;
        window.resize(line.size() + kWholeWindowBytes);
        std::vector<int16_t> widest(plain.size() + kWholeGroupSums, -1);
        FilterRowAcrossWholeAvx512(window.data(), groupBase.data(), groupTaps.data(),
                                   groupWeights.data(), count * N, widest.data());
        EXPECT_TRUE(std::all_of(widest.begin() + plain.size(), widest.end(),
                                [](int16_t v) { return v == -1; }));
        widest.resize(plain.size());
        EXPECT_EQ(widest, plain) << N << " channels, a = " << a << ", width " << width;
        ++wholeWindowRuns;
    }
    // Tested again outside the AVX-512 condition, so that the AVX2 integer loop is also covered on
    // processors without AVX-512.
    if (!std::all_of(weights.begin(), weights.end(), [](float w) { return w == std::floor(w); }))
        return;
    // Whole-number weights also go through the integer loop.
    std::vector<int16_t> integerWeights(12 * (count + 1));
    // The same spreading as for the float loop, now into 16-bit integers, which loses nothing
    // because the weights are whole.
    SpreadPairWeights(weights.data(), count, integerWeights.data());
    // The line can grow in place here because the float loop and the windows above worked from
    // their own copies.
    line.resize(line.size() + kSpareBytes);
    std::vector<int16_t> integer(count * N + kSpareSums);
    FilterRowAcrossWholeAvx2<N>(line.data(), firstTap.data(), integerWeights.data(), count,
                                integer.data());
    integer.resize(plain.size());
    EXPECT_EQ(integer, plain) << N << " channels, a = " << a << ", width " << width;
    ++wholeRuns;
}

TEST(WidePathTest, AcrossMatchesThePlainLoop) {
    if (!WidePathAvailable())
        GTEST_SKIP() << "no AVX2";
    // The fixed seed gives the same rows on each run. All rows draw from this one generator, so
    // adding a ratio or a width changes the pixels of the rows after it.
    std::mt19937 random(7);
    // Rows of one and two pixels, odd and even counts of columns, and a full tile.
    for (int32_t a : kRatios)
        for (int32_t width : {1, 2, 3, 4, 9, 64, 65, 1024, 1027}) {
            ExpectAcrossMatchesPlain<3>(a, width, random);
            ExpectAcrossMatchesPlain<4>(a, width, random);
        }
    EXPECT_GT(wholeRuns, 0);  // some rows had whole-number weights
    if (Avx512PathAvailable()) {
        EXPECT_GT(windowRuns, 0);
        EXPECT_GT(wholeWindowRuns, 0);
    }
}

TEST(WidePathTest, DownMatchesThePlainLoop) {
    if (!WidePathAvailable())
        GTEST_SKIP() << "no AVX2";
    std::mt19937 random(11);
    // The counts lie around 8 and 32 to leave full, short and nearly full remainders; 3075 is 96 x
    // 32 + 3.
    for (int32_t a : kRatios)
        for (int32_t count : {1, 2, 7, 8, 9, 31, 32, 33, 3075}) {
            std::vector<int16_t> rows[3];
            for (auto& row : rows) {
                row.resize(count);
                for (int16_t& v : row)
                    v = static_cast<int16_t>(random() % 2041);  // sums of up to 255 x 8
            }
            // Only the weights of these taps are used. The three rows are random and stand for
            // whatever source rows the taps would name.
            const TentTaps t = ComputeTentTaps(1 + static_cast<int32_t>(random() % 50), a, 0,
                                               2000 + static_cast<int32_t>(random() % 3));
            // Neither buffer has spare room, so the AVX2 loop down the rows must keep to count
            // bytes, unlike the AVX2 loops across.
            std::vector<uint8_t> plain(count), wide(count);
            FilterRowsDownPlain(rows[0].data(), rows[1].data(), rows[2].data(), t.w, count,
                                plain.data());
            FilterRowsDownAvx2(rows[0].data(), rows[1].data(), rows[2].data(), t.w, count,
                               wide.data());
            EXPECT_EQ(wide, plain) << "a = " << a << ", count " << count;
            if (!Avx512PathAvailable())
                continue;
            // Exactly count bytes, nothing past them.
            std::vector<uint8_t> widest(count + 32, 7);
            FilterRowsDownAvx512(rows[0].data(), rows[1].data(), rows[2].data(), t.w, count,
                                 widest.data());
            EXPECT_TRUE(std::all_of(widest.begin() + count, widest.end(),
                                    [](uint8_t v) { return v == 7; }));
            widest.resize(count);
            EXPECT_EQ(widest, plain) << "a = " << a << ", count " << count;
        }
}

TEST(WidePathTest, WholeDownMatchesThePlainLoop) {
    if (!Avx512PathAvailable())
        GTEST_SKIP() << "no AVX-512";
    std::mt19937 random(13);
    // Each set adds up to 8. Sums of at most 2040 then give a weighted total of at most 2040 x 8 =
    // 16320, which still fits a signed 16-bit integer.
    const float weightSets[][3] = {{2, 4, 2}, {0, 8, 0}, {4, 4, 0}, {0, 4, 4}, {1, 6, 1}};
    for (const auto& w : weightSets)
        for (int32_t count : {1, 2, 15, 16, 17, 31, 32, 33, 64, 3075}) {
            std::vector<int16_t> rows[3];
            for (auto& row : rows) {
                row.resize(count);
                for (int16_t& v : row)
                    v = static_cast<int16_t>(random() % 2041);
            }
            std::vector<uint8_t> plain(count);
            FilterRowsDownPlain(rows[0].data(), rows[1].data(), rows[2].data(), w, count,
                                plain.data());
            // The plain loop takes the weights as floats and the integer loop as 16-bit integers;
            // both hold these small whole numbers exactly.
            const int16_t whole[3] = {static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]),
                                      static_cast<int16_t>(w[2])};
            std::vector<uint8_t> widest(count + 32, 7);
            FilterRowsDownWholeAvx512(rows[0].data(), rows[1].data(), rows[2].data(), whole, count,
                                      widest.data());
            EXPECT_TRUE(std::all_of(widest.begin() + count, widest.end(),
                                    [](uint8_t v) { return v == 7; }));
            widest.resize(count);
            EXPECT_EQ(widest, plain) << w[0] << ", " << w[1] << ", " << w[2] << ", count " << count;
        }
}

// The scope lasts until the result has been computed, so the whole scale runs with the chosen
// paths, and both are on again when the caller gets the bytes.
template <class P>
std::vector<uint8_t> ScaleInline(CImage& source, int32_t a, bool wide, bool avx512 = true) {
    const WidePathScope scope(wide, avx512);
    return test::ScaleBilinearInline<P>(source, a);
}

// Scales one noise image at each ratio with the wide paths off, and takes that picture as the
// reference for the runs with them on.
template <class P>
void ExpectImagesMatchBaseline(int32_t width, int32_t height, uint32_t seed) {
    // Tiles of 16 x 12: the sizes below end on, just past and just before tile edges.
    const auto noise = [seed](int32_t x, int32_t y, int32_t c) {
        return test::NoiseByte(x, y, c, seed);
    };
    auto source = test::MakeTiledImage<P>(width, height, 16, 12, noise);
    // Stops here if the image could not be cut into tiles, since the source is dereferenced below.
    ASSERT_NE(source, nullptr);
    for (int32_t a : kRatios) {
        const std::vector<uint8_t> baseline = ScaleInline<P>(*source, a, false);
        EXPECT_EQ(ScaleInline<P>(*source, a, true), baseline)
            << width << " x " << height << ", a = " << a;
        if (Avx512PathAvailable()) {  // then the AVX2 loops alone too
            EXPECT_EQ(ScaleInline<P>(*source, a, true, false), baseline)
                << width << " x " << height << ", a = " << a << ", AVX2";
        }
    }
}

TEST(WidePathTest, WholeImagesMatchTheBaselineBuild) {
    if (!WidePathAvailable())
        GTEST_SKIP() << "no AVX2";
    // Against the 16 x 12 tiles, 32 x 24 ends on an edge, 33 x 25 one pixel past it, and 47 x 37
    // one short across and one past down.
    const int32_t sizes[][2] = {{1, 1},   {2, 2},   {1, 7},   {7, 1},   {3, 5},   {16, 12},
                                {17, 13}, {15, 11}, {32, 24}, {33, 25}, {47, 37}, {64, 50}};
    uint32_t seed = 1;
    for (const auto& [width, height] : sizes) {
        // The seed is raised before each call, so the 3-byte and 4-byte images of one size get
        // different noise.
        ExpectImagesMatchBaseline<RRGGBB8Info>(width, height, ++seed);
        ExpectImagesMatchBaseline<RRGGBBAA8Info>(width, height, ++seed);
    }
}

}  // namespace
}  // namespace ui::image

#endif
