/*
 * Draws controls onto the canvas that target points to, turning integer coordinates and packed
 * colours into canvas calls. BeginDraw points target at an off-screen buffer, and the matching
 * outermost EndDraw points it back and shows the buffer; BeginBitmapDraw and EndBitmapDraw
 * redirect it in the same way to a caller's bitmap. Shapes and text are given in logical units and
 * rely on the canvas's world scale, whereas the colour-managed image calls end in PutRows, which
 * writes device pixels straight into the canvas rows. Finished buffers go to a process-wide pair
 * for reuse.
 */
#include "ui/controls/WinControlDC.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/RowBands.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/WidgetApplication.h"
#include "ui/controls/CGenericControl.h"
#include "ui/controls/ColorManagedDisplay.h"
#include "ui/controls/DialogFonts.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/SkinResources.h"

namespace ui = qv::platform;

namespace {

// Red is the lowest byte, so 0x0000FF becomes {255, 0, 0}. The top byte of the colour is ignored;
// opacity comes from alpha alone.
ui::CanvasColor ToCanvas(uint32_t color, uint8_t alpha = 255) {
    return {static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
            static_cast<uint8_t>((color >> 16) & 0xFF), alpha};
}

float F(int32_t v) {
    return static_cast<float>(v);
}

// The buffers of the last two drawing passes, kept for later passes of the same size: a pass
// over a large window (a preview) would otherwise make and clear a buffer of the window's
// size every time. Two, because a dialog and the preview window inside it paint by turns;
// the second is the newer. UI thread only, as all drawing.
std::array<std::unique_ptr<ui::Canvas>, 2>& SpareBuffers() {
    static std::array<std::unique_ptr<ui::Canvas>, 2> spares;
    return spares;
}

// A kept buffer of the size, without clip, or a new one.
std::unique_ptr<ui::Canvas> TakeBuffer(int width, int height) {
    for (std::unique_ptr<ui::Canvas>& spare : SpareBuffers()) {
        if (spare != nullptr && spare->Width() == width && spare->Height() == height) {
            spare->ClearClip();
            // Moving out leaves the slot null, so another pass that starts meanwhile cannot be
            // given the same buffer.
            return std::move(spare);
        }
    }
    return ui::Canvas::Create(width, height);
}

// The pass's buffer is kept as the newer one; the older one goes.
void KeepBuffer(std::unique_ptr<ui::Canvas> buffer) {
    auto& [older, newer] = SpareBuffers();
    // A pass that took the newer buffer left its slot null, and then the older one must stay. From
    // {A, B}, taking and keeping B gives {A, B} again, taking and keeping A gives {B, A}, and
    // keeping a new C gives {B, C}.
    if (newer != nullptr)
        older = std::move(newer);
    newer = std::move(buffer);
}

// mid(a, b) of the rounded corners: a * 0.5 + b * 0.5, truncated.
float Mid(int32_t a, int32_t b) {
    // Mid(3, 4) is 3.5 cut to 3, so control points stay on whole units.
    return F(static_cast<int32_t>(F(a) * 0.5f + F(b) * 0.5f));
}

// The rounded rectangle of four quarter arcs of diameter d.
ui::CanvasPath RoundRectPath(const UiRect& r, int32_t diameter) {
    // A diameter of -1 stands for the rectangle's height, which makes the left and right ends half
    // circles. Other values are not limited to the sides, so the caller has to pass one that fits.
    const float d = F(diameter == -1 ? r.bottom - r.top : diameter);
    ui::CanvasPath path;
    // The arcs follow one another clockwise from the left edge: top-left, top-right, bottom-right,
    // bottom-left. Each starts at the angle where the one before ended, which keeps the outline
    // free of crossings.
    path.ArcTo(F(r.left), F(r.top), d, d, 180.0f, 90.0f);
    path.ArcTo(F(r.right) - d, F(r.top), d, d, 270.0f, 90.0f);
    path.ArcTo(F(r.right) - d, F(r.bottom) - d, d, d, 0.0f, 90.0f);
    path.ArcTo(F(r.left), F(r.bottom) - d, d, d, 90.0f, 90.0f);
    path.Close();
    return path;
}

// Which corners a round shape rounds: top-left, top-right, bottom-left, bottom-right.
struct Corners {
    bool topLeft, topRight, bottomLeft, bottomRight;
};

// Returns false and leaves corners untouched for 0 and unknown numbers. The callers deal with 0
// themselves beforehand, so a false there means that nothing is drawn.
bool ShapeCorners(int32_t shape, Corners& corners) {
    switch (shape) {
        case 1:
            corners = {true, false, false, false};
            return true;
        case 2:
            corners = {false, true, false, false};
            return true;
        case 3:
            corners = {false, false, true, false};
            return true;
        case 4:
            corners = {false, false, false, true};
            return true;
        case 5:
            corners = {true, false, true, false};
            return true;
        case 6:
            corners = {false, true, false, true};
            return true;
        case 7:
            corners = {true, true, true, true};
            return true;
        default:
            return false;
    }
}

// A closed figure along the rectangle with the chosen corners rounded by one cubic Bezier
// quarter each, the controls half-way to the corner; h is half the height.
ui::CanvasPath RoundShapePath(const UiRect& r, const Corners& c) {
    const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
    // Integer halving leaves a straight unit on odd heights: with T = 0 and B = 21, h is 10 and
    // the left side runs straight from 10 to 11. The width should be at least 2 * h, or the left
    // and right corner pieces overlap.
    const int32_t h = (B - T) / 2;
    ui::CanvasPath path;
    // The outline starts on the top edge after the top-left corner and runs down the left side,
    // along the bottom and up the right side. Close then adds the rest of the top edge.
    path.MoveTo(F(L + h), F(T));
    if (c.topLeft) {
        // With L = T = 0 and h = 10 the curve goes from (10, 0) to (0, 10) with controls (5, 0)
        // and (0, 5).
        path.CubicTo(Mid(L + h, L), F(T), F(L), Mid(T + h, T), F(L), F(T + h));
    } else {
        // A square corner passes through the corner point but ends where the curve would have
        // ended, so the next piece starts from the same place in both cases.
        path.LineTo(F(L), F(T));
        path.LineTo(F(L), F(T + h));
    }
    path.LineTo(F(L), F(B - h));
    if (c.bottomLeft) {
        path.CubicTo(F(L), Mid(B - h, B), Mid(L + h, L), F(B), F(L + h), F(B));
    } else {
        path.LineTo(F(L), F(B));
        path.LineTo(F(L + h), F(B));
    }
    path.LineTo(F(R - h), F(B));
    if (c.bottomRight) {
        path.CubicTo(Mid(R - h, R), F(B), F(R), Mid(B - h, B), F(R), F(B - h));
    } else {
        path.LineTo(F(R), F(B));
        path.LineTo(F(R), F(B - h));
    }
    path.LineTo(F(R), F(T + h));
    if (c.topRight) {
        path.CubicTo(F(R), Mid(T + h, T), Mid(R - h, R), F(T), F(R - h), F(T));
    } else {
        path.LineTo(F(R), F(T));
        path.LineTo(F(R - h), F(T));
    }
    path.Close();
    return path;
}

ui::CanvasPath EllipsePath(const UiRect& r) {
    ui::CanvasPath path;
    path.AddEllipse(F(r.left), F(r.top), F(r.Width()), F(r.Height()));
    return path;
}

// The soft dark halo under a glowing shape: the shape 2 units right and down, clear white at
// its outline darkening to black from 40% of the way in.
void FillHalo(ui::Canvas& canvas, const ui::CanvasPath& shape) {
    const std::array<ui::CanvasStop, 3> stops{{
        {0.0f, {255, 255, 255, 0}},
        {0.4f, {0, 0, 0, 255}},
        {1.0f, {0, 0, 0, 255}},
    }};
    canvas.FillPathFromOutline(shape.Translated(2.0f, 2.0f), stops);
}

std::vector<ui::CanvasPointF> ToPoints(const UiPoint* points, int32_t count) {
    std::vector<ui::CanvasPointF> out;
    // A negative count would turn into a huge size_t and make reserve throw; here it gives an
    // empty list.
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        out.push_back({F(points[i].x), F(points[i].y)});
    return out;
}

// The cardinal spline of tension 0.5 through the points, as cubic Bezier pieces; the end
// points count as their own outer neighbours.
ui::CanvasPath CurvePath(const UiPoint* p, int32_t count) {
    constexpr float kTension = 0.5f;
    ui::CanvasPath path;
    // Reads the first point before looking at count, so the caller must pass at least one point.
    path.MoveTo(F(p[0].x), F(p[0].y));
    for (int32_t i = 0; i + 1 < count; ++i) {
        const UiPoint& before = p[std::max(i - 1, 0)];
        const UiPoint& from = p[i];
        const UiPoint& to = p[i + 1];
        const UiPoint& after = p[std::min(i + 2, count - 1)];
        // k is 1/6. For (0, 0), (6, 0), (12, 6) the first piece has controls (0 + 6/6, 0) = (1, 0)
        // and (6 - 12/6, 0 - 6/6) = (4, -1). Neighbouring pieces use the same direction at their
        // shared point, which makes the joint smooth.
        const float k = kTension / 3.0f;
        path.CubicTo(F(from.x) + k * F(to.x - before.x), F(from.y) + k * F(to.y - before.y),
                     F(to.x) - k * F(after.x - from.x), F(to.y) - k * F(after.y - from.y), F(to.x),
                     F(to.y));
    }
    return path;
}

int32_t RoundHalfUp(float v) {
    // 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int32_t>(std::floor(v + 0.5f));
}

const ui::UiFont& FontOfKind(int32_t fontKind) {
    // The dialog fonts are asked for on every call, so text changes over to them as soon as they
    // exist. The fallback is built once, at its first use, and keeps the height it got then.
    if (const ui::UiFont* font = GetDialogFont(fontKind, false))
        return *font;
    // Before any dialog made the fonts: the face and height of kind 0.
    static const ui::UiFont fallback(u"Trebuchet MS", DialogFontHeight(0), 400);
    return fallback;
}

std::function<void(const DrawnText&)>& TextObserver() {
    static std::function<void(const DrawnText&)> observer;
    return observer;
}

}  // namespace

