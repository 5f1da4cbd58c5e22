/*
 * Turns a scripting enumeration's type and item codes into the plain number a parameter holds. The
 * type is looked up among the numbered enumerations first, where the value is computed by
 * subtraction, and then among the named ones, where it is read from a table.
 */
#include "plugin/EnumeratedValues.h"

#include <utility>

#include "foundation/FourCC.h"

namespace qv::plugin {

namespace {

using qv::FourCC;

// A numbered enumeration: its first item and what a code below it gives.
struct NumberedType {
    uint32_t type;
    uint32_t first;
    int32_t below;
};
constexpr NumberedType kNumbered[] = {
    {FourCC("tpFc"), FourCC("fcC1"), 8},
    {FourCC("tpFf"), FourCC("ffC1"), 0},
    {FourCC("tpNt"), FourCC("tnTa"), 0},
};

// A named enumeration: its items with their values; any other item gives 0.
struct NamedItem {
    uint32_t type;
    uint32_t item;
    int32_t value;
};
constexpr NamedItem kNamed[] = {
    {FourCC("tpGs"), FourCC("gsDn"), 1}, {FourCC("tpMm"), FourCC("mmNn"), 0},
    {FourCC("tpMm"), FourCC("mmWt"), 1}, {FourCC("tpMm"), FourCC("mmBl"), 2},
    {FourCC("tpOt"), FourCC("otBw"), 1}, {FourCC("tpPd"), FourCC("pdHi"), 1},
    {FourCC("tpPd"), FourCC("pdNm"), 2}, {FourCC("tpPd"), FourCC("pdLw"), 3},
    {FourCC("tpPs"), FourCC("psSm"), 1}, {FourCC("tpPs"), FourCC("psMd"), 2},
    {FourCC("tpPs"), FourCC("psLg"), 3}, {FourCC("tpPt"), FourCC("dtFi"), 1},
    {FourCC("tpPt"), FourCC("dtMe"), 2}, {FourCC("tpPt"), FourCC("dtML"), 3},
    {FourCC("tpPt"), FourCC("dtLg"), 4}, {FourCC("tpPu"), FourCC("slLA"), 0},
    {FourCC("tpPu"), FourCC("slLO"), 1}, {FourCC("tpPu"), FourCC("slAO"), 2},
    {FourCC("tpPu"), FourCC("slDs"), 3},
};

// The value wraps at 16 bits: 0x0011 stays 17, while 0xFFFF becomes -1.
int32_t SignExtended16(uint32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

}  // namespace

int32_t EnumeratedParameterValue(uint32_t type, uint32_t item) {
    for (const NumberedType& numbered : kNumbered) {
        if (numbered.type == type) {
            // The whole codes are compared, so a code below the first item gets the type's
            // fallback: 8 for 'tpFc', 0 for the other two.
            if (item < numbered.first) {
                return numbered.below;
            }
            // Only the last two characters of the first item are subtracted; the upper half left
            // over is cut off afterwards. 'fcC3' minus 0x4331 ('C1') leaves 2 in the low 16 bits.
            return SignExtended16(item - (numbered.first & 0xFFFFu));
        }
    }
    for (const NamedItem& named : kNamed) {
        if (named.type == type && named.item == item) {
            return named.value;
        }
    }
    return 0;
}

}  // namespace qv::plugin
