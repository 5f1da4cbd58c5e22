// The skin tone curves: table shapes, the tone curve's heights and limits, ownership.

#include "engines/portrait/CColorToneFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using vl::CColorToneFilter;

std::vector<int32_t> TableOf(const int32_t* table) {
    return std::vector<int32_t>(table, table + CColorToneFilter::kEntries);
}

std::unique_ptr<CColorToneFilter> Allocated() {
    auto filter = std::make_unique<CColorToneFilter>();
    EXPECT_TRUE(filter->AllocateTables());
    return filter;
}

TEST(CColorToneFilter, ZeroArgumentsGiveZeroTables) {
    auto filter = Allocated();
    filter->BuildHueCurves(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    filter->BuildToneCurve(0, 0, 0, 0, 0, 0, 0, 0, 0);
    const std::vector<int32_t> zeros(CColorToneFilter::kEntries, 0);
    EXPECT_EQ(TableOf(filter->GetHueShiftTable()), zeros);
    EXPECT_EQ(TableOf(filter->GetSaturationFactorTable()), zeros);
    EXPECT_EQ(TableOf(filter->GetSpareTable()), zeros);
    EXPECT_EQ(TableOf(filter->GetLightnessOffsetTable()), zeros);
}

TEST(CColorToneFilter, IdentityOnlyWithEveryReadTableZero) {
    EXPECT_FALSE(CColorToneFilter().IsIdentity()) << "no tables";
    EXPECT_TRUE(Allocated()->IsIdentity());
    // One entry anywhere in a table the tone kernel reads; the spare table is not read.
    const auto table = [](CColorToneFilter& f, int k) {
        int32_t* tables[] = {f.GetHueShiftTable(), f.GetSaturationFactorTable(),
                             f.GetLightnessOffsetTable(), f.GetSpareTable()};
        return tables[k];
    };
    for (int k = 0; k < 4; ++k) {
        for (int32_t at : {0, 32768, CColorToneFilter::kEntries - 1}) {
            auto filter = Allocated();
            table(*filter, k)[at] = -1;
            EXPECT_EQ(filter->IsIdentity(), k == 3) << k << " at " << at;
        }
    }
    auto brighter = Allocated();
    brighter->BuildToneCurve(0, 0, 0, 0, 0, 0, 0, 10, 0);
    EXPECT_FALSE(brighter->IsIdentity());
}

TEST(CColorToneFilter, SevenEqualValuesGiveConstantHueTables) {
    struct Case {
        int32_t v;
        int32_t hue;
        int32_t saturation;  // positive factors are doubled
    };
    const Case cases[] = {{5, 320, 640}, {-3, -192, -192}, {1, 64, 128}, {40, 2560, 5120}};
    for (const Case& c : cases) {
        auto filter = Allocated();
        filter->BuildHueCurves(c.v, c.v, c.v, c.v, c.v, c.v, c.v, c.v, c.v, c.v, c.v, c.v, c.v,
                               c.v);
        EXPECT_EQ(TableOf(filter->GetHueShiftTable()),
                  std::vector<int32_t>(CColorToneFilter::kEntries, c.hue))
            << c.v;
        EXPECT_EQ(TableOf(filter->GetSaturationFactorTable()),
                  std::vector<int32_t>(CColorToneFilter::kEntries, c.saturation))
            << c.v;
    }
}

TEST(CColorToneFilter, HueEntriesBetweenSamplesAreMeans) {
    // The enhancement's own tint and warmth values: every fourth entry is sampled, the three
    // between hold the mean of their neighbours, the last three repeat entry 65532.
    auto filter = Allocated();
    const int32_t t = 40, w = -40;
    filter->BuildHueCurves(2 * t / 3, t, 2 * t / 3, t / 2, 0, 0, t / 2, 128 * w / 60, 128 * w / 60,
                           128 * w / 40, 128 * w / 80, 0, 0, 128 * w / 80);
    for (const int32_t* table : {filter->GetHueShiftTable(), filter->GetSaturationFactorTable()}) {
        for (int32_t i = 4; i < 65536; i += 4) {
            const int32_t mean = (table[i - 4] + table[i]) >> 1;
            ASSERT_EQ(table[i - 1], mean) << i;
            ASSERT_EQ(table[i - 2], mean) << i;
            ASSERT_EQ(table[i - 3], mean) << i;
        }
        EXPECT_EQ(table[65533], table[65532]);
        EXPECT_EQ(table[65535], table[65532]);
    }
    // Near the 50-degree anchor (9102.2 hue units) the hue shift is about 64 x t; at the
    // 200-degree anchor (value 0) about 0.
    EXPECT_NEAR(filter->GetHueShiftTable()[9100], 64 * t, 64);
    EXPECT_NEAR(filter->GetHueShiftTable()[36408], 0, 64);
    // Negative saturation factors are not doubled: 128 x -40 / 40 = -128 at 80 degrees.
    EXPECT_NEAR(filter->GetSaturationFactorTable()[14564], 64 * -128, 64);
}

TEST(CColorToneFilter, ContrastMovesTheLowerAndUpperHeights) {
    struct Case {
        int32_t contrast;
        int32_t lower;  // the height at lightness 16383
        int32_t upper;  // the height at lightness 49151
    };
    // trunc(20 x 65535 / -1280.0) = trunc(-1023.98) = -1023; trunc(-10 x 65535 / -1280.0) = 511.
    const Case cases[] = {{20, -1023, 1023}, {-10, 511, -511}, {0, 0, 0}};
    for (const Case& c : cases) {
        auto filter = Allocated();
        filter->BuildToneCurve(0, 0, 0, 0, c.contrast, 0, 0, 0, 0);
        const int32_t* table = filter->GetLightnessOffsetTable();
        // Entry 16383 is the mean of the curve at 16382 and 16384, one step either side of
        // the knot.
        EXPECT_NEAR(table[16383], c.lower, 1) << c.contrast;
        EXPECT_NEAR(table[49151], c.upper, 1) << c.contrast;
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[65535], 0);
        EXPECT_NEAR(table[32767], 0, 1);
    }
}

