/*
 * Pins down the grain engine's parameter table by comparing it with a second, hand-written copy of
 * the declarations. The tests follow a parameter from its declaration to its use: the list built
 * from the table, the lookup between four-character key and id, the store into the filter
 * parameters, and the range records used for clamping. The id ties these together, serving as
 * position in the table and the full list and as index of the range records. The tests share no
 * state beyond the constant spans, so they can run in any order.
 */
#include "engines/grain/KDParameterTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "compute/ParameterRange.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace kd = qv::filter::processor::kd;

namespace {

// The declared ranges, written out by id span so that a slip in one row of the engine's
// table shows up here.
struct Span {
    // Both ends are inclusive: {6, 10} stands for the five ids 6 to 10.
    int first, last;
    int32_t min, max, defaultValue, step, scale;
};
// The spans must stay ascending and without gaps from 0 to 77, because the first test counts the
// ids they visit. An id whose values differ from its neighbours' needs a row of its own.
constexpr Span kSpans[] = {
    {0, 0, 0, 3, 0, 1, 100},        {1, 1, 0, 1, 1, 1, 100},
    {2, 2, 0, 8, 0, 1, 100},        {3, 3, 1800, 7200, 1800, 100, 100},
    {4, 4, 0, 400, 0, 1, 100},      {5, 5, 0, 7, 0, 1, 100},
    {6, 10, -100, 100, 0, 1, 256},  {11, 11, -100, 100, 0, 1, 128},
    {12, 12, -180, 180, 0, 1, 569}, {13, 18, -180, 180, 0, 1, 180},
    {19, 29, -100, 100, 0, 1, 128}, {30, 30, -100, 100, 0, 1, 256},
    {31, 31, 0, 1, 0, 1, 100},      {32, 32, 0, 10, 10, 1, 100},
    {33, 33, 0, 360, 0, 1, 100},    {34, 34, 0, 100, 50, 1, 128},
    {35, 46, -100, 100, 0, 1, 128}, {47, 47, 0, 20, 0, 1, 100},
    {48, 49, -100, 100, 0, 1, 128}, {50, 50, 0, 200, 100, 1, 512},
    {51, 51, 0, 20, 0, 1, 100},     {52, 53, -100, 100, 0, 1, 128},
    {54, 54, 0, 200, 100, 1, 512},  {55, 55, -100, 100, 0, 1, 128},
    {56, 57, 0, 1, 0, 1, 100},      {58, 58, -100, 100, 0, 1, 100},
    {59, 59, 0, 100, 60, 1, 200},   {60, 61, -100, 100, 0, 1, 256},
    {62, 63, 0, 100, 0, 1, 128},    {64, 66, -20, 20, 0, 1, 100},
    {67, 69, -20, 20, 0, 1, 640},   {70, 72, -20, 20, 0, 1, 100},
    {73, 75, -100, 100, 0, 1, 128}, {76, 77, -100, 100, 0, 1, 100},
};

TEST(KDParameterTable, ListHoldsEveryDeclarationInIdOrder) {
    CValueList list;
    kd::BuildKDParameterList(list);
    // Fatal on a mismatch, since the loop below indexes entries by id and would read past the end
    // of a shorter list.
    ASSERT_EQ(list.entries.size(), 78u);
    int covered = 0;
    for (const Span& s : kSpans) {
        for (int id = s.first; id <= s.last; ++id, ++covered) {
            SCOPED_TRACE(id);
            const CValue& v = list.entries[id];
            EXPECT_EQ(v.key, id);
            EXPECT_EQ(v.min, s.min);
            EXPECT_EQ(v.max, s.max);
            EXPECT_EQ(v.defaultValue, s.defaultValue);
            // No declared default is -1, so a result that merely echoed the argument would fail
            // here.
            EXPECT_EQ(v.GetValue(-1), s.defaultValue);
            EXPECT_EQ(v.step, s.step);
            EXPECT_EQ(v.scale, s.scale);
            // Everything else as a default-constructed value.
            EXPECT_EQ(v.kind, 0);
            EXPECT_EQ(v.scope, -1);
            EXPECT_EQ(v.groupKey, -1);
            EXPECT_TRUE(v.label.empty());
            EXPECT_TRUE(v.items.empty());
        }
    }
    EXPECT_EQ(covered, 78);
}

TEST(KDParameterTable, FourCharacterKeysAreDistinctAndMatchTheirIds) {
    const auto& table = kd::KDParameterTable();
    std::set<uint32_t> keys;
    for (const kd::KDParameterDecl& d : table)
        keys.insert(d.fourCC);
    // The set drops repeats, so two declarations sharing a key would leave fewer than 78.
    EXPECT_EQ(keys.size(), 78u);
    struct {
        int id;
        uint32_t key;
    } const cases[] = {
        {0, qv::FourCC("kdGd")},  {3, qv::FourCC("kdRs")},  {12, qv::FourCC("kdMh")},
        {18, qv::FourCC("kdHm")}, {30, qv::FourCC("kdBm")}, {46, qv::FourCC("kdRm")},
        {51, qv::FourCC("keCz")}, {54, qv::FourCC("keTi")}, {59, qv::FourCC("stvB")},
        {67, qv::FourCC("stvQ")}, {69, qv::FourCC("st4F")}, {72, qv::FourCC("stvO")},
        {76, qv::FourCC("bwBl")}, {77, qv::FourCC("kdEx")},
    };
    for (const auto& c : cases) {
        // Checks both directions: the id as table position gives the key, and the key gives the id
        // back.
        EXPECT_EQ(table[c.id].fourCC, c.key) << c.id;
        EXPECT_EQ(kd::FindKDParameterId(c.key), c.id) << c.id;
    }
    EXPECT_EQ(kd::FindKDParameterId(qv::FourCC("stvS")), -1);  // a product value
    EXPECT_EQ(kd::FindKDParameterId(0), -1);
}

TEST(KDParameterTable, StoreWritesTheFieldOfItsIdOnly) {
    kd::KDFilterParams p;
    kd::StoreParameterValue(p, 3, 360000);  // resolution keeps scaled / 100
    kd::StoreParameterValue(p, 16, 77);     // cyans hue
    kd::StoreParameterValue(p, 30, -9);     // magentas brightness
    kd::StoreParameterValue(p, 71, 5);      // medium grain size
    kd::StoreParameterValue(p, 67, 64);     // dark/light balance lands in the plus field
    kd::StoreParameterValue(p, 59, 120);    // threshold: kept nowhere
    // Ids end at 77, so 78 and -1 are the nearest ones outside on either side.
    kd::StoreParameterValue(p, 78, 1);      // outside the table
    kd::StoreParameterValue(p, -1, 1);

    // Starts from the defaults and sets just the five fields expected to change; comparing the
    // whole struct then also catches a stray write to another field.
    kd::KDFilterParams expected;
    expected.resolution = 3600;
    expected.colorHues[kd::kCyans] = 77;
    expected.colorBrightnesses[kd::kMagentas] = -9;
    expected.grainSizes[kd::kMediumGrain] = 5;
    expected.darkLightPlus = 64;
    EXPECT_EQ(p, expected);
}

TEST(ParameterRange, ClampsThroughTheStep) {
    // The order here is step, default, max, min, id, with max before min, unlike Span.
    const ParameterRange resolution{100, 1800, 7200, 1800, 3};
    const ParameterRange balance{1, 0, 100, -100, 6};
    struct {
        const ParameterRange& range;
        // With step 100, INT_MAX becomes 214748364700, far beyond 32 bits, yet must still end at
        // 7200.
        int32_t value, expected;
    } const cases[] = {
        {resolution, 9999, 7200},     // 999900 limited to 720000, / 100
        {resolution, 1, 1800},        // 100 raised to 180000
        {resolution, 1850, 1850},     // inside: unchanged
        {resolution, -5, 1800},       //
        {resolution, INT_MAX, 7200},  // the product is formed in 64 bits
        {resolution, INT_MIN, 1800},  //
        {balance, 150, 100},          //
        {balance, -150, -100},        //
        {balance, -42, -42},          //
        {balance, 100, 100},          // the ends are inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.range.Clamp(c.value), c.expected) << c.value;
}

TEST(ParameterRange, OneRecordPerIdFromTheList) {
    EXPECT_TRUE(GetParameterRanges(nullptr, 78).empty());

    CValueList list;
    kd::BuildKDParameterList(list);
    // Erasing by position works because the list is in id order. Afterwards each later id sits one
    // place lower, so the checks of ids 50 and 77 pass only if definitions are matched by key, not
    // by position.
    list.entries.erase(list.entries.begin() + 5);  // id 5 without a definition
    const std::vector<ParameterRange> ranges = GetParameterRanges(&list, 78);
    // The record count follows the requested 78, not the 77 entries left in the list.
    ASSERT_EQ(ranges.size(), 78u);
    const auto fields = [](const ParameterRange& r) {
        return std::vector<int32_t>{r.step, r.defaultValue, r.max, r.min, r.id};
    };
    EXPECT_EQ(fields(ranges[3]), (std::vector<int32_t>{100, 1800, 7200, 1800, 3}));
    // An id without a definition still gets a record: step 1, zero default and limits, and its own
    // id, where the declared maximum was 7.
    EXPECT_EQ(fields(ranges[5]), (std::vector<int32_t>{1, 0, 0, 0, 5}));
    EXPECT_EQ(fields(ranges[50]), (std::vector<int32_t>{1, 100, 200, 0, 50}));
    EXPECT_EQ(fields(ranges[77]), (std::vector<int32_t>{1, 0, 100, -100, 77}));
}

}  // namespace
