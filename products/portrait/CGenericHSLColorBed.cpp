/*
 * Fills a bitmap with the colours that ColorAt gives for each pixel and has the data provider draw
 * it into a rectangle. The bitmap is kept between draws: its tiles are made when it has none,
 * while its pixels are computed again on each draw. DrawBed uses the bitmap without a null test,
 * so one must be in place before the first draw.
 */
#include "products/portrait/CGenericHSLColorBed.h"

#include "foundation/CImageDataProviderBase.h"
#include "products/portrait/HslColor.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImageTileBase.h"

void CGenericHSLColorBed::AssignBedImage(CViewImage<RRGGBB8Info>& image) {
    // The contents are moved out, so the caller must not rely on its image afterwards.
    bed = std::make_unique<CViewImage<RRGGBB8Info>>(std::move(image));
}

void CGenericHSLColorBed::DrawBed(ControlDraw& surface, CImageDataProviderBase* provider,
                                  const UiRect& rect) {
    if (provider == nullptr)
        return;
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    // The early returns stay ahead of BeginDraw, so each BeginDraw is matched by the EndDraw at
    // the bottom, even when there is no tile to draw.
    if (w <= 0 || h <= 0)
        return;
    surface.BeginDraw();
    if (bed->TileCount() == 0) {
        bed->width = w;
        bed->height = h;
        // Rounds the row up to a multiple of 4 bytes: with 3 channels, a width of 5 needs 15 bytes
        // and gets 16.
        bed->rowBytes = (int64_t{bed->channels} * w + 3) / 4 * 4;
        bed->SplitIntoTiles(w, h, false);
    }
    ui::image::CImageTile* tile = bed->TileCount() > 0 ? bed->GetTile(0) : nullptr;
    if (tile != nullptr && tile->pixels != nullptr) {
        const int32_t tileWidth = tile->right - tile->left;
        const int32_t tileHeight = tile->bottom - tile->top;
        for (int32_t i = 0; i < tileHeight; ++i) {
            // Rows are found through the tile's own row length, as padding can make it longer than
            // three bytes per pixel.
            uint8_t* pixel = tile->pixels + i * tile->GetRowBytes();
            for (int32_t j = 0; j < tileWidth; ++j, pixel += 3) {
                int32_t hue = 0, saturation = 0, lightness = 0;
                ColorAt(rect, j, i, hue, saturation, lightness);
                const Rgb8 rgb = HslToRgb8(hue, saturation, lightness);
                pixel[0] = rgb.blue;
                pixel[1] = rgb.green;
                pixel[2] = rgb.red;
            }
        }
        tile->ready = true;
        // The tile's rectangle, mirrored for bottom-up images, scaled into the rectangle.
        const float sx = static_cast<float>(w) / static_cast<float>(bed->width);
        const float sy = static_cast<float>(h) / static_cast<float>(bed->height);
        // With height 100, a flipped tile from 0 to 40 is drawn from 60 to 100.
        const int32_t top = bed->flipped ? bed->height - tile->bottom : tile->top;
        const int32_t bottom = bed->flipped ? bed->height - tile->top : tile->bottom;
        provider->DrawTile(dynamic_cast<WinControlDC*>(&surface),
                           dynamic_cast<CViewImageTileBase*>(tile),
                           static_cast<float>(rect.left) + static_cast<float>(tile->left) * sx,
                           static_cast<float>(rect.top) + static_cast<float>(top) * sy,
                           static_cast<float>(rect.left) + static_cast<float>(tile->right) * sx,
                           static_cast<float>(rect.top) + static_cast<float>(bottom) * sy, true);
    }
    surface.EndDraw();
}
