// The edge kernels: strengths by hand, a vertical luma step through detection, halo growth
// and directions, the 5 x 5 vote, and the smoothing walk along the codes.

#include "engines/portrait/EdgeKernels.h"

#include <gtest/gtest.h>

#include "engines/portrait/VLKernelNames.h"
#include "engines/portrait/tests/SmoothingFixture.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;
using vl::test::Ycc;

// For a positive threshold k = 63 d / t, rounded down, and the strength is (k + (k * k >> 8)) >>
// 1, at most 64. A threshold of 0 or less leaves this law for a flat 40, and only a negative one
// gives it to a difference of 0 as well.
TEST(EdgeStrength, ScaledSquareLawAndNonPositiveThresholds) {
    struct Case {
        int64_t d;
        int32_t t;
        int32_t expected;
        const char* how;
    };
    const Case cases[] = {
        {10, 63, 5, "k = 10: (10 + 100 >> 8) >> 1"},
        {32, 63, 18, "k = 32: (32 + 1024 >> 8 = 4) >> 1"},
        {1000, 5000, 6, "k = 63000 / 5000 = 12: (12 + 0) >> 1"},
        {100, 63, 64, "k = 100: (100 + 39) >> 1 = 69, capped"},
        {70000, 1, 64, "huge k does not overflow"},
        {0, 63, 0, "no difference"},
        {1, 0, 40, "threshold 0: any difference scores 40"},
        {0, 0, 0, "threshold 0, no difference"},
        {0, -5, 40, "negative threshold: every counting neighbour"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vl::EdgeStrength(c.d, c.t), c.expected) << c.how;
    }
}

// A 10 x 8 level: luma 10000 left of column 5, 20000 from column 5 on, chroma 0.
struct StepLevel {
    // Builds the images one kernel needs from the last: the level, two strength maps and the
    // direction map. The uniform table gives the same threshold of 5000 to each channel, so
    // expected strengths depend on the pixel differences alone.
    explicit StepLevel(uint32_t workers) : device(vl::test::PortraitDevice(workers)) {
        level = vl::test::YccImage(device.get(), kW, kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                vl::test::SetYcc(level.get(), x, y, {x < 5 ? 10000 : 20000, 0, 0});
            }
        }
        edge = vl::test::NewImage(device.get(), kW, kH, 0x412, 4);
        edge2 = vl::test::NewImage(device.get(), kW, kH, 0x412, 4);
        gradtmp = vl::test::NewImage(device.get(), kW, kH, 0x412, 4);
        table = vl::test::TableBuffer(device.get(), vl::test::UniformTable(5000, 5000, 5000));
    }
    // The level number is i, and s is added to it before low levels are sorted out. With outer
    // set, pixels two columns away from a step also score; with chroma 0 the luma strength goes
    // into bytes 0 to 2, with 1 each of them gets its own channel's strength. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void Detect(int32_t i, int32_t outer, int32_t chroma, int32_t s) {
        ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kEdgeDetectorMultiFace,
                                     {level->GetBuffer(), table.get(), edge->GetBuffer(),
                                      edge2->GetBuffer(), i, outer, chroma, kW, kH, s},
                                     kH));
    }
    // Needs a Detect call first: pixels whose edge byte is still 0 get code 0, whatever the level
    // holds.
    void Directions() {
        ASSERT_TRUE(vl::test::RunOne(
            device.get(), vl::kernel::kGetGradientTempBuffer,
            {level->GetBuffer(), edge->GetBuffer(), gradtmp->GetBuffer(), kW, kH}, kH));
    }
    // Bytes 0, 1 and 2 belong to luma, Cr and Cb; byte 3 carries no strength.
    uint8_t At(const xImage* image, int x, int y, int byte) const {
        return vl::test::BytePtr(image, x, y, 4)[byte];
    }

    static constexpr int kW = 10;
    static constexpr int kH = 8;
    std::unique_ptr<qv::parallel::xcpu_device> device;
    std::unique_ptr<xImage> level, edge, edge2, gradtmp;
    std::unique_ptr<qv::parallel::xBuffer> table;
};

