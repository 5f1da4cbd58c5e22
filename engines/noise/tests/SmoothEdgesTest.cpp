#include "engines/noise/SmoothEdgesKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "compute/YccPixel.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/WorkingPixel.h"
#include "engines/noise/tests/KernelImages.h"
#include "engines/noise/tests/SourceImages.h"

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;
using Px4 = std::array<int32_t, 4>;

namespace {

// A row of taps for DirectionalMean along code 1 (horizontal): taps[i] at column i.
int32_t MeanAlong(const std::vector<int32_t>& row, int32_t x, int64_t t) {
    return dm::DirectionalMean(row[size_t(x)], t, 1, x, 0, int32_t(row.size()), 1,
                               [&](int32_t tx, int32_t, int32_t& v) {
                                   v = row[size_t(tx)];
                                   return v >= 0;  // -1 marks a transparent tap
                               });
}

// Pixels at least the reach inside the level skip the bounds tests: on random values with
// transparent taps and every code, both forms give the same means there.
TEST(DirectionalMean, InsidePixelsNeedNoBoundsTests) {
    constexpr int32_t w = 23, h = 17;
    std::mt19937 random(7u);
    std::vector<int32_t> grid(size_t(w * h));
    for (int32_t& v : grid) {
        v = random() % 9 == 0 ? -1 : int32_t(1000 + random() % 200);
    }
    const auto at = [&](int32_t tx, int32_t ty, int32_t& v) {
        v = grid[size_t(ty * w + tx)];
        return v >= 0;
    };
    for (int32_t y = dm::kSmoothReach; y < h - dm::kSmoothReach; ++y) {
        for (int32_t x = dm::kSmoothReach; x < w - dm::kSmoothReach; ++x) {
            const int32_t centre = std::max(grid[size_t(y * w + x)], 0);
            for (int code = 1; code <= 8; ++code) {
                for (const int64_t t : {1, 8, 64, 300}) {
                    ASSERT_EQ((dm::DirectionalMean<true>(centre, t, code, x, y, w, h, at)),
                              (dm::DirectionalMean<false>(centre, t, code, x, y, w, h, at)))
                        << x << ", " << y << " code " << code << " t " << t;
                }
            }
        }
    }
}

// The double division of the directional mean truncates as the integer one does, over the
// whole range of its sums: extremes, quotients just beside whole numbers, negative sums.
TEST(DirectionalMean, MeanOfMatchesIntegerDivision) {
    std::mt19937_64 random(11u);
    const int64_t maxWeight = 11 * ((int64_t{1} << 32) - 1);
    for (int i = 0; i < 200000; ++i) {
        const int64_t weight =
            i % 3 == 0 ? 1 + int64_t(random() % 64) : 1 + int64_t(random() % uint64_t(maxWeight));
        const int64_t mean = int64_t(random() % 131071) - 65535;
        // Whole quotients, and one above or below them.
        const int64_t sum = mean * weight + int64_t(random() % 3) - 1;
        ASSERT_EQ(dm::MeanOf(sum, weight), sum / weight) << sum << " / " << weight;
        const int64_t any = int64_t(random() % uint64_t(2 * 65535 * weight + 1)) - 65535 * weight;
        ASSERT_EQ(dm::MeanOf(any, weight), any / weight) << any << " / " << weight;
    }
    EXPECT_EQ(dm::MeanOf(65535 * maxWeight, maxWeight), 65535);
    EXPECT_EQ(dm::MeanOf(65535 * maxWeight - 1, maxWeight), 65534);
    EXPECT_EQ(dm::MeanOf(-65535 * maxWeight + 1, maxWeight), -65534);
    EXPECT_EQ(dm::MeanOf(-7, 2), -3);
}

TEST(DirectionalMean, WorkedCases) {
    // T = 8, centre 1000 at column 5; T >> 2 = 2.
    // Left: first tap 1007 (d 7, weight 1), second 1001 (d 1 < 2, weight 7), third 1002
    // (d 2: ends). Right: first tap 1008 (d 8: rejected).
    // (1000 x 8 + 1007 + 7007) / 16 = 16014 / 16 = 1000.
    EXPECT_EQ(MeanAlong({0, 0, 1002, 1001, 1007, 1000, 1008, 0}, 5, 8), 1000);
    // Left first tap 1040 with T = 64 (weight 24), T4 = 16; second tap 1060 (d 60 > 16):
    // ends; right: 1010 (weight 54), 1012 (d 12 < 16, weight 52), 990 (d 10, weight 54),
    // 1030 (d 30): ends. (64000 + 24960 + 54540 + 52624 + 53460) / (64 + 24 + 54 + 52 + 54)
    // = 249584 / 248 = 1006.
    EXPECT_EQ(MeanAlong({0, 0, 0, 1060, 1040, 1000, 1010, 1012, 990, 1030, 1000}, 5, 64), 1006);
    // A transparent tap ends its half-line: only the left first tap counts.
    EXPECT_EQ(MeanAlong({0, 0, 0, 0, 1040, 1000, -1, 1000, 1000}, 5, 64), (64000 + 1040 * 24) / 88);
    // Column 0 walks only to the right; T = 1 takes only taps equal to the centre.
    EXPECT_EQ(MeanAlong({1000, 1000, 1003}, 0, 1), 1000);
    EXPECT_EQ(MeanAlong({1000, 1004, 1000}, 0, 16), (16000 + 1004 * 12) / 28);
}

struct SmoothFixture : ::testing::Test {
    KernelImages k;