void ObserveDrawnTexts(std::function<void(const DrawnText&)> observer) {
    // Replaces the previous observer. An empty function switches observation off, because DrawText
    // tests it before measuring.
    TextObserver() = std::move(observer);
}

// The canvas is borrowed, not owned: it has to outlive this object, which points back to it after
// each redirected pass.
WinControlDC::WinControlDC(CGenericControl* ownerControl, ui::Canvas* targetCanvas)
    : ControlDraw(ownerControl), target(targetCanvas) {}

WinControlDC::~WinControlDC() = default;

void WinControlDC::ApplyDisplayScale() {
    const DisplayScale scale = GetDisplayScale();
    // During a pass both canvases get the scale, so the original one already has it when EndDraw
    // returns to it.
    target->SetWorldScale(scale.x, scale.y);
    if (otherTarget != nullptr)
        otherTarget->SetWorldScale(scale.x, scale.y);
}

ui::Canvas* WinControlDC::GetNativeHandle() {
    // This is the canvas drawn to at the moment: the buffer inside a pass, or the bitmap between
    // BeginBitmapDraw and EndBitmapDraw. A pointer kept across those calls may no longer be the
    // current one.
    return target;
}

uint32_t* WinControlDC::BlackColor(uint32_t& out) {
    out = 0x000000;
    return &out;
}

