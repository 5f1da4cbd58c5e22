/*
 * Turns a table of greys and the user's preferences into control colours, and paints button
 * frames, faces and round buttons with them. Theme 1 takes the silver greys, any other number the
 * black ones; brightness changes just the two text colours. The constructor and SetOwner copy the
 * preferences in, so drawing reads the copies. Colour methods write into the caller's variable and
 * return a pointer, so calls can be nested, and the button methods build their state colours from
 * such chains of lighter and darker steps.
 */
#include "ui/controls/ControlDraw.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "ui/controls/CControlApplication.h"
#include "ui/controls/CGenericControl.h"

// The row number is the colour's identity: ThemeColor4 reads row 4, so inserting or reordering
// rows recolours everything after that place.
const ControlDraw::ThemeRow ControlDraw::kThemeTable[kThemeRows] = {
    {0, 231},    // window background
    {231, 0},    // text (the Black theme scales it by the brightness)
    {0, 224},    // text shadow
    {144, 103},  // disabled text
    {224, 240},  // scroll bar base
    {135, 240},  //
    {80, 208},   // default button face; disabled frames
    {48, 192},   // button gradient, lower; group background
    {96, 224},   // button gradient, upper; group background
    {64, 160},   //
    {128, 224},  // checked-and-disabled faces; light frame line
    {16, 48},    // inner frame line
    {71, 71},    // dark frame line
};

namespace {

// Skin images with a Black and a Silver variant: (Black id, Silver id).
constexpr std::array<std::pair<int32_t, int32_t>, 18> kThemeImages{{
    {10001, 11001},
    {10002, 11002},
    {2108, 2208},
    {10023, 11023},
    {10003, 11003},
    {10004, 11004},
    {10005, 11005},
    {10006, 11006},
    {10007, 11007},
    {10008, 10008},
    {10009, 10009},
    {10012, 10012},
    {10018, 11018},
    {10020, 11020},
    {10024, 11024},
    {10025, 11025},
    {203, 10203},
    {10101, 11101},
}};
// Handled apart from the pairs because it ignores the theme: 15003 gives 11003 in both, whereas
// 11003 passed in directly becomes 10003 outside theme 1.
constexpr int32_t kFixedSilverImage = 15003;
constexpr int32_t kFixedSilverImageTarget = 11003;

constexpr int64_t kThemeKey = qv::FourCC("prTm");
constexpr int64_t kBrightnessKey = qv::FourCC("prBl");
constexpr int64_t kPreviewBackgroundKey = qv::FourCC("prPb");
constexpr int64_t kThumbnailBackgroundKey = qv::FourCC("prTb");

uint32_t Channel(uint32_t color, int shift) {
    return (color >> shift) & 0xFFu;
}

// Applies a function of one 8-bit channel to red, green and blue.
template <typename F>
uint32_t PerChannel(uint32_t color, F f) {
    return f(Channel(color, 0)) | f(Channel(color, 8)) << 8 | f(Channel(color, 16)) << 16;
}

// A preference's current value, 0 when the list does not hold the key.
int32_t PreferenceValue(const CValueList& list, int64_t key) {
    const CValue* value = list.Find(key);
    return value != nullptr ? value->GetValue(value->currentLevel) : 0;
}

// A 16-bit channel from a float product, truncated and kept in range.
uint32_t Truncate16(float v) {
    // The clamp has to come before the cast, since converting a negative or too large float to an
    // unsigned integer is undefined. A brightness of 200 gives the factor 1.25, and full white
    // then stops at 65535.
    return static_cast<uint32_t>(std::clamp(v, 0.0f, 65535.0f));
}

}  // namespace

ControlDraw::ControlDraw(CGenericControl* ownerControl) : owner(ownerControl) {
    LoadPreferences(ownerControl);
}

CGenericControl* ControlDraw::GetOwner() {
    return owner;
}

void ControlDraw::SetOwner(CGenericControl* ownerControl) {
    owner = ownerControl;
    LoadPreferences(ownerControl);
}