    void Run(xImage* level, xImage* dst, xImage* codes, int32_t L,
             const std::vector<dm::TableRecord>& table) {
        const int32_t w = int32_t(level->GetWidth()), h = int32_t(level->GetHeight());
        const dm::Args args = {KernelImages::Buf(level),
                               KernelImages::Buf(dst),
                               KernelImages::ByValue(table),
                               KernelImages::Buf(codes),
                               2,
                               0,
                               L,
                               w,
                               h};
        for (int32_t y = 0; y < h; ++y) {
            dm::SmoothEdges(args, y);
        }
    }
};

TEST_F(SmoothFixture, LumaOnEveryLevelChromaFromLevelOne) {
    // Row 1 of a 5 x 3 level: Y 1000, 1004, 1000, ...; Cr 100, 104; Cb 0. Code 1 everywhere.
    xImage* level = k.Level(5, 3, [](int32_t x, int32_t) {
        return Px4{x == 1 ? 1004 : 1000, x == 1 ? 104 : 100, -50, 0x7FFF};
    });
    xImage* codes = k.Bytes4(5, 3, [](int32_t, int32_t, int c) { return c == 3 ? 9 : 1; });
    // Table entry 4 for every channel: T = 8 from level 1 on, T = 4 (the entry itself) for
    // luma on level 0, T >> 2 = 1 or 2.
    const std::vector<dm::TableRecord> table(6 * 23, dm::TableRecord{4, 4, 4, 0});
    for (int32_t L : {0, 1}) {
        xImage* dst = k.Image(5, 3, qv::filter::generic::kYccFormat, 0xEE);
        Run(level, dst, codes, L, table);
        const auto* p = reinterpret_cast<const uint16_t*>(KernelImages::Px(dst, 2, 1));
        const dm::Int4 v = dm::UnpackPackedPixel(p);
        // Pixel (2, 1): left tap 1004 (d 4): level 0 T = 4: rejected; level 1 T = 8: weight 4.
        // Right taps 1000, 1000 (weights T each for d = 0, while T4 - 0 > 0).
        // Level 0: (4000 + 4000 + 4000) / 12 = 1000. Level 1: 8000 + 4016 + 8000 + 8000 over
        // 8 + 4 + 8 + 8 = 28016 / 28 = 1000.
        EXPECT_EQ(v.y, 1000) << L;
        // Chroma: level 0 unchanged (100); level 1 like luma with 104: (800 + 416 + 1600) / 28 =
        // 100.
        EXPECT_EQ(v.cr, 100) << L;
        EXPECT_EQ(v.cb, -50) << L;
        EXPECT_EQ(p[1], 0x7FFF);
        // Pixel (1, 1) of value 1004: neighbours 1000 at d 4. Level 0, T = 4: first taps
        // rejected, stays 1004. Level 1, T = 8: both first taps weigh 4, second taps (d 4 =
        // T4 ... 2 - 4 <= 0) end: (8032 + 4000 + 4000) / 16 = 1002.
        const dm::Int4 q =
            dm::UnpackPackedPixel(reinterpret_cast<const uint16_t*>(KernelImages::Px(dst, 1, 1)));
        EXPECT_EQ(q.y, L == 0 ? 1004 : 1002);
        EXPECT_EQ(q.cr, L == 0 ? 104 : 102);
    }
}

TEST_F(SmoothFixture, CodeZeroCopiesAndNegativeLumaClampsToZero) {
    xImage* level = k.Level(3, 2, [](int32_t x, int32_t) {
        return Px4{x == 0 ? -300 : 500, 7, -7, 0x1234};
    });
    xImage* codes = k.Bytes4(3, 2, [](int32_t, int32_t, int) { return 0; });
    xImage* dst = k.Image(3, 2, qv::filter::generic::kYccFormat, 0xEE);
    Run(level, dst, codes, 3, std::vector<dm::TableRecord>(6 * 23, dm::TableRecord{0, 0, 0, 0}));
    const auto* p = reinterpret_cast<const uint16_t*>(KernelImages::Px(dst, 0, 0));
    EXPECT_EQ(p[0], 0);       // -300 -> 0
    EXPECT_EQ(p[1], 0x1234);  // alpha field kept, sign clear
    EXPECT_EQ(int16_t(p[2]), 7);
    EXPECT_EQ(int16_t(p[3]), -7);
    // A missing direction row, a short argument list or a missing table leave the row alone.
    xImage* untouched = k.Image(3, 2, qv::filter::generic::kYccFormat, 0xEE);
    const std::vector<dm::TableRecord> small(10, dm::TableRecord{1, 1, 1, 0});  // covers no level
    const dm::Args args = {KernelImages::Buf(level),
                           KernelImages::Buf(untouched),
                           KernelImages::ByValue(small),
                           KernelImages::Buf(codes),
                           2,
                           0,
                           1,
                           3,
                           2};
    dm::SmoothEdges(args, 0);
    dm::Args shortArgs(args.begin(), args.end() - 1);
    dm::SmoothEdges(shortArgs, 0);
    EXPECT_EQ(KernelImages::Px(untouched, 0, 0)[0], 0xEE);
}

TEST(YccToRgb16, HandValues) {
    // Each channel is (scaled + 512) >> 10, the nearest 16-bit value, limited to 0 .. 65535.
    struct Case {
        int32_t y, cr, cb;
        dm::Rgb16 want;
    } const cases[] = {
        {0, 0, 0, {0, 0, 0}},
        {1, 0, 0, {1, 1, 1}},                  // 1526 / 1024 = 1.49
        {2, 0, 0, {3, 3, 3}},                  // 3052 / 1024 = 2.98 (a shift gave 2)
        {1000, -1, 0, {1488, 1491, 1490}},     // 1523908, 1527066, 1526000 / 1024
        {1000, 0, -1, {1490, 1491, 1488}},     // 1526000, 1526516, 1523356 / 1024
        {43983, 0, 0, {65535, 65535, 65535}},  // 65545 limited
        {-5000, 0, 0, {0, 0, 0}},
        {3000000, 3000000, 3000000, {65535, 0, 65535}},  // no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.cr << " " << c.cb);
        const dm::Rgb16 got = dm::YccToRgb16(c.y, c.cr, c.cb);
        EXPECT_EQ(got.r, c.want.r);
        EXPECT_EQ(got.g, c.want.g);
        EXPECT_EQ(got.b, c.want.b);
    }
}

// Every destination layout: a level of one 8-bit colour smoothed with code 0 comes back as
// exactly that colour, the fourth channel as it was, nothing beyond the pixels touched.
TEST_F(SmoothFixture, EveryLayoutRoundTripsAColour) {
    const int32_t formats[] = {0x501,  0x502,  0x603,  0x909,  0x90a,  0xa0b,  0x1504, 0x1505,
                               0x1506, 0x1507, 0x1608, 0x190c, 0x190d, 0x190e, 0x190f, 0x1a10};
    const int32_t r16 = 200 * 256, g16 = 100 * 256, b16 = 40 * 256;
    const int32_t yv = qv::filter::generic::LumaOf(r16, g16, b16);
    const int32_t cr = qv::filter::generic::CrOf(r16, g16, b16);
    const int32_t cb = qv::filter::generic::CbOf(r16, g16, b16);
    xImage* level = k.Level(3, 2, [&](int32_t, int32_t) { return Px4{yv, cr, cb, 0x7FFF}; });
    xImage* codes = k.Bytes4(3, 2, [](int32_t, int32_t, int) { return 0; });
    for (int32_t format : formats) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        xImage* dst = k.Image(3, 2, format, 0xEE);
        Run(level, dst, codes, 1,
            std::vector<dm::TableRecord>(6 * 23, dm::TableRecord{9, 9, 9, 0}));
        const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(format);
        const bool sixteen = info.bytesPerChannel == 2;
        const dmtest::Order order = dmtest::OrderOf(format);
        const qv::parallel::RowLayout layout = dst->GetBuffer()->GetRowLayout(1);
        const int64_t planeBytes = int64_t(layout.rows * layout.rowBytes);
        const uint8_t* row = dst->GetBuffer()->RowPointer(1);
        const auto sample = [&](int32_t x, int position) {
            const int64_t offset = info.planar
                                       ? position * planeBytes + x * int64_t(info.bytesPerChannel)
                                       : (int64_t(x) * int64_t(info.channels) + position) *
                                             int64_t(info.bytesPerChannel);
            if (!sixteen) {
                return int32_t(row[offset]);
            }
            uint16_t v;
            std::memcpy(&v, row + offset, 2);
            return int32_t(v);
        };
        for (int32_t x = 0; x < 3; ++x) {
            const int32_t want[3] = {200, 100, 40};
            const int positions[3] = {order.r, order.g, order.b};
            for (int c = 0; c < 3; ++c) {
                const int32_t got =
                    sixteen ? (sample(x, positions[c]) + 128) / 256 : sample(x, positions[c]);
                EXPECT_EQ(got, want[c]) << x << " " << c;
            }
            if (info.channels == 4) {
                EXPECT_EQ(sample(x, order.a), sixteen ? 0xEEEE : 0xEE);
            }
        }
        if (!info.planar) {
            // Bytes past the last pixel of the row stay as they were.
            const uint64_t used = 3 * info.channels * info.bytesPerChannel;
            if (used < layout.rowBytes) {
                EXPECT_EQ(row[used], 0xEE);
            }
        }
    }
}

}  // namespace
