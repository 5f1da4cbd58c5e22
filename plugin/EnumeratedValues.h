#pragma once
// The parameter values that the portrait plug-in's enumerated scripting values stand for, by
// enumeration type: numbered items count from the type's first item ('fcC1' 0 .. 'fcC9' 8,
// 'ffC1' 0 .. 'ffC8' 7, 'tnTa' 0 .. 'tnTr' 17, as the low 16 bits of the item code minus the
// first item's last two characters), named items give their place in the parameter's list,
// and anything else gives the type's fallback.

#include <cstdint>

namespace qv::plugin {

// The value, cut to 16 bits and sign-extended.
int32_t EnumeratedParameterValue(uint32_t type, uint32_t item);

}  // namespace qv::plugin
