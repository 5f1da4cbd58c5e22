#pragma once
// The EXIF orientations: how the stored pixels of a file turn into the upright picture.
//
//   1 as stored          2 mirrored left-right   3 rotated 180°        4 mirrored top-bottom
//   5 transposed         6 rotated 90° clockwise 7 transversed         8 rotated 270° clockwise
//
// Any other value is taken as 1.

#include <cstdint>

struct PixelPosition {
    uint64_t row = 0;
    uint64_t column = 0;
};

// 1 for values outside 1..8.
int32_t ValidOrientation(int32_t orientation);

// True when the upright picture has the stored width and height exchanged (5 to 8).
bool SwapsSides(int32_t orientation);

// The stored pixel shown at upright position at, for a stored image of width x height.
PixelPosition StoredPosition(int32_t orientation, PixelPosition at, uint64_t width,
                             uint64_t height);