TEST(EdgeDetector, VerticalStepStrengthsWithAndWithoutTheOuterRing) {
    // d = 10000 against 5000: k = 126, (126 + 62) >> 1 = 94, capped at 64.
    const uint8_t outer[StepLevel::kW] = {0, 0, 0, 64, 64, 64, 64, 0, 0, 0};
    // Without the outer ring only the columns touching the step score: 4 sees 20000 at its right,
    // 5 sees 10000 at its left. The ring adds columns 3 and 6, which reach the other side two
    // pixels away.
    const uint8_t inner[StepLevel::kW] = {0, 0, 0, 0, 64, 64, 0, 0, 0, 0};
    for (const int ring : {1, 0}) {
        // A new level for each setting starts with fresh maps, so strengths from the ring run
        // cannot pass for results of the run without it.
        StepLevel step(2);
        step.Detect(2, ring, 0, 0);
        // The border rows and columns are checked too, so neighbours that would lie outside the
        // level must not add a difference.
        for (int y = 0; y < StepLevel::kH; ++y) {
            for (int x = 0; x < StepLevel::kW; ++x) {
                const uint8_t expected = ring != 0 ? outer[x] : inner[x];
                for (int b = 0; b < 3; ++b) {
                    ASSERT_EQ(step.At(step.edge.get(), x, y, b), expected) << x << "," << y;
                    ASSERT_EQ(step.At(step.edge2.get(), x, y, b), expected);
                }
            }
        }
    }
}

TEST(EdgeDetector, ChromaChannelsAndLevelsBelowTheShift) {
    StepLevel step(2);
    // Column 1 is far enough from the luma step that byte 0 must stay 0 around it, which separates
    // the two channels.
    vl::test::SetYcc(step.level.get(), 1, 4, {10000, 2000, 0});
    step.Detect(3, 0, 1, 0);
    // Cr 2000 against 5000 at (1, 4) and its neighbours: k = 25, (25 + 2) >> 1 = 13.
    EXPECT_EQ(step.At(step.edge.get(), 1, 4, 1), 13);
    // This pixel touches the changed one only at a corner, while (1, 4) differs from all eight
    // neighbours, yet both score 13: diagonals count and the strengths are not summed.
    EXPECT_EQ(step.At(step.edge.get(), 0, 3, 1), 13);
    EXPECT_EQ(step.At(step.edge.get(), 1, 4, 0), 0);
    EXPECT_EQ(step.At(step.edge.get(), 1, 4, 2), 0);
    EXPECT_EQ(step.At(step.edge.get(), 4, 4, 1), 0);  // luma step only
    EXPECT_EQ(step.At(step.edge.get(), 4, 4, 0), 64);

    // Level 2 with shift -2 counts as level 0: bytes 0 to 2 cleared, byte 3 kept.
    std::memset(vl::test::BytePtr(step.edge.get(), 0, 2, 4), 9, 4 * StepLevel::kW);
    // The level number 2 plus the shift -2 gives 0. The row was filled with 9 beforehand, so a
    // zero shows that the kernel clears a low level and does not merely skip it.
    step.Detect(2, 1, 0, -2);
    EXPECT_EQ(step.At(step.edge.get(), 4, 2, 0), 0);
    EXPECT_EQ(step.At(step.edge.get(), 4, 2, 2), 0);
    EXPECT_EQ(step.At(step.edge.get(), 4, 2, 3), 9);
}

TEST(EdgeDirections, VerticalStepGivesCodeFiveAtTheStepAndFourBeside) {
    StepLevel step(2);
    step.Detect(2, 1, 0, 0);
    step.Directions();
    // The two rows at the top and bottom are left out, where a window two pixels deep would reach
    // past the level.
    for (int y = 2; y < StepLevel::kH - 2; ++y) {
        // Codes appear just in columns 3 to 6, the ones Detect with the outer ring gave a
        // strength. Code 5 is the vertical direction, which runs along this step; the smoothing
        // cases below walk it from (0, 0) to (0, 1).
        const uint8_t expected[StepLevel::kW] = {0, 0, 0, 4, 5, 5, 4, 0, 0, 0};
        for (int x = 0; x < StepLevel::kW; ++x) {
            for (int b = 0; b < 3; ++b) {
                ASSERT_EQ(step.At(step.gradtmp.get(), x, y, b), expected[x]) << x << "," << y;
            }
        }
    }
}

