/*
 * Turns mouse input over the preview into skin-range picks, and hands what is not a pick to the
 * base viewer. SampleColor averages the colour around the pointer; the window judges whether it is
 * skin and computes the new ranges. A hover writes them into the mask view's overrides, a click
 * into the session, and a drag into a copy of the snapshot taken at the click, from which
 * WriteSkinValues updates the session. pickInProgress ties press, drag and release together: while
 * it is 0, drags and releases belong to the viewer.
 */
#include "products/portrait/CImageVLView.h"

#include <algorithm>
#include <cstdlib>

#include "app/shell/CPhotoApplication.h"
#include "foundation/CImageDataProviderBase.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "image/CImage.h"
#include "products/portrait/CImageMaskView.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "ui/controls/CControlApplication.h"

namespace velisse {

namespace {

using qv::FourCC;

constexpr int64_t kDefaultLevel = -1;
constexpr uint32_t kAutoSwitchPreference = FourCC("prSe");

// The right and bottom edges lie outside, so a point on the border of two adjoining panes falls in
// one of them.
bool Inside(const UiRect& rect, UiPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Writes the default and the current level alike, so a reader of either one gets the new value.
void WriteBoth(CValueData& record, int32_t value) {
    record.values[kDefaultLevel] = value;
    if (record.currentLevel != kDefaultLevel)
        record.values[record.currentLevel] = value;
}

}  // namespace

// The window is not owned and is used without a null check, so it must exist for as long as the
// view handles input.
CImageVLView::CImageVLView(CGenericContainer* parent, const char16_t* caption,
                           CVelisseFilterMob* window)
    : CImageViewer(parent, caption), window(window) {}

CImageVLView::~CImageVLView() = default;

bool CImageVLView::IsInsideImage(UiPoint point) {
    ui::image::CImagePyramid* pyramid = GetBeforePyramid();
    ui::image::CImage* level0 = pyramid != nullptr ? pyramid->GetLevel(0) : nullptr;
    if (level0 == nullptr)
        return false;
    const UiPoint at = ScreenToImage(point, false);
    return at.x >= 0 && at.x < level0->width && at.y >= 0 && at.y < level0->height;
}

bool CImageVLView::SampleColor(UiPoint point, ColorWord& colour) {
    const bool inFirst = Inside(FirstPaneRect(), point);
    if (!inFirst && !Inside(SecondPaneRect(), point))
        return false;
    ui::image::CImagePyramid* pyramid = GetBeforePyramid();
    ui::image::CImage* level0 = pyramid != nullptr ? pyramid->GetLevel(0) : nullptr;
    if (level0 == nullptr)
        return false;
    const UiPoint at = ScreenToImage(point, !inFirst);
    if (at.x < 0 || at.x >= level0->width || at.y < 0 || at.y >= level0->height)
        return false;
    const int32_t levels = pyramid->GetLevelCount();
    const int32_t scale = GetScale();
    // Level 0 above 512, then one level per halving of the scale, limited to the levels that
    // exist: scale 300 gives level 1; scale 200 gives 2, or 1 when the pyramid has two levels.
    const int32_t level = scale > 512 || levels < 2   ? 0
                          : scale > 256 || levels < 3 ? 1
                          : scale > 128 || levels < 4 ? 2
                                                      : 3;
    ui::image::CImage* image = pyramid->GetLevel(level);
    if (image == nullptr)
        return false;
    const int32_t cx = at.x >> level;
    const int32_t cy = at.y >> level;
    // The region grows with the image: b pixels at 16 megapixels, held to b / 2 .. 2b.
    const int32_t base = 8 >> level;
    // Measured on level 0 whichever level is read. For 4000 x 3000 read on level 0 this is 8 *
    // 12,000,000 / 16,777,216 = 5; on level 3 base is 1 and the term 0, which the outer maximum
    // lifts to 1.
    const int64_t sizeTerm = int64_t{base} * level0->height * level0->width / 16777216;
    const int32_t radius = std::max<int32_t>(
        1, static_cast<int32_t>(std::clamp<int64_t>(sizeTerm, base / 2, 2 * base)));
    CControlApplication* application = GetApplication();
    CImageDataProviderBase* provider =
        application != nullptr ? application->GetImageDataProvider() : nullptr;
    int64_t sums[3] = {0, 0, 0};
    int64_t count = 0;
    for (int32_t i = -radius; i <= radius; ++i) {
        const int32_t y = cy + i;
        if (y < 0 || y >= image->height)
            continue;
        // The row's half width in a square with cut corners: radius 4 gives 4 up to two rows from
        // the centre, then 3 and 2; radius 1 gives a plus of five pixels.
        const int32_t half = std::min(3 * radius / 2 - std::abs(i), radius);
        // Columns outside the image are neither summed nor counted, so an edge does not darken the
        // average.
        for (int32_t x = std::max(0, cx - half); x <= std::min(image->width - 1, cx + half); ++x) {
            uint32_t word = 0;
            if (provider != nullptr)
                provider->GetPixelColor(image, x, y, &word);
            sums[0] += word & 0xFF;
            sums[1] += (word >> 8) & 0xFF;
            sums[2] += (word >> 16) & 0xFF;
            ++count;
        }
    }
    // No pixel of the region inside the level image: nothing was sampled.
    if (count == 0)
        return false;
    colour = static_cast<ColorWord>(sums[0] / count) |
             static_cast<ColorWord>(sums[1] / count) << 8 |
             static_cast<ColorWord>(sums[2] / count) << 16;
    return true;
}

void CImageVLView::SaveSkinValues(CValueDataList& list) {
    for (const uint32_t key : kSkinRangeKeys) {
        const CValue value = window->GetValue(key);
        const int32_t v = value.GetValue(value.currentLevel);
        if (CValueData* entry = list.Find(key)) {
            WriteBoth(*entry, v);
        } else {
            // A missing record is copied with every level it has; later saves find it and
            // overwrite its default and current levels.
            CValueData copy;
            copy.values = value.values;
            copy.currentLevel = value.currentLevel;
            copy.key = value.key;
            list.entries.push_back(copy);
        }
    }
}

void CImageVLView::WriteSkinValues(const CValueDataList& list) {
    for (const uint32_t key : kSkinRangeKeys) {
        const CValueData* entry = list.Find(key);
        CValue* session = window->FindValue(key);
        if (entry != nullptr && session != nullptr)
            WriteBoth(*session, entry->GetValue(entry->currentLevel));
    }
}

void CImageVLView::ResetMaskOverrides() {
    if (maskView != nullptr)
        maskView->ResetOverrides(true);
}

void CImageVLView::OnMouseMove(UiPoint point) {
    if (IsSpaceDown() || pickerMode == 0 || !window->IsPickerActive())
        return;
    ColorWord colour = 0;
    if (!SampleColor(point, colour)) {
        ResetMaskOverrides();
        return;
    }
    if (maskView == nullptr || !maskView->IsImageShown())
        return;
    const bool skin = window->IsSkinColor(colour);
    SetSkinColorUnderCursor(skin);
    window->UpdateColorReadout(colour);
    auto* application = dynamic_cast<CPhotoApplication*>(GetApplication());
    if (application == nullptr)
        return;
    const CValueList* session = application->GetSession()->GetValues();
    CValueDataList& overrides = maskView->GetOverrides();
    // For a colour that is not skin the list stays empty, so the mask shows the session's own
    // ranges.
    overrides.entries.clear();
    if (skin) {
        overrides.entries.assign(session->entries.begin(), session->entries.end());
        // The pick goes into this list rather than the session; RebuildDisplayImage takes just the
        // skin range keys from it.
        window->ApplyPickedColor(colour, pickerMode, &overrides);
    }
    maskView->Redraw(true, false);
    maskView->SetOverridePermanent(false);
}

void CImageVLView::OnLButtonDown(UiPoint point) {
    buttonDown = true;
    SetLastMousePoint(point);
    ClampScrollOffset();
    ColorWord colour = 0;
    if (!IsSpaceDown() && pickerMode != 0 && IsInsideImage(point) && SampleColor(point, colour)) {
        // A click on a colour that is not skin is consumed as well, but starts no pick.
        if (window->IsSkinColor(colour)) {
            window->ApplyPickedColor(colour, pickerMode, nullptr);
            pickInProgress = pickerMode;
            // Taken after the pick, so the snapshot holds the click's result. When pickerMode goes
            // from 1 to 2 below, a drag that follows expands the range just picked.
            SaveSkinValues(snapshot);
            CControlApplication* application = GetApplication();
            CValueList* preferences =
                application != nullptr ? application->GetPreferences() : nullptr;
            const CValue* autoSwitch =
                preferences != nullptr ? preferences->Find(kAutoSwitchPreference) : nullptr;
            if (pickerMode == 1 && autoSwitch != nullptr &&
                autoSwitch->GetValue(autoSwitch->currentLevel) == 1) {
                window->HandleAction(nullptr, 0, CVelisseFilterMob::kToggleExpand);
                SetPickerMode(2);
            }
        }
        window->OnValuesChanged(0, true, true);
        return;
    }
    CImageViewer::OnLButtonDown(point);
}

void CImageVLView::OnMouseDrag(UiPoint point) {
    if (pickInProgress == 0) {
        CImageViewer::OnMouseDrag(point);
        return;
    }
    if (IsSpaceDown()) {
        // The space bar turns the pick into panning from here.
        pickInProgress = 0;
        // The viewer was not told of the press that began the pick, so it gets one here and pans
        // from this point.
        CImageViewer::OnLButtonDown(point);
        CImageViewer::OnMouseDrag(point);
        return;
    }
    const UiPoint at = ScreenToImage(point, false);
    // A negative position ends here with the last values and readout kept; where SampleColor fails
    // below, the readout is cleared.
    if (at.x < 0 || at.y < 0)
        return;
    ColorWord colour = 0;
    if (!SampleColor(point, colour)) {
        window->UpdateColorReadout(std::nullopt);
    } else if (window->IsSkinColor(colour)) {
        // Each position is applied to the click's values, not to the previous position's.
        CValueDataList picked = snapshot;
        window->ApplyPickedColor(colour, pickerMode, &picked);
        WriteSkinValues(picked);
    }
    window->OnValuesChanged(0, true, true);
}

void CImageVLView::OnLButtonUp(UiPoint point) {
    buttonDown = false;
    const bool picking = pickInProgress != 0;
    pickInProgress = 0;
    // The viewer did not see this pick's press, so a release over the image is kept from it too.
    if (picking && IsInsideImage(point) && !IsSpaceDown() && pickerMode != 0)
        return;
    CImageViewer::OnLButtonUp(point);
}

void CImageVLView::OnRButtonDown(UiPoint point) {
    if (pickInProgress == 0) {
        CImageViewer::OnRButtonDown(point);
        return;
    }
    // The pick stays in progress, so dragging on with the left button applies new colours to the
    // snapshot again.
    WriteSkinValues(snapshot);
    window->OnValuesChanged(0, true, true);
}

void CImageVLView::OnMouseLeave() {
    window->UpdateColorReadout(std::nullopt);
    ResetMaskOverrides();
    CImageViewer::OnMouseLeave();
}

bool CImageVLView::OnSetCursor(UiPoint point) {
    if (!IsInsideImage(point))
        return CImageViewer::OnSetCursor(point);
    if (!IsSpaceDown() && pickerMode != 0) {
        // OnMouseMove sets skinUnderCursor from the colour it samples. Returning true here keeps
        // the viewer from setting a cursor of its own.
        SetResourceCursor(!skinUnderCursor  ? kNotSkinCursor
                          : pickerMode == 1 ? kPickerCursor
                                            : kExpandCursor);
        return true;
    }
    if (buttonDown)
        SetClosedHandCursor();
    else
        SetOpenHandCursor();
    return CImageViewer::OnSetCursor(point);
}

}  // namespace velisse
