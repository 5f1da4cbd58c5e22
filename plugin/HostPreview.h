#pragma once
// The plug-in's preview as the host draws it, and the colour under a point of a view image.
//
// A view tile is handed to the host's displayPixels in bands, so that the host does the
// preview's colour management. Each band is rendered once into a bitmap that the tile caches
// at the band's index and is drawn from there, stretched into its share of the destination,
// until a rebuild is asked for. The band grid follows the desktop: twice as many bands in each
// direction as screens the tile would cover at the display scale. Host thread only (it is the
// user-interface thread inside the host).

#include <cstdint>

#include "platform/pshost/HostRecords.h"

class CViewImageTileBase;
class WinControlDC;
namespace ui::image {
class CImage;
}

namespace qv::plugin {

struct PreviewBandGrid {
    int32_t columns = 0;
    int32_t rows = 0;
};

// columns = 2 x ceil(width x scaleX / desktopWidth), rows likewise from the heights; a
// desktop extent that is not known (0 or less) counts as one screen.
PreviewBandGrid BandGridFor(int32_t width, int32_t height, float scaleX, float scaleY,
                            int32_t desktopWidth, int32_t desktopHeight);

// [begin, end) of band index out of count over [0, extent): extent / count each (integer
// division), the last band taking the remainder too.
struct BandSpan {
    int32_t begin = 0;
    int32_t end = 0;
};
BandSpan BandOf(int32_t extent, int32_t count, int32_t index);
// The same over a destination [first, last): each band (last - first) / count truncated, the
// last band reaching last.
struct BandSpanF {
    float begin = 0.0f;
    float end = 0.0f;
};
BandSpanF BandOf(float first, float last, int32_t count, int32_t index);

// Draws tile (8-bit B, G, R or B, G, R, A pixels) onto the destination rectangle of surface
// through the host's displayPixels, with mask (one byte a pixel, rows of the tile's width)
// as the pixel map's mask; without one, a four-channel tile's fourth channel serves. The
// bands' cached bitmaps are dropped and made again when rebuild is set. A band the host fails
// to render is neither cached nor drawn. 1 when a band was drawn, 0 when nothing was (no
// surface, a tile without pixels, a host without displayPixels).
int32_t DrawHostPreview(pshost::FilterRecord* record, WinControlDC* surface,
                        CViewImageTileBase* tile, const uint8_t* mask, float left, float top,
                        float right, float bottom, bool rebuild);

// The colour word (red in bits 0 to 7, green 8 to 15, blue 16 to 23) of the pixel at x, y of
// image, from the first tile whose rectangle holds the point with its right and bottom
// edges included (an edge point takes the tile's last column or row). 8-bit samples of 24-
// and 32-bit images count as value x 256, 16-bit ones of 48- and 64-bit images as they are,
// and the answer takes their high bytes; other images, and tiles without pixels, give black.
// colour is left unchanged for a null image or where no tile holds the point.
void GetPixelColorAt(const ui::image::CImage* image, int32_t x, int32_t y, uint32_t* colour);

}  // namespace qv::plugin
