#pragma once
// Bitmaps ready for display, made from rows of 8-bit pixels. They stand in for the device
// bitmaps that drawing code caches per image tile. A bitmap is owned by whoever created it
// and is released exactly once with ReleaseDisplayBitmap; null is a valid "no bitmap".
// Creation and release may happen on any thread, but one bitmap is used by one thread at a
// time.

#include <cstdint>
#include <memory>

namespace qv::platform {

class Canvas;

// Opaque: only this module knows what a display bitmap holds.
struct DisplayBitmap;

// A new bitmap of width x height pixels copied from rows that lie rowBytes apart. Pixels
// are in bitmap byte order: B, G, R for 3 channels; B, G, R, A for 4 channels (alpha not
// premultiplied). Null when the size is not positive, channels is neither 3 nor 4, rows is
// null, rowBytes is shorter than a row, or memory runs out.
DisplayBitmap* CreateDisplayBitmap(int width, int height, int channels, const uint8_t* rows,
                                   int64_t rowBytes);

// A bitmap that holds a drawing surface's bitmap canvas (taken over), so that drawing code can
// cache what it drew into that canvas and blit it again later. Null for a null canvas or
// when memory runs out (the canvas is freed then).
DisplayBitmap* WrapCanvasInDisplayBitmap(std::unique_ptr<Canvas> canvas);
// The canvas a bitmap made by WrapCanvasInDisplayBitmap holds; null for other bitmaps.
Canvas* GetDisplayBitmapCanvas(DisplayBitmap* bitmap);

// Frees the bitmap; null is ignored.
void ReleaseDisplayBitmap(DisplayBitmap* bitmap);

// How many bitmaps are alive in the process, to find bitmaps that are never released.
int64_t LiveDisplayBitmapCount();

}  // namespace qv::platform
