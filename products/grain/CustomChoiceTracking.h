#pragma once
// The film-grain window's "Custom" tracking: when the user moves a value that a drop-down
// choice had set (the nine tone values of a curve type, the toning pair of a toner, the hue
// of a lens filter) away from the choice's table row, the drop-down turns to its "Custom"
// item and the window remembers the values, so that choosing "Custom" again brings them
// back. Values the list lacks are not touched. UI thread only.

#include "foundation/CValueList.h"
#include "products/grain/FilmGrainChoices.h"

namespace kelvadi {

// The item the lens filter drop-down starts on before any choice: it has no hue.
inline constexpr int32_t kInitialLensFilter = 10;

// Any of the nine tone values off the row of the curve type 'kdTc' (a type without a row
// always counts): the nine values become the custom ones and 'kdTc' turns "Custom" (6).
void TrackCustomTone(CValueList& values, ToneValues& custom);
// The toner's pair off its row (a toner without a row, "Custom" included, always counts):
// the toner turns "Custom" (19) and the pair is remembered. True when it did, so that the
// drop-down re-reads its value.
bool TrackToner(CValueList& values, const TonerKeys& keys, ToningPair& custom);
// 'kdFp' on a hue preset with 'kdFc' off its hue, on "Custom" (9) or on the initial item
// (10): 'kdFp' turns "Custom" and 'kdFc' is remembered. The empty item 8 changes nothing.
void TrackLensFilter(CValueList& values, int32_t& customHue);

}  // namespace kelvadi
