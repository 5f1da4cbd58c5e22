#pragma once
// Small helpers of the image tests: tiled images filled from a function, read back as one
// row-major picture, scaled targets laid out from a source grid, and a bilinear scale run on
// the calling thread. The images are PixelImages unless the test names another image type
// (the viewer's tests make view images with the same helpers).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/CGenericImage.h"
#include "image/CImageTileBuffer.h"
#include "image/CImageTileInfo.h"
#include "image/CScaleDownBilinearProcessor.h"
#include "image/PixelTypes.h"

namespace ui::image::test {

// The tests' tiles and images: 8-bit pixel tiles laid out as a view image's (rows of 3-byte
// pixels rounded up to 4 bytes, or 4-byte pixels), without the display bitmaps that only
// the window layer makes.
template <class P>
using PixelTile = CImageTileInfo<P, CImageTileBuffer<P>>;

template <class P>
class PixelImage : public CGenericImage<PixelTile<P>> {
public:
    PixelImage() {
        this->bitsPerPixel = 24;
        this->channels = 3;
        this->formatCode = kFormat8Bit;
    }
};

using PixelFunction = std::function<uint8_t(int32_t x, int32_t y, int32_t channel)>;

// Describes 8-bit pixels of P's channel count.
template <class P>
void DescribeAs8Bit(CImage& image) {
    image.channels = P::kChannels;
    image.bitsPerPixel = 8 * P::kChannels;
    image.formatCode = kFormat8Bit;
}

// Writes fill(x, y, c) into every pixel of every tile (image coordinates).
inline void FillTiles(CImage& image, const PixelFunction& fill) {
    for (int32_t i = 0; i < image.TileCount(); ++i) {
        CImageTile* tile = image.GetTile(i);
        const int32_t n = tile->GetPixelBytes();
        for (int32_t y = 0; y < tile->Height(); ++y)
            for (int32_t x = 0; x < tile->Width(); ++x)
                for (int32_t c = 0; c < n; ++c)
                    tile->pixels[y * tile->GetRowBytes() + x * n + c] =
                        fill(tile->left + x, tile->top + y, c);
    }
}

// A width x height image cut into tiles of the given size, filled and ready.
template <class P, class Image = PixelImage<P>>
std::unique_ptr<Image> MakeTiledImage(int32_t width, int32_t height, int32_t tileWidth,
                                      int32_t tileHeight, const PixelFunction& fill) {
    auto image = std::make_unique<Image>();
    DescribeAs8Bit<P>(*image);
    image->width = width;
    image->height = height;
    if (!image->SplitIntoTiles(tileWidth, tileHeight, false))
        return nullptr;
    FillTiles(*image, fill);
    image->SetTilesReady(true);
    return image;
}

// The target grid of source at a / b, tiles owning their pixels (zeroed), not ready.
template <class P, class Image = PixelImage<P>>
std::unique_ptr<Image> MakeScaledTarget(const CImage& source, int32_t a, int32_t b) {
    auto target = std::make_unique<Image>();
    DescribeAs8Bit<P>(*target);
    if (!CImage::CreateScaledTileGrid(*target, source, a, b, false, false))
        return nullptr;
    FillTiles(*target, [](int32_t, int32_t, int32_t) { return uint8_t{0}; });
    return target;
}

// The whole picture, row-major, channels bytes per pixel, read tile by tile.
inline std::vector<uint8_t> ReadPicture(const CImage& image) {
    const int32_t n = image.channels;
    std::vector<uint8_t> picture(static_cast<size_t>(image.width) * image.height * n);
    for (int32_t i = 0; i < image.TileCount(); ++i) {
        const CImageTile* tile = image.GetTile(i);
        for (int32_t y = 0; y < tile->Height(); ++y)
            for (int32_t x = 0; x < tile->Width(); ++x)
                for (int32_t c = 0; c < n; ++c)
                    picture[(static_cast<size_t>(tile->top + y) * image.width + tile->left + x) *
                                n +
                            c] = tile->pixels[y * tile->GetRowBytes() + x * n + c];
    }
    return picture;
}

// source scaled by a / 1024 with the bilinear processor on the calling thread, read as
// ReadPicture reads it. Source and target tiles are of type Tile.
template <class P, class Tile = PixelTile<P>, class Image = PixelImage<P>>
std::vector<uint8_t> ScaleBilinearInline(CImage& source, int32_t a) {
    auto target = MakeScaledTarget<P, Image>(source, a, 1024);
    EXPECT_NE(target, nullptr);
    CScaleDownBilinearProcessor<Tile, Tile> processor;
    processor.RunInline(source, *target, &a, false);
    return ReadPicture(*target);
}

// The widths of the grid's columns and the heights of its rows.
inline std::vector<int32_t> ColumnWidths(const CImage& image) {
    std::vector<int32_t> widths;
    for (int32_t c = 0; c < image.columns; ++c)
        widths.push_back(image.FindTileAt(c, 0)->Width());
    return widths;
}

inline std::vector<int32_t> RowHeights(const CImage& image) {
    std::vector<int32_t> heights;
    for (int32_t r = 0; r < image.rows; ++r)
        heights.push_back(image.FindTileAt(0, r)->Height());
    return heights;
}

// A deterministic byte pattern: the same (x, y, c, seed) always gives the same byte.
inline uint8_t NoiseByte(int32_t x, int32_t y, int32_t c, uint32_t seed) {
    uint32_t h = seed ^ (static_cast<uint32_t>(x) * 0x9E3779B1u) ^
                 (static_cast<uint32_t>(y) * 0x85EBCA77u) ^
                 (static_cast<uint32_t>(c) * 0xC2B2AE3Du);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<uint8_t>(h);
}

}  // namespace ui::image::test
