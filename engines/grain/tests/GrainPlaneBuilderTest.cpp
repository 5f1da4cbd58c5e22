#include "engines/grain/GrainPlaneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "compute/RowPath.h"

namespace kd = qv::filter::processor::kd;
using Builder = kd::GrainPlaneBuilder;

namespace {

// Neutral balances (128 = unity) and the film-style grain sizes.
kd::KDFilterParams NeutralParams() {
    kd::KDFilterParams p;
    p.grainSizes = {128, 32, 8};
    p.darkLightPlus = p.darkLightMinus = 128;
    p.greenRedPlus = p.greenRedMinus = 128;
    p.blueYellowPlus = p.blueYellowMinus = 128;
    p.grainShadows = p.grainMidtones = p.grainMidtones2 = p.grainHighlights = 64;
    p.resolution = 1800;
    return p;
}

// Uneven balances, so that a weight applied to the wrong sign shows.
kd::KDFilterParams UnevenParams() {
    kd::KDFilterParams p = NeutralParams();
    p.darkLightPlus = 150;
    p.darkLightMinus = 106;
    p.greenRedPlus = 140;
    p.greenRedMinus = 116;
    p.blueYellowPlus = 120;
    p.blueYellowMinus = 136;
    return p;
}

kd::KDFilterGlobalData BlockOf(const kd::KDFilterParams& params, bool monochrome = false) {
    kd::KDFilterGlobalData block;
    block.params = params;
    block.monochromeSource = monochrome ? 1 : 0;
    return block;
}

// 64-bit FNV-1a over the little-endian bytes of the values.
uint64_t HashOf(const int32_t* values, int64_t count) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int64_t i = 0; i < count; ++i) {
        uint8_t bytes[4];
        std::memcpy(bytes, &values[i], 4);
        for (uint8_t b : bytes) {
            h = (h ^ b) * 0x100000001b3ull;
        }
    }
    return h;
}

bool ResultIsZero(const Builder& b, int plane) {
    const int32_t* q0 = b.Block(plane, 0);
    return std::all_of(q0, q0 + kd::kGrainPlaneEntries, [](int32_t v) { return v == 0; });
}

// Small blocks of their own for the layer and resampling rules, filled with `fill`.
struct SmallBlocks {
    SmallBlocks(int n, int32_t fill)
        : luma(static_cast<size_t>(n) * n, fill), red(luma.size(), fill), blue(luma.size(), fill) {}
    Builder::BlockSet Set() { return {{luma.data(), red.data(), blue.data()}}; }
    std::vector<int32_t> luma, red, blue;
};

// The builder holds 48 MiB of planes: one per test suite.
class GrainPlaneBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { builder_ = new Builder(); }
    static void TearDownTestSuite() {
        delete builder_;
        builder_ = nullptr;
    }

    Builder& Prepared(const kd::KDFilterParams& params, bool monochrome = false) {
        builder_->Prepare(BlockOf(params, monochrome));
        builder_->SetCancel(nullptr);
        return *builder_;
    }

    static Builder* builder_;
};

Builder* GrainPlaneBuilderTest::builder_ = nullptr;

// Amount of size s: luma (f x lumaGrain) >> 7, chroma (f x colorGrain) >> 7.
TEST(GrainAmountsOf, ScaleEachSizeByTheGrainAmounts) {
    struct Case {
        std::array<int32_t, 3> sizes;
        int32_t luma, colour;
        std::array<int32_t, 6> expected;  // luma, chroma of fine, medium, large
    };
    const Case cases[] = {
        // 128 x 64 >> 7 = 64, 128 x 32 >> 7 = 32; 32 x 64 >> 7 = 16, 32 x 32 >> 7 = 8; 8 -> 4, 2.
        {{128, 32, 8}, 64, 32, {64, 32, 16, 8, 4, 2}},
        // 7700 >> 7 = 60, 500 >> 7 = 3; 3927 >> 7 = 30, 255 >> 7 = 1; 231 >> 7 = 1, 15 >> 7 = 0.
        {{100, 51, 3}, 77, 5, {60, 3, 30, 1, 1, 0}},
        {{128, 128, 128}, 0, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        kd::KDFilterParams p;
        p.grainSizes = c.sizes;
        p.lumaGrain = c.luma;
        p.colorGrain = c.colour;
        const auto a = kd::GrainAmountsOf(p);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(a[s].luma, c.expected[2 * s]) << s;
            EXPECT_EQ(a[s].chromaRed, c.expected[2 * s + 1]) << s;
            EXPECT_EQ(a[s].chromaBlue, c.expected[2 * s + 1]) << s;
        }
    }
}