// The picture comes from a formula, so each round starts from equal pixels and a difference can
// only come from how the rows were shared among the workers.
TEST(EdgeDirections, SameBytesOnOneTwoAndEightWorkers) {
    std::vector<uint8_t> first;
    for (const uint32_t workers : {1u, 2u, 8u}) {
        StepLevel step(workers);
        // A taller picture with texture, so that several chunks run.
        step.level = vl::test::YccImage(step.device.get(), 40, 90);
        step.edge = vl::test::NewImage(step.device.get(), 40, 90, 0x412, 4);
        step.edge2 = vl::test::NewImage(step.device.get(), 40, 90, 0x412, 4);
        step.gradtmp = vl::test::NewImage(step.device.get(), 40, 90, 0x412, 4);
        auto grad = vl::test::NewImage(step.device.get(), 40, 90, 0x412, 4);
        for (int y = 0; y < 90; ++y) {
            for (int x = 0; x < 40; ++x) {
                vl::test::SetYcc(
                    step.level.get(), x, y,
                    {(x * 7919 + y * 104729) % 30000, (x * y) % 900 - 450, (x - y) * 11});
            }
        }
        // The launches are queued and start with Run. Their order matters, as each one reads what
        // the ones before it wrote: strengths, then halos, then directions, then the vote.
        vl::KernelBatch batch(step.device.get());
        batch.Launch(vl::kernel::kEdgeDetectorMultiFace,
                     {step.level->GetBuffer(), step.table.get(), step.edge->GetBuffer(),
                      step.edge2->GetBuffer(), 3, 1, 1, 40, 90, 0},
                     90);
        // The detector writes the same strengths to both maps. Growth reads edge2 and writes edge,
        // so no worker can pick up a halo another has just grown. It is launched over height - 1
        // rows, here 89.
        batch.Launch(vl::kernel::kBlurEdges,
                     {step.edge2->GetBuffer(), step.edge->GetBuffer(), 3, 40, 90}, 89);
        batch.Launch(
            vl::kernel::kGetGradientTempBuffer,
            {step.level->GetBuffer(), step.edge->GetBuffer(), step.gradtmp->GetBuffer(), 40, 90},
            90);
        batch.Launch(vl::kernel::kGradientCorrection,
                     {grad->GetBuffer(), step.gradtmp->GetBuffer(), 40, 90}, 90);
        ASSERT_TRUE(batch.Run(nullptr));
        std::vector<uint8_t> bytes = vl::test::Bytes(step.edge.get());
        const std::vector<uint8_t> codes = vl::test::Bytes(grad.get());
        bytes.insert(bytes.end(), codes.begin(), codes.end());
        // The round with one worker comes first and sets the bytes the other two are compared
        // with.
        if (first.empty()) {
            first = bytes;
        } else {
            EXPECT_EQ(bytes, first) << workers << " workers";
        }
    }
}

TEST(EdgeDirections, NeighboursWithoutAlphaGiveNoStrengthAndCodeOne) {
    StepLevel step(2);
    for (int y = 0; y < StepLevel::kH; ++y) {
        for (int x = 0; x < StepLevel::kW; ++x) {
            vl::test::SetYcc(step.level.get(), x, y, {(x + y) * 3000, 0, 0, 0});
        }
    }
    // Only the centre has alpha. Its luma of 5000 is far from the 24000 around it, so a strength
    // of 0 shows that neighbours without alpha are left out.
    vl::test::SetYcc(step.level.get(), 4, 4, {5000, 0, 0, 32767});
    step.Detect(2, 1, 0, 0);
    EXPECT_EQ(step.At(step.edge.get(), 4, 4, 0), 0);
    // Byte 16 of row 4 is the luma strength of (4, 4). Without a strength there the direction
    // kernel would give code 0 and its choice among equal costs would not be seen.
    step.edge->GetBuffer()->RowPointer(4)[4 * 4] = 10;  // edge set all the same
    step.Directions();
    EXPECT_EQ(step.At(step.gradtmp.get(), 4, 4, 0), 1);  // every cost equal: code 1
}

