#pragma once
// What the parameter stage derives from a run's values and faces for every later stage:
// scalar settings of the mask, filter, lighting and enhancement stages, the level weights,
// the threshold table (edge detection) and the strength table (level recombination), and
// the reach of the edge smoothing per level. The tables always describe 8 levels of 23
// luminance entries, whatever the depth of the working pyramid. Made for one run and owned
// by the parameter stage's output record; later stages only read it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/portrait/LevelWeightTable.h"
#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"

// One entry of the threshold or strength table: a value per channel (luminance and the two
// chroma channels) and a zero, as the kernels read it from a device buffer.
struct ParamRecord {
    int32_t values[4] = {0, 0, 0, 0};

    bool operator==(const ParamRecord&) const = default;
};

static_assert(sizeof(ParamRecord) == 16);

struct FaceParamTable {
    static constexpr int kLevels = 8;
    static constexpr int kEntriesPerLevel = 23;
    static constexpr int kEntries = kLevels * kEntriesPerLevel;  // 184, level-major
    static constexpr int kBuckets = LevelWeightLevel::kBuckets;

    // Entry j of level i.
    static constexpr int Index(int level, int entry) { return kEntriesPerLevel * level + entry; }

    CValueList values;         // the table's own copy of the run's values, adjusted by the stage
    CValueDataList valueData;  // the level values of `values`
    int32_t levelShift = 0;    // always 0; the edge stage adds it to level numbers
    std::unique_ptr<LevelWeightTable> weights;
    std::vector<ParamRecord> thresholds;  // kEntries records once built
    std::vector<ParamRecord> strengths;   // kEntries records once built
    // Per-face entries: kept empty by the parameter stage.
    std::vector<CValueList> faceValues;
    std::vector<CValueDataList> faceValueData;
    std::vector<std::vector<ParamRecord>> faceThresholds;
    std::vector<std::vector<ParamRecord>> faceStrengths;
    // The stage's per-level bucket values (detail strength and threshold per channel);
    // read by no other stage.
    int32_t bucketDetail[kLevels][kBuckets][3] = {};
    int32_t bucketThreshold[kLevels][kBuckets][3] = {};
    std::array<int32_t, 10> levelReach = {};  // levels 0 to 7 used
    int32_t portraitSizeMode = 0;             // 'vlPs' as used: always 2
    int32_t portraitSizeAmount = 0;           // 0 to 192
    int32_t entryCount = 0;                   // records of each table: 184
    int32_t thresholdMode = 0;                // = portraitSizeMode
    int32_t maskMatte = 0;                    // 'vlSa' at its current level
    int32_t useMask = 0;                      // 'stUM' x 128 / 100
    bool enhancements = false;                // 'vlEe' is not 0
    int32_t faceCount = 0;                    // per-face entries: always 0
    int32_t smoothing = 0;                    // 'stnS', 0 to 100
    int32_t useFaceArea = 0;                  // 'stnF', 0 to 100, 0 replaced by the stage
    int32_t uniformity[2] = {0, 0};           // both 'stnU' x 4095 / 40
    int32_t lightIntensity = 0;               // 'stlI' x 128 / 100 with face lighting on
    int32_t lightHarshness = 0;               // 'stlH' x 128 / 100 with face lighting on
    int32_t lightSpread = 0;                  // 'stlR', 0 to 100
    int32_t reduceShine = 0;                  // 'stsS' x 128 / 40
};
