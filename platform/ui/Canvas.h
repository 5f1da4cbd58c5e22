#pragma once
// The painting surface: device pixels held in memory, drawn on with world coordinates.
// A canvas stands in for a device context: a window's canvas is the window's backing image
// (NativeWindow.h), a memory canvas is a buffer or a bitmap. Drawing goes through a world
// scale (SetWorldScale: world x, y become device x * sx, y * sy) and an optional device clip
// rectangle; blits work in device pixels and ignore the world scale.
//
// Where shapes fall: fills cover the device pixels whose centres lie inside the shape, so a
// rectangle from 2 to 5 fills columns 2, 3 and 4. Lines and outlines are centred on pixel
// centres: a 1-wide line at x = 3 lies on column 3. "Smooth" drawing is anti-aliased.
// Needs the widget application (WidgetApplication.h) for text; UI thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/CanvasPath.h"

namespace qv::platform {

class CanvasImage;
class UiFont;

struct CanvasColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool operator==(const CanvasColor&) const = default;
};

struct CanvasPointF {
    float x = 0.0f;
    float y = 0.0f;
};

struct CanvasStop {
    float position = 0.0f;  // 0..1 along the gradient
    CanvasColor color;
};

enum class CanvasFormat {
    kRgb32,   // four bytes per pixel, opaque (buffers)
    kBgr24,   // three bytes per pixel in the order B, G, R, rows padded to four bytes
    kArgb32,  // four bytes per pixel with alpha, starting transparent (images with alpha)
};

enum class CanvasLine { kSolid, kDotted };

// How an image's pixels combine with the canvas.
enum class ImageBlend {
    kStraightAlpha,       // colour with unassociated alpha, source over
    kPremultipliedAlpha,  // colour already multiplied by alpha, source over
    kBlackTransparent,    // alpha ignored, pure black pixels left out
};

// Text placement: horizontal alignment, one line or word-wrapped, centred vertically or
// from the top. Ampersands are drawn as they are.
struct CanvasTextLayout {
    enum Align { kLeft, kCenter, kRight };
    Align align = kLeft;
    bool wordWrap = false;
    bool verticalCenter = true;
};

class Canvas {
public:
    // A memory canvas of width x height device pixels, all black (transparent for kArgb32).
    // Null when a size is not positive or memory runs out.
    static std::unique_ptr<Canvas> Create(int width, int height,
                                          CanvasFormat format = CanvasFormat::kRgb32);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const;
    int Height() const;
    CanvasFormat Format() const;
    // Pixel rows, RowBytes apart (64-bit: rows of large bitmaps); y must lie in 0..Height-1.
    uint8_t* Row(int y);
    int64_t RowBytes() const;
    CanvasColor PixelAt(int x, int y) const;  // black outside the canvas

    void SetWorldScale(float sx, float sy);
    float WorldScaleX() const;
    float WorldScaleY() const;
    // Device rectangle [left, right) x [top, bottom); drawing and blits outside it are left
    // out until ClearClip.
    void SetClip(int left, int top, int right, int bottom);
    void ClearClip();
    bool IsClipped() const;

    // World rectangles are left, top, right, bottom.
    void FillRect(float left, float top, float right, float bottom, CanvasColor color);
    // Linear from first (top edge, or left edge when not vertical) to second.
    void FillRectGradient(float left, float top, float right, float bottom, CanvasColor first,
                          CanvasColor second, bool vertical);
    void FillPath(const CanvasPath& path, CanvasColor color, bool smooth);
    // Linear gradient from (x0, y0) to (x1, y1) with the stops in position order; the
    // colours of the end stops continue beyond them.
    void FillPathLinear(const CanvasPath& path, CanvasPointF from, CanvasPointF to,
                        std::span<const CanvasStop> stops);
    // A gradient that runs from the outline of the path (position 0) to its centre
    // (position 1), for soft halos.
    void FillPathFromOutline(const CanvasPath& path, std::span<const CanvasStop> stops);
    void StrokePath(const CanvasPath& path, CanvasColor color, float width, bool smooth);
    void StrokeLine(float x0, float y0, float x1, float y1, CanvasColor color, bool smooth,
                    CanvasLine style = CanvasLine::kSolid);
    void StrokePolyline(std::span<const CanvasPointF> points, bool closed, CanvasColor color,
                        bool smooth, CanvasLine style = CanvasLine::kSolid);
    // Filled and outlined in the colour, not smoothed.
    void FillPolygon(std::span<const CanvasPointF> points, CanvasColor color);

    // The whole image into the world rectangle (scaled to it).
    void DrawImage(const CanvasImage& image, float left, float top, float right, float bottom,
                   ImageBlend blend);

    void DrawText(std::u16string_view text, const UiFont& font, float left, float top, float right,
                  float bottom, CanvasColor color, CanvasTextLayout layout);
    // Width and height in world units of the text laid out in one line, or word-wrapped
    // within wrapWidth.
    struct TextSize {
        int width = 0;
        int height = 0;
    };
    TextSize MeasureText(std::u16string_view text, const UiFont& font, bool wordWrap,
                         int wrapWidth) const;

    // Device pixels from source (x, y, width, height) to (dx, dy), copied as they are.
    void Blit(const Canvas& source, int x, int y, int width, int height, int dx, int dy);
    // The same, stretched to dwidth x dheight by taking the nearest source pixel.
    void StretchBlit(const Canvas& source, int x, int y, int width, int height, int dx, int dy,
                     int dwidth, int dheight);

    // This canvas's pixels become the ones source holds now, as a whole-canvas Blit would
    // make them. Between canvases of one size and format the copy waits until it is needed:
    // until this canvas is read or drawn on, or source is drawn on or goes. An opaque FillRect
    // over all of this canvas first makes it needless, so a buffer that a paint pass covers
    // whole never copies the window it stands in for. Other canvases are copied at once.
    void CopyPixelsLater(const Canvas& source);
    // Exchanges the pixels of two canvases of one size and format without copying them (the
    // clip and world scale stay with each canvas): what a whole-canvas Blit from other would
    // show here, when other's old pixels are no longer wanted. False, changing nothing, for
    // canvases of different sizes or formats.
    bool SwapPixels(Canvas& other);

    // For looking at drawings and for generating skins.
    bool SavePng(const std::string& path) const;

    struct Impl;
    explicit Canvas(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qv::platform
