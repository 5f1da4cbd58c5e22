#pragma once
// The film-grain product's build constants.

#include "app/shell/ProductInfo.h"

namespace kelvadi {

// The standalone program's constants; the filter plug-ins log as "KDPS" with host "PS". The
// film look and grain filter a photo of any size from 2 x 2 pixels up: the luminance histogram
// needs a second, halved pyramid level.
inline constexpr ProductInfo kStandaloneProduct = {u"Kelvadi", u"KD",  u"3.0", u"2.1", 3155, "D",
                                                   131,        "KDLR", "LR",   2,      "KD"};

}  // namespace kelvadi
