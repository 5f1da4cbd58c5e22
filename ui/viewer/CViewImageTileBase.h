#pragma once
// What drawing code sees of a view tile: its pixels and size, and the display bitmaps it
// caches by index (the drawing code keeps the tile's bitmap at index 0). A tile owns the
// bitmaps it holds and releases them when they are replaced, dropped or the tile goes.
// When the tile's pixels change (Invalidate) its bitmaps are no longer shown but set aside,
// so that drawing code can refill their memory with the new pixels (ReclaimBitmap) instead of
// making new bitmaps on every change.

#include <cstdint>

#include "platform/ui/DisplayBitmap.h"

class CViewImageTileBase {
public:
    virtual ~CViewImageTileBase() = default;

    // The tile's first pixel row.
    virtual uint8_t* GetPixels() const = 0;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // The bitmap cached at index; null when none is.
    virtual qv::platform::DisplayBitmap* GetBitmap(int index) const = 0;
    // Stores a bitmap at index, growing the list with empty entries as needed and releasing
    // the bitmap stored there before. The tile owns the bitmap from now on; a negative index
    // stores nothing and releases the bitmap.
    virtual void SetBitmap(int index, qv::platform::DisplayBitmap* bitmap) = 0;
    // Releases every cached bitmap, and those set aside, and empties the list.
    virtual void DeleteBitmaps() = 0;
    // The bitmap cached at index; when none is, the one set aside there when the pixels last
    // changed, cached at index again (it still shows the old pixels: the caller refills it).
    // Null when neither is.
    virtual qv::platform::DisplayBitmap* ReclaimBitmap(int index) = 0;
    // For tiles of 4-channel images filled plane by plane: the start of the fourth plane
    // (after 3 planes of 8-bit or 16-bit samples, by the image's format code); null for
    // other images.
    virtual uint8_t* GetAlphaPlane() const = 0;
};
