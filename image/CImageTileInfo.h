#pragma once
// A tile bound to one pixel layout and one storage kind. The tile frees its pixel block
// when it owns it; otherwise the block belongs to the image or to an engine image.

#include <cstdint>

#include "image/CImageTile.h"
#include "image/CImageTileBuffer.h"

namespace ui::image {

template <class PixelInfo, class Buffer>
class CImageTileInfo : public CImageTile {
public:
    using Pixel = PixelInfo;

    explicit CImageTileInfo(CImage* owner) : CImageTile(owner) {}
    CImageTileInfo(const CImageTileInfo&) = delete;
    CImageTileInfo& operator=(const CImageTileInfo&) = delete;
    ~CImageTileInfo() override {
        if (ownsPixels)
            delete[] pixels;
        pixels = nullptr;
        ownsPixels = false;
    }

    int64_t GetRowBytes() const override { return buffer.rowStride; }
    int32_t GetPixelBytes() const override { return buffer.pixelSize; }

    Buffer buffer;
};

}  // namespace ui::image