uint32_t* WinControlDC::WhiteColor(uint32_t& out) {
    out = 0xFFFFFF;
    return &out;
}

uint32_t* WinControlDC::ButtonFaceShade(uint32_t& out) {
    const ui::SystemRgb face = ui::SystemButtonFaceColor();
    // Multiplying first matters in integer arithmetic: 240 * 2 / 3 is 160, while 2 / 3 on its own
    // would be 0.
    out = static_cast<uint32_t>(face.r * 2 / 3) | static_cast<uint32_t>(face.g * 2 / 3) << 8 |
          static_cast<uint32_t>(face.b * 2 / 3) << 16;
    return &out;
}

uint32_t* WinControlDC::DefaultColor(uint32_t& out) {
    out = 0x000000;
    return &out;
}

uint32_t* WinControlDC::RedColor(uint32_t& out) {
    out = 0x0000FF;
    return &out;
}

uint32_t* WinControlDC::MakeColor(uint32_t& out, uint32_t red, uint32_t green, uint32_t blue) {
    // Channels are 16-bit values of which the high byte is kept: 0xFFFF gives 0xFF and 0x8000
    // gives 0x80, but a plain 255 gives 0.
    out = ((red >> 8) & 0xFF) | ((green >> 8) & 0xFF) << 8 | ((blue >> 8) & 0xFF) << 16;
    return &out;
}

void WinControlDC::DrawLine(UiPoint from, UiPoint to, uint32_t color) {
    // A line of no length draws nothing, not even a dot.
    if (from == to)
        return;
    target->StrokeLine(F(from.x), F(from.y), F(to.x), F(to.y), ToCanvas(color), true);
}

void WinControlDC::DrawSegment(UiPoint from, UiPoint to, uint32_t color) {
    DrawLine(from, to, color);
}

// Right and bottom are exclusive, so the frame stays within what FillRect covers: {0, 0, 10, 5}
// has its lines at x 0 and 9 and at y 0 and 4.
void WinControlDC::DrawRect(const UiRect& r, uint32_t color) {
    // Four lines through (left, top) and (right - 1, bottom - 1).
    const UiPoint corners[] = {{r.left, r.top},
                               {r.right - 1, r.top},
                               {r.right - 1, r.bottom - 1},
                               {r.left, r.bottom - 1},
                               {r.left, r.top}};
    for (int i = 0; i < 4; ++i)
        target->StrokeLine(F(corners[i].x), F(corners[i].y), F(corners[i + 1].x),
                           F(corners[i + 1].y), ToCanvas(color), true);
}

void WinControlDC::DrawRoundRect(const UiRect& r, uint32_t color, int32_t diameter) {
    // Unlike DrawRect, the path runs along right and bottom themselves, without taking one off.
    target->StrokePath(RoundRectPath(r, diameter), ToCanvas(color), 1.0f, true);
}

void WinControlDC::DrawRoundShape(const UiRect& r, uint32_t color, int32_t diameter,
                                  int32_t shape) {
    // Only shape 0 uses the diameter. Shapes 1 to 7 take their rounding from half the height, and
    // other numbers draw nothing.
    if (shape == 0) {
        DrawRoundRect(r, color, diameter);
        return;
    }
    Corners corners{};
    if (ShapeCorners(shape, corners))
        target->StrokePath(RoundShapePath(r, corners), ToCanvas(color), 1.0f, true);
}

