#include "engines/noise/EdgeKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/tests/KernelImages.h"

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;
using Px4 = std::array<int32_t, 4>;

namespace {

TEST(EdgeStrength, HandValues) {
    struct Case {
        int64_t delta, t;
        int32_t strength;
    } const cases[] = {
        {1000, 2000, 127},   // 1000 x 65280 / 512001 = 127.5: a table entry of 1000, doubled
        {-1000, 2000, 127},  // the sign does not count
        {0, 0, 255},         // a threshold below 1 makes any difference count fully
        {5, -3, 255},         {0, 5, 0}, {3000, 2000, 255},  // 382, limited
        {87000, 20000, 255},   // 87000 x 65280 / 5120001 = 1109, limited
        {87000, 67108864, 0},  // t x 256 needs 64 bits: 5.7e9 / 1.7e10
        {87000, 8000000, 2},   // 5679360000 / 2048000001 = 2.77
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dm::EdgeStrength(c.delta, c.t), c.strength) << c.delta << " / " << c.t;
    }
}

TEST(Despeckle, ThresholdPerLevel) {
    const int32_t want[9] = {63, 63, 51, 51, 42, 42, 36, 36, 31};
    for (int level = 0; level <= 8; ++level) {
        EXPECT_EQ(dm::DespeckleThreshold(level), want[level]) << level;
    }
}

struct EdgeFixture : ::testing::Test {
    KernelImages k;

    // An edge table of six levels where every record holds {ty, tc, tc, 0}.
    std::vector<dm::TableRecord> Table(int32_t ty, int32_t tc) {
        return std::vector<dm::TableRecord>(6 * 23, dm::TableRecord{ty, tc, tc, 0});
    }

    // Runs the edge detector on every row of level L.
    void Detect(xImage* level, xImage* edge, xImage* edge2, xImage* coarser, int32_t L,
                const std::vector<dm::TableRecord>& table) {
        const int32_t w = int32_t(level->GetWidth()), h = int32_t(level->GetHeight());
        const dm::Args args = {KernelImages::Buf(level),
                               KernelImages::None(),
                               KernelImages::ByValue(table),
                               KernelImages::None(),
                               KernelImages::Buf(edge),
                               KernelImages::Buf(edge2),
                               KernelImages::Buf(coarser),
                               L,
                               1,
                               1,
                               int32_t(L > 0),
                               w,
                               h,
                               1};
        for (int32_t y = 0; y < h; ++y) {
            dm::EdgeDetector(args, y);
        }
    }
};

TEST_F(EdgeFixture, EdgeDetectorFlatAndThresholds) {
    const auto flat = [](int32_t, int32_t) { return Px4{5000, 10, -10, 0x7FFF}; };
    xImage* level = k.Level(6, 5, flat);
    xImage* edge = k.Image(6, 5, 0x412, 0xEE);
    xImage* edge2 = k.Image(6, 5, 0x412, 0xEE);
    Detect(level, edge, edge2, nullptr, 2, Table(100, 100));
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(KernelImages::Px(edge, x, y)[c], 0);
                ASSERT_EQ(KernelImages::Px(edge2, x, y)[c], 0);
            }
        }
    }
    // Threshold 0 (a zero entry, or levels 6 to 8): even equal neighbours count 255.
    Detect(level, edge, edge2, nullptr, 1, Table(0, 0));
    EXPECT_EQ(KernelImages::Px(edge, 3, 2)[0], 255);
    EXPECT_EQ(KernelImages::Px(edge, 3, 2)[1], 255);
    Detect(level, edge, edge2, nullptr, 7, Table(100, 100));
    EXPECT_EQ(KernelImages::Px(edge, 0, 0)[2], 255);
    // Level 9 and above: nothing written.
    xImage* untouched = k.Image(6, 5, 0x412, 0xEE);
    Detect(level, untouched, edge2, nullptr, 9, Table(100, 100));
    EXPECT_EQ(KernelImages::Px(untouched, 0, 0)[0], 0xEE);
}

