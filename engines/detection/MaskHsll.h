#pragma once
// The skin colour ranges of one face. Detection only carries them in every face record
// (created empty); the portrait engine's skin colour sampling fills them and its filter
// reads them.

#include <cstdint>
#include <map>

// One colour range, in the parameter units of the skin colour keys.
struct MASK_HSLL_RANGE {
    int32_t hue = 100;           // 'vlSh' units (0..200)
    int32_t saturation = 50;     // 'vlSs', percent
    int32_t luminance = 50;      // 'vlSt', percent
    int32_t latitude = 50;       // 'vlSr', percent
    int32_t hueFuzziness = 50;   // 'vlHw'
    int32_t lumaFuzziness = 50;  // 'vlLw'
};

// Ranges by range key: the sampling writes key 0, the product shell keys further ranges by
// their number.
using MASK_HSLL = std::map<int32_t, MASK_HSLL_RANGE>;