void WinControlDC::DrawDottedRect(const UiRect& r, uint32_t color) {
    const std::array<ui::CanvasPointF, 4> corners{{{F(r.left), F(r.top)},
                                                   {F(r.right - 1), F(r.top)},
                                                   {F(r.right - 1), F(r.bottom - 1)},
                                                   {F(r.left), F(r.bottom - 1)}}};
    // Four corners are enough because the polyline is drawn closed.
    target->StrokePolyline(corners, true, ToCanvas(color), false, ui::CanvasLine::kDotted);
}

void WinControlDC::DrawDottedRect2(const UiRect& r, uint32_t color) {
    DrawDottedRect(r, color);
}

void WinControlDC::FillRectAlpha(const UiRect& r, uint32_t color, int32_t alpha) {
    // Without the clamp the cast would wrap: 256 would become 0 and turn an opaque fill invisible.
    target->FillRect(F(r.left), F(r.top), F(r.right), F(r.bottom),
                     ToCanvas(color, static_cast<uint8_t>(std::clamp(alpha, 0, 255))));
}

void WinControlDC::FillRect(const UiRect& r, uint32_t color) {
    target->FillRect(F(r.left), F(r.top), F(r.right), F(r.bottom), ToCanvas(color));
}

void WinControlDC::FillRoundRect(const UiRect& r, uint32_t color, int32_t diameter, bool glow) {
    const ui::CanvasPath path = RoundRectPath(r, diameter);
    // The halo has to come first: the shape then covers most of it and leaves the part shifted out
    // to the right and below.
    if (glow)
        FillHalo(*target, path);
    target->FillPath(path, ToCanvas(color), true);
}

void WinControlDC::FillRoundShape(const UiRect& r, uint32_t color, int32_t shape, int32_t, bool) {
    // Shape 0 is a plain rectangle here, whereas DrawRoundShape gives it rounded corners.
    if (shape == 0) {
        FillRect(r, color);
        return;
    }
    Corners corners{};
    if (ShapeCorners(shape, corners))
        target->FillPath(RoundShapePath(r, corners), ToCanvas(color), true);
}

void WinControlDC::DrawEllipse(const UiRect& r, uint32_t color) {
    target->StrokePath(EllipsePath(r), ToCanvas(color), 1.0f, true);
}

void WinControlDC::FillEllipse(const UiRect& r, uint32_t color, bool glow, bool outsideOnly) {
    const ui::CanvasPath ellipse = EllipsePath(r);
    // Fills just the four areas between the ellipse and its bounding box, for instance to mask the
    // corners around a round picture. It takes precedence over glow, which is then not drawn.
    if (outsideOnly) {
        ui::CanvasPath box;
        box.AddRect(F(r.left), F(r.top), F(r.Width()), F(r.Height()));
        target->FillPath(box.Subtracted(ellipse), ToCanvas(color), true);
        return;
    }
    if (glow)
        FillHalo(*target, ellipse);
    target->FillPath(ellipse, ToCanvas(color), true);
}

WinControlDC::ImagePlace WinControlDC::PlaceImage(int32_t w, int32_t h, int32_t rw, int32_t rh,
                                                  int32_t margin) {
    ImagePlace place{(rw - w) / 2, (rh - h) / 2, w, h};
    // An image with at least the margin on both axes keeps its own size. The size test also keeps
    // zero away from the divisions below.
    if ((place.x >= margin && place.y >= margin) || w <= 0 || h <= 0)
        return place;
    // The axis with the smaller gap is fitted to the margin and the other follows in proportion. A
    // 200 x 100 image in 120 x 100 with margin 5 has gaps -40 and 0, so the width becomes 110, the
    // height 100 * 110 / 200 = 55, and the place (5, 22). The products are 64-bit because two
    // large sizes can exceed 32 bits.
    if (place.x < place.y) {
        place.width = rw - 2 * margin;
        place.height = static_cast<int32_t>(int64_t{h} * place.width / w);
        place.x = margin;
        place.y = (rh - place.height) / 2;
    } else {
        place.height = rh - 2 * margin;
        place.width = static_cast<int32_t>(int64_t{w} * place.height / h);
        place.y = margin;
        place.x = (rw - place.width) / 2;
    }
    return place;
}

void WinControlDC::DrawResourceImage(const UiRect& r, int32_t imageId, int32_t margin) {
    bool isPng = false;
    std::unique_ptr<ui::CanvasImage> image =
        LoadSkinImage(static_cast<uint16_t>(GetThemeImageId(imageId)), isPng);
    if (image == nullptr)
        return;
    // The place is relative to a rectangle at (0, 0), so the rectangle's own corner is added
    // afterwards.
    const ImagePlace place =
        PlaceImage(image->Width(), image->Height(), r.Width(), r.Height(), margin);
    const float left = F(r.left + place.x);
    const float top = F(r.top + place.y);
    ui::ImageBlend blend = ui::ImageBlend::kStraightAlpha;
    // PNG images are blended with their alpha as stored. A 32-bit bitmap has its alpha multiplied
    // in first, to match the blend chosen with it, and bitmaps of other depths have no alpha used,
    // so black serves as the transparent colour. The image is loaded anew for each call, so it is
    // never multiplied twice.
    if (!isPng && image->SourceBitsPerPixel() == 32) {
        image->PremultiplyAlpha();
        blend = ui::ImageBlend::kPremultipliedAlpha;
    } else if (!isPng) {
        blend = ui::ImageBlend::kBlackTransparent;
    }
    target->DrawImage(*image, left, top, left + F(place.width), top + F(place.height), blend);
}

