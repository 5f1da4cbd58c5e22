#include "app/shell/CImageStandaloneDataProvider.h"

#include <algorithm>

const qv::filter::xImage* CImageStandaloneDataProvider::Selected() const {
    if (!image) {
        return nullptr;
    }
    if (thumbnail) {
        return image->IsThumbnailLoaded() ? image->GetThumbnail() : nullptr;
    }
    return image->IsImageLoaded() ? image->GetImage() : nullptr;
}

int32_t CImageStandaloneDataProvider::GetWidth() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetWidth()) : 0;
}

int32_t CImageStandaloneDataProvider::GetHeight() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetHeight()) : 0;
}

int32_t CImageStandaloneDataProvider::GetBitsPerPixel() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetBitsPerPixel()) : 0;
}

int32_t CImageStandaloneDataProvider::GetBytesPerChannel() {
    const qv::filter::xImage* selected = Selected();
    return selected ? static_cast<int32_t>(selected->GetBytesPerChannel()) : 0;
}

bool CImageStandaloneDataProvider::HasAlpha() {
    const qv::filter::xImage* selected = Selected();
    return selected && selected->GetChannels() == 4;
}

bool CImageStandaloneDataProvider::ReportProgress(int32_t step, int32_t total) {
    if (owner && owner->IsCancelled()) {
        return false;
    }
    if (step < 0 || total < 1) {
        return false;
    }
    if (owner) {
        // 64-bit: step may be anything up to the largest int32.
        const int64_t done = std::min<int64_t>(int64_t{step} + 1, total);
        owner->SetProgress(static_cast<int32_t>(done * 100 / total));
    }
    return true;
}
