#include "engines/grain/GrainRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kd = qv::filter::processor::kd;

namespace {

std::vector<int32_t> FirstDraws(uint32_t seed, int count) {
    kd::GrainRandom random(seed);
    std::vector<int32_t> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(random.Next());
    }
    return draws;
}

// Seed 1: state 1 x 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41; the next states are
// 3357800067, 415139642, 3884216597 (mod 2^32), giving (state >> 16) & 32767 = 18467, 6334,
// 26500. Seed 2: states 2959037, 1914723980, 1585885983, 3313746278 give 45, 29216, 24198,
// 17795.
TEST(GrainRandom, FirstDrawsOfSeedsOneAndTwo) {
    EXPECT_EQ(FirstDraws(1, 4), (std::vector<int32_t>{41, 18467, 6334, 26500}));
    EXPECT_EQ(FirstDraws(2, 4), (std::vector<int32_t>{45, 29216, 24198, 17795}));
}

TEST(GrainRandom, StateWrapsModulo2To32) {
    kd::GrainRandom random(1);
    random.Next();
    EXPECT_EQ(random.State(), 2745024u);
    random.Next();
    EXPECT_EQ(random.State(), 3357800067u);  // 2745024 x 214013 + 2531011 - 136 x 2^32
    random.Next();
    EXPECT_EQ(random.State(), 415139642u);
}

// Reseeding restarts the sequence; two generators with one seed share nothing but agree.
TEST(GrainRandom, SeedRestartsTheSequence) {
    kd::GrainRandom a(2);
    kd::GrainRandom b(2);
    EXPECT_EQ(a.Next(), 45);
    EXPECT_EQ(a.Next(), 29216);
    EXPECT_EQ(b.Next(), 45);
    a.Seed(1);
    EXPECT_EQ(a.Next(), 41);
    EXPECT_EQ(b.Next(), 29216);
}

// Draws stay within 0 .. 32767 over a long run, and both ends are reached.
TEST(GrainRandom, DrawsCoverTheFifteenBitRange) {
    kd::GrainRandom random(12345);
    int32_t lo = kd::GrainRandom::kMax, hi = 0;
    for (int i = 0; i < 1 << 20; ++i) {
        const int32_t r = random.Next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kd::GrainRandom::kMax);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, kd::GrainRandom::kMax);
}

// A jump of k draws lands where k draws land: the affine map of k steps, composed by
// squaring, agrees with stepping one draw at a time.
TEST(GrainRandom, JumpMatchesDrawing) {
    for (uint64_t k : {0ull, 1ull, 2ull, 3ull, 7ull, 256ull, 1000ull, 3ull * 1024 * 1024}) {
        kd::GrainRandom drawn(2);
        for (uint64_t i = 0; i < k; ++i) {
            drawn.Next();
        }
        kd::GrainRandom jumped(2);
        jumped.Skip(kd::GrainRandom::JumpOf(k));
        EXPECT_EQ(jumped.State(), drawn.State()) << k;
        EXPECT_EQ(jumped.Next(), drawn.Next()) << k;
    }
    // One step is the generator's own map; seed 1 then jumps to the second state.
    EXPECT_EQ(kd::GrainRandom::JumpOf(1).a, 214013u);
    EXPECT_EQ(kd::GrainRandom::JumpOf(1).c, 2531011u);
    kd::GrainRandom one(1);
    one.Skip(kd::GrainRandom::JumpOf(2));
    EXPECT_EQ(one.State(), 3357800067u);
}

}  // namespace
