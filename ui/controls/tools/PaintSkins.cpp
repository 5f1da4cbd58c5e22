// Paints the skin images of the control library as PNG files: simple shapes in the grey of
// each colour theme (light on the Black theme, dark on the Silver theme) with a few accent
// colours, and the cursors, white with black outlines. Run by hand when one changes:
// qv_ui_paint_skins resources/skins resources/cursors; the files are kept there and
// embedded from there.

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/WidgetApplication.h"

namespace {

using qv::platform::Canvas;
using qv::platform::CanvasColor;
using qv::platform::CanvasPath;
using qv::platform::CanvasPointF;

// Themed hands kLight to the painter for the first id of a pair and kDark for the second. A
// painter that ignores its colour argument gives both themes the same picture.
constexpr CanvasColor kLight{219, 219, 219};  // Black theme: the text grey at brightness 80
constexpr CanvasColor kDark{48, 48, 48};      // Silver theme
constexpr CanvasColor kDisabled{110, 110, 110};
constexpr CanvasColor kWhite{255, 255, 255};
constexpr CanvasColor kRed{200, 40, 40};
constexpr CanvasColor kAmber{230, 170, 30};
constexpr CanvasColor kBlue{40, 110, 200};

void Line(Canvas& c, float x0, float y0, float x1, float y1, float width, CanvasColor color) {
    CanvasPath path;
    path.MoveTo(x0, y0);
    path.LineTo(x1, y1);
    c.StrokePath(path, color, width, true);
}

// The list must hold at least one point, since the path starts at points[0]. The path is left
// open, so {8, 14}, {12, 19}, {20, 8} gives a tick of two strokes and no third side.
void Polyline(Canvas& c, std::vector<CanvasPointF> points, float width, CanvasColor color) {
    CanvasPath path;
    path.MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        path.LineTo(points[i].x, points[i].y);
    c.StrokePath(path, color, width, true);
}

void Disc(Canvas& c, float cx, float cy, float r, CanvasColor color) {
    CanvasPath path;
    path.AddEllipse(cx - r, cy - r, 2 * r, 2 * r);
    c.FillPath(path, color, true);
}

void Ring(Canvas& c, float cx, float cy, float r, float width, CanvasColor color) {
    CanvasPath path;
    path.AddEllipse(cx - r, cy - r, 2 * r, 2 * r);
    c.StrokePath(path, color, width, true);
}

void Triangle(Canvas& c, CanvasPointF a, CanvasPointF b, CanvasPointF d, CanvasColor color) {
    CanvasPath path;
    path.MoveTo(a.x, a.y);
    path.LineTo(b.x, b.y);
    path.LineTo(d.x, d.y);
    path.Close();
    c.FillPath(path, color, true);
}

// Joins four quarter arcs clockwise from the top left; each takes the box of its full circle, a
// start angle and a sweep in degrees, and Close adds the left side. r may be at most half of the
// shorter side: the logo's height of 24 with r 11 leaves 2 pixels straight, and a finger 4 wide
// with r 2 gets a fully round tip.
CanvasPath RoundBox(float x, float y, float w, float h, float r) {
    CanvasPath path;
    path.ArcTo(x, y, 2 * r, 2 * r, 180, 90);
    path.ArcTo(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
    path.ArcTo(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
    path.ArcTo(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
    path.Close();
    return path;
}

// A curved arrow over the top, pointing left (undo) or right (redo).
void TurnArrow(Canvas& c, bool left, CanvasColor color) {
    CanvasPath arc;
    // The circle has its centre at 12, 13 and radius 7. Undo starts at 200 degrees and sweeps 160
    // to end at 360, the right side; redo starts at 340 and sweeps back to 180, the mirror image
    // about x = 12. The head hangs from the arc's starting end, so its points mirror too: 2
    // becomes 22 and 6 becomes 18.
    arc.ArcTo(5, 6, 14, 14, left ? 200 : 340, left ? 160 : -160);
    c.StrokePath(arc, color, 2.5f, true);
    if (left)
        Triangle(c, {2, 13}, {10, 13}, {6, 19}, color);
    else
        Triangle(c, {14, 13}, {22, 13}, {18, 19}, color);
}

// The id becomes the file name in Write, so it must be unique within its list. paint is kept and
// runs later, on a canvas of this width and height.
struct Skin {
    int id;
    int width, height;
    std::function<void(Canvas&)> paint;
};

// The two theme variants of one picture.
void Themed(std::vector<Skin>& skins, int black, int silver, int w, int h,
            const std::function<void(Canvas&, CanvasColor)>& paint) {
    // The painter is captured by value: the parameter refers to a temporary made for the call,
    // which is gone when Write runs the stored function.
    skins.push_back({black, w, h, [paint](Canvas& c) { paint(c, kLight); }});
    // Equal ids mean one picture for both themes, painted with the light grey. Without this test
    // the dark variant would go to the same file and replace it.
    if (silver != black)
        skins.push_back({silver, w, h, [paint](Canvas& c) { paint(c, kDark); }});
}

std::vector<Skin> AllSkins() {
    std::vector<Skin> skins;
    Themed(skins, 10001, 11001, 180, 26, [](Canvas& c, CanvasColor g) {  // product logo
        c.StrokePath(RoundBox(1, 1, 178, 24, 11), g, 1.5f, true);
        for (int i = 0; i < 3; ++i)
            Disc(c, 16.0f + 10.0f * static_cast<float>(i), 13, 3.5f, g);
        Line(c, 50, 13, 166, 13, 3, g);
    });
    Themed(skins, 10002, 11002, 16, 16, [](Canvas& c, CanvasColor g) {  // close
        Line(c, 4, 4, 12, 12, 2, g);
        Line(c, 12, 4, 4, 12, 2, g);
    });
    Themed(skins, 2108, 2208, 48, 48, [](Canvas& c, CanvasColor) {  // error
        Disc(c, 24, 24, 21, kRed);
        Line(c, 16, 16, 32, 32, 5, kWhite);
        Line(c, 32, 16, 16, 32, 5, kWhite);
    });
    Themed(skins, 10023, 11023, 48, 48, [](Canvas& c, CanvasColor) {  // warning
        Triangle(c, {24, 3}, {46, 44}, {2, 44}, kAmber);
        Line(c, 24, 16, 24, 31, 5, kDark);
        Disc(c, 24, 38, 3, kDark);
    });
    Themed(skins, 10003, 11003, 32, 32, [](Canvas& c, CanvasColor) {  // information
        Disc(c, 16, 16, 14, kBlue);
        Disc(c, 16, 9, 2.5f, kWhite);
        Line(c, 16, 14, 16, 24, 4, kWhite);
    });
    Themed(skins, 10004, 11004, 28, 28, [](Canvas& c, CanvasColor g) {  // check box
        c.StrokePath(RoundBox(3, 3, 22, 22, 4), g, 2, true);
    });
    // The outline repeats the one of 10004 point for point, so switching between the two images
    // moves nothing but the tick. BackerCheckbox draws both ids at 28 by 28, so the size here must
    // stay in step with its kImageSize.
    skins.push_back({20004, 28, 28, [](Canvas& c) {  // checked
                         c.StrokePath(RoundBox(3, 3, 22, 22, 4), kLight, 2, true);
                         Polyline(c, {{8, 14}, {12, 19}, {20, 8}}, 3, kBlue);
                     }});
    Themed(skins, 10005, 11005, 24, 24, [](Canvas& c, CanvasColor g) { TurnArrow(c, true, g); });
    skins.push_back({20005, 24, 24, [](Canvas& c) { TurnArrow(c, true, kDisabled); }});
    Themed(skins, 10006, 11006, 24, 24, [](Canvas& c, CanvasColor g) { TurnArrow(c, false, g); });
    skins.push_back({20006, 24, 24, [](Canvas& c) { TurnArrow(c, false, kDisabled); }});
    Themed(skins, 10007, 11007, 10, 6, [](Canvas& c, CanvasColor g) {  // drop-down arrow
        Triangle(c, {0, 0}, {10, 0}, {5, 6}, g);
    });
    skins.push_back({20007, 10, 6, [](Canvas& c) {
                         Triangle(c, {0, 0}, {10, 0}, {5, 6}, kDisabled);
                     }});
    Themed(skins, 10008, 10008, 24, 24, [](Canvas& c, CanvasColor g) {  // pipette
        Line(c, 5, 19, 15, 9, 3, g);
        Line(c, 13, 7, 17, 11, 5, g);
        Disc(c, 18, 6, 3.5f, g);
        Disc(c, 4, 20, 1.5f, g);
    });
    Themed(skins, 10009, 10009, 24, 24, [](Canvas& c, CanvasColor g) {  // expand
        Polyline(c, {{3, 9}, {3, 3}, {9, 3}}, 2, g);
        Polyline(c, {{15, 3}, {21, 3}, {21, 9}}, 2, g);
        Polyline(c, {{21, 15}, {21, 21}, {15, 21}}, 2, g);
        Polyline(c, {{9, 21}, {3, 21}, {3, 15}}, 2, g);
    });
    Themed(skins, 2206, 2206, 24, 24, [](Canvas& c, CanvasColor) {  // zoom in
        Line(c, 5, 12, 19, 12, 3, kWhite);
        Line(c, 12, 5, 12, 19, 3, kWhite);
    });
    Themed(skins, 2207, 2207, 24, 24, [](Canvas& c, CanvasColor) {  // zoom out
        Line(c, 5, 12, 19, 12, 3, kWhite);
    });
    Themed(skins, 10010, 10010, 32, 32, [](Canvas& c, CanvasColor g) {  // full window
        c.StrokePath(RoundBox(4, 4, 24, 24, 2), g, 2, true);
    });
    Themed(skins, 10011, 10011, 32, 32, [](Canvas& c, CanvasColor g) {  // split vertically
        c.StrokePath(RoundBox(4, 4, 10, 24, 2), g, 2, true);
        c.StrokePath(RoundBox(18, 4, 10, 24, 2), g, 2, true);
    });
    Themed(skins, 10012, 10012, 32, 32, [](Canvas& c, CanvasColor g) {  // split horizontally
        c.StrokePath(RoundBox(4, 4, 24, 10, 2), g, 2, true);
        c.StrokePath(RoundBox(4, 18, 24, 10, 2), g, 2, true);
    });
    Themed(skins, 10018, 11018, 24, 24, [](Canvas& c, CanvasColor g) {  // save
        c.StrokePath(RoundBox(3, 3, 18, 18, 2), g, 2, true);
        c.FillRect(7, 3, 17, 9, g);
        c.FillRect(7, 14, 17, 21, g);
    });
    Themed(skins, 10020, 11020, 24, 24, [](Canvas& c, CanvasColor g) {  // manage presets
        for (int i = 0; i < 3; ++i) {
            const float y = 6.0f + 6.0f * static_cast<float>(i);
            Disc(c, 5, y, 2, g);
            Line(c, 10, y, 21, y, 2, g);
        }
    });
    Themed(skins, 10024, 11024, 32, 32, [](Canvas& c, CanvasColor g) {  // previous
        Polyline(c, {{19, 7}, {10, 16}, {19, 25}}, 3.5f, g);
    });
    Themed(skins, 10025, 11025, 32, 32, [](Canvas& c, CanvasColor g) {  // next
        Polyline(c, {{13, 7}, {22, 16}, {13, 25}}, 3.5f, g);
    });
    Themed(skins, 202, 202, 42, 42, [](Canvas& c, CanvasColor g) {  // bracketing: a series
        for (int i = 0; i < 3; ++i) {
            // The frames start at 3, 11 and 19 on both axes; the last ends at 39 across and 35
            // down, inside the 42 pixel image. They are stroked and not filled, so the earlier
            // outlines show through the later ones.
            const float o = 3.0f + 8.0f * static_cast<float>(i);
            c.StrokePath(RoundBox(o, o, 20, 16, 2), g, 1.5f, true);
        }
        Line(c, 23, 27, 35, 27, 1.5f, g);  // the last frame's picture: a horizon
        Disc(c, 28, 23, 1.5f, g);
    });
    Themed(skins, 203, 10203, 150, 30, [](Canvas& c, CanvasColor g) {  // maker's mark
        Ring(c, 15, 15, 10, 2, g);
        CanvasPath arc;
        // Starting at 45 degrees and sweeping 270 ends at 315, which leaves a quarter open on the
        // right. The box's centre is 15, 15, the same as the ring's.
        arc.ArcTo(10, 10, 10, 10, 45, 270);
        c.StrokePath(arc, g, 2, true);
        Line(c, 34, 15, 144, 15, 2, g);
    });
    Themed(skins, 10101, 11101, 16, 16, [](Canvas& c, CanvasColor g) {  // marker
        Ring(c, 8, 8, 6, 1.5f, g);
        Disc(c, 8, 8, 2.5f, g);
    });
    return skins;
}

// Cursors: black outlines filled white, as monochrome cursors are, 32 x 32.
constexpr CanvasColor kInk{0, 0, 0};
constexpr CanvasColor kPaper{255, 255, 255};

// Fill comes before stroke; the other way round the white would cover the part of the outline that
// lies inside the shape.
void Outlined(Canvas& c, const CanvasPath& shape) {
    c.FillPath(shape, kPaper, true);
    c.StrokePath(shape, kInk, 1.5f, true);
}

void PaintHand(Canvas& c, bool closed) {
    const float fingerTop = closed ? 11.0f : 5.0f;
    for (int i = 0; i < 4; ++i)
        Outlined(c,
                 RoundBox(8.0f + 4.0f * static_cast<float>(i), fingerTop, 4, 18.0f - fingerTop, 2));
    CanvasPath thumb;
    thumb.MoveTo(8, 18);
    thumb.LineTo(3, 13);
    thumb.LineTo(5, 11);
    thumb.LineTo(10, 16);
    thumb.Close();
    Outlined(c, thumb);
    // The palm goes last so that its white covers the lower ends of the fingers and the root of
    // the thumb, from 14 down; drawn earlier, it would be crossed by their outlines.
    Outlined(c, RoundBox(8, 14, 16, 13, 4));
}

// One finger reaches up to 2 while three folded ones start at height 10 beside it, at x 14, 18 and
// 22. The palm is again painted last to hide where they join.
void PaintPointingHand(Canvas& c) {
    Outlined(c, RoundBox(9, 2, 5, 16, 2.5f));
    for (int i = 0; i < 3; ++i)
        Outlined(c, RoundBox(14.0f + 4.0f * static_cast<float>(i), 10, 4, 8, 2));
    Outlined(c, RoundBox(8, 14, 18, 13, 4));
}

// sign picks the mark in the lens: above 0 a plus, below 0 a minus, 0 none. The handle is drawn
// first because it starts at 18, 18, about 8.5 from the centre and so inside the radius of 9; the
// disc and ring then cover that end.
void PaintMagnifier(Canvas& c, int sign) {
    Line(c, 18, 18, 28, 28, 4, kInk);
    Disc(c, 12, 12, 9, kPaper);
    Ring(c, 12, 12, 9, 2, kInk);
    if (sign != 0)
        Line(c, 8, 12, 16, 12, 2, kInk);
    if (sign > 0)
        Line(c, 12, 8, 12, 16, 2, kInk);
}

void PaintDoubleArrow(Canvas& c, bool horizontal) {
    CanvasPath arrow;
    // The outline is given for the horizontal arrow and is symmetric about 15.5 on both axes.
    // Swapping x and y therefore turns it upright about the same centre: the left tip 2, 15.5
    // becomes the top tip 15.5, 2.
    const std::vector<CanvasPointF> points{{2, 15.5f},  {9, 9},   {9, 13},  {22, 13}, {22, 9},
                                           {29, 15.5f}, {22, 22}, {22, 18}, {9, 18},  {9, 22}};
    arrow.MoveTo(horizontal ? points[0].x : points[0].y, horizontal ? points[0].y : points[0].x);
    for (size_t i = 1; i < points.size(); ++i)
        arrow.LineTo(horizontal ? points[i].x : points[i].y,
                     horizontal ? points[i].y : points[i].x);
    arrow.Close();
    Outlined(c, arrow);
}

void PaintPipette(Canvas& c) {
    CanvasPath stem;
    stem.MoveTo(2, 29);
    stem.LineTo(3, 25);
    stem.LineTo(17, 11);
    stem.LineTo(20, 14);
    stem.LineTo(6, 28);
    stem.Close();
    Outlined(c, stem);
    // The bulb and the collar are painted over the finished stem; the collar line runs through the
    // stem's two upper corners, 17, 11 and 20, 14, and hides that edge.
    Disc(c, 23, 8, 5.5f, kInk);
    Line(c, 15, 9, 22, 16, 3, kInk);
}

std::vector<Skin> AllCursors() {
    std::vector<Skin> cursors;
    auto add = [&](int id, std::function<void(Canvas&)> paint) {
        cursors.push_back({id, 32, 32, std::move(paint)});
    };
    add(128, PaintPointingHand);
    add(129, [](Canvas& c) { PaintHand(c, false); });
    add(130, [](Canvas& c) { PaintHand(c, true); });
    add(131, [](Canvas& c) { PaintHand(c, false); });
    add(132, [](Canvas& c) {
        Line(c, 15.5f, 2, 15.5f, 29, 1, kInk);
        Line(c, 2, 15.5f, 29, 15.5f, 1, kInk);
    });
    add(133, [](Canvas& c) { PaintMagnifier(c, 1); });
    add(134, [](Canvas& c) { PaintMagnifier(c, -1); });
    add(135, [](Canvas& c) {
        PaintHand(c, false);
        // The white disc reaches 1 beyond the ring's radius, so the lines of the hand do not show
        // through the sign.
        Disc(c, 24, 24, 7, kPaper);
        Ring(c, 24, 24, 6, 2, kRed);
        Line(c, 20, 28, 28, 20, 2, kRed);
    });
    add(136, [](Canvas& c) { PaintMagnifier(c, 0); });
    add(137, [](Canvas& c) { PaintDoubleArrow(c, true); });
    add(138, [](Canvas& c) { PaintDoubleArrow(c, false); });
    add(139, PaintPipette);
    add(140, [](Canvas& c) {
        PaintPipette(c);
        Line(c, 22, 25, 30, 25, 2, kInk);
        Line(c, 26, 21, 26, 29, 2, kInk);
    });
    add(141, [](Canvas& c) {
        PaintPipette(c);
        Disc(c, 26, 26, 4.5f, kInk);
        Disc(c, 26, 26, 2.5f, kPaper);
    });
    return cursors;
}

// Stops at the first image that cannot be saved and reports its path; files written before it stay
// in the folder.
bool Write(const std::vector<Skin>& images, const std::string& folder) {
    for (const Skin& skin : images) {
        auto canvas = Canvas::Create(skin.width, skin.height, qv::platform::CanvasFormat::kArgb32);
        skin.paint(*canvas);
        const std::string path = folder + "/" + std::to_string(skin.id) + ".png";
        if (!canvas->SavePng(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

// Exit codes: 2 for a wrong number of arguments, 1 when the widget application cannot be set up or
// an image cannot be written, 0 when both folders are done.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <skin folder> <cursor folder>\n", argv[0]);
        return 2;
    }
    if (!qv::platform::EnsureWidgetApplication())
        return 1;
    return Write(AllSkins(), argv[1]) && Write(AllCursors(), argv[2]) ? 0 : 1;
}
