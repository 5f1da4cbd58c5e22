/*
 * Works out a scan resolution and a blur for the film-grain filter from the image's pixel size and
 * the film format. Both entry points, ApplyAutoResolution and ComputeAutoValues, go through
 * ComputeFromList, which gathers the inputs and decides whether there is anything to compute. The
 * arithmetic sits in ComputeAutoResolution, which touches no application state. The entry points
 * differ in the divisor the blur is measured against and in where the two results go.
 */
#include "products/grain/AutoResolution.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/shell/CPhotoApplication.h"
#include "foundation/FourCC.h"
#include "products/grain/FilmGrainChoices.h"

namespace kelvadi {

using qv::FourCC;

namespace {

// Indexed directly by film format, so the order must match the format numbers. If kFilmFormatCount
// grows without a new entry here, the missing one becomes 0 and so does the inches divisor below.
constexpr std::array<int32_t, kFilmFormatCount> kLongSideMm = {36, 56,  56,  70, 77,
                                                               84, 118, 168, 224};
constexpr int32_t kMinResolution = 1800;
constexpr int32_t kMaxResolution = 7200;
constexpr int32_t kMaxBlur = 400;

int32_t Truncate(double v) {
    // Conversion toward zero, kept inside the 32-bit range for absurd inputs.
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

int32_t CurrentValue(const CValue& value) {
    return value.GetValue(value.currentLevel);
}

// Fills the result from the list; false when the list lacks one of the values it reads or
// automatic resolution is off.
bool ComputeFromList(CPhotoApplication* application, const CValueList& values, bool againstScale,
                     AutoResolutionResult& out) {
    const CValue* automatic = values.Find(FourCC("kdAr"));
    const CValue* format = values.Find(FourCC("kdFf"));
    const CValue* density = values.Find(FourCC("kdGd"));
    const CValue* luminance = values.Find(FourCC("stvK"));
    // The null test on automatic has to come before CurrentValue dereferences it. On every false
    // return out is left untouched.
    if (automatic == nullptr || CurrentValue(*automatic) != 1 || format == nullptr ||
        density == nullptr || luminance == nullptr)
        return false;
    CImageDataProvider* provider = application->GetDataProvider();
    // A provider without an image answers no size.
    if (provider == nullptr || provider->GetWidth() <= 0 || provider->GetHeight() <= 0)
        return false;
    const double divisor = againstScale ? luminance->scale : luminance->max;
    out = ComputeAutoResolution(provider->GetWidth(), provider->GetHeight(), CurrentValue(*format),
                                CurrentValue(*density), CurrentValue(*luminance), divisor);
    return true;
}

}  // namespace

int32_t FilmLongSideMm(int32_t filmFormat) {
    return kLongSideMm[std::clamp(filmFormat, 0, kFilmFormatCount - 1)];
}

AutoResolutionResult ComputeAutoResolution(int64_t width, int64_t height, int32_t filmFormat,
                                           int32_t grainDensity, int32_t luminanceGrain,
                                           double blurDivisor) {
    // Example: 6000 x 4000 pixels on format 0 (36 mm, 1.417 inches) give 4233 along the long side,
    // which becomes 4200.
    const double inches = FilmLongSideMm(filmFormat) / 25.4;
    const int32_t shortSide = Truncate(static_cast<double>(std::min(width, height)) / inches);
    const int32_t longSide = Truncate(static_cast<double>(std::max(width, height)) / inches);
    // Integer division drops the last two digits, so the resolution is rounded down to a full
    // hundred before it is clamped.
    const int32_t hundreds = std::max(shortSide, longSide) / 100;
    AutoResolutionResult result;
    result.resolution = std::clamp(hundreds * 100, kMinResolution, kMaxResolution);
    // A divisor of zero would divide by zero: such a value gives no blur.
    if (blurDivisor <= 0.0)
        return result;
    // With resolution 4200, density 4, luminance grain 50 and divisor 100: 50 * (4 * 23.33) / 120
    // = 38.9, truncated to 38. A higher density lowers the blur.
    const double blur =
        luminanceGrain * ((8 - grainDensity) * (result.resolution / 180.0)) / (blurDivisor * 1.2);
    result.blur = std::min(Truncate(blur), kMaxBlur);
    return result;
}

void ApplyAutoResolution(CPhotoApplication* application) {
    if (application == nullptr)
        return;
    CValueList& values = *application->GetSession()->GetValues();
    AutoResolutionResult result;
    if (!ComputeFromList(application, values, true, result))
        return;
    SetIfPresent(values, FourCC("kdRs"), result.resolution);
    SetIfPresent(values, FourCC("kdBl"), result.blur);
}

void ComputeAutoValues(CPhotoApplication* application, CValueList* values, int32_t* resolution,
                       int32_t* blur) {
    if (application == nullptr || values == nullptr)
        return;
    AutoResolutionResult result;
    // On failure neither out-pointer is written, so callers must set their variables beforehand.
    if (!ComputeFromList(application, *values, false, result))
        return;
    // Each pointer is tested on its own: a caller may take one result and let the other go into
    // the list.
    if (resolution != nullptr)
        *resolution = result.resolution;
    else
        SetIfPresent(*values, FourCC("kdRs"), result.resolution);
    if (blur != nullptr)
        *blur = result.blur;
    else
        SetIfPresent(*values, FourCC("kdBl"), result.blur);
}

}  // namespace kelvadi
