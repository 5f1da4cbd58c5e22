#pragma once
// Images decoded from PNG files and from bitmaps (a device-independent bitmap as a bitmap
// resource holds it, with or without the file header in front), ready to be drawn on a
// canvas. Pixels are kept as 8-bit R, G, B, A; a bitmap without alpha reads alpha 255.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/ui/Canvas.h"

namespace qv::platform {

class CanvasImage {
public:
    // Null when the bytes are not a PNG image that decodes.
    static std::unique_ptr<CanvasImage> DecodePng(std::span<const uint8_t> bytes);
    // Uncompressed bitmaps of 1, 4, 8, 24 or 32 bits per pixel, bottom-up or top-down. The
    // fourth byte of a 32-bit pixel is taken as its alpha. Null for anything else and for
    // data shorter than the header claims.
    static std::unique_ptr<CanvasImage> DecodeBitmap(std::span<const uint8_t> bytes);
    // A blank (all zero) image, for tests and generators; null for sizes below 1.
    static std::unique_ptr<CanvasImage> Create(int width, int height);
    ~CanvasImage();
    CanvasImage(const CanvasImage&) = delete;
    CanvasImage& operator=(const CanvasImage&) = delete;

    int Width() const;
    int Height() const;
    // Bits per pixel of the source (32 for PNG images).
    int SourceBitsPerPixel() const;
    CanvasColor PixelAt(int x, int y) const;
    void SetPixel(int x, int y, CanvasColor color);
    // Each colour channel becomes channel * alpha >> 8, in place.
    void PremultiplyAlpha();

    struct Impl;
    explicit CanvasImage(std::unique_ptr<Impl> impl);
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