TEST(CColorToneFilter, BrightnessLiftsTheMiddle) {
    auto filter = Allocated();
    // E = 20 x 65535 / 144 x 0.5 = 4551.0415 (single precision) at lightness 32767.
    filter->BuildToneCurve(0, 0, 0, 0, 0, 0, 0, 20, 0);
    const int32_t* table = filter->GetLightnessOffsetTable();
    EXPECT_GE(table[32768], 4549);
    EXPECT_LE(table[32768], 4551);
    EXPECT_EQ(table[0], 0);
    EXPECT_GT(table[16384], 0);
    EXPECT_LT(table[16384], 4551);
    filter->BuildToneCurve(0, 0, 0, 0, 0, 0, 0, -20, 0);
    EXPECT_LE(table[32768], -4549);
    EXPECT_GE(table[32768], -4551);
}

TEST(CColorToneFilter, OffsetsKeepEveryLightnessInRange) {
    struct Case {
        int32_t lowerContrast, sharedContrast, upperContrast, start, brightness, end;
    };
    const Case cases[] = {
        {0, 240, 0, 0, 80, 0},        {0, -120, 0, 0, -80, 0}, {0, 0, 0, 300, 0, -300},
        {900, 900, 900, 0, 200, 0},   {0, 0, 0, -300, 0, 300}, {-900, -900, -900, 0, -200, 0},
        {0, 240, 0, 3000, 80, -3000},
    };
    for (const Case& c : cases) {
        auto filter = Allocated();
        filter->BuildToneCurve(0, 0, 0, c.lowerContrast, c.sharedContrast, c.upperContrast, c.start,
                               c.brightness, c.end);
        const int32_t* table = filter->GetLightnessOffsetTable();
        for (int32_t j = 0; j < 65536; ++j) {
            const int32_t v = j + table[j];
            ASSERT_GE(v, 0) << j;
            ASSERT_LE(v, 65535) << j;
            ASSERT_LE(v, 2 * j) << j;
        }
        EXPECT_EQ(table[65535], 0);
    }
}

TEST(CColorToneFilter, OwnershipAndShares) {
    CColorToneFilter filter;
    EXPECT_EQ(filter.GetHueShiftTable(), nullptr);
    EXPECT_EQ(filter.SharedTables(), nullptr);
    EXPECT_FALSE(filter.OwnsTables());
    ASSERT_TRUE(filter.AllocateTables());
    EXPECT_TRUE(filter.OwnsTables());
    filter.BuildHueCurves(5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0);
    const vl::ToneTables record = filter.Record();
    EXPECT_EQ(record.hueShift, filter.GetHueShiftTable());
    EXPECT_EQ(record.saturationFactor, filter.GetSaturationFactorTable());
    EXPECT_EQ(record.lightnessOffset, filter.GetLightnessOffsetTable());

    // A share keeps the tables readable after the object let them go.
    std::shared_ptr<const void> share = filter.SharedTables();
    filter.ReleaseTables();
    EXPECT_FALSE(filter.OwnsTables());
    EXPECT_EQ(filter.GetHueShiftTable(), nullptr);
    EXPECT_EQ(record.hueShift[1000], 320);

    // A table set by the caller stays the caller's: releasing does not free it.
    std::vector<int32_t> own(CColorToneFilter::kEntries, 7);
    ASSERT_TRUE(filter.AllocateTables());
    filter.SetSpareTable(own.data());
    filter.ReleaseTables();
    EXPECT_EQ(filter.GetSpareTable(), nullptr);
    EXPECT_EQ(own[0], 7);
    filter.SetTint(-12);
    *filter.WarmthPtr() = 9;
    EXPECT_EQ(filter.GetTint(), -12);
    EXPECT_EQ(*filter.TintPtr(), -12);
    EXPECT_EQ(filter.GetWarmth(), 9);
}

}  // namespace
