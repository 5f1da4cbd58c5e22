#pragma once

#include "foundation/CImageDataProviderBase.h"

// The default provider: no image. Sizes and layout answer -1, the flags and the host
// transfers false, progress is always accepted, and drawing and colour picking do
// nothing. The applications' providers derive from it and replace what they support.
class CImageDataProvider : public CImageDataProviderBase {
public:
    CImageDataProvider() = default;

    int32_t GetWidth() override { return -1; }
    int32_t GetHeight() override { return -1; }
    int32_t GetBitsPerPixel() override { return -1; }
    int32_t GetBytesPerChannel() override { return -1; }
    bool HasMask() override { return false; }
    bool HasTransparency() override { return false; }
    bool HasAlpha() override { return false; }
    bool ReadHostTile(CImageTileData*, int32_t, int32_t, int32_t, int32_t, bool) override {
        return false;
    }
    bool WriteHostTile(const void*, const void*, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                       int32_t, int32_t, int32_t) override {
        return false;
    }
    bool ReportProgress(int32_t, int32_t) override { return true; }
    int32_t DrawTile(WinControlDC*, CViewImageTileBase*, float, float, float, float,
                     bool) override {
        return 0;
    }
    void GetPixelColor(const ui::image::CImage*, int32_t, int32_t, uint32_t*) override {}
};
