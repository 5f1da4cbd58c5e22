#include "products/grain/PreviewScale.h"

#include <cmath>
#include <utility>

#include "foundation/FourCC.h"

namespace kelvadi {

namespace {

constexpr int64_t kResolutionKey = qv::FourCC("kdRs");
constexpr int64_t kBlurKey = qv::FourCC("kdBl");

}  // namespace

void PreviewScale::SetImages(qv::filter::xImage* source, qv::filter::xImage* target) {
    fullSource = source;
    fullTarget = target;
    Retire();
}

void PreviewScale::Retire() {
    if (reduced.source != nullptr)
        retired = std::move(reduced);
    reduced = {};
}

bool PreviewScale::SetZoom(float percent) {
    ReducedSize size;
    // The final render writes into the working image itself: never a copy.
    if (fullSource != nullptr && fullTarget != fullSource && std::isfinite(percent) &&
        percent > 0 && percent < 100) {
        const auto scaled = [percent](uint64_t length) {
            return static_cast<uint64_t>(
                std::llround(static_cast<double>(length) * static_cast<double>(percent) / 100.0));
        };
        size = FitReducedSize(fullSource->GetWidth(), fullSource->GetHeight(),
                              scaled(fullSource->GetWidth()), scaled(fullSource->GetHeight()));
    }
    if (size.width == 0 || size.width >= fullSource->GetWidth() ||
        size.height >= fullSource->GetHeight()) {
        const bool changed = reduced.source != nullptr;
        Retire();
        return changed;
    }
    if (reduced.source != nullptr && reduced.source->GetWidth() == size.width &&
        reduced.source->GetHeight() == size.height)
        return false;
    // Without room for the copy the full images serve, as slowly as before.
    VariantImages made = MakeVariantImages(*fullSource, size.width, size.height);
    Retire();
    reduced = std::move(made);
    return true;
}

qv::filter::xImage* PreviewScale::GetSource() const {
    return reduced.source != nullptr ? reduced.source.get() : fullSource;
}

qv::filter::xImage* PreviewScale::GetTarget() const {
    return reduced.target != nullptr ? reduced.target.get() : fullTarget;
}

double PreviewScale::GetScale() const {
    if (reduced.source == nullptr || fullSource == nullptr || fullSource->GetWidth() == 0)
        return 1.0;
    return static_cast<double>(reduced.source->GetWidth()) /
           static_cast<double>(fullSource->GetWidth());
}

void PreviewScale::ScaleValues(const CValueList& values, CValueList& scaled) const {
    scaled.AssignValues(values);
    const double scale = GetScale();
    if (scale >= 1.0)
        return;
    for (const int64_t key : {kResolutionKey, kBlurKey}) {
        const int32_t value = values.GetLevelValue(-1, key);
        if (value != CValueList::kMissingValue)
            scaled.SetRawValue(key, static_cast<int32_t>(std::lround(value * scale)));
    }
}

}  // namespace kelvadi
