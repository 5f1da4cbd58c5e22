/*
 * Copies the values and multiplies resolution and blur by the preview's scale. At scale 0.5 a
 * resolution of 301 is sent as 151; from 1.0 up the copy stays unchanged.
 */
#include "products/grain/PreviewScale.h"

#include <cmath>

#include "foundation/FourCC.h"

namespace kelvadi {

namespace {

constexpr int64_t kResolutionKey = qv::FourCC("kdRs");
constexpr int64_t kBlurKey = qv::FourCC("kdBl");

}  // namespace

void PreviewScale::ScaleValues(const CValueList& values, CValueList& scaled) const {
    scaled.AssignValues(values);
    const double scale = GetScale();
    if (scale >= 1.0)
        return;
    for (const int64_t key : {kResolutionKey, kBlurKey}) {
        const int32_t value = values.GetLevelValue(-1, key);
        // Scaling the missing marker would turn it into an ordinary-looking number.
        if (value != CValueList::kMissingValue)
            scaled.SetRawValue(key, static_cast<int32_t>(std::lround(value * scale)));
    }
}

}  // namespace kelvadi