// A 3 x 3 source ("edge_2") with the centre's neighbours given, grown into a copy.
uint8_t GrowCentre(std::initializer_list<std::pair<int, uint8_t>> cells, uint8_t centre,
                   int32_t level = 2) {
    // Cells are numbered row by row, so index 5 is (2, 1). The centre goes into both images:
    // neighbours are read from the source, and the target must already hold the value that growth
    // may replace. The launch covers 2 of the 3 rows, enough to reach the centre.
    auto device = vl::test::PortraitDevice(2);
    auto src = vl::test::NewImage(device.get(), 3, 3, 0x412, 4);
    auto dst = vl::test::NewImage(device.get(), 3, 3, 0x412, 4);
    vl::test::BytePtr(src.get(), 1, 1, 4)[0] = centre;
    for (const auto& [index, value] : cells) {
        vl::test::BytePtr(src.get(), index % 3, index / 3, 4)[0] = value;
    }
    vl::test::BytePtr(dst.get(), 1, 1, 4)[0] = centre;
    // EXPECT is used because ASSERT returns without a value, which a function returning a byte
    // does not allow.
    EXPECT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kBlurEdges,
                                 {src->GetBuffer(), dst->GetBuffer(), level, 3, 3}, 2));
    return vl::test::BytePtr(dst.get(), 1, 1, 4)[0];
}

// A neighbour v beside the centre offers v - 3 if the centre is below v - 4, and a diagonal one
// offers v - 6 if it is below v - 7. Among those that may spread the lowest value decides, not the
// strongest.
TEST(BlurEdges, TheLowestSpreadingValueWins) {
    // Cells by index in the 3 x 3 block: 3 left, 5 right, 1 above, 7 below, 0/2/6/8 diagonal.
    EXPECT_EQ(GrowCentre({{3, 64}, {5, 20}}, 0), 17);  // 20 fires after 64: 20 - 3
    EXPECT_EQ(GrowCentre({{3, 64}}, 0), 61);
    EXPECT_EQ(GrowCentre({{0, 30}}, 0), 24);           // diagonal: 30 - 6
    EXPECT_EQ(GrowCentre({{0, 30}, {1, 40}}, 0), 24);  // lower diagonal value wins
    EXPECT_EQ(GrowCentre({{0, 30}, {1, 30}}, 0), 27);  // same value: the edge neighbour
    EXPECT_EQ(GrowCentre({{3, 64}}, 60), 60);          // 60 is not below 64 - 4
    // 59 is below 64 - 4 = 60, so the centre rises to 64 - 3 = 61; the case above sits exactly on
    // the limit and stays.
    EXPECT_EQ(GrowCentre({{3, 64}}, 59), 61);
    EXPECT_EQ(GrowCentre({{0, 64}}, 57), 57);   // diagonal needs c < 57
    EXPECT_EQ(GrowCentre({{3, 5}}, 0), 0);      // values below 6 never spread
    EXPECT_EQ(GrowCentre({{3, 64}}, 0, 1), 0);  // levels below 2 are left alone
}

