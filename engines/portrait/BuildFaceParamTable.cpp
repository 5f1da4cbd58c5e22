/*
 * Turns a run's settings and detected faces into the scalars and per-level threshold and strength
 * tables of a FaceParamTable. BuildFaceParamTable drives the work: it converts the scalars, copies
 * and completes the values, fixes the portrait size, then builds the level weights and finally the
 * tables. BuildParamTables reads its inputs from the table's own values and weights, so those
 * steps must come first. Most of the arithmetic is in integers that truncate, so the order of
 * multiplications and divisions affects the results.
 */
#include "engines/portrait/BuildFaceParamTable.h"

#include <algorithm>
#include <limits>

#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/RunValues.h"
#include "engines/portrait/SizeFactorFromImageSize.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"

namespace {

using qv::FourCC;

constexpr int64_t kDefaultLevel = -1;

// The array type of the key admits only literals of four characters plus the terminator; another
// length does not compile.
int32_t V(const CValueList& values, const char (&key)[5]) {
    return vl::RunLevelValue(values, kDefaultLevel, FourCC(key));
}

int32_t Vc(const CValueList& values, const char (&key)[5]) {
    return vl::RunValue(values, FourCC(key));
}

// BuildParamTables reads its settings through this scaled form, whereas BuildFaceParamTable uses V
// and Vc for its scalars, so the two are not interchangeable.
int32_t S(const CValueList& values, const char (&key)[5]) {
    return vl::RunScaledLevelValue(values, kDefaultLevel, FourCC(key));
}

// Sums of face sizes are formed in 64 bits; a mean beyond 32 bits (only nonsense boxes
// give one) is limited.
int32_t ToInt32(int64_t value) {
    // The explicit int64_t makes the comparison run in 64 bits; without it the mixed argument
    // types would not compile.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A one-way copy that has to be repeated by hand: it runs once the missing keys are added and
// again once portrait size, mode and matte are set.
void RebuildValueData(FaceParamTable& table) {
    CopyValueDataFromValues(table.valueData.entries, table.values.entries);
}

// Detail strength per level from the three detail settings: the fine, medium and large
// strengths F1, M1 and L1 spread over the levels, the middle levels blended by the
// portrait size C (0 to 192).
std::array<int32_t, FaceParamTable::kLevels> LevelDetail(int32_t fine, int32_t medium,
                                                         int32_t large, int32_t c) {
    // Settings of 0 give f1 = 22.5 x 3.2 = 72 and m1 = l1 = 64.
    const auto f1 = static_cast<int32_t>(((fine + 20) * 0.625 + 10) * 3.2);
    const auto m1 = static_cast<int32_t>((medium + 20) * 3.2);
    const auto l1 = static_cast<int32_t>((large + 20) * 3.2);
    // A larger c moves finer strengths to coarser levels. With those values and c = 96, level 2 is
    // (96 x 64 + 96 x 72) / 192 = 68, and level 3 has just reached f1, where its blend ends
    // without a jump.
    return {
        0,
        f1,
        ((192 - c) * m1 + c * f1) / 192,
        c < 96 ? ((96 - c) * m1 + c * f1) / 96 : f1,
        c < 96 ? ((96 - c) * l1 + c * m1) / 96 : m1,
        l1,
        l1,
        l1 / 2,
    };
}

// v x w1 + v' x w0 halved and rounded in double precision.
int32_t Blend(int32_t partner, int32_t w1, int32_t current, int32_t w0) {
    // The caller's weights add up to 2, hence the half. Values 40 and 61 with weights 1 and 1 give
    // 50.5 + 0.5 = 51.
    return static_cast<int32_t>(
        (static_cast<double>(partner) * w1 + static_cast<double>(current) * w0) * 0.5 + 0.5);
}

// The values of bucket k of level i: strengths x (detail) and thresholds t.
struct BucketValues {
    int32_t x[3];
    int32_t t[3];
};

// Reads what the first pass of BuildParamTables stored, so that pass must be complete. The result
// is a copy, which lets the caller fade a partner bucket without altering the table.
BucketValues ValuesOf(const FaceParamTable& table, int i, int k) {
    const int32_t(&detail)[3] = table.bucketDetail[i][k];
    const int32_t(&threshold)[3] = table.bucketThreshold[i][k];
    return {{detail[0], detail[1], detail[2]},
            {threshold[0] * 3 / 5, threshold[1] / 6, threshold[2] / 6}};
}

}  // namespace

void EstimatePortraitSize(CValueList& values, const FaceMap* faces) {
    int32_t a = Vc(values, "stnP");
    if (a == 0) {
        a = 100;
        if (faces != nullptr && !faces->empty()) {
            int64_t widths = 0;
            int64_t heights = 0;
            int64_t count = 0;
            // The mean truncates: widths of 200 and 301 give 250.
            for (const auto& [key, face] : *faces) {
                if (key != kWholeImageKey) {
                    widths += int64_t{face.region.right} - face.region.left;
                    heights += int64_t{face.region.bottom} - face.region.top;
                    ++count;
                }
            }
            // The count is 0 when the map holds only the whole-image entry; the test avoids a
            // division by zero and lets the zero sums go on as the means.
            if (count > 0) {
                widths /= count;
                heights /= count;
            }
            a = SizeFactorFromImageSize(ToInt32(widths), ToInt32(heights), 0, true);
        }
    }
    values.SetValue(FourCC("stnP"), a);
}

// Works in two passes: the first fills the bucket arrays in place from the level weights, the
// second interpolates between neighbouring buckets into the final entries.
bool BuildParamTables(FaceParamTable& table) {
    if (table.weights == nullptr) {
        return false;
    }
    const CValueList& values = table.values;
    const int32_t thr = S(values, "stvB");
    const int32_t fine = S(values, "stvN");
    const int32_t medium = S(values, "stvO");
    const int32_t large = S(values, "stvP");
    const int32_t c = S(values, "stnP");
    const int32_t mode = S(values, "vlPs");

    // Settings of 0 give 20 x 128 / 40 = 64 and a mean of 20 gives 128, the upper limit; there is
    // no lower one.
    const int32_t overall = std::min((((fine + medium + large) / 3) + 20) * 128 / 40, 128);
    const std::array<int32_t, FaceParamTable::kLevels> detail = LevelDetail(fine, medium, large, c);

    for (int i = 0; i < FaceParamTable::kLevels; ++i) {
        // A detail of 64 is neutral at 100 percent. Detail 112 gives 112, so a thr of 50 becomes a
        // level threshold of 112.
        const int32_t factor = (detail[i] - 64) / 4 + 100;
        const int32_t levelThreshold = 2 * thr * factor / 100;
        const LevelWeightLevel& weights = table.weights->levels[i];
        for (int k = 0; k < FaceParamTable::kBuckets; ++k) {
            const int32_t a = weights.entries[k].a;
            const int32_t b = weights.entries[k].b;
            int32_t(&x)[3] = table.bucketDetail[i][k];
            int32_t(&t)[3] = table.bucketThreshold[i][k];
            x[0] = detail[i];
            x[1] = x[2] = overall;
            // Dividing before the x 128 keeps the result a multiple of 128: 112 with a = 50 gives
            // 56 x 128 = 7168.
            t[0] = (levelThreshold * a / 100) * 128;
            t[1] = t[2] = (levelThreshold * b / 100) * 128;
            if (i >= 3 && k == 0) {
                t[1] += t[1] >> 2;
                t[2] += t[2] >> 2;
            }
        }
    }

    std::vector<ParamRecord> thresholds(FaceParamTable::kEntries);
    std::vector<ParamRecord> strengths(FaceParamTable::kEntries);
    for (int i = 0; i < FaceParamTable::kLevels; ++i) {
        for (int j = 0; j < FaceParamTable::kEntriesPerLevel; ++j) {
            // Even j up to 20 takes bucket j / 2 alone (weights 0 and 2), odd j below 20 the mean
            // of two neighbours. From j = 20 on both indices stay at 10, so bucket 10 must exist.
            const int f = std::min(j / 2, 10);
            const int g = std::min(f + 1, 10);
            const int32_t w1 = j - 2 * f;
            const int32_t w0 = 2 * f + 2 - j;
            const BucketValues current = ValuesOf(table, i, f);
            BucketValues partner = ValuesOf(table, i, g);
            // Fades the partner bucket of the finest levels as the portrait grows: at c = 96 its
            // strengths are halved, at c = 192 they are 0.
            if (i <= 1) {
                for (int32_t& v : partner.x) {
                    v = v * (192 - c) / 192;
                }
                partner.t[0] = partner.t[0] * (192 - c) / 384;
                partner.t[1] /= 2;
                partner.t[2] /= 2;
            } else if (i == 2) {
                // Full at c = 0, three quarters at c = 96 and half at c = 192.
                partner.t[0] = partner.t[0] / 2 + (192 - c) * partner.t[0] / 384;
            }
            int32_t s[3];
            int32_t u[3];
            for (int ch = 0; ch < 3; ++ch) {
                s[ch] = Blend(partner.x[ch], w1, current.x[ch], w0);
                u[ch] = Blend(partner.t[ch], w1, current.t[ch], w0);
                if (i == 0) {
                    s[ch] = u[ch] = 0;
                } else if (i == 1) {
                    s[ch] = s[ch] / 2 + (192 - c) * s[ch] / 384;
                }
                // Portrait-size cut-offs of the coarsest levels.
                if (c < 64) {
                    // Level 6 fades in from 0 at c = 0 to full strength at c = 64, where the
                    // branch ends without a jump; c = 32 gives half.
                    if (i == 6) {
                        s[ch] = c * s[ch] / 64;
                    } else if (i == 7) {
                        s[ch] = u[ch] = 0;
                    }
                } else if (c < 128) {
                    if (i == 7) {
                        s[ch] = (c - 64) * s[ch] / 64;
                    }
                } else if (i == 7) {
                    u[ch] = (c - 128) * u[ch] / 64;
                }
                // Scales the threshold from a quarter at c = 0 to the whole at c = 192. For u =
                // 800 and c = 96 it is 300 + 200 = 500.
                u[ch] = u[ch] * c * 3 / 768 + u[ch] / 4;
                if (j < 11) {
                    // A ramp over the darkest entries, in single precision.
                    const float uf = static_cast<float>(u[ch]);
                    // Starts at a third for j = 0 and nears the full value: 500 becomes 166 at j =
                    // 0 and 456 at j = 10.
                    u[ch] = static_cast<int32_t>((uf / 11.5f) * 0.6666667f * static_cast<float>(j) +
                                                 uf * 0.33333334f);
                }
            }
            const int index = FaceParamTable::Index(i, j);
            thresholds[index] = {{u[0], u[1], u[2], 0}};
            strengths[index] = {{s[0], s[1], s[2], 0}};
        }
    }

    table.thresholds = std::move(thresholds);
    table.strengths = std::move(strengths);
    table.levelReach = {3, 3, 0, 1, 1, 2, 2, 2, 0, 0};
    table.entryCount = FaceParamTable::kEntries;
    table.portraitSizeMode = mode;
    table.portraitSizeAmount = c;
    table.thresholdMode = mode;
    return true;
}

bool BuildFaceParamTable(FaceParamTable& table, const CValueList& values, const FaceMap* faces) {
    // 1. Scalars from the run's values.
    table.useMask = static_cast<int32_t>(V(values, "stUM") * 128.0 / 100);
    table.maskMatte = Vc(values, "vlSa");
    table.enhancements = V(values, "vlEe") != 0;
    table.smoothing = V(values, "stnS");
    table.useFaceArea = V(values, "stnF");
    // A setting of 40 maps to 4095, and 10 to 1023 after truncation.
    table.uniformity[0] = table.uniformity[1] = V(values, "stnU") * 4095 / 40;
    const bool lighting = V(values, "stlF") != 0;
    table.lightIntensity = lighting ? V(values, "stlI") * 128 / 100 : 0;
    table.lightHarshness = lighting ? V(values, "stlH") * 128 / 100 : 0;
    table.lightSpread = V(values, "stlR");
    table.faceCount = 0;
    table.reduceShine = V(values, "stsS") * 128 / 40;

    // 2. The table's own copy of the values; keys the run lacks get their declarations so
    // that what the stage derives below is stored.
    table.faceValues.clear();
    table.faceValueData.clear();
    table.faceThresholds.clear();
    table.faceStrengths.clear();
    table.values.AssignValues(values);
    vl::AddMissingDeclaredValues(table.values);
    RebuildValueData(table);

    // 3. and 4. The portrait size, then the size mode the tables use and the matte at both
    // levels.
    EstimatePortraitSize(table.values, faces);
    const int32_t matte = Vc(table.values, "vlSa");
    table.values.SetValue(FourCC("vlPs"), 2);
    table.values.SetValue(FourCC("vlSa"), matte);
    RebuildValueData(table);

    // 5. and 6. Level weights and the two tables.
    table.weights = std::make_unique<LevelWeightTable>();
    // The order matters, since BuildParamTables needs the weights. On failure the scalars and
    // values set above stay in the table.
    if (!BuildLevelWeightTable(table.weights.get(), 0) || !BuildParamTables(table)) {
        return false;
    }

    // 7. Without a face-area setting: the whole image when there are no faces, else the
    // faces' areas.
    if (table.useFaceArea == 0) {
        // Counts map entries, not faces: the whole-image entry alone gives 100, and one face
        // beside it gives 1.
        table.useFaceArea = faces == nullptr || faces->size() < 2 ? 100 : 1;
        table.values.SetValue(FourCC("stnF"), table.useFaceArea);
    }
    return true;
}