// Tone points S, (M + 3S)/4, (M + S)/2, (S + 3M)/4, M, (M + N)/2, N, (H + 2N)/3, (N + 2H)/3,
// H, H, truncated, each at most 128.
TEST(GrainResponseOf, ElevenTonePointsInEveryTable) {
    struct Case {
        int32_t s, m, n, h;
        std::array<int32_t, 11> expected;
    };
    const Case cases[] = {
        // 64/4 = 16, 64/2 = 32, 192/4 = 48; (128 + 128)/3 = 85, (64 + 256)/3 = 106.
        {0, 64, 64, 128, {0, 16, 32, 48, 64, 64, 64, 85, 106, 128, 128}},
        // 22/4 = 5, 12/2 = 6, 26/4 = 6, 16/2 = 8, 29/3 = 9, 31/3 = 10.
        {5, 7, 9, 11, {5, 5, 6, 6, 7, 8, 9, 9, 10, 11, 11}},
        // Above 128: (200 + 128)/3 = 109, (64 + 400)/3 = 154 -> 128, 200 -> 128.
        {64, 64, 64, 200, {64, 64, 64, 64, 64, 64, 64, 109, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        kd::KDFilterParams p;
        p.grainShadows = c.s;
        p.grainMidtones = c.m;
        p.grainMidtones2 = c.n;
        p.grainHighlights = c.h;
        const kd::GrainResponse r = kd::GrainResponseOf(p);
        EXPECT_EQ(r.luma, c.expected);
        EXPECT_EQ(r.chromaRed, c.expected);
        EXPECT_EQ(r.chromaBlue, c.expected);
    }
}

TEST_F(GrainPlaneBuilderTest, PrepareFillsAmountsAndAllThreeResponses) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = 64;
    p.colorGrain = 32;
    Builder& b = Prepared(p);
    EXPECT_EQ(b.GetGrainAmounts()[0].luma, 64);
    EXPECT_EQ(b.GetGrainAmounts()[2].chromaBlue, 2);
    for (const kd::GrainResponse& r : b.GetGrainResponses()) {
        EXPECT_EQ(r.luma, (std::array<int32_t, 11>{64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64}));
    }
}

// Fine layer (size 0, b 0, c 0): seed 2, draws 45, 29216, 24198 | 17795, 29484, 19650 |
// 14590, 26431, 10705 | 18316, 5557, 28189 (red, blue, luma per position). Amounts 128,
// so AL = 192, A1 = A2 = 128, sL = 8, sC = 7. Position 0:
//   red  (((45 - 16383) x 128) >> 7) x 16859 >> 14 = -16812, x 116 (minus) >> 7 = -15236
//   blue (12833 x 16859) >> 14 = 13205, weighted by blueYellowMinus 136 >> 7 = 14030
//   luma (((24198 - 16383) x 192) >> 8) = 5861, x 32987 >> 14 = 11800, x 150 >> 7 = 13828
// The other positions the same way (red 1452, -1845, 1989; blue 13480, 10339, -11140;
// luma 4932, -8575, 17826 before weighting).
TEST_F(GrainPlaneBuilderTest, NoiseLayerDrawsRedBlueLumaPerPosition) {
    kd::KDFilterParams p = UnevenParams();
    p.lumaGrain = p.colorGrain = 128;
    p.grainSizes = {128, 128, 128};
    Builder& b = Prepared(p);
    SmallBlocks blocks(2, 0);
    ASSERT_TRUE(b.AddNoiseLayer(2, 0, 0, 0, blocks.Set()));
    EXPECT_EQ(blocks.red, (std::vector<int32_t>{-15236, 1588, -1673, 2175}));
    EXPECT_EQ(blocks.blue, (std::vector<int32_t>{14030, 14322, 10985, -10444}));
    EXPECT_EQ(blocks.luma, (std::vector<int32_t>{13828, 5779, -7102, 20889}));

    // Layers add onto what the blocks hold.
    SmallBlocks offset(2, 1000);
    ASSERT_TRUE(b.AddNoiseLayer(2, 0, 0, 0, offset.Set()));
    EXPECT_EQ(offset.luma, (std::vector<int32_t>{14828, 6779, -6102, 21889}));
}

// A monochrome source draws only luma: 45, 29216, 24198, 17795 give (neutral weights)
// ((45 - 16383) x 192) >> 8 = -12254, x 32987 >> 14 = -24672, and 19376, 11800, 2132.
// The chroma blocks stay as they were.
TEST_F(GrainPlaneBuilderTest, MonochromeSourceDrawsOneNumberPerPosition) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = p.colorGrain = 128;
    Builder& b = Prepared(p, true);
    SmallBlocks blocks(2, 7);
    ASSERT_TRUE(b.AddNoiseLayer(2, 0, 0, 0, blocks.Set()));
    EXPECT_EQ(blocks.luma, (std::vector<int32_t>{-24665, 19383, 11807, 2139}));
    EXPECT_EQ(blocks.red, (std::vector<int32_t>(4, 7)));
    EXPECT_EQ(blocks.blue, (std::vector<int32_t>(4, 7)));
}