void ControlDraw::LoadPreferences(CGenericControl* ownerControl) {
    // Without an owner, an application or preferences the settings stay as they were, so clearing
    // the owner keeps the previous owner's look.
    if (ownerControl == nullptr)
        return;
    CControlApplication* application = ownerControl->GetApplication();
    const CValueList* preferences =
        application != nullptr ? application->GetPreferences() : nullptr;
    if (preferences == nullptr)
        return;
    SetColorTheme(PreferenceValue(*preferences, kThemeKey));
    SetBrightness(PreferenceValue(*preferences, kBrightnessKey));
    SetPreviewBackground(PreferenceValue(*preferences, kPreviewBackgroundKey));
    SetThumbnailBackground(PreferenceValue(*preferences, kThumbnailBackgroundKey));
}

uint32_t* ControlDraw::Grey16(uint32_t& out, uint32_t v) {
    return MakeColor(out, v, v, v);
}

uint32_t* ControlDraw::FullWhiteColor(uint32_t& out) {
    return Grey16(out, 65535);
}

uint32_t* ControlDraw::BrightTextColor(uint32_t& out) {
    if (colorTheme == 1)
        return WhiteColor(out);
    // Brightness 0 gives the factor 0.75, 100 gives 1 and -100 gives 0.5. At 0 the white level
    // falls from 65535 to 49151.
    const float factor = static_cast<float>(brightness) / 400.0f + 0.75f;
    return Grey16(out, Truncate16(factor * 65535.0f));
}

uint32_t* ControlDraw::TextColor(uint32_t& out) {
    if (colorTheme == 1)
        return GetThemeColor(out, 1);
    const float factor = static_cast<float>(brightness) / 400.0f + 0.75f;
    // The same factor as for bright text, applied to the table grey: 231 becomes 59136 in 16 bits,
    // and 44352 at brightness 0.
    return Grey16(out, Truncate16(static_cast<float>(kThemeTable[1].black * 256u) * factor));
}

uint32_t* ControlDraw::DisabledTextColor(uint32_t& out) {
    return GetThemeColor(out, 3);
}

uint32_t* ControlDraw::WindowColor(uint32_t& out) {
    return GetThemeColor(out, 0);
}

uint32_t* ControlDraw::TextShadowColor(uint32_t& out) {
    return GetThemeColor(out, 2);
}

uint32_t* ControlDraw::ThemeColor4(uint32_t& out) {
    return GetThemeColor(out, 4);
}

uint32_t* ControlDraw::ThemeColor5(uint32_t& out) {
    return GetThemeColor(out, 5);
}

uint32_t* ControlDraw::PreviewBackgroundColor(uint32_t& out) {
    return Grey16(out, Truncate16(static_cast<float>(previewBackground) * 65535.0f / 100.0f));
}

uint32_t* ControlDraw::ThumbnailBackgroundColor(uint32_t& out) {
    return Grey16(out, Truncate16(static_cast<float>(thumbnailBackground) * 65535.0f / 100.0f));
}

uint32_t* ControlDraw::ThemeColor10(uint32_t& out) {
    return GetThemeColor(out, 10);
}

uint32_t* ControlDraw::ThemeColor9(uint32_t& out) {
    return GetThemeColor(out, 9);
}

uint32_t* ControlDraw::ThemeColor6(uint32_t& out) {
    return GetThemeColor(out, 6);
}

uint32_t* ControlDraw::ThemeColor7(uint32_t& out) {
    return GetThemeColor(out, 7);
}

uint32_t* ControlDraw::ThemeColor8(uint32_t& out) {
    return GetThemeColor(out, 8);
}

uint32_t* ControlDraw::ThemeColor11(uint32_t& out) {
    return GetThemeColor(out, 11);
}

uint32_t* ControlDraw::ThemeColor12(uint32_t& out) {
    return GetThemeColor(out, 12);
}

uint32_t* ControlDraw::DarkenColor(uint32_t& out, uint32_t color) {
    // (c - 16) * 7/8 in 16-bit steps, 0 below 16.
    out = PerChannel(color, [](uint32_t c) {
        // Signed until the clamp: channel 10 gives -1344, which would wrap to a huge number if
        // unsigned. Channel 128 gives 25088, which is 98 after the shift.
        const int32_t v = 224 * static_cast<int32_t>(c) - 3584;
        return static_cast<uint32_t>(std::max(v, 0)) >> 8;
    });
    return &out;
}

