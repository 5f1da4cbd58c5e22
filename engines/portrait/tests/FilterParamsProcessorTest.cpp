// The parameter stage: scalars, portrait size, the two tables (entries worked out by hand
// from the default settings) and lists with absent, smallest and largest values.

#include "engines/portrait/FilterParamsProcessor.h"

#include <gtest/gtest.h>

#include "engines/portrait/BuildFaceParamTable.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"

namespace {

using qv::FourCC;

FaceRecord Face(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    FaceRecord face;
    face.box = face.region = {left, top, right, bottom};
    return face;
}

// The whole-image entry of a 3000 x 2000 picture.
FaceMap WholeImageOnly() {
    FaceMap faces;
    faces[kWholeImageKey] = Face(0, 0, 3000, 2000);
    return faces;
}

class ParamStage : public ::testing::Test {
protected:
    void SetUp() override { DeclareVLFilterParameters(values); }

    // Runs the stage; the table it made.
    const FaceParamTable& Run(const FaceMap* faces) {
        StageInput input;
        input.values = &values;
        input.faces = const_cast<FaceMap*>(faces);
        FilterParamsProcessor stage;
        EXPECT_TRUE(stage.Process(&input, &output));
        EXPECT_NE(output.params, nullptr);
        return *output.params;
    }

    ParamRecord Threshold(int level, int entry) const {
        return output.params->thresholds[FaceParamTable::Index(level, entry)];
    }
    ParamRecord Strength(int level, int entry) const {
        return output.params->strengths[FaceParamTable::Index(level, entry)];
    }

