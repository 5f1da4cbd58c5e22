#include "app/shell/CImageStandaloneDataProvider.h"

#include <algorithm>
#include <cstring>

#include "image/CImage.h"
#include "image/CImageTile.h"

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

void CImageStandaloneDataProvider::GetPixelColor(const ui::image::CImage* image, int32_t x,
                                                 int32_t y, uint32_t* colour) {
    if (!image || !colour) {
        return;
    }
    for (int32_t i = 0; i < image->TileCount(); ++i) {
        const ui::image::CImageTile* tile = image->GetTile(i);
        if (x < tile->left || x >= tile->right || y < tile->top || y >= tile->bottom) {
            continue;
        }
        const uint8_t* row =
            tile->pixels ? tile->pixels + int64_t{y - tile->top} * tile->GetRowBytes() : nullptr;
        const int32_t bits = image->bitsPerPixel;
        const int32_t channels = image->channels;
        if (!row || channels < 3) {
            *colour = 0;
        } else if (bits == 48 || bits == 64) {
            uint16_t samples[3];
            std::memcpy(samples, row + int64_t{x - tile->left} * channels * 2, sizeof(samples));
            *colour = uint32_t(samples[0] >> 8) << 16 | uint32_t(samples[1] >> 8) << 8 |
                      uint32_t(samples[2] >> 8);
        } else if (bits == 24 || bits == 32) {
            const uint8_t* at = row + int64_t{x - tile->left} * channels;
            *colour = uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
        } else {
            *colour = 0;
        }
        return;
    }
}