TEST_F(EdgeFixture, EdgeDetectorDiamondMaximaAndCoarserBlend) {
    // Centre (2, 2) Y 1000; the diamond neighbour (2, 0) has Y 1500, Cr differs at (0, 2).
    // Table entry 100 -> T = 200: 500 x 65280 / 51201 = 637 -> 255 for luma; the Cr
    // difference 20 gives 20 x 65280 / 51201 = 25.
    xImage* level = k.Level(5, 5, [](int32_t x, int32_t y) {
        return Px4{x == 2 && y == 0 ? 1500 : 1000, x == 0 && y == 2 ? 20 : 0, 0, 0x7FFF};
    });
    xImage* edge = k.Image(5, 5, 0x412);
    xImage* edge2 = k.Image(5, 5, 0x412);
    Detect(level, edge, edge2, nullptr, 0, Table(100, 100));
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[0], 255);
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[1], 0);    // level 0 measures luma only
    EXPECT_EQ(KernelImages::Px(edge, 1, 1)[0], 255);  // (2, 0) is its diamond neighbour (1, -1)
    EXPECT_EQ(KernelImages::Px(edge, 0, 4)[0], 0);    // sees neither
    // Level 2: Cr max is max(own 25, Y max / 3 = 85) = 85; Cb likewise 85.
    Detect(level, edge, edge2, nullptr, 2, Table(100, 100));
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[0], 255);
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[1], 85);
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[2], 85);
    // (0, 4) sees the Cr difference at (0, 2) but no luma edge: 25; the copy matches.
    EXPECT_EQ(KernelImages::Px(edge, 0, 4)[1], 25);
    EXPECT_EQ(KernelImages::Px(edge2, 0, 4)[1], 25);
    EXPECT_EQ(KernelImages::Px(edge, 0, 4)[2], 0);
    // An alpha-0 neighbour is skipped.
    xImage* holed = k.Level(5, 5, [](int32_t x, int32_t y) {
        return Px4{x == 2 && y == 0 ? 1500 : 1000, 0, 0, x == 2 && y == 0 ? 0 : 0x7FFF};
    });
    Detect(holed, edge, edge2, nullptr, 0, Table(100, 100));
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[0], 0);
    // Level 0 with the coarser edge buffer: (3 x 255 + 40) >> 2 = 201.
    xImage* coarser = k.Bytes4(3, 3, [](int32_t, int32_t, int) { return 40; });
    Detect(level, edge, edge2, coarser, 0, Table(100, 100));
    EXPECT_EQ(KernelImages::Px(edge, 2, 2)[0], 201);
    EXPECT_EQ(KernelImages::Px(edge, 4, 4)[0], 10);  // (0 + 40) >> 2
}

TEST_F(EdgeFixture, DespeckleQuietRingHalvesTheSpeck) {
    // 9 x 9 edge buffer: a speck of luma 200 and chroma 100 at (4, 4), all else 10.
    const auto speck = [](int32_t x, int32_t y, int c) {
        return x == 4 && y == 4 ? (c == 0 ? 200 : 100) : 10;
    };
    xImage* src = k.Bytes4(9, 9, speck);
    struct Case {
        int32_t level;
        int y, cr;
    } const cases[] = {
        {0, 100, 100},  // level 0: luma halved, chroma untouched
        {2, 100, 25},   // other levels: luma halved, chroma a quarter
    };
    for (const Case& c : cases) {
        xImage* dst = k.Image(9, 9, 0x412, 0xEE);
        const dm::Args args = {KernelImages::Buf(src),
                               KernelImages::Buf(dst),
                               int32_t(c.level > 0),
                               c.level,
                               64,
                               9,
                               9};
        for (int32_t y = 0; y < 8; ++y) {
            dm::Despeckle(args, y);
        }
        EXPECT_EQ(KernelImages::Px(dst, 4, 4)[0], c.y) << c.level;
        EXPECT_EQ(KernelImages::Px(dst, 4, 4)[1], c.cr) << c.level;
        EXPECT_EQ(KernelImages::Px(dst, 0, 0)[0], 0xEE);  // row 0 never written
        EXPECT_EQ(KernelImages::Px(dst, 0, 4)[0], 10);    // copied
    }
    // A loud ring (luma 100 > 63 on the frame) keeps the speck at level 0.
    xImage* loud = k.Bytes4(9, 9, [&](int32_t x, int32_t y, int c) {
        return (x == 1 || y == 1 || x == 7 || y == 7) ? 100 : speck(x, y, c);
    });
    xImage* dst = k.Image(9, 9, 0x412);
    const dm::Args args = {KernelImages::Buf(loud), KernelImages::Buf(dst), 0, 0, 64, 9, 9};
    dm::Despeckle(args, 4);
    EXPECT_EQ(KernelImages::Px(dst, 4, 4)[0], 200);
}