void WinControlDC::FillPolygon(const UiPoint* points, int32_t count, uint32_t color) {
    if (points == nullptr || count < 2)
        return;
    target->FillPolygon(ToPoints(points, count), ToCanvas(color));
}

void WinControlDC::DrawPolyline(const UiPoint* points, int32_t count, uint32_t color) {
    if (points == nullptr || count < 2)
        return;
    target->StrokePolyline(ToPoints(points, count), false, ToCanvas(color), false);
}

void WinControlDC::DrawCurve(const UiPoint* points, int32_t count, uint32_t color) {
    // CurvePath reads the first point unconditionally, so null and empty input have to stop here.
    if (points == nullptr || count < 2)
        return;
    target->StrokePath(CurvePath(points, count), ToCanvas(color), 1.0f, true);
}

void WinControlDC::DrawSegments(const UiPoint* points, int32_t count, uint32_t color) {
    if (points == nullptr)
        return;
    // count points give count - 1 joined lines, and a count of 0 or 1 gives none. Repeated points
    // are skipped by DrawLine.
    for (int32_t i = 0; i + 1 < count; ++i)
        DrawSegment(points[i], points[i + 1], color);
}

void WinControlDC::GradientFill(const UiRect& r, uint32_t color1, uint32_t color2, bool vertical) {
    // Colour 1 always stands at the top or left edge, as the callers place their colours.
    target->FillRectGradient(F(r.left), F(r.top), F(r.right), F(r.bottom), ToCanvas(color1),
                             ToCanvas(color2), vertical);
}

void WinControlDC::FillRoundRectGradient3(const UiRect& r, uint32_t color1, uint32_t color2,
                                          uint32_t color3, bool vertical, int32_t diameter) {
    const std::array<ui::CanvasStop, 3> stops{
        {{0.0f, ToCanvas(color1)}, {0.5f, ToCanvas(color2)}, {1.0f, ToCanvas(color3)}}};
    // The end point differs from the start in one coordinate only, so the colour changes along
    // that axis and stays constant across the other. The second colour is reached half-way.
    const ui::CanvasPointF to = vertical ? ui::CanvasPointF{F(r.left), F(r.bottom)}
                                         : ui::CanvasPointF{F(r.right), F(r.top)};
    target->FillPathLinear(RoundRectPath(r, diameter), {F(r.left), F(r.top)}, to, stops);
}

void WinControlDC::FillRoundRectGradient(const UiRect& r, uint32_t color1, uint32_t color2,
                                         bool vertical, int32_t diameter) {
    const std::array<ui::CanvasStop, 2> stops{{{0.0f, ToCanvas(color1)}, {1.0f, ToCanvas(color2)}}};
    // The axis is laid over the whole rectangle, not the rounded outline, so both end colours fall
    // on its outer edges.
    const ui::CanvasPointF to = vertical ? ui::CanvasPointF{F(r.left), F(r.bottom)}
                                         : ui::CanvasPointF{F(r.right), F(r.top)};
    target->FillPathLinear(RoundRectPath(r, diameter), {F(r.left), F(r.top)}, to, stops);
}

void WinControlDC::DrawDotCross(const UiRect& r, uint32_t color) {
    const int32_t cx = (r.left + r.right) / 2;
    const int32_t cy = (r.top + r.bottom) / 2;
    // The limits make the cross fit. It reaches 4 * w + 15 = 4 * d - 5 to each side and 2 * w + 5
    // = 2 * d - 5 up and down, at least 5 units short of the edges. In 160 x 80, d is 20 and w is
    // 15, so the dots span x 5 to 155 and y 5 to 75.
    const int32_t d = std::min(r.Width() / 8, r.Height() / 4);
    const int32_t w = d - 5;
    ui::CanvasPath box;
    box.AddRect(F(r.left), F(r.top), F(r.Width()), F(r.Height()));
    // Below 48 units of width or 24 of height there is no room for dots, and the rectangle is
    // filled whole.
    if (w <= 0) {
        target->FillPath(box, ToCanvas(color), true);
        return;
    }
    // Nine dots 5 units apart: a double-size one in the centre, three on each side, one
    // above and one below.
    const std::array<UiRect, 9> dots{{
        {cx - w, cy - w, cx + w, cy + w},
        {cx - 2 * w - 5, cy - w / 2, cx - w - 5, cy - w / 2 + w},
        {cx - 3 * w - 10, cy - w / 2, cx - 2 * w - 10, cy - w / 2 + w},
        {cx - 4 * w - 15, cy - w / 2, cx - 3 * w - 15, cy - w / 2 + w},
        {cx + w + 5, cy - w / 2, cx + 2 * w + 5, cy - w / 2 + w},
        {cx + 2 * w + 10, cy - w / 2, cx + 3 * w + 10, cy - w / 2 + w},
        {cx + 3 * w + 15, cy - w / 2, cx + 4 * w + 15, cy - w / 2 + w},
        {cx - w / 2, cy - 2 * w - 5, cx - w / 2 + w, cy - w - 5},
        {cx - w / 2, cy + w + 5, cx - w / 2 + w, cy + 2 * w + 5},
    }};
    // The dots are cut out of the fill instead of painted over it, so what was drawn before shows
    // through them. Small dots end at their start plus w, not at the centre plus w / 2, which
    // keeps an odd w from losing a unit.
    ui::CanvasPath holes;
    for (const UiRect& dot : dots)
        holes.AddEllipse(F(dot.left), F(dot.top), F(dot.Width()), F(dot.Height()));
    target->FillPath(box.Subtracted(holes), ToCanvas(color), true);
    uint32_t ring = 0;
    ThemeColor10(ring);
    // The rings come after the fill, which would otherwise cover the part of each line outside its
    // hole.
    for (const UiRect& dot : dots)
        DrawEllipse(dot, ring);
}

