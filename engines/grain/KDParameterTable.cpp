/*
 * Ties parameter ids to their declarations through one constant table, in which a row's position
 * is the id. The same rows serve both directions: BuildKDParameterList hands ranges and scales out
 * as definitions, and StoreParameterValue takes a scaled value back and writes it through the
 * row's field function. Those functions are small template instances, so a new field needs no
 * switch elsewhere. Moving or inserting a row renumbers the rows after it and breaks the numbers
 * in KDParameterId: kIdLumaGrain, for example, relies on the row with key stvK staying at 62.
 */
#include "engines/grain/KDParameterTable.h"

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"

namespace qv::filter::processor::kd {

namespace {

using P = KDFilterParams;

// Turns a member pointer known at compile time into a plain function, so that its address fits the
// field column, a bare function pointer that can carry no data of its own. Field<&P::exposure>,
// for example, returns the address of exposure in whichever record it is given. The member must be
// an int32_t, or the return does not compile. The address is good only as long as the record
// lives.
template <auto member>
int32_t* Field(P& p) {
    return &(p.*member);
}

// Does the same for one element of an array member, with the index fixed in the template as well:
// the kReds and kYellows instances for colorHues are two functions that reach two elements of one
// array. The index must lie inside the array, since nothing here tests it.
template <auto member, int entry>
int32_t* Entry(P& p) {
    // The parentheses are needed: [] binds tighter than .*, so without them the index would apply
    // to the member pointer itself.
    return &(p.*member)[entry];
}

// clang-format off
constexpr std::array<KDParameterDecl, kKDParameterCount> kTable = {{
    // key                     min    max  default step scale field
    {FourCC("kdGd"),             0,     3,     0,   1, 100, Field<&P::grainDensity>},
    {FourCC("kdAr"),             0,     1,     1,   1, 100, Field<&P::autoResolution>},
    {FourCC("kdFf"),             0,     8,     0,   1, 100, Field<&P::filmFormat>},
    {FourCC("kdRs"),          1800,  7200,  1800, 100, 100, Field<&P::resolution>, 100},
    {FourCC("kdBl"),             0,   400,     0,   1, 100, Field<&P::blurAmount>},
    {FourCC("kdTc"),             0,     7,     0,   1, 100, Field<&P::curveType>},
    {FourCC("kdBs"),          -100,   100,     0,   1, 256, Field<&P::shadowsBrightness>},
    {FourCC("kdCs"),          -100,   100,     0,   1, 256, Field<&P::shadowsContrast>},
    {FourCC("kdBh"),          -100,   100,     0,   1, 256, Field<&P::highlightsBrightness>},
    {FourCC("kdCh"),          -100,   100,     0,   1, 256, Field<&P::highlightsContrast>},
    {FourCC("kdLt"),          -100,   100,     0,   1, 256, Field<&P::lumaColorBalance>},
    {FourCC("kdMs"),          -100,   100,     0,   1, 128, Field<&P::masterSaturation>},
    {FourCC("kdMh"),          -180,   180,     0,   1, 569, Field<&P::masterHue>},
    {FourCC("kdHr"),          -180,   180,     0,   1, 180, Entry<&P::colorHues, kReds>},
    {FourCC("kdHy"),          -180,   180,     0,   1, 180, Entry<&P::colorHues, kYellows>},
    {FourCC("kdHg"),          -180,   180,     0,   1, 180, Entry<&P::colorHues, kGreens>},
    {FourCC("kdHc"),          -180,   180,     0,   1, 180, Entry<&P::colorHues, kCyans>},
    {FourCC("kdHb"),          -180,   180,     0,   1, 180, Entry<&P::colorHues, kBlues>},
    {FourCC("kdHm"),          -180,   180,     0,   1, 180, Entry<&P::colorHues, kMagentas>},
    {FourCC("kdMr"),          -100,   100,     0,   1, 128, Entry<&P::colorSaturations, kReds>},
    {FourCC("kdMy"),          -100,   100,     0,   1, 128, Entry<&P::colorSaturations, kYellows>},
    {FourCC("kdMg"),          -100,   100,     0,   1, 128, Entry<&P::colorSaturations, kGreens>},
    {FourCC("kdMc"),          -100,   100,     0,   1, 128, Entry<&P::colorSaturations, kCyans>},
    {FourCC("kdMb"),          -100,   100,     0,   1, 128, Entry<&P::colorSaturations, kBlues>},
    {FourCC("kdMm"),          -100,   100,     0,   1, 128, Entry<&P::colorSaturations, kMagentas>},
    {FourCC("kdBr"),          -100,   100,     0,   1, 128, Entry<&P::colorBrightnesses, kReds>},
    {FourCC("kdBy"),          -100,   100,     0,   1, 128, Entry<&P::colorBrightnesses, kYellows>},
    {FourCC("kdBg"),          -100,   100,     0,   1, 128, Entry<&P::colorBrightnesses, kGreens>},
    {FourCC("kdBc"),          -100,   100,     0,   1, 128, Entry<&P::colorBrightnesses, kCyans>},
    {FourCC("kdBb"),          -100,   100,     0,   1, 128, Entry<&P::colorBrightnesses, kBlues>},
    // Magentas are scaled by 256, twice the other colours: stored looks depend on it.
    {FourCC("kdBm"),          -100,   100,     0,   1, 256, Entry<&P::colorBrightnesses, kMagentas>},
    {FourCC("kdFa"),             0,     1,     0,   1, 100, Field<&P::bwFilterOn>},
    {FourCC("kdFp"),             0,    10,    10,   1, 100, Field<&P::bwFilterPreset>},
    {FourCC("kdFc"),             0,   360,     0,   1, 100, Field<&P::bwFilterHue>},
    {FourCC("kdFt"),             0,   100,    50,   1, 128, Field<&P::bwFilterDensity>},
    {FourCC("kdXr"),          -100,   100,     0,   1, 128, Entry<&P::bwBalances, kReds>},
    {FourCC("kdXy"),          -100,   100,     0,   1, 128, Entry<&P::bwBalances, kYellows>},
    {FourCC("kdXg"),          -100,   100,     0,   1, 128, Entry<&P::bwBalances, kGreens>},
    {FourCC("kdXc"),          -100,   100,     0,   1, 128, Entry<&P::bwBalances, kCyans>},
    {FourCC("kdXb"),          -100,   100,     0,   1, 128, Entry<&P::bwBalances, kBlues>},
    {FourCC("kdXm"),          -100,   100,     0,   1, 128, Entry<&P::bwBalances, kMagentas>},
    {FourCC("kdRr"),          -100,   100,     0,   1, 128, Entry<&P::bwResponses, kReds>},
    {FourCC("kdRy"),          -100,   100,     0,   1, 128, Entry<&P::bwResponses, kYellows>},
    {FourCC("kdRg"),          -100,   100,     0,   1, 128, Entry<&P::bwResponses, kGreens>},
    {FourCC("kdRc"),          -100,   100,     0,   1, 128, Entry<&P::bwResponses, kCyans>},
    {FourCC("kdRb"),          -100,   100,     0,   1, 128, Entry<&P::bwResponses, kBlues>},
    {FourCC("kdRm"),          -100,   100,     0,   1, 128, Entry<&P::bwResponses, kMagentas>},
    {FourCC("kdCz"),             0,    20,     0,   1, 100, Field<&P::shadowsToner>},
    {FourCC("kdTb"),          -100,   100,     0,   1, 128, Field<&P::shadowsToningBlueYellow>},
    {FourCC("kdTr"),          -100,   100,     0,   1, 128, Field<&P::shadowsToningGreenRed>},
    {FourCC("kdTi"),             0,   200,   100,   1, 512, Field<&P::shadowsToningStrength>},
    {FourCC("keCz"),             0,    20,     0,   1, 100, Field<&P::highlightsToner>},
    {FourCC("keTb"),          -100,   100,     0,   1, 128, Field<&P::highlightsToningBlueYellow>},
    {FourCC("keTr"),          -100,   100,     0,   1, 128, Field<&P::highlightsToningGreenRed>},
    {FourCC("keTi"),             0,   200,   100,   1, 512, Field<&P::highlightsToningStrength>},
    {FourCC("kdSm"),          -100,   100,     0,   1, 128, Field<&P::splitMidPoint>},
    {FourCC("kdSt"),             0,     1,     0,   1, 100, Field<&P::sameToner>},
    {FourCC("kdGs"),             0,     1,     0,   1, 100, Field<&P::grainStyle>},
    {FourCC("kdFs"),          -100,   100,     0,   1, 100, Field<&P::convertToBw>},
    // The threshold is declared for the product but read by no stage.
    {FourCC("stvB"),             0,   100,    60,   1, 200, nullptr},
    {FourCC("st4W"),          -100,   100,     0,   1, 256, Field<&P::midtonesContrast>},
    {FourCC("st4X"),          -100,   100,     0,   1, 256, Field<&P::midtonesBrightness>},
    {FourCC("stvK"),             0,   100,     0,   1, 128, Field<&P::lumaGrain>},
    {FourCC("stvL"),             0,   100,     0,   1, 128, Field<&P::colorGrain>},
    {FourCC("st4B"),           -20,    20,     0,   1, 100, Field<&P::grainShadows>},
    {FourCC("st4C"),           -20,    20,     0,   1, 100, Field<&P::grainMidtones>},
    {FourCC("st4E"),           -20,    20,     0,   1, 100, Field<&P::grainHighlights>},
    // The three balances land in their plus fields; the minus fields are derived from them.
    {FourCC("stvQ"),           -20,    20,     0,   1, 640, Field<&P::darkLightPlus>},
    {FourCC("st4L"),           -20,    20,     0,   1, 640, Field<&P::blueYellowPlus>},
    {FourCC("st4F"),           -20,    20,     0,   1, 640, Field<&P::greenRedPlus>},
    {FourCC("stvM"),           -20,    20,     0,   1, 100, Entry<&P::grainSizes, kFineGrain>},
    {FourCC("stvN"),           -20,    20,     0,   1, 100, Entry<&P::grainSizes, kMediumGrain>},
    {FourCC("stvO"),           -20,    20,     0,   1, 100, Entry<&P::grainSizes, kLargeGrain>},
    {FourCC("kdGp"),          -100,   100,     0,   1, 128, Field<&P::midPoint>},
    {FourCC("kdDp"),          -100,   100,     0,   1, 128, Field<&P::darkPoint>},
    {FourCC("kdLp"),          -100,   100,     0,   1, 128, Field<&P::lightPoint>},
    {FourCC("bwBl"),          -100,   100,     0,   1, 100, Field<&P::bwBlendPercent>},
    {FourCC("kdEx"),          -100,   100,     0,   1, 100, Field<&P::exposure>},
}};
// clang-format on

}  // namespace

// The reference is to a constant with static storage, so callers may keep it. The array's length
// comes from kKDParameterCount, not from the rows: with too few rows the end is filled with
// entries of key 0 and no field, and the code still compiles, so the count has to change together
// with the rows.
const std::array<KDParameterDecl, kKDParameterCount>& KDParameterTable() {
    return kTable;
}

// Scans the rows in order and stops at the first match, so if two rows shared a key the higher id
// could not be found. The key kdRs, for example, sits in the fourth row and gives 3.
int FindKDParameterId(uint32_t fourCC) {
    for (int id = 0; id < kKDParameterCount; ++id) {
        if (kTable[id].fourCC == fourCC)
            return id;
    }
    // StoreParameterValue ignores -1, but a caller that indexes the table with the result has to
    // test for it first.
    return -1;
}

// Appends without clearing, so an entry's position equals its id only when the list comes in
// empty. A parameter without a field gets its definition too: skipping stvB, id 59, would shift
// the positions of all later ones.
void BuildKDParameterList(CValueList& list) {
    for (int id = 0; id < kKDParameterCount; ++id) {
        const KDParameterDecl& d = kTable[id];
        // The five numbers after the id share one type, so a swapped pair would still compile. The
        // divisor is not passed on; it is applied only in StoreParameterValue.
        list.entries.emplace_back(id, d.min, d.max, d.defaultValue, d.step, d.scale);
    }
}

// The value is not held to the declared min and max here. The division is an integer one that
// drops the remainder: resolution has divisor 100, so 4200 is stored as 42, and 4250 would be too.
// Rows that declare no divisor use 1 and store the value unchanged.
void StoreParameterValue(KDFilterParams& params, int64_t id, int32_t scaledValue) {
    // The range tests come first because the field test indexes the table with id. -1 and 78 stop
    // at the range, while 59 is in range and stops at its null field. The comparison uses all 64
    // bits of id, so a huge value cannot wrap into the range.
    if (id < 0 || id >= kKDParameterCount || !kTable[id].field)
        return;
    *kTable[id].field(params) = scaledValue / kTable[id].divisor;
}

}  // namespace qv::filter::processor::kd
