#pragma once
// Automatic scan resolution and image blur: with 'kdAr' on, the film-grain filter sizes its
// grain as if the photo were a scan of the chosen film format ('kdFf') at the resolution its
// pixels give along the film's long side.

#include <cstdint>

#include "foundation/CValueList.h"

class CPhotoApplication;

namespace kelvadi {

// Film long sides in millimetres by film format; formats outside the table take the nearest
// end ("35mm" below, the 224 mm of the item-less format 8 above).
inline constexpr int32_t kFilmFormatCount = 9;
int32_t FilmLongSideMm(int32_t filmFormat);

struct AutoResolutionResult {
    int32_t resolution = 0;
    int32_t blur = 0;
};

// The resolution (1800..7200, in steps of 100) of a width x height image on the film format,
// and the blur for grain density 'kdGd' and luminance grain 'stvK'. blurDivisor is the
// property of the luminance value the blur is measured against (its scale or its maximum).
AutoResolutionResult ComputeAutoResolution(int64_t width, int64_t height, int32_t filmFormat,
                                           int32_t grainDensity, int32_t luminanceGrain,
                                           double blurDivisor);

// With 'kdAr' at 1, writes the resolution and blur of the application's image into the
// session's 'kdRs' and 'kdBl' (the blur measured against the luminance value's scale).
// Nothing without a data provider or when a value is missing.
void ApplyAutoResolution(CPhotoApplication* application);

// The same for a value list, the blur measured against the luminance value's maximum. Each
// result goes to its out-pointer, or into the list's 'kdRs' or 'kdBl' when that is null.
// Nothing when 'kdAr' is not 1, or without an application, a data provider or a list.
void ComputeAutoValues(CPhotoApplication* application, CValueList* values, int32_t* resolution,
                       int32_t* blur);

}  // namespace kelvadi