// GradientCorrection on a 5 x 5 window filled with `fill`, centre `centre`, plus extra cells.
uint8_t VoteCentre(uint8_t fill, uint8_t centre,
                   std::initializer_list<std::pair<int, uint8_t>> cells = {}) {
    auto device = vl::test::PortraitDevice(2);
    auto src = vl::test::NewImage(device.get(), 5, 5, 0x412, 4);
    auto dst = vl::test::NewImage(device.get(), 5, 5, 0x412, 4);
    for (int i = 0; i < 25; ++i) {
        vl::test::BytePtr(src.get(), i % 5, i / 5, 4)[0] = fill;
    }
    // The index is 5 y + x: 6 is (1, 1) in the inner ring, 4 is (4, 0) in the outer one.
    for (const auto& [index, value] : cells) {
        vl::test::BytePtr(src.get(), index % 5, index / 5, 4)[0] = value;
    }
    // Written last, so the centre holds its own code and neither the fill nor a listed cell.
    vl::test::BytePtr(src.get(), 2, 2, 4)[0] = centre;
    EXPECT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kGradientCorrection,
                                 {dst->GetBuffer(), src->GetBuffer(), 5, 5}, 5));
    // The border is a copy.
    EXPECT_EQ(vl::test::BytePtr(dst.get(), 0, 0, 4)[0], vl::test::BytePtr(src.get(), 0, 0, 4)[0]);
    return vl::test::BytePtr(dst.get(), 2, 2, 4)[0];
}

TEST(GradientCorrection, WeightedMajorityVote) {
    // Code 3 has eight inner cells at 2 and sixteen outer ones at 1, 32 in all, against 2 for the
    // centre.
    EXPECT_EQ(VoteCentre(3, 7), 3);  // a lone code among 3s
    EXPECT_EQ(VoteCentre(3, 0), 0);  // no direction stays none
    // Centre 5 (weight 2) plus one outer 5: 3; code 1 on three outer cells: 3. The tie keeps 5.
    EXPECT_EQ(VoteCentre(0, 5, {{4, 5}, {0, 1}, {1, 1}, {2, 1}}), 5);
    // A fourth outer 1 makes code 1 the majority.
    EXPECT_EQ(VoteCentre(0, 5, {{4, 5}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}), 1);
    // Inner cells weigh 2: two inner 8s (4) beat three outer 2s (3) and the centre 4 (2).
    EXPECT_EQ(VoteCentre(0, 4, {{6, 8}, {7, 8}, {0, 2}, {1, 2}, {2, 2}}), 8);
}

// process_SmoothEdges on an 11 x 11 level of luma 20000 with chosen cells around (5, 5).
struct EdgeWalkCase {
    // One walk from (5, 5). Cells are offsets from that pixel; those not listed keep luma 20000,
    // so a step onto them adds the centre's own value C to the mean.
    int32_t reach;
    uint8_t code;
    std::vector<std::pair<std::pair<int, int>, int32_t>> cells;  // (dx, dy) -> luma
    int32_t expected;
    const char* how;
};

TEST(SmoothEdges, WalkAlongTheCodeByHand) {
    // Each result is a weighted mean over ten parts. A neighbour further from C than T = 2000
    // gives its part back to C: 25000 is 5000 away, which leaves 9 C + 20300 = 200300, or 20030.
    const EdgeWalkCase cases[] = {
        {3, 1, {{{1, 0}, 20500}, {{-1, 0}, 20300}}, 20080, "(8 C + 20500 + 20300) / 10"},
        {3, 1, {{{1, 0}, 25000}, {{-1, 0}, 20300}}, 20030, "first rejected: (9 C + 20300) / 10"},
        {3, 1, {{{1, 0}, 25000}, {{-1, 0}, 14000}}, 20000, "both rejected: C"},
        // Reach 2: p2 at +2 weighs (C d + V (T - d)) / T = (20000 x 400 + 20400 x 1600) / 2000.
        {2, 1, {{{1, 0}, 20500}, {{2, 0}, 20400}}, 20082, "(4 C + 20500 + 20320 + 4 C) / 10"},
        // A rejected p1 cuts the walk: p2 is not reached.
        {2, 1, {{{1, 0}, 29000}, {{2, 0}, 20400}}, 20000, "p1 rejected, p2 ignored"},
        // Code 5 walks vertically: p1 = (0, 1).
        {3, 5, {{{0, 1}, 20500}, {{1, 0}, 20500}}, 20050, "only the vertical neighbour"},
        // Code 2 (2, 1): p1 = (1, 0), p2 = (2, 1).
        {3, 2, {{{1, 0}, 21000}}, 20100, "half step of (2, 1) is (1, 0)"},
    };
    for (const EdgeWalkCase& c : cases) {
        auto device = vl::test::PortraitDevice(2);
        // Five pixels on each side of (5, 5) keep the longest walk listed here well inside the
        // level.
        auto level = vl::test::YccImage(device.get(), 11, 11, {20000, 100, -100});
        auto out = vl::test::YccImage(device.get(), 11, 11);
        auto grad = vl::test::NewImage(device.get(), 11, 11, 0x412, 4);
        auto table = vl::test::TableBuffer(device.get(), vl::test::UniformTable(1000, 1000, 1000));
        for (const auto& [offset, luma] : c.cells) {
            vl::test::SetYcc(level.get(), 5 + offset.first, 5 + offset.second, {luma, 100, -100});
        }
        vl::test::BytePtr(grad.get(), 5, 5, 4)[0] = c.code;  // luma only: T = 2 x 1000
        ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kSmoothEdges,
                                     {level->GetBuffer(), out->GetBuffer(), table.get(),
                                      grad->GetBuffer(), c.reach, 0, 2, 11, 11},
                                     11));
        const Ycc result = vl::test::GetYcc(out.get(), 5, 5);
        EXPECT_EQ(result.y, c.expected) << c.how;
        EXPECT_EQ(result.cr, 100) << c.how;  // code 0 channels keep their value
        EXPECT_EQ(result.alpha, 32767) << c.how;
    }
}

