#pragma once
// Copies an engine image into the tiles of a view image for display: a fast refresh that
// reuses the view's tiles, and a full rebuild that describes the view after the engine
// image, cuts it into tiles of 1024 x 1024 and fills them. Preview providers try the
// refresh first and rebuild when it refuses.
//
// Tiles are filled in bands of rows shared out to the calling thread and the shared tile
// workers, and both calls return when every tile is filled. The engine images must not change
// meanwhile. An engine image whose pixels a tile holds byte for byte (interleaved, with the
// tile's bytes per pixel) is copied row by row; every other one - planar, 16-bit, YCC, or
// of another channel count - is converted into 8-bit display pixels (B, G, R, and alpha for
// 4-byte tiles), so no tile is ever written past its rows. Refusals answer false.

#include "compute/xImage.h"
#include "image/CImage.h"

// Refreshes the pixels of the view's existing tiles. Refused off the user-interface thread,
// for a null image, a view without tiles, a size or bits per pixel other than the engine
// image's, or tiles that can hold neither a copy nor a conversion of its pixels. The
// refresh drops the cached bitmaps of the tiles whose pixels it changed.
bool CopyXImageToViewImageTiles(const qv::filter::xImage* engine, ui::image::CImage* view);

// The same for an engine image that is the part of the view whose top left pixel is (left,
// top): only the tiles it covers are written, and only where it covers them. Refused as
// above, and for a part that does not lie inside the view.
bool CopyXImageIntoViewImageTiles(const qv::filter::xImage* engine, ui::image::CImage* view,
                                  int32_t left, int32_t top);

// Lays view out with the tile grid of like, which shows an engine image of the same size,
// over the engine image's own rows instead of pixels of its own, for readers of its tiles
// that then read what a copy into like would hold: the engine image is attached to view and
// its tiles are ready. Refused (view emptied) for a null engine image, another size, or
// pixels that a copy would convert (planar, 16-bit or of other bytes per pixel than the
// tiles'). The engine image must outlive view's use and stay unchanged meanwhile.
bool ShowXImageRowsInGrid(const qv::filter::xImage* engine, const ui::image::CImage& like,
                          ui::image::CImage& view);

// Sets the view up from the engine image - format code, size, bits per pixel and channels
// (three channels of a four-channel image with threeChannels), not flipped - cuts it into
// tiles of 1024 x 1024 and fills them. A mask (8-bit, one channel, the engine image's size)
// blends a planar engine image over the second image (same format and size; black when
// null): byte = (second x (255 - mask) + engine x mask) >> 8. Refused for a null engine
// image or view, a format without a tiled form, a mask or second image that does not fit,
// or tiles that can hold neither a copy nor a conversion; the view's old tiles are gone by
// the time the format is checked.
bool BuildViewImageFromXImage(const qv::filter::xImage* engine, const qv::filter::xImage* mask,
                              const qv::filter::xImage* second, ui::image::CImage* view,
                              bool threeChannels);
