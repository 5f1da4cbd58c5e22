#pragma once
// The portrait product's build constants.

#include "app/shell/ProductInfo.h"

namespace velisse {

// The standalone program's constants: settings in "VL/5.0"; the filter plug-ins log as
// "VLPS" with host "PS". The engine and the detection need photos of 320 x 320 and more.
inline constexpr ProductInfo kStandaloneProduct = {u"Velisse", u"VL",  u"5.0", u"4.0", 5002, "D",
                                                   131,        "VLLR", "LR",   320,    ""};

}  // namespace velisse
