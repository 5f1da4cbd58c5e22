#pragma once
// The noise product's build constants.

#include "app/shell/ProductInfo.h"

namespace dusmere {

// The standalone program's constants: settings in "DM/6.0"; the filter plug-ins log as
// "DQPS" with host "PS". The engine's noise profile needs photos of 320 x 320 and more.
inline constexpr ProductInfo kStandaloneProduct = {u"Dusmere", u"DM",  u"6.0", u"5.0", 6155, "D",
                                                   131,        "DQLR", "LR",   320,    "DQ"};

}  // namespace dusmere
