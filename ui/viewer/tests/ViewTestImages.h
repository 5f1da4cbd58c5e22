#pragma once
// The image tests' helpers (image/tests/TestImages.h) with view images: filled view images
// and scaled view-image targets.

#include <cstdint>
#include <memory>

#include "image/tests/TestImages.h"
#include "ui/viewer/CViewImage.h"

namespace ui::image::test {

// A width x height view image cut into tiles of the given size, filled and ready.
template <class P>
std::unique_ptr<CViewImage<P>> MakeViewImage(int32_t width, int32_t height, int32_t tileWidth,
                                             int32_t tileHeight, const PixelFunction& fill) {
    return MakeTiledImage<P, CViewImage<P>>(width, height, tileWidth, tileHeight, fill);
}

// The view-image target grid of source at a / b, tiles owning their pixels (zeroed), not
// ready.
template <class P>
std::unique_ptr<CViewImage<P>> MakeViewTarget(const CImage& source, int32_t a, int32_t b) {
    return MakeScaledTarget<P, CViewImage<P>>(source, a, b);
}

}  // namespace ui::image::test