// Black becomes 14, so repeated steps brighten even a black base. It does not undo DarkenColor:
// 128 darkens to 98, which lightens to 124. The colour is passed by value, so out may be the
// variable it was read from, as in LightenColor(edge, edge).
uint32_t* ControlDraw::LightenColor(uint32_t& out, uint32_t color) {
    // c * 9/8 + 14 in 16-bit steps, 255 from 215 on.
    out = PerChannel(color, [](uint32_t c) { return std::min(288u * c + 3584u, 65535u) >> 8; });
    return &out;
}

// t is the share of a: 1 gives a and 0 gives b. Channels 200 and 100 at t 0.25 give 12800 + 19200
// = 32000, which is 125 after the shift. A t outside 0 to 1 extrapolates until the clamp stops it.
uint32_t* ControlDraw::BlendColor(uint32_t& out, uint32_t a, uint32_t b, float t) {
    out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float v = 256.0f * static_cast<float>(Channel(a, shift)) * t +
                        256.0f * static_cast<float>(Channel(b, shift)) * (1.0f - t);
        out |= (Truncate16(v) >> 8) << shift;
    }
    return &out;
}

// The float forms cut the diameter towards zero, 5.9 to 5, and leave the drawing to the integer
// forms.
void ControlDraw::DrawRoundRectF(const UiRectF& r, uint32_t color, float diameter) {
    DrawRoundRect(TruncateRect(r), color, static_cast<int32_t>(diameter));
}

void ControlDraw::DrawRoundShapeF(const UiRectF& r, uint32_t color, float diameter, int32_t shape) {
    DrawRoundShape(TruncateRect(r), color, static_cast<int32_t>(diameter), shape);
}

void ControlDraw::FillRoundRectF(const UiRectF& r, uint32_t color, float diameter, bool glow) {
    FillRoundRect(TruncateRect(r), color, static_cast<int32_t>(diameter), glow);
}

void ControlDraw::FillRoundShapeF(const UiRectF& r, uint32_t color, int32_t shape, float diameter,
                                  bool flag) {
    FillRoundShape(TruncateRect(r), color, shape, static_cast<int32_t>(diameter), flag);
}

uint32_t* ControlDraw::GetThemeColor(uint32_t& out, int32_t row) {
    // The cast turns a negative row into a large number, so one comparison rejects both ends of
    // the range.
    if (static_cast<uint32_t>(row) >= kThemeRows)
        return DefaultColor(out);
    const uint32_t grey = colorTheme == 1 ? kThemeTable[row].silver : kThemeTable[row].black;
    // Multiplying by 256 puts the grey in the high byte of the 16-bit channel: 231 becomes 59136.
    return Grey16(out, grey * 256u);
}

int32_t ControlDraw::GetThemeImageId(int32_t imageId) {
    // Either id of a pair matches, so an id that was already mapped can be passed again, also
    // after a theme change. Ids found nowhere come back unchanged.
    for (const auto& [black, silver] : kThemeImages) {
        if (imageId == black || imageId == silver)
            return colorTheme == 1 ? silver : black;
    }
    return imageId == kFixedSilverImage ? kFixedSilverImageTarget : imageId;
}

// r is changed for the caller: it comes back one pixel smaller at the right and bottom, also when
// no outer line was drawn for lack of an owner.
void ControlDraw::DrawButtonFrame(UiRect& r, bool custom, bool light, const uint32_t* color) {
    uint32_t line = 0;
    if (custom) {
        if (color != nullptr)
            light ? LightenColor(line, *color) : DarkenColor(line, *color);
        else
            light ? ThemeColor10(line) : ThemeColor12(line);
        DrawRect(r, line);
    } else if (owner != nullptr) {
        DrawRect(r, *owner->GetBackgroundColor(line, *this));
    }
    // The second rectangle keeps the left and top edges and covers the first line there, so the
    // outer colour remains along the right and bottom.
    r.right -= 1;
    r.bottom -= 1;
    uint32_t inner = 0;
    if (light && color != nullptr) {
        uint32_t once = 0;
        DarkenColor(inner, *DarkenColor(once, *color));
    } else {
        ThemeColor11(inner);
        // Just the plain frame, neither light nor custom, gets the softer inner line: grey 16
        // becomes 32, and 48 becomes 68.
        if (!light && !custom)
            LightenColor(inner, inner);
    }
    DrawRect(r, inner);
}