void WinControlDC::DrawText(const char16_t* text, int32_t fontKind, const UiRect& r, uint32_t color,
                            int32_t alignment, bool, uint32_t, bool wordWrap, int32_t) {
    if (text == nullptr)
        return;
    ui::CanvasTextLayout layout;
    // Any alignment other than 0 and 1 is taken as right.
    layout.align = alignment == 0   ? ui::CanvasTextLayout::kLeft
                   : alignment == 1 ? ui::CanvasTextLayout::kCenter
                                    : ui::CanvasTextLayout::kRight;
    layout.wordWrap = wordWrap;
    // Vertical centring applies to single lines only; wrapped text starts at the top.
    layout.verticalCenter = !wordWrap;
    const ui::UiFont& font = FontOfKind(fontKind);
    target->DrawText(text, font, F(r.left), F(r.top), F(r.right), F(r.bottom), ToCanvas(color),
                     layout);
    // The text is measured a second time only when somebody observes, so ordinary drawing does not
    // pay for it.
    if (const auto& observer = TextObserver()) {
        const ui::Canvas::TextSize size =
            target->MeasureText(text, font, wordWrap, r.right - r.left);
        const DisplayScale scale = GetDisplayScale();
        // The canvas size is turned back into logical units so that it can be compared with the
        // rectangle.
        observer({text, r, alignment, wordWrap, size.width, size.height,
                  DeviceToLogical(target->Width(), scale.x),
                  DeviceToLogical(target->Height(), scale.y)});
    }
}

void WinControlDC::MeasureString(const char16_t* text, int32_t fontKind, int32_t& w, int32_t& h,
                                 bool wordWrap) {
    // w is read as well as written: it goes in as the width to wrap at and comes back as the
    // measured width, so the caller must set it first and again before reusing it. A null text is
    // measured as an empty one.
    const ui::Canvas::TextSize size =
        target->MeasureText(text != nullptr ? std::u16string_view(text) : std::u16string_view(),
                            FontOfKind(fontKind), wordWrap, w);
    w = size.width;
    h = size.height;
}

namespace {

uint32_t LoadWord(const uint8_t* at) {
    uint32_t word;
    // Pixels of 3 bytes put words at addresses that are not multiples of 4; memcpy reads them
    // where a pointer cast would be undefined behaviour.
    std::memcpy(&word, at, sizeof(word));
    return word;
}

void StoreWord(uint8_t* at, uint32_t word) {
    std::memcpy(at, &word, sizeof(word));
}

// 3-byte B, G, R pixels to 4-byte ones with the unused byte opaque, in little-endian words:
// four pixels at a time from three word loads (12 bytes), the rest one by one.
void WidenBgrRow(const uint8_t* in, int32_t count, uint8_t* out) {
    constexpr uint32_t kOpaque = 0xFF000000u;
    int32_t x = 0;
    // Each round reads exactly the 12 bytes of its four pixels, so the last one cannot run past
    // the end of the row.
    for (; x + 4 <= count; x += 4, in += 12, out += 16) {
        const uint32_t a = LoadWord(in), b = LoadWord(in + 4), c = LoadWord(in + 8);
        // The top byte of a is the second pixel's blue; the OR with 0xFF overwrites it, so no mask
        // is needed.
        StoreWord(out, a | kOpaque);
        // From the low byte up, a ends with B1 and b holds G1, R1, B2, G2. Shifting b up by 8 puts
        // G1 and R1 above B1, and the OR covers B2. The next two words are put together in the
        // same way.
        StoreWord(out + 4, a >> 24 | b << 8 | kOpaque);
        StoreWord(out + 8, b >> 16 | c << 16 | kOpaque);
        StoreWord(out + 12, c >> 8 | kOpaque);
    }
    for (; x < count; ++x, in += 3, out += 4)
        StoreWord(out, uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0] | kOpaque);
}

}  // namespace

