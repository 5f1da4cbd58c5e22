#pragma once
// The one drawing surface of the controls, on a platform canvas. All coordinates that reach
// it are logical units: it puts the display scale on every canvas it draws into as the
// world scale, and scales clip rectangles and bitmap destinations by hand because those are
// in device pixels. Anti-aliased shapes (lines, outlines, ellipses, rounded shapes,
// gradients, images) are drawn smooth; plain fills, polygons, polylines and dotted frames
// are not. A surface is short-lived: made for one paint pass on the canvas it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/ControlDraw.h"

namespace qv::platform {
class Canvas;
}

// A text a surface drew, with the extent it takes in the font it was drawn in (wrapped within
// the rectangle's width when wrapping) and the size of the surface it was drawn on; all in
// logical units.
struct DrawnText {
    std::u16string text;
    UiRect rect;
    int32_t alignment = 0;  // as DrawText's
    bool wordWrap = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
};
// Every text drawn from now on is measured and handed to observer (an empty one ends this).
// For tests that look for texts their controls clip; UI thread only.
void ObserveDrawnTexts(std::function<void(const DrawnText&)> observer);

class WinControlDC : public ControlDraw {
public:
    // target is the canvas drawing goes to (not owned; a window's canvas or a memory one).
    WinControlDC(CGenericControl* owner, qv::platform::Canvas* target);
    ~WinControlDC() override;

    // Puts the display scale on the target as its world scale.
    void ApplyDisplayScale();
    // The text's width and height in logical units in the font kind's unscaled font; with
    // wordWrap, width is the wrapping width on the way in.
    void MeasureString(const char16_t* text, int32_t fontKind, int32_t& width, int32_t& height,
                       bool wordWrap);

    // Where an image of w x h goes in a rectangle of rw x rh: centred, shrunk to fit inside
    // the margin when it does not.
    struct ImagePlace {
        int32_t x, y, width, height;
    };
    static ImagePlace PlaceImage(int32_t w, int32_t h, int32_t rw, int32_t rh, int32_t margin);

    qv::platform::Canvas* GetNativeHandle() override;
    uint32_t* BlackColor(uint32_t& out) override;
    uint32_t* WhiteColor(uint32_t& out) override;
    uint32_t* ButtonFaceShade(uint32_t& out) override;
    uint32_t* DefaultColor(uint32_t& out) override;
    uint32_t* RedColor(uint32_t& out) override;
    uint32_t* MakeColor(uint32_t& out, uint32_t red, uint32_t green, uint32_t blue) override;

    void DrawLine(UiPoint from, UiPoint to, uint32_t color) override;
    void DrawSegment(UiPoint from, UiPoint to, uint32_t color) override;
    void DrawRect(const UiRect& rect, uint32_t color) override;
    void DrawRoundRect(const UiRect& rect, uint32_t color, int32_t diameter) override;
    void DrawRoundShape(const UiRect& rect, uint32_t color, int32_t diameter,
                        int32_t shape) override;
    void DrawDottedRect(const UiRect& rect, uint32_t color) override;
    void DrawDottedRect2(const UiRect& rect, uint32_t color) override;
    void FillRectAlpha(const UiRect& rect, uint32_t color, int32_t alpha) override;
    void FillRect(const UiRect& rect, uint32_t color) override;
    void FillRoundRect(const UiRect& rect, uint32_t color, int32_t diameter, bool glow) override;
    void FillRoundShape(const UiRect& rect, uint32_t color, int32_t shape, int32_t diameter,
                        bool flag) override;
    void DrawEllipse(const UiRect& rect, uint32_t color) override;
    void FillEllipse(const UiRect& rect, uint32_t color, bool glow, bool outsideOnly) override;
    void DrawResourceImage(const UiRect& rect, int32_t imageId, int32_t margin) override;
    void FillPolygon(const UiPoint* points, int32_t count, uint32_t color) override;
    void DrawPolyline(const UiPoint* points, int32_t count, uint32_t color) override;
    void DrawCurve(const UiPoint* points, int32_t count, uint32_t color) override;
    void DrawSegments(const UiPoint* points, int32_t count, uint32_t color) override;
    void GradientFill(const UiRect& rect, uint32_t color1, uint32_t color2, bool vertical) override;
    void FillRoundRectGradient3(const UiRect& rect, uint32_t color1, uint32_t color2,
                                uint32_t color3, bool vertical, int32_t diameter) override;
    void FillRoundRectGradient(const UiRect& rect, uint32_t color1, uint32_t color2, bool vertical,
                               int32_t diameter) override;
    void DrawDotCross(const UiRect& rect, uint32_t color) override;
    void DrawText(const char16_t* text, int32_t fontKind, const UiRect& rect, uint32_t color,
                  int32_t alignment, bool emphasis, uint32_t emphasisColor, bool wordWrap,
                  int32_t reserved) override;
    bool DrawColorManagedBits(const uint8_t* rows, int32_t width, int32_t height,
                              UiPoint destination, int32_t reserved, const uint8_t* iccProfile,
                              uint32_t profileSize) override;
    // The same drawing without an embedded profile, for rows rowBytes apart (at least three
    // bytes a pixel): rows that lie in a wider image's block are drawn without packing them
    // first.
    bool DrawColorManagedRows(const uint8_t* rows, int64_t rowBytes, int32_t width, int32_t height,
                              UiPoint destination);
    void BeginDraw() override;
    void EndDraw() override;
    void SetClipRect(const UiRect& rect) override;
    UiBitmap CreateBitmap(const UiRect& rect) override;
    void DeleteBitmap(UiBitmap bitmap) override;
    void BeginBitmapDraw(UiBitmap bitmap) override;
    void EndBitmapDraw(const UiRect& source, const UiRectF& destination) override;

    // Open BeginDraw levels, for checking the pairing.
    int32_t Nesting() const { return nesting; }

private:
    // Rows of B, G, R pixels into the target at a device point, unscaled.
    void PutRows(const uint8_t* rows, int64_t rowBytes, int32_t width, int32_t height, UiPoint at);
    // Whether the owner draws colour-managed for its monitor; false without an owner.
    bool TracksOwnerMonitor();

    qv::platform::Canvas* target;
    qv::platform::Canvas* otherTarget = nullptr;  // the window's canvas while buffering
    std::unique_ptr<qv::platform::Canvas> buffer;
    int32_t nesting = 0;
    qv::platform::Canvas* bitmapTarget = nullptr;
    qv::platform::Canvas* savedTarget = nullptr;
};
