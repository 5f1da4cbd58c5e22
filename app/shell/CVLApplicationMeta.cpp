/*
 * Copies parameter values between the session and value lists, and tells whether they changed
 * since the last run.
 */
#include "app/shell/CVLApplicationMeta.h"

#include "app/shell/CPhotoApplication.h"
#include "compute/xImage.h"
#include "foundation/ValueDataCopy.h"

void CVLApplicationMeta::ApplyValues(const CValueDataList& values) {
    if (application) {
        ApplyValueData(application->GetSession()->GetValues()->entries, values.entries);
    }
}

std::tuple<int32_t, int32_t, int32_t> CVLApplicationMeta::GetImageInfo() {
    const qv::filter::xImage* image = GetImage();
    if (!image) {
        return {0, 0, 0};
    }
    return {static_cast<int32_t>(image->GetBitsPerPixel()),
            static_cast<int32_t>(image->GetHeight()), static_cast<int32_t>(image->GetWidth())};
}

bool CVLApplicationMeta::TakeSessionValues(CValueDataList& lastRunValues) const {
    CValueDataList current;
    CopyValueDataFromValues(current.entries, application->GetSession()->GetValues()->entries);
    // An empty list counts as a change, as does a key that went; a key that only the session has
    // does not.
    bool changed = lastRunValues.entries.empty();
    for (const CValueData& last : lastRunValues.entries) {
        const CValueData* now = current.Find(last.key);
        if (!now || !now->IsEqual(last)) {
            changed = true;
        }
    }
    // Replaced even when nothing changed, so a caller that keeps the list compares with its
    // previous call.
    lastRunValues = std::move(current);
    return changed;
}