// Black and white on a colour source: three draws per position (luma from every third
// draw, as in the colour case), nothing added to chroma.
TEST_F(GrainPlaneBuilderTest, BlackAndWhiteDrawsThreeButAddsNoChroma) {
    kd::KDFilterParams p = UnevenParams();
    p.lumaGrain = p.colorGrain = 128;
    p.grainSizes = {128, 128, 128};
    p.convertToBw = 1;
    Builder& b = Prepared(p);
    SmallBlocks blocks(2, 0);
    ASSERT_TRUE(b.AddNoiseLayer(2, 0, 0, 0, blocks.Set()));
    EXPECT_EQ(blocks.luma, (std::vector<int32_t>{13828, 5779, -7102, 20889}));
    EXPECT_EQ(blocks.red, (std::vector<int32_t>(4, 0)));
    EXPECT_EQ(blocks.blue, (std::vector<int32_t>(4, 0)));
}

// Size 1, b 2, c 3: seed 1 + 10 + 12285 + 2 = 12298, first state 2634462885, draw 7430.
// Medium luma amount (32 x 128) >> 7 = 32, AL = 48, sL = 1 + 2 + 8 = 11:
// (-8953 x 48) >> 11 = -210, x 32987 >> 14 = -423.
TEST_F(GrainPlaneBuilderTest, SeedAndLumaShiftFollowSizeAndIndexes) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = 128;
    Builder& b = Prepared(p, true);
    SmallBlocks blocks(1, 0);
    ASSERT_TRUE(b.AddNoiseLayer(1, 1, 2, 3, blocks.Set()));
    EXPECT_EQ(blocks.luma[0], -423);
}

// Size 2, b 0 (seed 4, first draw 51), large chroma amount (8 x 128) >> 7 = 8:
// film style sC = 2 + 0 + 7 = 9: (-16332 x 8) >> 9 = -256, x 16859 >> 14 = -264;
// digital style sC = 0 - 2 + 9 = 7: -1021, x 16859 >> 14 = -1051.
TEST_F(GrainPlaneBuilderTest, ChromaShiftDependsOnTheGrainStyle) {
    kd::KDFilterParams p = NeutralParams();
    p.colorGrain = 128;
    for (const auto& [style, expected] : {std::pair{0, -264}, std::pair{1, -1051}}) {
        p.grainStyle = style;
        Builder& b = Prepared(p);
        SmallBlocks blocks(1, 0);
        ASSERT_TRUE(b.AddNoiseLayer(1, 2, 0, 0, blocks.Set()));
        EXPECT_EQ(blocks.red[0], expected) << "style " << style;
    }
}

