/*
 * Checks by hand-worked numbers how parameter values and a noise profile turn into the strengths,
 * thresholds and lookup tables of the noise filter. Most tests build a parameter list with a few
 * overrides, pair it with a profile of uniform noise and read the fields that BuildFilterParams
 * filled in. Uniform noise keeps the expected values short enough to derive on paper. The last
 * test takes the same path through the stage object, which must refuse incomplete input and work
 * on its own copy of the profile.
 */
#include <gtest/gtest.h>

#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/DMParameterTable.h"
#include "engines/noise/FilterParamsProcessor.h"
#include "foundation/CValueList.h"

namespace dm = qv::filter::processor::dm;
using qv::filter::dm::NoiseProfile;

namespace {

CValueList Values(std::initializer_list<std::pair<int32_t, int32_t>> set = {}) {
    CValueList values;
    // The table has to be built before the overrides go in, because building it discards the
    // entries already in the list.
    dm::BuildDMParameterTable(values);
    for (const auto& [id, v] : set) {
        values.SetLevelValue(-1, id, v);
    }
    return values;
}

// A profile of six levels whose noise is `noise` everywhere, with overrides.
std::unique_ptr<NoiseProfile> Profile(int32_t noise) {
    // The caller owns the profile and can still change single slots before handing it to Build.
    auto p = std::make_unique<NoiseProfile>();
    qv::filter::dm::InitNoiseProfileLevels(*p);
    for (int l = 0; l < 6; ++l) {
        for (int b = 0; b < 11; ++b) {
            for (int c = 0; c < 3; ++c) {
                p->SetNoise(l, b, c, noise);
                p->SetCount(l, b, c, 1);
            }
        }
    }
    return p;
}

// Takes over the profile. Callers read the result after their temporary value list is gone, so the
// data must not refer back to that list. A failed build is reported but the data is still
// returned, since a fatal assertion cannot be used in a function that returns a value.
std::unique_ptr<dm::DMFilterGlobalData> Build(const CValueList& values,
                                              std::unique_ptr<NoiseProfile> profile) {
    auto data = std::make_unique<dm::DMFilterGlobalData>();
    data->noiseProfile = std::move(profile);
    EXPECT_TRUE(dm::BuildFilterParams(*data, values));
    return data;
}

TEST(ParameterTable, TenDefinitionsInIdOrder) {
    CValueList values;
    // A leftover entry under a foreign key: the count of 10 below holds only if building the table
    // removes it.
    values.entries.emplace_back(77, 0, 1, 0, 1, 100);
    dm::BuildDMParameterTable(values);
    ASSERT_EQ(values.entries.size(), 10u);
    // Minimum, maximum and default, with the row number as the id.
    const int32_t want[10][3] = {{-100, 100, 0}, {-100, 100, 0}, {0, 128, 128}, {0, 128, 128},
                                 {0, 128, 0},    {0, 128, 0},    {0, 128, 0},   {0, 128, 0},
                                 {0, 128, 0},    {0, 128, 128}};
    for (int id = 0; id < 10; ++id) {
        const CValue& v = values.entries[size_t(id)];
        EXPECT_EQ(v.key, id);
        EXPECT_EQ(v.min, want[id][0]);
        EXPECT_EQ(v.max, want[id][1]);
        EXPECT_EQ(v.GetDefaultValue(), want[id][2]);
        EXPECT_EQ(dm::ScaledParameter(values, id), want[id][2]);
    }
}

TEST(BuildFilterParams, DefaultsGiveFullStrengthsAndPlainThresholds) {
    const auto built = Build(Values(), Profile(10));
    const dm::DMFilterGlobalData& d = *built;
    EXPECT_EQ(d.lumaStrength, 128);
    EXPECT_EQ(d.chromaStrength, 128);
    // P2 and P9 are both 128 by default, so level 0 gets (128 x 124) >> 7 = 124 from its weight of
    // 124.
    const int32_t luma[6] = {124, 128, 128, 128, 128, 85};
    for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(d.levelStrength[l][0], luma[l]) << l;
        EXPECT_EQ(d.levelStrength[l][1], 128);
        EXPECT_EQ(d.binStrength[l][0][7], luma[l]);
        EXPECT_EQ(d.threshold[l][0][3], 640);  // (100 x 10 / 100) x 64
        EXPECT_EQ(d.smoothingMode[l], 2);
    }
    // Six levels of 23 half-bins give 6 x 23 = 138 records, stored level after level.
    EXPECT_EQ(d.recordCount, 138);
    EXPECT_EQ(d.edgeTable.size(), 138u);
    EXPECT_EQ(d.combineTable.size(), 138u);
    // Combine table of level 0: 124 for every half-bin, fourth value 0.
    for (int j = 0; j < 23; ++j) {
        EXPECT_EQ(d.combineTable[size_t(j)], (dm::TableRecord{124, 128, 128, 0}));
    }
}