void ControlDraw::DrawButtonFace(const UiRect& r, bool enabled, bool hot, bool pressed,
                                 bool checked, bool focused, const uint32_t* baseColor,
                                 int32_t style, const uint32_t* focusColor) {
    uint32_t scratch = 0;
    // Style 2 has its own look at rest; once checked or pressed it takes the common path below.
    // The enabled and focused flags play no part in this branch.
    if (style == 2 && !checked && !pressed) {
        uint32_t base = 0;
        if (baseColor != nullptr)
            base = *baseColor;
        else
            ThemeColor6(base);
        FillRect(r, base);
        uint32_t edge = 0;
        LightenColor(edge, base);
        if (hot)
            LightenColor(edge, edge);
        const UiRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        GradientFill(inner, *LightenColor(scratch, base), base, true);
        DrawRect(r, edge);
        return;
    }
    // The frame's own colours: the base colour's when one is given, the theme's otherwise.
    UiRect face = r;
    DrawButtonFrame(face, baseColor != nullptr, false, baseColor);
    // A button from 0 to 20 leaves the frame as 0 to 19, and this inset makes the face 1 to 18.
    face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};

    uint32_t upper = 0, lower = 0;
    ThemeColor8(upper);
    ThemeColor7(lower);
    if (enabled) {
        if (pressed && checked) {
            // Assigning through the returned pointer sets both ends of the gradient to one colour,
            // so a pressed face is flat.
            lower = *ThemeColor8(upper);
        } else if (pressed) {
            lower = *ThemeColor6(upper);
        } else if (checked) {
            // Two lighter steps above row 8, then a third for the lower end, so a checked face
            // brightens downwards: from grey 96 the upper end is 151 and the lower 183. scratch
            // can be source and target because each step receives a copied value.
            LightenColor(upper, *LightenColor(scratch, *ThemeColor8(scratch)));
            LightenColor(lower, upper);
        }
        // Must follow the state colours, which would overwrite it. Just the upper end changes, so
        // a hot pressed face is no longer flat, and the edge drawn in that colour brightens too.
        if (hot)
            LightenColor(upper, upper);
    } else {
        lower = checked ? *ThemeColor10(upper) : *ThemeColor6(upper);
    }
    if (pressed || checked) {
        // The line stays visible at the left and top once the face moves in by one pixel there,
        // which makes the button look sunken.
        DrawRect(face, *ThemeColor6(scratch));
        face.left += 1;
        face.top += 1;
    }
    GradientFill(face, upper, lower, true);
    DrawRect(face, upper);
    if (enabled && focused && !pressed && !checked)
        DrawRect(face, focusColor != nullptr ? *focusColor : *TextColor(scratch));
}