// The cancel test follows rows 0, 8, 16 ...: row 0 is complete, nothing after it is written.
TEST_F(GrainPlaneBuilderTest, CancelledLayerStopsAfterTheTestedRow) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = 128;
    Builder& b = Prepared(p, true);
    qv::parallel::CancelByte cancel{1};
    b.SetCancel(&cancel);
    SmallBlocks blocks(16, 0);
    EXPECT_FALSE(b.AddNoiseLayer(16, 0, 0, 0, blocks.Set()));
    EXPECT_EQ(blocks.luma[0], -24672);
    EXPECT_NE(blocks.luma[15], 0);
    for (size_t i = 16; i < blocks.luma.size(); ++i) {
        ASSERT_EQ(blocks.luma[i], 0) << i;
    }
}

// Magnifying 4 x 4 by 2 (num 1, den 2). Taps per index i: s = i, i0 = i / 2, weights
// w1 = i mod 2, w0 = 2 (i0 + 1) - i; the last index wraps its second tap to 0. So
// i = 0: 0/1, w 2/0; 1: 0/1, w 1/1; 2: 1/2, w 2/0; 3: 1/0, w 1/1. With source rows
// 10 20 | 30 -41 (the rest only ever has weight 0): target[1][2] = (-41 x 2 / 2 x 1 +
// 20 x 2 / 2 x 1) / 2 = -21 / 2 = -10 (toward zero); target[0][1] = (20 + 10) / 2 = 15;
// row 3 mixes rows 1 and 0: target[3][0] = (10 + 30) / 2 = 20.
TEST_F(GrainPlaneBuilderTest, ResampleMagnifiesAndWrapsTheLastRowAndColumn) {
    Builder& b = Prepared(NeutralParams());
    SmallBlocks source(4, 99);
    source.luma[0] = 10;
    source.luma[1] = 20;
    source.luma[4] = 30;
    source.luma[5] = -41;
    source.red = source.luma;
    SmallBlocks target(4, 0);
    ASSERT_TRUE(b.Resample(4, 1, 2, source.Set(), target.Set()));
    const std::vector<int32_t> expected = {10, 15, 20,  15,  //
                                           20, 5,  -10, 5,   //
                                           30, -5, -41, -5,  //
                                           20, 5,  -10, 5};
    EXPECT_EQ(target.luma, expected);
    EXPECT_EQ(target.red, expected);
    EXPECT_EQ(target.blue, std::vector<int32_t>(16, 99));  // all 99 in, all 99 out
}

// num = den copies; a monochrome source resamples only its luma block.
TEST_F(GrainPlaneBuilderTest, EqualRatioCopiesAndMonochromeLeavesChroma) {
    Builder& b = Prepared(NeutralParams(), true);
    SmallBlocks source(3, 0);
    for (int i = 0; i < 9; ++i) {
        source.luma[i] = (i - 4) * 1001;
    }
    SmallBlocks target(3, -5);
    ASSERT_TRUE(b.Resample(3, 1200, 1200, source.Set(), target.Set()));
    EXPECT_EQ(target.luma, source.luma);
    EXPECT_EQ(target.red, std::vector<int32_t>(9, -5));
    EXPECT_EQ(target.blue, std::vector<int32_t>(9, -5));
}

TEST_F(GrainPlaneBuilderTest, CancelledResampleAndBuild) {
    Builder& b = Prepared(NeutralParams());
    qv::parallel::CancelByte cancel{1};
    b.SetCancel(&cancel);
    SmallBlocks source(16, 3), target(16, 0);
    EXPECT_FALSE(b.Resample(16, 1, 1, source.Set(), target.Set()));
    EXPECT_EQ(target.luma[15], 3);  // row 0 done
    EXPECT_EQ(target.luma[16], 0);  // row 1 not
    EXPECT_FALSE(b.BuildPlanes(&cancel));
}

// Whole planes against an independent implementation of the plane rules, written
// separately from the same rules in another language: the FNV-1a hash of each plane's
// values plus a few values and the sum for a readable failure.
struct Golden {
    uint64_t hash;
    int32_t first, at1025, last;
    int64_t sum;
};