TEST(BuildFilterParams, StrengthsAndLevelWeights) {
    // The expected strengths follow the square root of 128 x p, rounded down: for 64, the root of
    // 8192 is 90.5, giving 90.
    struct Case {
        int32_t p2, strength;
    } const cases[] = {{128, 128}, {64, 90}, {32, 64}, {2, 16}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Build(Values({{2, c.p2}}), Profile(1))->lumaStrength, c.strength) << c.p2;
        EXPECT_EQ(Build(Values({{3, c.p2}}), Profile(1))->chromaStrength, c.strength) << c.p2;
    }
    EXPECT_EQ(dm::LumaLevelWeight(0, 0), 64);
    EXPECT_EQ(dm::LumaLevelWeight(1, 0), 96);
    EXPECT_EQ(dm::LumaLevelWeight(0, 128), 124);
    // Level 6 is one past the last level and weighs nothing.
    EXPECT_EQ(dm::LumaLevelWeight(6, 128), 0);
    // P2 = 100, P9 = 0: level 0 (100 x 64) >> 7 = 50, level 1 (100 x 96) >> 7 = 75.
    const auto built = Build(Values({{2, 100}, {9, 0}}), Profile(1));
    // The reference points into the object that built owns, so built has to stay in scope while d
    // is read.
    const dm::DMFilterGlobalData& d = *built;
    EXPECT_EQ(d.levelStrength[0][0], 50);
    EXPECT_EQ(d.levelStrength[1][0], 75);
}

TEST(BuildFilterParams, GainsPerLevel) {
    // A gain above 100 is boosted further at levels 0 and 1; gains of 100 or less pass through
    // unchanged, as the checks on 100 and 37 show.
    const int32_t raised[6] = {300, 250, 200, 200, 200, 200};
    for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(dm::LevelGain(200, l), raised[l]) << l;
        EXPECT_EQ(dm::LevelGain(100, l), 100);
        EXPECT_EQ(dm::LevelGain(37, l), 37);
    }
    // 150: level 0 (150 - trunc((2.25 x 200) x -0.5)) / 2 = (150 + 225) / 2 = 187.
    EXPECT_EQ(dm::LevelGain(150, 0), 187);
    // P0 = 100: luma thresholds 300, 250, 200 x noise 10 x 64 / 100.
    const auto upData = Build(Values({{0, 100}}), Profile(10));
    const dm::DMFilterGlobalData& up = *upData;
    EXPECT_EQ(up.threshold[0][0][0], 1920);
    EXPECT_EQ(up.threshold[1][0][0], 1600);
    EXPECT_EQ(up.threshold[5][0][10], 1280);
    // P1 is still 0, so chroma keeps the plain gain of 100: (100 x 10 / 100) x 64 = 640.
    EXPECT_EQ(up.threshold[0][1][0], 640);
    // P0 = -100: every luma threshold and luma edge-table entry is 0.
    const auto offData = Build(Values({{0, -100}}), Profile(10));
    const dm::DMFilterGlobalData& off = *offData;
    for (int l = 0; l < 6; ++l) {
        for (int b = 0; b < 11; ++b) {
            EXPECT_EQ(off.threshold[l][0][b], 0);
        }
    }
    for (const dm::TableRecord& r : off.edgeTable) {
        EXPECT_EQ(r[0], 0);
        // Lowering P0 must silence luma alone; chroma entries stay positive because P1 was not
        // touched.
        EXPECT_GT(r[1], 0);
    }
}

