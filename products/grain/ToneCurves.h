#pragma once
// The curves the film-grain window draws from the parameters: the tone curve of the curve
// box, from the nine tone values, and the green/red and blue/yellow curves of the toning box,
// from the split-toning values. Each curve holds, per input level 0..255, an offset: from the
// identity for the tone curve, a colour difference for the toning curves.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/CValueList.h"
#include "products/grain/FilmGrainChoices.h"

namespace kelvadi {

inline constexpr int32_t kCurveSize = 256;
using LevelCurve = std::array<int32_t, kCurveSize>;

// The tone curve of the nine tone values (in the order of kToneKeys). All zero gives the
// identity, a curve of zeros; level + curve[level] always stays within 0..255.
LevelCurve BuildToneCurve(const ToneValues& tone);

// The window's copy of the tone values its curve was last built from. It starts at -1000,
// a value no tone row takes, so the first update always builds the curve.
class ToneCurveCache {
public:
    static constexpr int32_t kNeverBuilt = -1000;

    // Whether any of the list's nine tone values differs from the cached copy.
    bool ToneValuesChanged(const CValueList& values) const;
    // When the values changed: caches them and, with a curve, writes the tone curve into it
    // (256 entries). True when it rebuilt.
    bool BuildToneCurve(const CValueList& values, std::vector<int32_t>* curve);

private:
    ToneValues cached = Filled(kNeverBuilt);
    static ToneValues Filled(int32_t v) {
        ToneValues t;
        t.fill(v);
        return t;
    }
};

struct ToningCurves {
    LevelCurve greenRed{};
    LevelCurve blueYellow{};
};

// The toning curves of the list's 'kdTi', 'kdTr', 'kdTb', 'keTi', 'keTr', 'keTb' and 'kdSm'
// values, each scaled by its own scale; a missing value counts as 0.
ToningCurves BuildToningCurves(const CValueList& values);

}  // namespace kelvadi