void ExpectPlanes(const Builder& b, const std::array<Golden, 3>& golden) {
    for (int k = 0; k < Builder::kPlanes; ++k) {
        const int32_t* q0 = b.Block(k, 0);
        int64_t sum = 0;
        for (int64_t i = 0; i < kd::kGrainPlaneEntries; ++i) {
            sum += q0[i];
        }
        EXPECT_EQ(q0[0], golden[k].first) << "plane " << k;
        EXPECT_EQ(q0[1025], golden[k].at1025) << "plane " << k;
        EXPECT_EQ(q0[kd::kGrainPlaneEntries - 1], golden[k].last) << "plane " << k;
        EXPECT_EQ(sum, golden[k].sum) << "plane " << k;
        EXPECT_EQ(HashOf(q0, kd::kGrainPlaneEntries), golden[k].hash) << "plane " << k;
    }
}

// Film grain, density 1 (four layers b 1), 4200 ppi: magnified by t / 1200 with
// t = (5 x 3000) / 6 + 1200 = 3700, seam blended, uneven balances. The baseline and the
// AVX2 build of the row loops both give the reference.
TEST_F(GrainPlaneBuilderTest, FilmGrainPlanesMatchTheReference) {
    kd::KDFilterParams p = UnevenParams();
    p.lumaGrain = 64;
    p.colorGrain = 32;
    p.grainDensity = 1;
    p.resolution = 4200;
    for (bool wide : {false, true}) {
        qv::filter::generic::EnableWidePath(wide);
        Builder& b = Prepared(p);
        ASSERT_TRUE(b.BuildPlanes(nullptr));
        ExpectPlanes(b, {{{0x9f84062f31147bb6ull, 4928, 2951, 3024, 2103090114},
                          {0x9f117ec15df61b60ull, -1871, -25, -578, 374659988},
                          {0x7a314c585f1974d7ull, 858, 887, 1208, 254174717}}});
    }
    qv::filter::generic::EnableWidePath(true);
}

// Digital noise, density 2: medium and large layers magnified twice into Q2, Q3.
TEST_F(GrainPlaneBuilderTest, DigitalNoisePlanesMatchTheReference) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = 100;
    p.colorGrain = 80;
    p.grainSizes = {96, 64, 32};
    p.grainDensity = 2;
    p.grainStyle = 1;
    Builder& b = Prepared(p);
    ASSERT_TRUE(b.BuildPlanes(nullptr));
    ExpectPlanes(b, {{{0x32879037ca0c0b21ull, -8080, -8077, -1800, -39138586},
                      {0x0e3de7bd304c83a3ull, -7663, -5272, -2991, -37499300},
                      {0x9f482ee63fb7ef00ull, 362, 1314, -208, -26769643}}});
}

// Monochrome film grain at 700 ppi, which counts as 1200: no magnification, no seam, chroma
// all zero. (The builder has made other planes before: a build starts from zero.)
TEST_F(GrainPlaneBuilderTest, MonochromePlanesMatchTheReference) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = p.colorGrain = 128;
    p.resolution = 700;
    Builder& b = Prepared(p, true);
    ASSERT_TRUE(b.BuildPlanes(nullptr));
    const Golden zero{0xf8e3e56ce9222325ull, 0, 0, 0, 0};
    ExpectPlanes(b, {{{0xd71584dc0e59bb14ull, -10806, -4361, -8098, -5713239}, zero, zero}});

    // The result goes into the run's block with the amounts and responses.
    kd::KDFilterGlobalData block = BlockOf(p, true);
    ASSERT_TRUE(b.CopyResult(block));
    for (int k = 0; k < Builder::kPlanes; ++k) {
        ASSERT_EQ(block.grainPlanes[k].size(), static_cast<size_t>(kd::kGrainPlaneEntries));
        EXPECT_TRUE(
            std::equal(block.grainPlanes[k].begin(), block.grainPlanes[k].end(), b.Block(k, 0)));
    }
    EXPECT_EQ(block.grainAmounts[0].luma, 128);
    EXPECT_EQ(block.grainResponses[1].luma[0], 64);
}