TEST(SmoothEdges, PixelsWithoutCodesAreCopiedWithTheirAlphaBits) {
    auto device = vl::test::PortraitDevice(2);
    auto level = vl::test::YccImage(device.get(), 4, 3, {-300, 7, -9, 1234});
    auto out = vl::test::YccImage(device.get(), 4, 3);
    auto grad = vl::test::NewImage(device.get(), 4, 3, 0x412, 4);
    auto table = vl::test::TableBuffer(device.get(), vl::test::UniformTable(0, 0, 0));
    const std::vector<KernelArg> args = {
        level->GetBuffer(), out->GetBuffer(), table.get(), grad->GetBuffer(), 0, 0, 2, 4, 3};
    ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kSmoothEdges, args, 3));
    // Comparing raw bytes covers the alpha of 1234 as well; a kernel that wrote full alpha for
    // copied pixels would fail here.
    EXPECT_EQ(vl::test::Bytes(out.get()), vl::test::Bytes(level.get()));

    // An argument missing: nothing is written.
    auto untouched = vl::test::YccImage(device.get(), 4, 3);
    std::vector<KernelArg> shorter = args;
    shorter[1] = KernelArg(untouched->GetBuffer());
    // Drops the last argument, the height. The run itself still reports success, so the only sign
    // is that the fresh image keeps its luma of 0.
    shorter.pop_back();
    ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kSmoothEdges, shorter, 3));
    EXPECT_EQ(vl::test::GetYcc(untouched.get(), 0, 0).y, 0);
}

TEST(GetGradBuffer, CopiesAFrameTwoPixelsWide) {
    auto device = vl::test::PortraitDevice(2);
    auto src = vl::test::NewImage(device.get(), 6, 6, 0x412, 4);
    auto dst = vl::test::NewImage(device.get(), 6, 6, 0x412, 4);
    for (int y = 0; y < 6; ++y) {
        // One row is 6 pixels of 4 bytes, 24 in all; filling row by row makes no assumption about
        // where the next row starts.
        std::memset(vl::test::BytePtr(src.get(), 0, y, 4), 7, 24);
    }
    ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kGetGradBuffer,
                                 {dst->GetBuffer(), src->GetBuffer(), 6, 6, 0, 0}, 6));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool frame = x < 2 || x >= 4 || y < 2 || y >= 4;
            // Only columns 2 and 3 of rows 2 and 3 lie inside the frame and stay 0. Looking at
            // byte 3 shows that whole pixels are copied, not just the three coded bytes.
            EXPECT_EQ(vl::test::BytePtr(dst.get(), x, y, 4)[3], frame ? 7 : 0) << x << "," << y;
        }
    }
}

}  // namespace