TEST_F(EdgeFixture, BlurEdgesMeansOfNine) {
    // Luma 9 (x + 4y); Cr 100 at (1, 0) only; Cb 0; byte 3 is 7.
    xImage* src = k.Bytes4(4, 3, [](int32_t x, int32_t y, int c) {
        return c == 0 ? 9 * (x + 4 * y) : c == 1 ? (x == 1 && y == 0 ? 100 : 0) : c == 3 ? 7 : 0;
    });
    for (int32_t level : {0, 2, 3}) {
        xImage* dst = k.Image(4, 3, 0x412, 0xEE);
        const dm::Args args = {KernelImages::Buf(src), KernelImages::Buf(dst), 1, level, 64, 4, 3};
        for (int32_t y = 0; y < 3; ++y) {
            dm::BlurEdges(args, y);
        }
        EXPECT_EQ(KernelImages::Px(dst, 1, 0)[0], 0xEE);  // first and last rows: not blurred
        EXPECT_EQ(KernelImages::Px(dst, 1, 2)[0], 0xEE);
        // (1, 1): 9 x (sum of x + 4y over x 0..2, y 0..2 = 45) / 9 = 45; (2, 1): 54.
        EXPECT_EQ(KernelImages::Px(dst, 1, 1)[0], 45);
        EXPECT_EQ(KernelImages::Px(dst, 2, 1)[0], 54);
        EXPECT_EQ(KernelImages::Px(dst, 0, 1)[0], 0xEE);  // columns 0 and width - 1 unwritten
        EXPECT_EQ(KernelImages::Px(dst, 3, 1)[0], 0xEE);
        EXPECT_EQ(KernelImages::Px(dst, 1, 1)[3], 0xEE);
        // Chroma: copied on levels 0 to 2 (0), blurred from level 3 (100 / 9 = 11).
        EXPECT_EQ(KernelImages::Px(dst, 1, 1)[1], level >= 3 ? 11 : 0) << level;
        EXPECT_EQ(KernelImages::Px(dst, 2, 1)[1], level >= 3 ? 11 : 0) << level;
    }
    // Widths below 3 leave the row alone.
    xImage* narrow = k.Image(2, 3, 0x412, 0xEE);
    const dm::Args args = {KernelImages::Buf(src), KernelImages::Buf(narrow), 1, 0, 64, 2, 3};
    dm::BlurEdges(args, 1);
    EXPECT_EQ(KernelImages::Px(narrow, 0, 1)[0], 0xEE);
}

