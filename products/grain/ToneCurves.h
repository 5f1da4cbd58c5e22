#pragma once
// The curves the film-grain window draws from the parameters: the tone curve of the curve
// box, from the nine tone values, and the green/red and blue/yellow curves of the toning box,
// from the split-toning values. Each curve holds, per input level 0..255, an offset: from the
// identity for the tone curve, a colour difference for the toning curves.

#include <array>
#include <cstdint>

#include "foundation/CValueList.h"
#include "products/grain/FilmGrainChoices.h"

namespace kelvadi {

inline constexpr int32_t kCurveSize = 256;
using LevelCurve = std::array<int32_t, kCurveSize>;

// The tone curve of the nine tone values (in the order of kToneKeys). All zero gives the
// identity, a curve of zeros; level + curve[level] always stays within 0..255.
LevelCurve BuildToneCurve(const ToneValues& tone);

struct ToningCurves {
    LevelCurve greenRed{};
    LevelCurve blueYellow{};
};

// The toning curves of the list's 'kdTi', 'kdTr', 'kdTb', 'keTi', 'keTr', 'keTb' and 'kdSm'
// values, each scaled by its own scale; a missing value counts as 0.
ToningCurves BuildToningCurves(const CValueList& values);

}  // namespace kelvadi
