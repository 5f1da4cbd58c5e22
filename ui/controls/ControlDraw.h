#pragma once
// The abstract drawing surface every skinned control paints through. Rules shared by every
// operation:
// - Colours are 0x00BBGGRR (red in the low byte). An operation that yields a colour writes
//   it into the caller's variable and returns that variable's address. Colour arithmetic
//   takes an 8-bit channel c as the 16-bit value c * 256 and keeps the high byte.
// - Coordinates are logical units; rectangles are left, top, right, bottom with right and
//   bottom exclusive. The F forms take floats and truncate each coordinate.
// - The surface carries the application's appearance preferences (colour theme 'prTm',
//   Black-theme text brightness 'prBl', preview and thumbnail background greys 'prPb' and
//   'prTb'), read again whenever it is given an owner.
// - A paint pass calls BeginDraw, draws and calls EndDraw; the two pair up and nest.
// The platform implementation is WinControlDC.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ui/controls/UiGeometry.h"

class CGenericControl;

namespace qv::platform {
class Canvas;
}

using UiBitmap = qv::platform::Canvas*;

class ControlDraw {
public:
    // The theme's grey levels: Black theme, Silver theme.
    struct ThemeRow {
        uint8_t black;
        uint8_t silver;
    };
    static constexpr int kThemeRows = 13;
    static const ThemeRow kThemeTable[kThemeRows];

    explicit ControlDraw(CGenericControl* owner);
    virtual ~ControlDraw() = default;

    virtual qv::platform::Canvas* GetNativeHandle() = 0;
    virtual CGenericControl* GetOwner();
    virtual void SetOwner(CGenericControl* owner);
    virtual uint32_t* BlackColor(uint32_t& out) = 0;
    virtual uint32_t* WhiteColor(uint32_t& out) = 0;
    virtual uint32_t* ButtonFaceShade(uint32_t& out) = 0;
    virtual uint32_t* DefaultColor(uint32_t& out) = 0;
    virtual uint32_t* RedColor(uint32_t& out) = 0;
    virtual uint32_t* MakeColor(uint32_t& out, uint32_t red, uint32_t green, uint32_t blue) = 0;
    virtual uint32_t* FullWhiteColor(uint32_t& out);
    virtual uint32_t* BrightTextColor(uint32_t& out);
    virtual uint32_t* TextColor(uint32_t& out);
    virtual uint32_t* DisabledTextColor(uint32_t& out);
    virtual uint32_t* WindowColor(uint32_t& out);
    virtual uint32_t* TextShadowColor(uint32_t& out);
    virtual uint32_t* ThemeColor4(uint32_t& out);
    virtual uint32_t* ThemeColor5(uint32_t& out);
    virtual uint32_t* PreviewBackgroundColor(uint32_t& out);
    virtual uint32_t* ThumbnailBackgroundColor(uint32_t& out);
    virtual uint32_t* ThemeColor10(uint32_t& out);
    virtual uint32_t* ThemeColor9(uint32_t& out);
    virtual uint32_t* ThemeColor6(uint32_t& out);
    virtual uint32_t* ThemeColor7(uint32_t& out);
    virtual uint32_t* ThemeColor8(uint32_t& out);
    virtual uint32_t* ThemeColor11(uint32_t& out);
    virtual uint32_t* ThemeColor12(uint32_t& out);
    virtual uint32_t* DarkenColor(uint32_t& out, uint32_t color);
    virtual uint32_t* LightenColor(uint32_t& out, uint32_t color);
    // t is the weight of a.
    virtual uint32_t* BlendColor(uint32_t& out, uint32_t a, uint32_t b, float t);

