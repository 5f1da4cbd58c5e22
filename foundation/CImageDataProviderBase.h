#pragma once
// The interface between the viewer and filter runs on one side and the image source of an
// application (the standalone program's file image, the plug-in host's document) on the
// other. The operations after the destructor are all abstract; CImageDataProvider gives
// defaults for all of them.

#include <cstdint>

class CImageTileData;
class CViewImageTileBase;
class WinControlDC;
namespace ui::image {
class CImage;
}

class CImageDataProviderBase {
public:
    // Releases nothing of its own.
    virtual ~CImageDataProviderBase() = default;

    // The size and sample layout of the image the provider describes.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetBitsPerPixel() = 0;
    virtual int32_t GetBytesPerChannel() = 0;
    // The host document's selection mask and layer transparency.
    virtual bool HasMask() = 0;
    virtual bool HasTransparency() = 0;
    // Whether the image has a fourth (alpha) channel.
    virtual bool HasAlpha() = 0;
    // Reads the host stripe x0, y0 to x1, y1 (right and bottom exclusive) into tile, at 8
    // bits when eightBitOnly is set.
    virtual bool ReadHostTile(CImageTileData* tile, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              bool eightBitOnly) = 0;
    // Writes planar result pixels (with optional transparency and mask planes) into the
    // host stripe x0, y0 to x1, y1; stripeCount is the number of stripes of the whole write.
    virtual bool WriteHostTile(const void* pixels, const void* transparency, const uint8_t* mask,
                               int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t stripeCount,
                               int32_t rowStride, int32_t transparencyStride) = 0;
    // Progress of a filter run (on its worker thread); false asks the run to stop.
    virtual bool ReportProgress(int32_t step, int32_t total) = 0;
    // Draws a view tile onto the destination rectangle of surface; the tile's cached bitmap
    // is made again when recreate is set. The surface's drawing result, 0 when nothing was
    // drawn.
    virtual int32_t DrawTile(WinControlDC* surface, CViewImageTileBase* tile, float left, float top,
                             float right, float bottom, bool recreate) = 0;
    // The colour at x, y of image as 0xRRGGBB, written to colour; colour is left unchanged
    // where the image has no pixel.
    virtual void GetPixelColor(const ui::image::CImage* image, int32_t x, int32_t y,
                               uint32_t* colour) = 0;
};