TEST(BuildFilterParams, EdgeTableHandValues) {
    auto profile = Profile(10);
    profile->SetNoise(1, 1, 0, 20);  // level 1, bin 1, luma: T = 1280
    const auto built = Build(Values(), std::move(profile));
    const dm::DMFilterGlobalData& d = *built;
    // Finds the record of half-bin j in the flat table: level 1, j = 1 is record 24.
    const auto at = [&](int level, int j) { return d.edgeTable[size_t(level * 23 + j)]; };
    // Level 0, j = 0: f = 10 + 4 = 14, 640 x 14 / 4 = 2240; chroma g = 8: 1280.
    EXPECT_EQ(at(0, 0), (dm::TableRecord{2240, 1280, 1280, 0}));
    // Level 0, j = 22: f = (10 + 176) / 23 + 4 = 12.087, 640 x 12.087 / 4 = 1933.9 -> 1933;
    // g = (8 + 132) / 23 = 6.087: 973.9 -> 973; bin 10 alone (v = 2, w1 = 0).
    EXPECT_EQ(at(0, 22), (dm::TableRecord{1933, 973, 973, 0}));
    // Level 1, j = 1 mixes bins 0 and 1: f = 250 / 23 = 10.8696, 1280 x f / 4 = 3478 and
    // 640 x f / 4 = 1739, (3478 + 1739) / 2 + 0.5 -> 2609; g = 226 / 23: 1572.
    EXPECT_EQ(at(1, 1), (dm::TableRecord{2609, 1572, 1572, 0}));
    // Level 3 chroma thresholds fall toward the bright bins: bin 0 (11 x 640 / 11) x 9 / 10
    // = 576; bin 10 ((11 - 5) x 640 / 11 = 349) x 9 / 10 = 314.
    EXPECT_EQ(d.threshold[3][1][0], 576);
    EXPECT_EQ(d.threshold[3][2][10], 314);
    // Luma in the same level and bin, and chroma one level below, keep the plain 640, so the fall
    // is not applied there.
    EXPECT_EQ(d.threshold[3][0][10], 640);
    EXPECT_EQ(d.threshold[2][1][10], 640);
}

TEST(FilterParamsProcessor, NeedsRecordsValuesAndAProfile) {
    dm::FilterParamsProcessor stage;
    dm::StageInput input;
    dm::PyramidResult output;
    EXPECT_FALSE(stage.Process(nullptr, &output));
    EXPECT_FALSE(stage.Process(&input, nullptr));
    // The input stores just a pointer to this list, so the list must outlive the Process calls.
    const CValueList values = Values({{6, 5}});
    input.values = &values;
    EXPECT_FALSE(stage.Process(&input, &output));  // no profile
    input.noiseProfile = Profile(3);
    ASSERT_TRUE(stage.Process(&input, &output));
    // The output keeps ownership; the cast gives null if it holds nothing or an object of another
    // type.
    auto* data = dynamic_cast<dm::DMFilterGlobalData*>(output.object.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->sharpening, 5);
    ASSERT_NE(data->noiseProfile, nullptr);
    EXPECT_NE(data->noiseProfile.get(), input.noiseProfile.get());  // a copy
    EXPECT_EQ(data->noiseProfile->Noise(2, 2, 2), 3);
}

}  // namespace
