#pragma once
// The portrait filter's 51 parameter entries, declared once, here beside the engine that
// reads them: the filter's settings, the group entries that head them, the output options
// and the console flag. The product shell declares them into the session's value list, and
// the engine reads the declared default and range of any key a run's list lacks.
//
// A key is 64 bits: the four-character code in bits 0..31 and, for the further skin-colour
// ranges, a range (instance) number in bits 32..47; every range copy shares the
// declaration of its plain key. Group entries have the plain numbers 2 to 6 as keys.

#include <array>
#include <cstdint>
#include <span>

#include "foundation/FourCC.h"

class CValue;
class CValueList;

namespace vl {

struct ParameterDecl {
    int64_t key;
    const char16_t* label;      // the control's caption
    const char16_t* caption;    // the short and the long label (always equal)
    const char16_t* valueName;  // empty when the value has no name
    int32_t min;
    int32_t max;
    int32_t defaultValue;
    int32_t step;
    int32_t scale;  // hundredths
    int32_t kind;   // 0 number, 1 percentage, 2 signed -20..20, 4 enumeration
    int32_t level;  // 0 root entry, 1 group, 2 member of a group (the value's scope)
    int64_t group;  // the key of the parent group entry, -1 for none
    uint32_t categoryFlags;
    std::span<const char16_t* const> items;  // the labels of an enumeration, in value order
};

inline constexpr size_t kParameterCount = 51;

// The declarations in table order.
std::span<const ParameterDecl> ParameterTable();

// The declaration of key, whose range number (bits 32..47) is ignored; null for a key the
// product does not declare.
const ParameterDecl* FindParameter(int64_t key);

// A definition made from the declaration: its key, labels, range, default (at level -1),
// step, scale, kind, level (as the value's scope), group, no tab (-1) and value name; the
// flag word and the item labels are not part of it.
CValue MakeDeclaredValue(const ParameterDecl& decl);

// key with the range number in bits 32..47 (range 0 is the plain key).
constexpr int64_t InstanceKey(uint32_t fourCC, uint16_t range) {
    return (static_cast<int64_t>(range) << 32) | fourCC;
}

// The six keys of a skin-colour range: hue, saturation, luminance, latitude, hue spread and
// tonal spread.
inline constexpr std::array<uint32_t, 6> kColourKeys = {
    qv::FourCC("vlSh"), qv::FourCC("vlSs"), qv::FourCC("vlSt"),
    qv::FourCC("vlSr"), qv::FourCC("vlHw"), qv::FourCC("vlLw"),
};

// The fourteen keys of a range that the automatic mask sets, in the order it sets them.
inline constexpr std::array<uint32_t, 14> kMaskKeys = {
    qv::FourCC("vlSh"), qv::FourCC("vlSs"), qv::FourCC("vlSt"), qv::FourCC("vlSr"),
    qv::FourCC("vlHw"), qv::FourCC("vlLw"), qv::FourCC("vlSx"), qv::FourCC("vlSb"),
    qv::FourCC("vlSo"), qv::FourCC("vlFc"), qv::FourCC("vlFf"), qv::FourCC("vlHr"),
    qv::FourCC("vlSk"), qv::FourCC("vlCo"),
};

}  // namespace vl

// Appends one definition per table row (MakeDeclaredValue), in table order. The flag
// word and the item labels go to the first entry with each key, so a list that already
// held an entry with that key gets them on the older entry; appending to a list twice gives
// two sets of entries, of which look-ups find the first.
void DeclareVLFilterParameters(CValueList& list);