    CValueList values;
    StageOutput output;
};

TEST_F(ParamStage, ScalarSettings) {
    values.SetValue(FourCC("stUM"), 37);   // 37 x 128 / 100 = 47.36
    values.SetValue(FourCC("stnU"), 40);   // 40 x 4095 / 40
    values.SetValue(FourCC("stsS"), 10);   // 10 x 128 / 40
    values.SetValue(FourCC("stlI"), 100);  // 128
    values.SetValue(FourCC("stlH"), 50);   // 64
    values.SetValue(FourCC("stlR"), 30);
    values.SetValue(FourCC("stnS"), 80);
    values.SetValue(FourCC("vlEe"), 0);
    const FaceMap faces = WholeImageOnly();
    const FaceParamTable& table = Run(&faces);
    EXPECT_EQ(table.useMask, 47);
    EXPECT_EQ(table.uniformity[0], 4095);
    EXPECT_EQ(table.uniformity[1], 4095);
    EXPECT_EQ(table.reduceShine, 32);
    EXPECT_EQ(table.lightIntensity, 128);
    EXPECT_EQ(table.lightHarshness, 64);
    EXPECT_EQ(table.lightSpread, 30);
    EXPECT_EQ(table.smoothing, 80);
    EXPECT_FALSE(table.enhancements);
    EXPECT_EQ(table.faceCount, 0);
    EXPECT_EQ(table.levelShift, 0);
    EXPECT_TRUE(table.faceValues.empty() && table.faceValueData.empty() &&
                table.faceThresholds.empty() && table.faceStrengths.empty());
    EXPECT_EQ(table.levelReach, (std::array<int32_t, 10>{3, 3, 0, 1, 1, 2, 2, 2, 0, 0}));
    EXPECT_EQ(table.entryCount, 184);
    EXPECT_EQ(table.thresholds.size(), 184u);
    EXPECT_EQ(table.strengths.size(), 184u);
    EXPECT_EQ(table.portraitSizeMode, 2);
    EXPECT_EQ(table.thresholdMode, 2);
    EXPECT_EQ(table.weights->ready, 1);
}

TEST_F(ParamStage, FaceLightingOffClearsIntensityAndHarshness) {
    values.SetValue(FourCC("stlF"), 0);
    values.SetValue(FourCC("stlI"), 100);
    values.SetValue(FourCC("stlH"), 100);
    const FaceMap faces = WholeImageOnly();
    const FaceParamTable& table = Run(&faces);
    EXPECT_EQ(table.lightIntensity, 0);
    EXPECT_EQ(table.lightHarshness, 0);
}

TEST_F(ParamStage, MatteIsReadAtTheCurrentLevelAndStoredAtBoth) {
    CValue* matte = values.Find(FourCC("vlSa"));
    matte->values[-1] = 2;
    matte->values[3] = 1;
    matte->currentLevel = 3;
    values.SetValue(FourCC("vlPs"), 1);
    const FaceMap faces = WholeImageOnly();
    const FaceParamTable& table = Run(&faces);
    EXPECT_EQ(table.maskMatte, 1);
    EXPECT_EQ(table.values.GetLevelValue(-1, FourCC("vlSa")), 1);
    EXPECT_EQ(table.values.GetLevelValue(-1, FourCC("vlPs")), 2);
    // The level values follow the adjusted copy; the run's own list is untouched.
    EXPECT_EQ(table.valueData.Find(FourCC("vlPs"))->GetValue(-1), 2);
    EXPECT_EQ(values.GetLevelValue(-1, FourCC("vlSa")), 2);
    EXPECT_EQ(values.GetLevelValue(-1, FourCC("vlPs")), 1);
}

TEST_F(ParamStage, PortraitSizeAndFaceArea) {
    struct Case {
        const char* what;
        FaceMap faces;
        int32_t portraitSize;  // 'stnP' before the run
        int32_t faceArea;      // 'stnF' before the run
        int32_t expectedSize, expectedAmount, expectedFaceArea;
    };
    FaceMap twoFaces = WholeImageOnly();
    twoFaces[0] = Face(0, 0, 2000, 1000);
    twoFaces[1] = Face(100, 100, 3100, 2100);
    const Case cases[] = {
        {"no faces: 100, C = 192", {}, 0, 0, 100, 192, 100},
        {"whole image only: means 0 give 10, C = 10 x 192 / 100 = 19", WholeImageOnly(), 0, 0, 10,
         19, 100},
        {"two faces: means 2500 x 1500, (2500 - 1500) x 65 / 2500 + 10 = 36, C = 69", twoFaces, 0,
         0, 36, 69, 1},
        {"a set portrait size is kept: 50 x 192 / 100 = 96", twoFaces, 50, 0, 50, 96, 1},
        {"a set face area is kept", twoFaces, 0, 40, 36, 69, 40},
    };
    for (const Case& c : cases) {
        values.SetValue(FourCC("stnP"), c.portraitSize);
        values.SetValue(FourCC("stnF"), c.faceArea);
        const FaceParamTable& table = Run(&c.faces);
        EXPECT_EQ(table.values.GetLevelValue(-1, FourCC("stnP")), c.expectedSize) << c.what;
        EXPECT_EQ(table.portraitSizeAmount, c.expectedAmount) << c.what;
        EXPECT_EQ(table.useFaceArea, c.expectedFaceArea) << c.what;
        EXPECT_EQ(table.values.GetLevelValue(-1, FourCC("stnF")), c.expectedFaceArea) << c.what;
    }
}

TEST_F(ParamStage, RunWithoutFaceMapCountsAsNoFaces) {
    const FaceParamTable& table = Run(nullptr);
    EXPECT_EQ(table.portraitSizeAmount, 192);
    EXPECT_EQ(table.useFaceArea, 100);
}

// Default settings (Threshold 20, Fine, Medium and Large 0) and no faces (C = 192):
// thr = 20 x 160 / 100 = 32, F1 = (12.5 + 10) x 3.2 = 72, M1 = L1 = 64, overall = 64.
// Level details D = 0, 72, 72, 72, 64, 64, 64, 32; factors P = 84, 102, 102, 102, 100,
// 100, 100, 92; level thresholds T = 2 x 32 x P / 100 = 53, 65, 65, 65, 64, 64, 64, 58.
TEST_F(ParamStage, HandComputedEntriesForTheDefaults) {
    const FaceMap noFaces;
    Run(&noFaces);
    struct Case {
        int level, entry;
        ParamRecord threshold, strength;
        const char* how;
    };
    const Case cases[] = {
        // Level 3, entry 8: bucket 4 alone (w1 = 0, w0 = 2); a = 660 >> 2 = 165,
        // b = 660 >> 4 = 41. A0 = (65 x 165 / 100) x 128 = 13696, t0 = 13696 x 3 / 5 = 8217;
        // A1 = (65 x 41 / 100) x 128 = 3328, t1 = 3328 / 6 = 554. Then u x 192 x 3 / 768 +
        // u / 4: 6162 + 2054 = 8216 and 415 + 138 = 553; ramp at j = 8:
        // 8216 / 11.5 x 0.6666667 x 8 + 8216 x 0.33333334 = 6548.99, 553 -> 440.80.
        {3, 8, {{6548, 440, 440, 0}}, {{72, 64, 64, 0}}, "level 3 entry 8"},
        // Level 4, entry 13: buckets 6 and 7 (w1 = w0 = 1), both a = 660 >> 3 = 82,
        // b = 660 >> 5 = 20. A0 = (64 x 82 / 100) x 128 = 6656, t0 = 3993; A1 = 1536,
        // t1 = 256; blended (3993 + 3993) / 2 + 0.5 -> 3993; 2994 + 998 = 3992, 192 + 64.
        {4, 13, {{3992, 256, 256, 0}}, {{64, 64, 64, 0}}, "level 4 entry 13, no ramp"},
        // Level 1, entry 1: bucket 0 with partner bucket 1, whose values are scaled by
        // 192 - C = 0 (strengths and luminance threshold) or halved (chroma thresholds).
        // Strengths (0 + 72) / 2 + 0.5 -> 36 and 32, then halved: 18, 16. Thresholds:
        // t0 = (65 x 96 / 100) x 128 x 3 / 5 = 4761 -> (0 + 4761) / 2 + 0.5 = 2381;
        // t1 = 3968 / 6 = 661 with partner 1322 / 2 = 661 -> 661; then 1785 + 595 = 2380 and
        // 495 + 165 = 660; ramp at j = 1: 2380 -> 931.30, 660 -> 258.26.
        {1, 1, {{931, 258, 258, 0}}, {{18, 16, 16, 0}}, "level 1 entry 1"},
        {0, 0, {}, {}, "level 0 is all zero"},
        {0, 22, {}, {}, "level 0 is all zero"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Threshold(c.level, c.entry), c.threshold) << c.how;
        EXPECT_EQ(Strength(c.level, c.entry), c.strength) << c.how;
    }
}

TEST_F(ParamStage, TableShapesThatHoldForAnySettings) {
    values.SetValue(FourCC("stvB"), 33);
    values.SetValue(FourCC("stvN"), -7);
    values.SetValue(FourCC("stvO"), 12);
    values.SetValue(FourCC("stvP"), 19);
    for (const FaceMap& faces : {FaceMap(), WholeImageOnly()}) {
        Run(&faces);
        for (int j = 0; j < FaceParamTable::kEntriesPerLevel; ++j) {
            EXPECT_EQ(Threshold(0, j), ParamRecord{}) << j;
            EXPECT_EQ(Strength(0, j), ParamRecord{}) << j;
        }
        // The partner of bucket 10 is bucket 10 itself, and levels 3 and up scale no
        // partner, so the last three entries agree.
        for (int i = 3; i < FaceParamTable::kLevels; ++i) {
            EXPECT_EQ(Threshold(i, 20), Threshold(i, 21)) << i;
            EXPECT_EQ(Threshold(i, 21), Threshold(i, 22)) << i;
            EXPECT_EQ(Strength(i, 20), Strength(i, 22)) << i;
        }
    }
}

TEST_F(ParamStage, SmallPortraitSizeCutsTheCoarsestLevels) {
    // Whole image only: C = 19 < 64. Level 7 holds nothing; level 6 strengths are scaled by
    // 19 / 64: entry 13 blends buckets 6 and 7, both L1 = 64 and overall = 64, to 64 and
    // 19 x 64 / 64 = 19.
    const FaceMap faces = WholeImageOnly();
    Run(&faces);
    for (int j = 0; j < FaceParamTable::kEntriesPerLevel; ++j) {
        EXPECT_EQ(Threshold(7, j), ParamRecord{}) << j;
        EXPECT_EQ(Strength(7, j), ParamRecord{}) << j;
    }
    EXPECT_EQ(Strength(6, 13), (ParamRecord{{19, 19, 19, 0}}));
}

// Absent keys read as their declared defaults, so an empty list gives the same tables as
// the declared list; smallest and largest values build without overflow (the sanitizer
// build checks every product), and values stored out of range read as the nearest limit.
TEST(ParamStageValues, AbsentSmallestLargestAndOutOfRangeValues) {
    const FaceMap faces = WholeImageOnly();
    auto build = [&faces](const CValueList& values) {
        auto table = std::make_unique<FaceParamTable>();
        EXPECT_TRUE(BuildFaceParamTable(*table, values, &faces));
        return table;
    };
    CValueList declared;
    DeclareVLFilterParameters(declared);
    const auto reference = build(declared);
    const auto empty = build(CValueList());
    EXPECT_EQ(empty->thresholds, reference->thresholds);
    EXPECT_EQ(empty->strengths, reference->strengths);
    EXPECT_EQ(empty->portraitSizeAmount, 19);
    EXPECT_TRUE(empty->enhancements);     // 'vlEe' is declared on
    EXPECT_EQ(empty->lightIntensity, 0);  // 'stlF' on, 'stlI' 0
    EXPECT_EQ(empty->uniformity[0], 0);
    EXPECT_EQ(empty->useFaceArea, 100);
    // The copy holds what the stage derived although the run's list had none of it.
    EXPECT_EQ(empty->values.GetLevelValue(-1, FourCC("stnP")), 10);
    EXPECT_EQ(empty->values.GetLevelValue(-1, FourCC("vlPs")), 2);

    CValueList smallest = declared;
    CValueList largest = declared;
    for (CValue& entry : smallest.entries) {
        entry.SetValue(entry.min);
    }
    for (CValue& entry : largest.entries) {
        entry.SetValue(entry.max);
    }
    const auto low = build(smallest);
    const auto high = build(largest);
    EXPECT_EQ(low->useMask, 0);
    EXPECT_FALSE(low->enhancements);
    EXPECT_EQ(high->useMask, 128);
    EXPECT_EQ(high->uniformity[0], 4095);
    EXPECT_EQ(high->reduceShine, 128);
    EXPECT_EQ(high->lightIntensity, 128);
    EXPECT_EQ(high->portraitSizeAmount, 192);  // 'stnP' 100 is kept

    CValueList raw = declared;
    raw.SetRawValue(FourCC("stnU"), 2147483647);
    raw.SetRawValue(FourCC("stUM"), -2147483647 - 1);
    raw.SetRawValue(FourCC("stvB"), 2147483647);
    const auto clamped = build(raw);
    EXPECT_EQ(clamped->uniformity[0], 4095);  // as 40
    EXPECT_EQ(clamped->useMask, 0);           // as 0
    CValueList forty = declared;
    forty.SetValue(FourCC("stvB"), 40);
    EXPECT_EQ(clamped->thresholds, build(forty)->thresholds);
}

TEST(ParamStageRecords, NullRecordsFail) {
    FilterParamsProcessor stage;
    StageInput input;
    StageOutput output;
    EXPECT_FALSE(stage.Process(nullptr, &output));
    EXPECT_FALSE(stage.Process(&input, nullptr));
    EXPECT_FALSE(stage.Process(&input, &output));  // no values
    EXPECT_EQ(stage.GetKernel(), nullptr);
    EXPECT_FALSE(stage.OwnsKernel());
}

}  // namespace