    virtual void DrawLine(UiPoint from, UiPoint to, uint32_t color) = 0;
    virtual void DrawSegment(UiPoint from, UiPoint to, uint32_t color) = 0;
    virtual void DrawRect(const UiRect& rect, uint32_t color) = 0;
    virtual void DrawRoundRectF(const UiRectF& rect, uint32_t color, float diameter);
    // diameter -1: the rectangle's height.
    virtual void DrawRoundRect(const UiRect& rect, uint32_t color, int32_t diameter) = 0;
    virtual void DrawRoundShapeF(const UiRectF& rect, uint32_t color, float diameter,
                                 int32_t shape);
    // shape 0 is DrawRoundRect; 1 to 7 round the top-left, top-right, bottom-left,
    // bottom-right, both left, both right or all four corners.
    virtual void DrawRoundShape(const UiRect& rect, uint32_t color, int32_t diameter,
                                int32_t shape) = 0;
    virtual void DrawDottedRect(const UiRect& rect, uint32_t color) = 0;
    virtual void DrawDottedRect2(const UiRect& rect, uint32_t color) = 0;
    virtual void FillRectAlpha(const UiRect& rect, uint32_t color, int32_t alpha) = 0;
    virtual void FillRect(const UiRect& rect, uint32_t color) = 0;
    virtual void FillRoundRectF(const UiRectF& rect, uint32_t color, float diameter, bool glow);
    virtual void FillRoundRect(const UiRect& rect, uint32_t color, int32_t diameter, bool glow) = 0;
    virtual void FillRoundShapeF(const UiRectF& rect, uint32_t color, int32_t shape, float diameter,
                                 bool flag);
    virtual void FillRoundShape(const UiRect& rect, uint32_t color, int32_t shape, int32_t diameter,
                                bool flag) = 0;
    virtual void DrawEllipse(const UiRect& rect, uint32_t color) = 0;
    virtual void FillEllipse(const UiRect& rect, uint32_t color, bool glow, bool outsideOnly) = 0;
    virtual void DrawResourceImage(const UiRect& rect, int32_t imageId, int32_t margin) = 0;
    virtual void FillPolygon(const UiPoint* points, int32_t count, uint32_t color) = 0;
    virtual void DrawPolyline(const UiPoint* points, int32_t count, uint32_t color) = 0;
    virtual void DrawCurve(const UiPoint* points, int32_t count, uint32_t color) = 0;
    virtual void DrawSegments(const UiPoint* points, int32_t count, uint32_t color) = 0;
    // From color1 at the top (vertical) or left edge to color2 at the bottom or right edge.
    virtual void GradientFill(const UiRect& rect, uint32_t color1, uint32_t color2,
                              bool vertical) = 0;
    virtual void FillRoundRectGradient3(const UiRect& rect, uint32_t color1, uint32_t color2,
                                        uint32_t color3, bool vertical, int32_t diameter) = 0;
    virtual void FillRoundRectGradient(const UiRect& rect, uint32_t color1, uint32_t color2,
                                       bool vertical, int32_t diameter) = 0;
    virtual void DrawDotCross(const UiRect& rect, uint32_t color) = 0;
    // alignment 0 left, 1 centre, any other right; vertically centred.
    virtual void DrawText(const char16_t* text, int32_t fontKind, const UiRect& rect,
                          uint32_t color, int32_t alignment, bool emphasis, uint32_t emphasisColor,
                          bool wordWrap, int32_t reserved) = 0;
    // Rows of 24-bit pixels, colour-managed to the owner's monitor (the colour-managed
    // display builds it); the answer is true when the rows were drawn.
    virtual bool DrawColorManagedBits(const uint8_t* rows, int32_t width, int32_t height,
                                      UiPoint destination, int32_t reserved,
                                      const uint8_t* iccProfile, uint32_t profileSize) = 0;
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;
    virtual void SetClipRect(const UiRect& rect) = 0;
    virtual UiBitmap CreateBitmap(const UiRect& rect) = 0;
    virtual void DeleteBitmap(UiBitmap bitmap) = 0;
    virtual void BeginBitmapDraw(UiBitmap bitmap) = 0;
    virtual void EndBitmapDraw(const UiRect& source, const UiRectF& destination) = 0;

    // Button faces and frames. Optional colours are null when not given.
    virtual void DrawButtonFace(const UiRect& rect, bool enabled, bool hot, bool pressed,
                                bool checked, bool focused, const uint32_t* baseColor,
                                int32_t style, const uint32_t* focusColor);
    // The fractions are consumed: the list is empty afterwards.
    virtual void DrawRoundButton(const UiRect& rect, std::vector<float>& tickFractions, bool glow,
                                 bool enabled, bool hot, bool pressed, bool checked, bool focused,
                                 int32_t shape, int32_t cornerShape, const uint32_t* baseColor,
                                 const uint32_t* textColor);
    // Shrinks the caller's rectangle by 1 on the right and bottom.
    virtual void DrawButtonFrame(UiRect& rect, bool custom, bool light, const uint32_t* color);
    virtual uint32_t* GetThemeColor(uint32_t& out, int32_t row);
    virtual int32_t GetThemeImageId(int32_t imageId);
    virtual void GetButtonColors(uint32_t& fill, uint32_t& line, bool enabled, bool hot,
                                 bool pressed, bool checked, bool focused, bool hotUsesText,
                                 const uint32_t* baseColor, int32_t shape,
                                 const uint32_t* textColor);

    virtual int32_t GetColorTheme() { return colorTheme; }
    virtual int32_t& ColorThemeRef() { return colorTheme; }
    virtual void SetColorTheme(int32_t v) { colorTheme = v; }
    virtual int32_t GetBrightness() { return brightness; }
    virtual int32_t& BrightnessRef() { return brightness; }
    virtual void SetBrightness(int32_t v) { brightness = v; }
    virtual int32_t GetPreviewBackground() { return previewBackground; }
    virtual int32_t& PreviewBackgroundRef() { return previewBackground; }
    virtual void SetPreviewBackground(int32_t v) { previewBackground = v; }
    virtual int32_t GetThumbnailBackground() { return thumbnailBackground; }
    virtual int32_t& ThumbnailBackgroundRef() { return thumbnailBackground; }
    virtual void SetThumbnailBackground(int32_t v) { thumbnailBackground = v; }

protected:
    // The constructor's share of SetOwner, which must not call into the derived class.
    void LoadPreferences(CGenericControl* owner);
    // A grey MakeColor(v, v, v).
    uint32_t* Grey16(uint32_t& out, uint32_t v);

    CGenericControl* owner;
    int32_t colorTheme = 0;
    int32_t brightness = 0;
    int32_t previewBackground = 0;
    int32_t thumbnailBackground = 0;
};