void WinControlDC::PutRows(const uint8_t* rows, int64_t rowBytes, int32_t width, int32_t height,
                           UiPoint at) {
    // Device pixels as they are, clipped to the target.
    const int32_t x0 = std::max(at.x, 0);
    // The sum is made in 64 bits because a far-off position plus the width could overflow; the
    // minimum with the canvas width fits again.
    const int32_t x1 = std::min<int64_t>(int64_t{at.x} + width, target->Width());
    const int32_t y0 = std::max(at.y, 0);
    const int32_t y1 = std::min<int64_t>(int64_t{at.y} + height, target->Height());
    // Nothing of the image lies on the target.
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool bgr = target->Format() == ui::CanvasFormat::kBgr24;
    const int64_t pixelBytes = bgr ? 3 : 4;
    // Row addresses from the first: taking a row readies the whole canvas for drawing,
    // once, on this thread.
    uint8_t* topLeft = target->Row(y0) + int64_t{x0} * pixelBytes;
    const int64_t pitch = target->RowBytes();
    // Skips the rows and pixels cut off at the top and left: with at.x = -10, x0 is 0 and the
    // source starts 10 pixels, 30 bytes, into the row.
    const uint8_t* first = rows + int64_t{y0 - at.y} * rowBytes + int64_t{x0 - at.x} * 3;
    // Bands count from the first visible row, not from the canvas top. Each row depends only on
    // its own source row and writes only its own output, so the bands can be worked on in any
    // order.
    ui::ForRowBands(y1 - y0, (x1 - x0) * pixelBytes, [&](int32_t from, int32_t end) {
        for (int32_t y = from; y < end; ++y) {
            const uint8_t* source = first + y * rowBytes;
            uint8_t* out = topLeft + y * pitch;
            if (bgr)
                std::copy_n(source, int64_t{x1 - x0} * 3, out);
            else
                WidenBgrRow(source, x1 - x0, out);
        }
    });
}

bool WinControlDC::TracksOwnerMonitor() {
    CGenericControl* control = GetOwner();
    // A true result also guarantees an owner, which DrawColorManagedRows relies on when it asks
    // the owner for its monitor.
    return control != nullptr && control->TracksMonitor();
}

bool WinControlDC::DrawColorManagedBits(const uint8_t* rows, int32_t width, int32_t height,
                                        UiPoint destination, int32_t, const uint8_t* iccProfile,
                                        uint32_t profileSize) {
    if (rows == nullptr || width <= 0 || height <= 0)
        return false;
    // The source rows must be laid out with the row length ColorRowBytes gives for this width;
    // there is no parameter for another one.
    const int64_t rowBytes = ColorRowBytes(width);
    const uint8_t* source = rows;
    if (iccProfile != nullptr && profileSize > 0 && TracksOwnerMonitor()) {
        // A broken embedded profile leaves the rows as they are, taken as sRGB.
        const qv::platform::ColourTransform* image = FindImageTransform({iccProfile, profileSize});
        // Without a transform or a buffer the untouched rows go on, so the image is still drawn.
        // The conversion writes to the scratch buffer because the caller's rows are const.
        uint8_t* buffer = image != nullptr ? GetColorScratchBuffer(rowBytes, height) : nullptr;
        if (buffer != nullptr) {
            TransformColorRows(*image, source, rowBytes, buffer, rowBytes, width, height);
            source = buffer;
        }
    }
    // The second stage, from the common colour space to the monitor's, happens there, after the
    // image's own profile has been dealt with.
    return DrawColorManagedRows(source, rowBytes, width, height, destination);
}

bool WinControlDC::DrawColorManagedRows(const uint8_t* rows, int64_t rowBytes, int32_t width,
                                        int32_t height, UiPoint destination) {
    if (rows == nullptr || width <= 0 || height <= 0)
        return false;
    if (TracksOwnerMonitor()) {
        const ColorTransform* screen = FindMonitorTransform(GetOwner()->CurrentMonitor());
        const int64_t packedBytes = ColorRowBytes(width);
        // This asks for the same size as DrawColorManagedBits does. The rows may already lie in
        // that buffer, so a repeated request must hand back the same memory with its contents
        // intact.
        uint8_t* buffer = screen != nullptr && screen->transform != nullptr
                              ? GetColorScratchBuffer(packedBytes, height)
                              : nullptr;
        if (buffer != nullptr) {
            // In place when the rows are already the scratch buffer's.
            TransformColorRows(*screen->transform, rows, rowBytes, buffer, packedBytes, width,
                               height);
            rows = buffer;
            rowBytes = packedBytes;
        }
    }
    PutRows(rows, rowBytes, width, height, destination);
    // True means the input was usable, even if clipping left nothing to show.
    return true;
}