// Density 3 adds no layer sets: digital noise is then all zero; film grain still gets the
// layers after the resampling, so it is not.
TEST_F(GrainPlaneBuilderTest, DensityThreeLeavesOnlyTheLateLayers) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = p.colorGrain = 100;
    p.grainDensity = 3;
    p.grainStyle = 1;
    p.grainSizes = {128, 128, 128};
    Builder& b = Prepared(p);
    ASSERT_TRUE(b.BuildPlanes(nullptr));
    for (int k = 0; k < Builder::kPlanes; ++k) {
        EXPECT_TRUE(ResultIsZero(b, k)) << "plane " << k;
    }
    p.grainStyle = 0;
    Builder& film = Prepared(p);
    ASSERT_TRUE(film.BuildPlanes(nullptr));
    for (int k = 0; k < Builder::kPlanes; ++k) {
        EXPECT_FALSE(ResultIsZero(film, k)) << "plane " << k;
    }
}

// The largest amounts, the strongest balances and the largest magnification (density 2
// at 7200 ppi: t = 4 x 6000 / 6 + 1200 = 5200) stay within 32 bits; the sanitizer build
// reports any overflow. Digital noise has no larger products: its resampling weights are 1
// and 2. Only positive luma and red noise and only negative blue noise survive the balances.
TEST_F(GrainPlaneBuilderTest, LargestParametersMatchTheReference) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = p.colorGrain = 128;
    p.grainDensity = 2;
    p.resolution = 7200;
    p.darkLightPlus = p.greenRedPlus = p.blueYellowPlus = 256;
    p.darkLightMinus = p.greenRedMinus = p.blueYellowMinus = 0;
    Builder& b = Prepared(p);
    ASSERT_TRUE(b.BuildPlanes(nullptr));
    ExpectPlanes(b, {{{0x5d069413e6143fc6ull, 26663, 23929, 26438, 28044180207},
                      {0x995433d8acb1ecf9ull, 13244, 10665, 15409, 19049726467},
                      {0x72762bdd2fb011eaull, -18652, -16523, -14058, -19045076427}}});
}

// A build makes only the blocks its style uses: film grain Q0 and Q1, digital noise all four,
// a monochrome source only luma blocks, dropping the chroma blocks of an earlier colour build.
// (The reference planes above, built one after another by one builder, show that a build
// clearing only what it adds into makes the planes of a fresh builder.)
TEST(GrainPlaneBuilderBlocks, OnlyTheBlocksInUse) {
    kd::KDFilterParams p = NeutralParams();
    p.lumaGrain = p.colorGrain = 60;
    p.grainDensity = 3;  // the fewest layers: the blocks a build uses do not depend on it
    for (const auto& [style, monochrome] : {std::pair{0, false}, std::pair{1, true}}) {
        p.grainStyle = style;
        Builder b;
        b.Prepare(BlockOf(p, monochrome));
        ASSERT_TRUE(b.BuildPlanes(nullptr));
        for (int k = 0; k < Builder::kPlanes; ++k) {
            for (int q = 0; q < Builder::kBlocks; ++q) {
                EXPECT_EQ(b.HasBlock(k, q), (k == 0 || !monochrome) && (q < 2 || style == 1))
                    << "style " << style << " monochrome " << monochrome << " plane " << k
                    << " block " << q;
            }
        }
    }
    Builder b;
    p.grainStyle = 1;
    b.Prepare(BlockOf(p, false));
    ASSERT_TRUE(b.BuildPlanes(nullptr));
    p.grainStyle = 0;
    b.Prepare(BlockOf(p, true));
    ASSERT_TRUE(b.BuildPlanes(nullptr));
    for (int q = 0; q < Builder::kBlocks; ++q) {
        EXPECT_TRUE(b.HasBlock(0, q)) << "luma block " << q << " kept";
        EXPECT_FALSE(b.HasBlock(1, q) || b.HasBlock(2, q)) << "chroma block " << q << " dropped";
    }
    EXPECT_TRUE(ResultIsZero(b, 1));
    EXPECT_TRUE(ResultIsZero(b, 2));
}

}  // namespace