TEST_F(EdgeFixture, GradientDirectionsOfLeastCost) {
    // A vertical stripe pattern: values equal along columns, so pairs (0, +-2) cost 0 -> code 5.
    xImage* level = k.Level(7, 7, [](int32_t x, int32_t) {
        return Px4{1000 + 300 * (x % 2), 0, 0, 0x7FFF};
    });
    xImage* edge = k.Bytes4(7, 7, [](int32_t, int32_t, int c) { return c == 0 ? 50 : 0; });
    xImage* grad = k.Image(7, 7, 0x412);
    xImage* tmp = k.Image(7, 7, 0x412, 0xEE);
    const auto run = [&](xImage* lv, xImage* e, int32_t L) {
        const int32_t w = int32_t(lv->GetWidth()), h = int32_t(lv->GetHeight());
        const dm::Args args = {KernelImages::Buf(lv),
                               KernelImages::None(),
                               KernelImages::Buf(e),
                               KernelImages::Buf(grad),
                               KernelImages::Buf(tmp),
                               L,
                               0,
                               w,
                               h,
                               1,
                               KernelImages::None()};
        for (int32_t y = 0; y < h; ++y) {
            dm::GetGradientTempBuffer(args, y);
        }
    };
    run(level, edge, 0);
    // Horizontal pairs (2, 0) cost 0 too: stripes of period 2 repeat at distance 2, and code
    // 1 wins the tie.
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[0], 1);
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[1], 1);
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[3], 0xEE);
    // A horizontal ramp: only the vertical pair (code 5) costs nothing.
    xImage* ramp = k.Level(7, 7, [](int32_t x, int32_t) {
        return Px4{1000 + 100 * x, 0, 0, 0x7FFF};
    });
    run(ramp, edge, 0);
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[0], 5);
    // Below 2 in the edge buffer: code 0; level 0 then leaves chroma codes 0.
    xImage* quiet = k.Bytes4(7, 7, [](int32_t, int32_t, int c) { return c == 0 ? 1 : 9; });
    run(ramp, quiet, 0);
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[0], 0);
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[1], 0);
    // At level 1 the chroma codes are chosen from chroma (flat chroma: every pair costs 0 in
    // the middle, so code 1).
    run(ramp, quiet, 1);
    EXPECT_EQ(KernelImages::Px(tmp, 3, 3)[1], 1);
    // A 1 x 1 level: every neighbour is outside, every pair costs 2 x 134217727, code 1.
    xImage* single = k.Level(1, 1, [](int32_t, int32_t) { return Px4{1000, 0, 0, 0x7FFF}; });
    xImage* e1 = k.Bytes4(1, 1, [](int32_t, int32_t, int) { return 50; });
    xImage* g1 = k.Image(1, 1, 0x412);
    xImage* t1 = k.Image(1, 1, 0x412);
    const dm::Args args = {KernelImages::Buf(single),
                           KernelImages::None(),
                           KernelImages::Buf(e1),
                           KernelImages::Buf(g1),
                           KernelImages::Buf(t1),
                           1,
                           0,
                           1,
                           1,
                           1,
                           KernelImages::None()};
    dm::GetGradientTempBuffer(args, 0);
    EXPECT_EQ(KernelImages::Px(t1, 0, 0)[0], 1);
}

TEST_F(EdgeFixture, GradientCorrectionVotes) {
    // A field of code 3 with code 5 at (3, 3) and code 0 at (4, 4).
    xImage* src = k.Bytes4(8, 8, [](int32_t x, int32_t y, int c) {
        if (c == 3)
            return 0;
        if (x == 4 && y == 4)
            return 0;
        return x == 3 && y == 3 ? 5 : 3;
    });
    for (int32_t level : {0, 1, 2}) {
        xImage* dst = k.Image(8, 8, 0x412, 0xEE);
        const dm::Args args = {KernelImages::Buf(dst), KernelImages::Buf(src), level, 8, 8, 1,
                               KernelImages::None()};
        for (int32_t y = 0; y < 8; ++y) {
            dm::GradientCorrection(args, y);
        }
        EXPECT_EQ(KernelImages::Px(dst, 3, 3)[0], 3) << level;
        EXPECT_EQ(KernelImages::Px(dst, 4, 4)[0], 0) << level;  // 0 stays 0
        EXPECT_EQ(KernelImages::Px(dst, 3, 3)[1], level == 0 ? 0 : 3) << level;
        EXPECT_EQ(KernelImages::Px(dst, 0, 0)[1], level == 0 ? 0 : 3) << level;
        EXPECT_EQ(KernelImages::Px(dst, 3, 3)[3], 0xEE);
    }
}

}  // namespace
