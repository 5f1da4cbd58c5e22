// The parameter values of the portrait plug-in's enumerated scripting values.

#include "plugin/EnumeratedValues.h"

#include <gtest/gtest.h>

#include "foundation/FourCC.h"

namespace qv::plugin {
namespace {

using qv::FourCC;

TEST(EnumeratedValuesTest, NumberedNamedAndUnknownItems) {
    struct Case {
        uint32_t type;
        uint32_t item;
        int32_t value;
    };
    const Case cases[] = {
        // Numbered items: the last two characters counted from the first item's.
        {FourCC("tpFc"), FourCC("fcC1"), 0},
        {FourCC("tpFc"), FourCC("fcC9"), 8},
        {FourCC("tpFc"), FourCC("fcA1"), 8},  // below the first item
        {FourCC("tpFf"), FourCC("ffC1"), 0},
        {FourCC("tpFf"), FourCC("ffC8"), 7},
        {FourCC("tpFf"), FourCC("aaaa"), 0},
        {FourCC("tpNt"), FourCC("tnTa"), 0},
        {FourCC("tpNt"), FourCC("tnTc"), 2},
        {FourCC("tpNt"), FourCC("tnTr"), 17},
        {FourCC("tpNt"), FourCC("tnSz"), 0},
        // Above the items: 'z1' - 'C1' = 0x3700; the low 16 bits are sign-extended.
        {FourCC("tpFc"), FourCC("fcz1"), 0x3700},
        {FourCC("tpFc"), 0x6663C331u, -32768},
        // Named items.
        {FourCC("tpGs"), FourCC("gsDn"), 1},
        {FourCC("tpGs"), FourCC("gsUp"), 0},
        {FourCC("tpMm"), FourCC("mmNn"), 0},
        {FourCC("tpMm"), FourCC("mmWt"), 1},
        {FourCC("tpMm"), FourCC("mmBl"), 2},
        {FourCC("tpOt"), FourCC("otBw"), 1},
        {FourCC("tpPd"), FourCC("pdHi"), 1},
        {FourCC("tpPd"), FourCC("pdLw"), 3},
        {FourCC("tpPs"), FourCC("psSm"), 1},
        {FourCC("tpPs"), FourCC("psLg"), 3},
        {FourCC("tpPs"), FourCC("psXl"), 0},
        {FourCC("tpPt"), FourCC("dtML"), 3},
        {FourCC("tpPt"), FourCC("dtLg"), 4},
        {FourCC("tpPu"), FourCC("slLA"), 0},
        {FourCC("tpPu"), FourCC("slDs"), 3},
        // Another type's item, or an unknown type.
        {FourCC("tpMm"), FourCC("psLg"), 0},
        {FourCC("tpZz"), FourCC("fcC9"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnumeratedParameterValue(c.type, c.item), c.value)
            << std::hex << c.type << " " << c.item;
    }
}

}  // namespace
}  // namespace qv::plugin
