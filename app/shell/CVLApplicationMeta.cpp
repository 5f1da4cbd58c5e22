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
