#include "engines/noise/NoiseBlockAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dm = qv::filter::dm;

namespace {

struct Level {
    dm::NoisePlaneSet planes;
    dm::NoiseBlockSet blocks;
    std::vector<int32_t> slots = std::vector<int32_t>(dm::kSlotsPerLevel, 0);

    // Planes of w x h filled from f(x, y) -> {Y, Cr, Cb}, analysed as level `level`.
    void Analyse(int32_t w, int32_t h, int level,
                 const std::function<std::array<int32_t, 3>(int32_t, int32_t)>& f) {
        ASSERT_TRUE(dm::AllocatePlaneSet(planes, w, h));
        ASSERT_TRUE(dm::AllocateBlockSet(blocks, w, h));
        dm::NoisePlaneLevel& p = planes.levels[level];
        p.width = w;
        p.height = h;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const auto v = f(x, y);
                p.y[y * w + x] = v[0];
                p.cr[y * w + x] = v[1];
                p.cb[y * w + x] = v[2];
            }
        }
        dm::AnalyzeNoiseBlocks(p, blocks.levels[level], level, slots.data());
    }
    int32_t Slot(int g, int b, int c) const { return slots[size_t(dm::SlotIndex(g, b, c))]; }
};

TEST(AnalyzeNoiseBlocks, FlatPlanesAcceptEveryListedBlockWithValueZero) {
    // Grey 128: Y 10996 (bin 5), Cr = Cb = 2. Every spread is 0, so pass 1 accepts each
    // listed block: luma weight (T - 0) x 4, chroma weight TC >> 4 = 16.
    struct Case {
        int32_t side;
        int level;
        int32_t countY, countC;
    } const cases[] = {
        // Level 1, 16 x 16: four blocks, luma weight 48 x 4 = 192, total 768 -> n = 3;
        // chroma total 64 -> n = 0, raised to 1.
        {16, 1, 3, 1},
        // Level 0, 16 x 16: only cell (0, 0) is listed; luma weight 192 x 4 = 768 -> 3.
        {16, 0, 3, 1},
        // Level 0, 32 x 32: cells (0,0), (2,0), (0,2), (2,2): 3072 -> 12; chroma 64 -> 1.
        {32, 0, 12, 1},
        // Level 5: T = 192 >> 5 = 6, weight 24 each, 4 blocks: 96 -> 1; TC = 16: weight 1.
        {16, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " level " << c.level);
        Level l;
        l.Analyse(c.side, c.side, c.level, [](int32_t, int32_t) {
            return std::array<int32_t, 3>{10996, 2, 2};
        });
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t n = ch == 0 ? c.countY : c.countC;
            EXPECT_EQ(l.Slot(2, 5, ch), n) << ch;
            EXPECT_EQ(l.Slot(1, 5, ch), n) << ch;
            EXPECT_EQ(l.Slot(0, 5, ch), 0) << ch;
        }
        int32_t others = 0;
        for (int b = 0; b < 11; ++b) {
            for (int ch = 0; ch < 3; ++ch) {
                others += b == 5 ? 0 : l.Slot(0, b, ch) + l.Slot(1, b, ch) + l.Slot(2, b, ch);
            }
        }
        EXPECT_EQ(others, 0);
    }
}

TEST(AnalyzeNoiseBlocks, CheckerboardLumaPeakIsItsStep) {
    // One 8 x 8 block at level 1 of Y = 1000 + 20 x ((x + y) & 1): at distance 1 the
    // diagonal neighbours differ by 0 and the axial ones by 20, so every sample point's luma
    // peak is 20. Spreads: 10 for the four inner points (8 neighbours, mean 10), 9 for the
    // border ones (3 or 5 neighbours), so vY = |9 - 9| x 5 + |10 - 9| x 4 over 9 = 0 and the
    // block passes pass 1 with value 20 (the lower median of nine peaks of 20). Its bin is
    // 0 (mean luma about 1010). Weight 48 x 4 = 192 -> n = 1. Flat chroma gives 0.
    Level l;
    l.Analyse(8, 8, 1, [](int32_t x, int32_t y) {
        return std::array<int32_t, 3>{1000 + 20 * ((x + y) & 1), 0, 0};
    });
    EXPECT_EQ(l.Slot(0, 0, 0), 20);
    EXPECT_EQ(l.Slot(1, 0, 0), 1);
    EXPECT_EQ(l.Slot(2, 0, 0), 1);
    EXPECT_EQ(l.Slot(0, 0, 1), 0);
    EXPECT_EQ(l.Slot(2, 0, 1), 1);
    EXPECT_EQ(l.Slot(2, 0, 2), 1);
}

TEST(AnalyzeNoiseBlocks, LevelsBelowEightPixelsAndRoughPlanesLeaveSlotsUnchanged) {
    Level narrow;
    narrow.slots.assign(dm::kSlotsPerLevel, 7);
    narrow.Analyse(7, 64, 2, [](int32_t, int32_t) { return std::array<int32_t, 3>{5000, 0, 0}; });
    EXPECT_EQ(narrow.slots, std::vector<int32_t>(dm::kSlotsPerLevel, 7));

    // Values jumping over +-30000 from pixel to pixel: the local means alone spread far
    // beyond every flatness bound of the three passes, so nothing is accepted.
    Level rough;
    uint32_t state = 12345;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return int32_t(state >> 16) - 32768;
    };
    rough.Analyse(64, 64, 0, [&](int32_t, int32_t) {
        return std::array<int32_t, 3>{next(), next(), next()};
    });
    EXPECT_EQ(rough.slots, std::vector<int32_t>(dm::kSlotsPerLevel, 0));
}

}  // namespace