void ControlDraw::DrawRoundButton(const UiRect& r, std::vector<float>& tickFractions, bool glow,
                                  bool enabled, bool hot, bool pressed, bool checked, bool focused,
                                  int32_t shape, int32_t cornerShape, const uint32_t* baseColor,
                                  const uint32_t* textColor) {
    uint32_t scratch = 0;
    // scratch serves several lookups in turn, so each result is copied out before the next call
    // overwrites it.
    uint32_t base = baseColor != nullptr ? *baseColor : *ThemeColor6(scratch);
    uint32_t textC = textColor != nullptr ? *textColor : *TextColor(scratch);
    uint32_t line = 0;
    LightenColor(line, *ThemeColor8(scratch));
    uint32_t fill = base;
    if (enabled) {
        if (checked) {
            if (pressed) {
                ThemeColor8(line);
            } else {
                LightenColor(line, *LightenColor(scratch, *ThemeColor8(scratch)));
                if (shape == 3)
                    fill = textC;
            }
        } else if (pressed) {
            LightenColor(line, *ThemeColor6(scratch));
        }
        // Comes after the pressed and checked choices, so the hot outline replaces theirs. The
        // fill changes just for shape 4 with a text colour passed in; the default text colour does
        // not count.
        if (hot) {
            if (shape == 4 && textColor != nullptr)
                fill = textC;
            LightenColor(line, *TextColor(scratch));
        }
    } else {
        DarkenColor(fill, checked ? *ThemeColor10(scratch) : *ThemeColor6(scratch));
    }

    auto outline = [&](uint32_t color) {
        if (shape == 3)
            DrawEllipse(r, color);
        else if (cornerShape == 0)
            DrawRoundRect(r, color, 2);
        else
            DrawRoundShape(r, color, -1, cornerShape);
    };
    if (shape == 3)
        FillEllipse(r, fill, glow, false);
    else if (cornerShape == 0)
        FillRoundRect(r, fill, 2, glow);
    outline(line);
    if (enabled && focused && !pressed && !checked) {
        // line keeps the focus colour after this, so the ticks below are drawn in it as well.
        line = textC;
        outline(line);
    }
    for (const float f : tickFractions) {
        // A fraction of the width, cut to a whole pixel: from 10 to 110, 0.25 gives x 35.
        const auto x = static_cast<int32_t>(static_cast<float>(r.left) +
                                            static_cast<float>(r.right - r.left) * f);
        DrawLine({x, r.top}, {x, r.bottom - 1}, line);
    }
    // Drawing uses the list up: the caller's fractions are gone and must be filled in again before
    // the next call.
    tickFractions.clear();
}

void ControlDraw::GetButtonColors(uint32_t& fill, uint32_t& line, bool enabled, bool hot,
                                  bool pressed, bool checked, bool focused, bool hotUsesText,
                                  const uint32_t* baseColor, int32_t shape,
                                  const uint32_t* textColor) {
    uint32_t scratch = 0;
    // Both inputs are copied before fill and line are written, so either pointer may refer to one
    // of the output variables.
    const uint32_t base = baseColor != nullptr ? *baseColor : *ThemeColor6(scratch);
    const uint32_t textC = textColor != nullptr ? *textColor : *TextColor(scratch);
    fill = base;
    LightenColor(line, *ThemeColor8(scratch));
    // Shapes other than 3 and 4 keep the resting colours whatever their state.
    if (shape != 3 && shape != 4)
        return;
    // Disabled wins over hot, pressed and focused. The fill is the darkened form of the line's own
    // colour, so the outline stays visible: grey 80 goes with a fill of 56.
    if (!enabled) {
        if (checked) {
            DarkenColor(fill, *ThemeColor10(scratch));
            ThemeColor10(line);
        } else {
            DarkenColor(fill, *ThemeColor6(scratch));
            ThemeColor6(line);
        }
        return;
    }
    if (shape == 4) {
        if (hot) {
            if (hotUsesText)
                fill = textC;
            LightenColor(line, textC);
        }
        // A pressed or checked line replaces the hot one, and focus shows just when neither
        // applies; the hot fill survives all of them.
        if (pressed && checked)
            ThemeColor8(line);
        else if (pressed)
            LightenColor(line, *ThemeColor6(scratch));
        else if (checked)
            LightenColor(line, *LightenColor(scratch, *ThemeColor8(scratch)));
        else if (focused)
            line = textC;
        return;
    }
    if (hot)
        LightenColor(line, textC);
    if (pressed && checked) {
        DarkenColor(fill, textC);
        LightenColor(line, fill);
    } else if (pressed) {
        LightenColor(fill, base);
        LightenColor(line, fill);
    } else if (checked) {
        fill = textC;
        // Two darker steps set the outline off from the text-coloured fill: 231 becomes 188, then
        // 150.
        DarkenColor(line, *DarkenColor(scratch, textC));
    } else if (focused) {
        fill = textC;
    }
}
