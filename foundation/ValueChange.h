#pragma once
// One recorded change of the undo history.

#include <cstdint>
#include <string>

#include "foundation/CValueData.h"

struct ValueChange {
    CValueData newValue;        // the parameter's values after the change
    int32_t oldValue = 0;       // its value before, at its then current level
    std::u16string label;       // the parameter's label
    std::u16string groupLabel;  // the label of the parameter's group, or empty
};