void WinControlDC::BeginDraw() {
    // An inner pass only counts, so its drawing lands in the outer buffer and appears together
    // with the rest.
    if (nesting > 0) {
        ++nesting;
        return;
    }
    // One buffer of the target's device size, so every nested control of the pass draws
    // into it; it starts as what the target shows, copied only when the pass does not paint
    // over all of it first.
    buffer = TakeBuffer(target->Width(), target->Height());
    // Without a buffer the pass draws straight onto the target. nesting stays 0, and EndDraw then
    // has nothing to show and only drops the clip.
    if (buffer == nullptr)
        return;
    // The copy may be put off, so this has to come while target still means the original canvas,
    // which should not be drawn to until the pass ends.
    buffer->CopyPixelsLater(*target);
    otherTarget = target;
    target = buffer.get();
    // Comes after the switch so that the new buffer gets the scale too; a reused one may carry an
    // earlier scale.
    ApplyDisplayScale();
    nesting = 1;
}

void WinControlDC::EndDraw() {
    // The first test keeps the count from going below 0 when BeginDraw got no buffer. Only the
    // outermost call, which brings it to 0, goes on to show anything.
    if (nesting > 0 && --nesting == 0 && otherTarget != nullptr) {
        target = otherTarget;
        otherTarget = nullptr;
        // The buffer's pixels are shown by trading them for the target's; the target's old
        // ones are no longer wanted. A clipped target takes the part within its clip.
        if (target->IsClipped() || !target->SwapPixels(*buffer))
            target->Blit(*buffer, 0, 0, buffer->Width(), buffer->Height(), 0, 0);
        // After a swap the buffer holds the target's old pixels. That does no harm, since the next
        // BeginDraw has its contents replaced by what its target shows.
        KeepBuffer(std::move(buffer));
    }
    // Runs for inner calls too, so an inner EndDraw drops the clip on the shared buffer, and an
    // outer control that still needs one has to set it again.
    target->ClearClip();
}

void WinControlDC::SetClipRect(const UiRect& r) {
    // The scale is the current canvas's own, not the global one: a bitmap without a world scale is
    // thus clipped in its own pixels. The edges are converted here because SetClip takes device
    // pixels.
    const DisplayScale s{target->WorldScaleX(), target->WorldScaleY()};
    target->SetClip(LogicalToDevice(r.left, s.x), LogicalToDevice(r.top, s.y),
                    LogicalToDevice(r.right, s.x), LogicalToDevice(r.bottom, s.y));
}

// The caller owns the returned bitmap and has to hand it to DeleteBitmap.
UiBitmap WinControlDC::CreateBitmap(const UiRect& r) {
    // Opaque 32-bit pixels, the layout of the surfaces the bitmaps are drawn onto: blitting
    // them is a plain copy instead of a conversion from 24 bits per pixel.
    return ui::Canvas::Create(r.Width(), r.Height(), ui::CanvasFormat::kRgb32).release();
}

void WinControlDC::DeleteBitmap(UiBitmap bitmap) {
    // The bitmap must not be the current drawing target any more, so EndBitmapDraw comes first.
    // Null is allowed.
    delete bitmap;
}

void WinControlDC::BeginBitmapDraw(UiBitmap bitmap) {
    // Bitmap drawing does not nest: a second call before EndBitmapDraw is ignored and drawing
    // stays on the first bitmap. A pass that was open here must still be open at EndBitmapDraw,
    // because the saved target is that pass's buffer.
    if (bitmap == nullptr || bitmapTarget != nullptr)
        return;
    bitmapTarget = bitmap;
    savedTarget = target;
    target = bitmap;  // no world scale: bitmaps are drawn in their own pixels
}

void WinControlDC::EndBitmapDraw(const UiRect& source, const UiRectF& destination) {
    if (bitmapTarget == nullptr)
        return;
    // Kept in a local because the fields are cleared before the copy. The bitmap is not freed and
    // can be drawn or shown again.
    ui::Canvas* bitmap = bitmapTarget;
    target = savedTarget;
    bitmapTarget = nullptr;
    savedTarget = nullptr;
    // The destination is in logical units on a canvas with the display scale.
    const float sx = target->WorldScaleX(), sy = target->WorldScaleY();
    // Edges are rounded first and the size is their difference, so neighbouring destinations meet
    // without a gap. At scale 1.25, 5 to 10 becomes 6.25 to 12.5, rounded to 6 and 13, a width of
    // 7.
    const int32_t left = RoundHalfUp(destination.left * sx);
    const int32_t top = RoundHalfUp(destination.top * sy);
    const int32_t w = RoundHalfUp(destination.right * sx) - left;
    const int32_t h = RoundHalfUp(destination.bottom * sy) - top;
    // Equal sizes need no resampling, so the pixels are copied one to one and stay sharp.
    if (w == source.Width() && h == source.Height())
        target->Blit(*bitmap, source.left, source.top, w, h,
                     static_cast<int32_t>(destination.left * sx),
                     static_cast<int32_t>(destination.top * sy));
    else
        target->StretchBlit(*bitmap, source.left, source.top, source.Width(), source.Height(), left,
                            top, w, h);
}
