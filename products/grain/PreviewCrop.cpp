/*
 * Decides which part of the photo is copied for filtering and which values go with that copy.
 * Follow works out the needed rectangle through PartFor, keeps the part held while it covers that
 * rectangle, and otherwise makes a new copy. Each change of image or part passes through Retire,
 * which keeps the last pair alive a while longer. AdjustValues then replaces automatic resolution
 * by figures computed from the whole image.
 */
#include "products/grain/PreviewCrop.h"

#include <algorithm>
#include <utility>

#include "foundation/FourCC.h"
#include "products/grain/AutoResolution.h"

namespace kelvadi {

namespace {

constexpr int64_t kAutoResolutionKey = qv::FourCC("kdAr");
constexpr int64_t kResolutionKey = qv::FourCC("kdRs");
constexpr int64_t kBlurKey = qv::FourCC("kdBl");
constexpr int64_t kFilmFormatKey = qv::FourCC("kdFf");
constexpr int64_t kGrainDensityKey = qv::FourCC("kdGd");
constexpr int64_t kLuminanceGrainKey = qv::FourCC("stvK");

}  // namespace

PreviewCrop::Rect PreviewCrop::PartFor(const Rect& visible, uint64_t width, uint64_t height) {
    // Signed sizes let the clipping below compare them with visible edges that may be negative.
    const auto w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);
    const Rect shown{std::max<int64_t>(visible.left, 0), std::max<int64_t>(visible.top, 0),
                     std::min(visible.right, w), std::min(visible.bottom, h)};
    if (shown.Empty())
        return {};
    const int64_t left = std::max<int64_t>(shown.left - kMargin, 0);
    const int64_t top = std::max<int64_t>(shown.top - kMargin, 0);
    // Rounds up to the next multiple. A visible span from 1500 to 2000 grows to 1436 and 2064,
    // then becomes 1024 to 2560; in an image 2200 wide the end stays at 2200.
    const auto stepOn = [](int64_t end) { return (end + kEndStep - 1) / kEndStep * kEndStep; };
    return {left - left % kAlign, top - top % kAlign, std::min(stepOn(shown.right + kMargin), w),
            std::min(stepOn(shown.bottom + kMargin), h)};
}

void PreviewCrop::SetImage(qv::filter::xImage* source) {
    image = source;
    Retire();
}

void PreviewCrop::Retire() {
    // Without a part the retired pair is left alone, so two calls in a row do not throw away
    // images the engine may still be using.
    if (part.source != nullptr)
        retired = std::move(part);
    part = {};
    held = {};
}

bool PreviewCrop::Clear() {
    // Read before Retire, which empties the part and would make the answer false every time.
    const bool active = IsActive();
    Retire();
    return active;
}

bool PreviewCrop::Follow(const Rect& visible) {
    if (image == nullptr)
        return Clear();
    const Rect needed = PartFor(visible, image->GetWidth(), image->GetHeight());
    if (IsActive() && held.Contains(needed))
        return false;
    // A part equal to the whole image would only cost a copy, so none is made.
    const bool whole = needed.left == 0 && needed.top == 0 &&
                       needed.right == static_cast<int64_t>(image->GetWidth()) &&
                       needed.bottom == static_cast<int64_t>(image->GetHeight());
    ui::image::ReducedImages made;
    if (!needed.Empty() && !whole)
        made = ui::image::MakeCroppedImages(*image, static_cast<uint64_t>(needed.left),
                                            static_cast<uint64_t>(needed.top),
                                            static_cast<uint64_t>(needed.right - needed.left),
                                            static_cast<uint64_t>(needed.bottom - needed.top));
    // An empty rectangle, a whole one and a failed copy all end here. Clear reports a change only
    // if a part was held until now.
    if (made.source == nullptr)
        return Clear();
    // Has to come before the assignment, which would otherwise release the old pair at once
    // instead of retiring it.
    Retire();
    part = std::move(made);
    held = needed;
    return true;
}

void PreviewCrop::AdjustValues(const CValueList& values, CValueList& adjusted) const {
    adjusted.AssignValues(values);
    const CValue* luminance = values.Find(kLuminanceGrainKey);
    const int32_t filmFormat = values.GetLevelValue(-1, kFilmFormatKey);
    const int32_t density = values.GetLevelValue(-1, kGrainDensityKey);
    // The engine leaves a format outside its table, or missing values, as they are; so do we.
    if (!IsActive() || image == nullptr || values.GetLevelValue(-1, kAutoResolutionKey) != 1 ||
        luminance == nullptr || luminance->max <= 0 || filmFormat < 0 ||
        filmFormat >= kFilmFormatCount || density == CValueList::kMissingValue)
        return;
    // Computed from the size of the whole image: the engine, seeing only the part, would derive
    // other figures and the grain would change with the view. Automatic resolution is switched off
    // below so that it takes these instead.
    const AutoResolutionResult whole = ComputeAutoResolution(
        static_cast<int64_t>(image->GetWidth()), static_cast<int64_t>(image->GetHeight()),
        filmFormat, density, values.GetLevelValue(-1, kLuminanceGrainKey), luminance->max);
    adjusted.SetRawValue(kAutoResolutionKey, 0);
    adjusted.SetRawValue(kResolutionKey, whole.resolution);
    adjusted.SetRawValue(kBlurKey, whole.blur);  // capped at 400 there
}

}  // namespace kelvadi
