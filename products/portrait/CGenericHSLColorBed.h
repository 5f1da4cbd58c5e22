#pragma once
// A drawing mix-in that fills a rectangle with colours given per pixel as hue, saturation and
// lightness words: the colours go into a view image of the size of the first rectangle drawn,
// which the application's image data provider draws colour-managed (scaled into later
// rectangles of another size). UI thread only.

#include <cstdint>
#include <memory>

#include "ui/viewer/CImagePyramidInfo.h"
#include "ui/viewer/CViewImage.h"

class CImageDataProviderBase;
class ControlDraw;
struct UiRect;

class CGenericHSLColorBed {
public:
    CGenericHSLColorBed() = default;
    CGenericHSLColorBed(const CGenericHSLColorBed&) = delete;
    CGenericHSLColorBed& operator=(const CGenericHSLColorBed&) = delete;
    virtual ~CGenericHSLColorBed() = default;

    virtual CViewImage<RRGGBB8Info>& GetBedImage() { return *bed; }
    // Takes over the other image's description and tiles; the other is left without tiles
    // (two images never share tiles).
    virtual void AssignBedImage(CViewImage<RRGGBB8Info>& image);
    // Nothing without a provider.
    virtual void DrawBed(ControlDraw& surface, CImageDataProviderBase* provider,
                         const UiRect& rect);
    // The 16-bit hue, saturation and lightness of pixel (x, y) of the rectangle.
    virtual void ColorAt(const UiRect& rect, int32_t x, int32_t y, int32_t& hue,
                         int32_t& saturation, int32_t& lightness) = 0;

private:
    // Empty: 8-bit RGB, no tiles.
    std::unique_ptr<CViewImage<RRGGBB8Info>> bed = std::make_unique<CViewImage<RRGGBB8Info>>();
};
