/*
 * Follows face boxes from raw network rows to their place in the picture: overlap suppression,
 * decoding of candidates, squaring and growing of a box, and the float to int32 conversion.
 * Candidates are written as readable records, which Rows lays out like network output and Decode
 * runs with the default thresholds. Besides cases computed by hand, NaN, infinite and huge values
 * check that boxes stay inside the image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engines/detection/FaceDetector.h"
#include "engines/detection/FacePlacement.h"
#include "engines/detection/SuppressOverlaps.h"
#include "engines/detection/Truncate.h"

namespace {

using qv::cvmodel::DecodeFaceCandidates;
using qv::cvmodel::FaceThresholds;

TEST(SuppressOverlaps, KeepsBoxesAtTheThresholdAndGroupsTheRest) {
    // Box 1 inside box 0: intersection 40, union 100 + 40 - 40 = 100, IoU 0.4, which is not
    // above the threshold: both kept. Box 2 equals box 0 (IoU 1) and joins its group.
    const std::vector<FaceBox> exact = {{0, 0, 10, 10}, {0, 0, 10, 4}, {0, 0, 10, 10}};
    const std::vector<float> scores = {0.9f, 0.8f, 0.7f};
    std::vector<int32_t> kept;
    std::vector<std::vector<float>> groups;
    // Box 2 is compared with box 0 first, since that was kept first, and joins its group without
    // being compared with box 1.
    SuppressOverlaps(exact, scores, 0.4f, kept, groups);
    EXPECT_EQ(kept, (std::vector<int32_t>{0, 1}));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<float>{0.9f, 0.7f}));
    EXPECT_EQ(groups[1], (std::vector<float>{0.8f}));
}

TEST(SuppressOverlaps, VisitsHighScoresFirstAndEqualScoresInInputOrder) {
    const std::vector<FaceBox> boxes = {{0, 0, 5, 5}, {20, 0, 5, 5}, {40, 0, 5, 5}, {1, 0, 5, 5}};
    const std::vector<float> scores = {0.5f, 0.9f, 0.5f, 0.6f};
    std::vector<int32_t> kept;
    std::vector<std::vector<float>> groups;
    SuppressOverlaps(boxes, scores, 0.4f, kept, groups);
    // Box 3 (0.6) comes before box 0 (0.5) and suppresses it (IoU 20 / 30).
    EXPECT_EQ(kept, (std::vector<int32_t>{1, 3, 2}));
    // groups[1] belongs to kept[1], which is box 3: its own score comes first, then that of box 0.
    EXPECT_EQ(groups[1], (std::vector<float>{0.6f, 0.5f}));
}

TEST(SuppressOverlaps, EmptyBoxesCountAsFullOverlapAndMismatchedInputIsIgnored) {
    const std::vector<FaceBox> boxes = {{0, 0, 0, 0}, {50, 50, 0, 0}};
    std::vector<int32_t> kept;
    std::vector<std::vector<float>> groups;
    // The boxes lie 50 pixels apart, yet the second is suppressed, because an area sum of 0 skips
    // the division.
    SuppressOverlaps(boxes, {0.9f, 0.8f}, 0.4f, kept, groups);
    EXPECT_EQ(kept, std::vector<int32_t>{0}) << "area sum 0 counts as IoU 1";

    // 7 is no valid index for two boxes, so finding it afterwards shows that the function returned
    // before clearing kept.
    kept = {7};
    SuppressOverlaps(boxes, {0.9f}, 0.4f, kept, groups);
    EXPECT_EQ(kept, std::vector<int32_t>{7}) << "untouched";
}

// Network rows for candidates given as (cx, cy, w, h, score) in 256 x 256 input pixels.
struct Candidate {
    float cx, cy, w, h, score;
};

// Values are grouped by field, not by candidate: n values of cx, then n each of cy, w, h and
// score. With n = 2, the score of candidate 1 lands at 4 x 2 + 1 = 9.
std::vector<float> Rows(const std::vector<Candidate>& candidates) {
    const size_t n = candidates.size();
    std::vector<float> rows(5 * n);
    for (size_t i = 0; i < n; ++i) {
        rows[i] = candidates[i].cx;
        rows[n + i] = candidates[i].cy;
        rows[2 * n + i] = candidates[i].w;
        rows[3 * n + i] = candidates[i].h;
        rows[4 * n + i] = candidates[i].score;
    }
    return rows;
}

// The network input is fixed at 256 x 256, so the default image doubles horizontal values and
// leaves vertical ones as they are.
FaceMap Decode(const std::vector<Candidate>& candidates, int cols = 512, int rows = 256) {
    const std::vector<float> out = Rows(candidates);
    return DecodeFaceCandidates(out.data(), static_cast<int32_t>(candidates.size()), 256, 256, cols,
                                rows, FaceThresholds{});
}

TEST(DecodeFaceCandidates, ScalesGrowsAndClipsTheBox) {
    // On a 512 x 256 image: cx 64 -> 128, w 40 -> 80, cy 100 -> 100, h 60 -> 60.
    // x = 128 - 40 = 88, y = 100 - 30 = 70; grown by 80 x 5 / 100 = 4 and 60 x 5 / 100 = 3.
    const FaceMap faces = Decode({{64, 100, 40, 60, 0.9f}});
    ASSERT_EQ(faces.size(), 1u);
    const FaceRecord& face = faces.at(0);
    // The box before growing is (88, 70) to (168, 130); 4 pixels more on the left and right and 3
    // more at the top and bottom give the expected corners.
    EXPECT_EQ(face.box, (FaceRect{84, 67, 172, 133}));
    EXPECT_EQ(face.score, 0.9f);
    EXPECT_EQ(face.tone, 2.0f);
    EXPECT_EQ(face.index, 0);
    EXPECT_EQ(face.weight, 1.0f);

    // At the corner: x = max(0, 4 - 20) = 0, width min(40, 512) = 40, grown 2: (0, 0, 42, 21).
    const FaceMap corner = Decode({{2, 2, 20, 20, 0.9f}});
    // Vertically y = max(0, 2 - 10) = 0 with height 20, grown by 1. The left and top edges would
    // move to -2 and -1 and are held at 0.
    EXPECT_EQ(corner.at(0).box, (FaceRect{0, 0, 42, 21}));
}

TEST(DecodeFaceCandidates, ThresholdsAndGroupConfidence) {
    // Score exactly 0.4 takes part; alone its confidence 0.4 is below 0.5.
    EXPECT_TRUE(Decode({{50, 50, 20, 20, 0.4f}}).empty());
    EXPECT_TRUE(Decode({{50, 50, 20, 20, 0.39f}}).empty());
    // 0.45 alone: dropped. With two suppressed boxes of 0.45: 0.45 + 2 x 0.1 = 0.65, kept.
    EXPECT_TRUE(Decode({{50, 50, 20, 20, 0.45f}}).empty());
    // The third box is shifted by 2 pixels after scaling: it shares 38 x 20 = 760 of a union of
    // 840 with the first, about 0.9, so it joins the group too.
    const FaceMap grouped =
        Decode({{50, 50, 20, 20, 0.45f}, {50, 50, 20, 20, 0.45f}, {51, 50, 20, 20, 0.45f}});
    ASSERT_EQ(grouped.size(), 1u);
    // The record keeps the box's own score; the raised confidence of 0.65 only decides whether it
    // is stored.
    EXPECT_EQ(grouped.at(0).score, 0.45f);
}

TEST(DecodeFaceCandidates, StoresAtMostSevenFacesInScoreOrder) {
    std::vector<Candidate> candidates;
    // Centres 30 pixels apart with boxes 10 wide never overlap, so each candidate is kept on its
    // own. Scores rise with i, which makes the first candidate the one left out.
    for (int i = 0; i < 8; ++i) {
        candidates.push_back({16.0f + 30.0f * i, 128, 10, 10, 0.6f + 0.01f * i});
    }
    const FaceMap faces = Decode(candidates, 256, 256);
    ASSERT_EQ(faces.size(), 7u);
    // Keys are ranks, not candidate indices: key 0 holds candidate 7 with 0.67 and key 6 holds
    // candidate 1 with 0.61.
    EXPECT_EQ(faces.begin()->first, 0);
    EXPECT_EQ(faces.rbegin()->first, 6);
    EXPECT_FLOAT_EQ(faces.at(0).score, 0.67f) << "highest first";
    EXPECT_FLOAT_EQ(faces.at(6).score, 0.61f) << "the lowest candidate is not stored";
}

TEST(DecodeFaceCandidates, DropsCandidatesWithoutABoxInTheImage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Candidate> bad = {
        {nan, 50, 20, 20, 0.9f}, {50, inf, 20, 20, 0.9f},  {50, 50, nan, 20, 0.9f},
        {50, 50, 20, -20, 0.9f}, {50, 50, 0, 20, 0.9f},    {50, 50, 20, 20, nan},
        {900, 50, 20, 20, 0.9f}, {50, -900, 20, 20, 0.9f}, {50, 50, 1e30f, 20, 0.9f},
    };
    // Each candidate is decoded alone. Some may still give a clipped face, so the loop accepts any
    // result whose box is not empty and lies inside the 512 x 256 image.
    for (const Candidate& c : bad) {
        const FaceMap faces = Decode({c});
        for (const auto& [key, face] : faces) {
            EXPECT_GE(face.box.left, 0);
            EXPECT_GE(face.box.top, 0);
            EXPECT_LE(face.box.right, 512);
            EXPECT_LE(face.box.bottom, 256);
            EXPECT_LT(face.box.left, face.box.right);
            EXPECT_LT(face.box.top, face.box.bottom);
        }
    }
    // These must give no face at all: a NaN centre, a width of 0, and a centre at 900 x 2 = 1800,
    // far beyond column 512.
    EXPECT_TRUE(Decode({bad[0]}).empty());
    EXPECT_TRUE(Decode({bad[4]}).empty());
    EXPECT_TRUE(Decode({bad[6]}).empty()) << "centred far right of the image";
    EXPECT_TRUE(DecodeFaceCandidates(nullptr, 3, 256, 256, 10, 10, FaceThresholds{}).empty());
}

TEST(PlaceFaceBox, ScalesSquaresClipsAndGrowsTheRegion) {
    struct Case {
        FaceRect box;
        float scale;
        uint32_t margin;
        FaceRect expectedBox;
        FaceRect expectedRegion;
        const char* how;
    };
    const Case cases[] = {
        // (10, 20, 30, 60) x 2 = (20, 40, 60, 120): w 40, h 80, dx 20 -> (0, 40, 80, 120);
        // margin 50: 40 and 40 -> (0, 0, 120, 160).
        {{10, 20, 30, 60}, 2.0f, 50, {0, 40, 80, 120}, {0, 0, 120, 160}, "tall box"},
        // (100, 100, 141, 180): w 41, h 80, odd difference 39, dx 19 -> (81, 100, 160, 180),
        // 79 wide: one pixel short of 80. Margin 10: 79 x 10 / 100 = 7 and 8.
        {{100, 100, 141, 180}, 1.0f, 10, {81, 100, 160, 180}, {74, 92, 167, 188}, "odd"},
        // Near the far corner of a 200 x 200 picture: w 19, h 49, dx 15 -> (165, 150, 214,
        // 199), clipped to (165, 150, 200, 199); margin 50: 17 and 24, clipped again.
        {{180, 150, 199, 199}, 1.0f, 50, {165, 150, 200, 199}, {148, 126, 200, 200}, "corner"},
        // Scale 1.5 truncates: (3, 3, 7, 7) -> (4, 4, 10, 10).
        {{3, 3, 7, 7}, 1.5f, 0, {4, 4, 10, 10}, {4, 4, 10, 10}, "truncated products"},
    };
    // The picture is 200 x 200 in every case. The region grows from the clipped box: in the corner
    // case the margin is 35 x 50 / 100 = 17, where the unclipped width of 49 would give 24.
    for (const Case& c : cases) {
        FaceRecord face;
        face.box = c.box;
        PlaceFaceBox(face, c.scale, c.scale, 200, 200, c.margin);
        EXPECT_EQ(face.box, c.expectedBox) << c.how;
        EXPECT_EQ(face.region, c.expectedRegion) << c.how;
    }
}

}  // namespace

namespace {

TEST(TruncateToInt32, TruncatesTowardZeroInsideTheRange) {
    struct Case {
        float value;
        int32_t expected;
    };
    // 2147483520 is 2^31 - 128, the largest float below 2^31. The next float is 2^31 itself, which
    // int32 cannot hold, so large values and infinity end here and not at the int32 maximum.
    const Case cases[] = {
        {2.9f, 2},
        {-1.5f, -1},
        {0.0f, 0},
        {1e30f, 2147483520},
        {-1e30f, -2147483520},
        {std::numeric_limits<float>::infinity(), 2147483520},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv::cvmodel::TruncateToInt32(c.value), c.expected) << c.value;
    }
}

TEST(PlaceFaceBox, OddScaleFactorsStayInsideThePicture) {
    // 1e30 carries the products far past int32, NaN spoils them all, and -3 turns 10 and 50 into
    // -30 and -150. The exact results are left open; the checks compare edges with the 200 x 100
    // picture.
    for (float scale : {1e30f, std::numeric_limits<float>::quiet_NaN(), -3.0f}) {
        FaceRecord face;
        face.box = {10, 10, 50, 50};
        PlaceFaceBox(face, scale, scale, 200, 100, 50);
        EXPECT_GE(face.box.left, 0);
        EXPECT_LE(face.box.right, 200);
        EXPECT_LE(face.box.bottom, 100);
        EXPECT_GE(face.region.top, 0);
        EXPECT_LE(face.region.right, 200);
    }
}

}  // namespace
