/*
 * Draws an owner-drawn button and turns pointer events into repaints, clicks and repeated presses.
 * The pointer handlers ask for a redraw, and lastVisualState lets moves that change no state flag
 * skip it. Paint fills the background, works out the face rectangle and, for a visible button,
 * hands it to PaintFace and PaintCaption. Both read the state again through the virtual getters,
 * so a derived button changes its look by overriding those. A release inside the button reaches
 * OnClick, which delivers the command.
 */
#include "ui/controls/CGenericButton.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "ui/controls/ControlDraw.h"

namespace {

// The caption in upper case, character by character.
std::u16string UpperCase(const std::u16string& text) {
    // Each UTF-16 unit gives exactly one unit, so the length stays the same and a letter whose
    // capital form is two letters is not expanded. The mapping follows the C library's current
    // locale.
    std::u16string upper = text;
    for (char16_t& c : upper)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return upper;
}

UiRect Shrunk(const UiRect& r, int32_t by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

}  // namespace

CGenericButton::CGenericButton(CGenericContainer* parent, const char16_t* caption)
    : CGenericControl(parent, caption), repeatTimer(this) {
    SetTooltipText(caption);
}

CGenericButton::~CGenericButton() {
    // Stops the timer before the members are destroyed, so that no tick calls OnRepeat on a button
    // that is going away.
    repeatTimer.End();
}

const NativeWindowClassInfo* CGenericButton::NativeWindowClass() {
    return &kOwnerDrawnButtonClass;
}

int32_t CGenericButton::VisualState() {
    // The flags are separate bits and add up: enabled, pressed and highlighted give 1 + 8 + 16 =
    // 25. The starting value 0xFFFF of lastVisualState matches no such sum, so the first
    // comparison against it redraws.
    return (IsEnabled() ? kStateEnabled : 0) | (IsChecked() ? kStateChecked : 0) |
           (IsPressed() ? kStatePressed : 0) | (IsHighlighted() ? kStateHighlighted : 0);
}

void CGenericButton::RedrawOnStateChange() {
    const int32_t state = VisualState();
    if (state != lastVisualState)
        Redraw(true, false);
    lastVisualState = state;
}

void CGenericButton::OnMouseMove(UiPoint) {
    RedrawOnStateChange();
}

void CGenericButton::OnMouseDrag(UiPoint) {
    RedrawOnStateChange();
}

void CGenericButton::OnLButtonDown(UiPoint) {
    Redraw(true, false);
    if (autoRepeat)
        repeatTimer.Begin();
}

void CGenericButton::OnLButtonUp(UiPoint point) {
    UiRect paint;
    GetPaintRect(paint);
    Redraw(true, false);
    lastVisualState = VisualState();
    // The test uses the whole paint rectangle, not the smaller face, and counts its right and
    // bottom edges as inside. A release elsewhere repaints but does not click.
    if (paint.left <= point.x && point.x <= paint.right && paint.top <= point.y &&
        point.y <= paint.bottom)
        OnClick(point);
    if (autoRepeat)
        repeatTimer.End();
}

void CGenericButton::OnMouseLeave() {
    Redraw(true, false);
    lastVisualState = VisualState();
}

void CGenericButton::OnMouseEnter() {
    Redraw(true, false);
    lastVisualState = VisualState();
}

void CGenericButton::OnClick(UiPoint point) {
    // With command id 0 nothing is delivered. The point travels in one value, y in the upper 32
    // bits and x in the lower; x goes through uint32_t because the sign bits of a negative x would
    // otherwise overwrite y.
    if (GetCommandId() != 0)
        HandleAction(this, (static_cast<intptr_t>(point.y) << 32) | static_cast<uint32_t>(point.x),
                     GetCommandId());
}

void CGenericButton::OnRepeat() {
    if (!IsEnabled()) {
        repeatTimer.End();
        return;
    }
    // A tick carries no pointer position, so an override of OnLButtonDown gets a default point
    // here and must not rely on it while auto-repeat is on.
    OnLButtonDown({});
}

void CGenericButton::RefreshDisplay() {
    Redraw(true, false);
}

bool CGenericButton::IsMouseTarget() {
    return true;
}

bool CGenericButton::IsPressed() {
    return IsCaptured();
}

bool CGenericButton::IsChecked() {
    return false;
}

uint32_t* CGenericButton::GetFocusColor(uint32_t& out, ControlDraw& draw) {
    return draw.TextColor(out);
}

bool CGenericButton::IsEmphasized() {
    return HasFocus();
}

UiRect CGenericButton::FaceRect() {
    UiRect paint;
    GetPaintRect(paint);
    UiRect face = paint;
    if (GetWidth() > 0 && GetHeight() > 0) {
        // A button 60 wide in a paint rectangle from 0 to 100 gets left = (0 + 100 - 60) / 2 = 20
        // and right = 80, before the content inset is taken off.
        face.left = (paint.left + paint.right - GetWidth()) / 2;
        face.top = (paint.top + paint.bottom - GetHeight()) / 2;
        face.right = face.left + GetWidth();
        face.bottom = face.top + GetHeight();
    }
    return Shrunk(face, GetContentInset());
}

void CGenericButton::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    uint32_t background = 0;
    draw.FillRect(paint, *GetBackgroundColor(background, draw));
    const UiRect face = FaceRect();
    if (IsVisible()) {
        PaintFace(draw, face, IsEnabled(), nullptr);
        PaintCaption(draw, face);
    }
    draw.EndDraw();
}

void CGenericButton::PaintFace(ControlDraw& draw, const UiRect& rect, bool,
                               const std::vector<float>* stops) {
    draw.BeginDraw();
    // The state comes from the getters and not from the unnamed bool parameter, so a caller cannot
    // force another look by passing a different value.
    const bool enabled = IsEnabled();
    const bool hot = IsHighlighted();
    const bool pressed = IsPressed();
    const bool checked = IsChecked();
    const bool focused = HasFocus();
    uint32_t base = 0, bg = 0, line = 0, frame = 0, accent = 0, scratch = 0;
    draw.ThemeColor8(base);
    GetBackgroundColor(bg, draw);
    draw.LightenColor(line, base);
    GetFocusColor(frame, draw);
    const bool hasCaptionColor = captionColor != kNoColor;

    switch (faceStyle) {
        case 1:
            if (!hot && !pressed && !checked) {
                draw.FillRect(rect, bg);
                draw.DrawRect(rect, *draw.LightenColor(scratch, bg));
            } else {
                draw.DrawButtonFace(rect, enabled, hot, pressed, checked, focused, &bg, 0, nullptr);
            }
            break;
        case 3: {
            draw.TextColor(accent);
            if (enabled) {
                // The pair is tested first, since the checked branch alone would otherwise catch
                // it and hide the press.
                if (pressed && checked) {
                    draw.DarkenColor(bg, accent);
                    draw.LightenColor(line, bg);
                } else if (checked) {
                    bg = accent;
                    draw.DarkenColor(line, *draw.DarkenColor(scratch, accent));
                } else if (pressed) {
                    draw.LightenColor(bg, bg);
                    draw.LightenColor(line, bg);
                }
                if (focused)
                    line = accent;
                else if (hot)
                    draw.LightenColor(line, accent);
                // captionColor fills the face and replaces the fill chosen above, so a press shows
                // in the outline instead. PaintCaption writes a caption without an image in the
                // inverted colour.
                if (hasCaptionColor) {
                    bg = static_cast<uint32_t>(captionColor);
                    if (pressed)
                        draw.DarkenColor(line, *draw.DarkenColor(scratch, accent));
                }
            } else if (checked) {
                draw.ThemeColor10(line);
                draw.DarkenColor(bg, line);
            } else {
                draw.ThemeColor6(line);
                draw.DarkenColor(bg, line);
            }
            const UiRect oval{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
            draw.FillEllipse(oval, bg, false, false);
            draw.DrawEllipse(oval, line);
            break;
        }
        case 4: {
            draw.TextColor(accent);
            if (enabled) {
                if (hot && !GetText().empty()) {
                    if (checked && !pressed)
                        bg = accent;
                    else
                        draw.DarkenColor(bg, accent);
                }
                // Later tests override earlier ones: pressed or checked replaces the hover
                // outline, and the focus colour applies only when neither of them holds.
                if (hot)
                    draw.LightenColor(line, accent);
                if (pressed && checked)
                    line = base;
                else if (checked)
                    draw.DarkenColor(line, *draw.DarkenColor(scratch, accent));
                else if (pressed)
                    draw.LightenColor(line, *draw.ThemeColor6(scratch));
                if (!pressed && !checked && focused)
                    line = accent;
                if (hasCaptionColor) {
                    bg = static_cast<uint32_t>(captionColor);
                    if (pressed)
                        draw.DarkenColor(line, *draw.DarkenColor(scratch, accent));
                }
            } else {
                draw.ThemeColor6(line);
                draw.DarkenColor(bg, line);
            }
            const UiRect f{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
            const int32_t d = faceShape != 0 ? (f.bottom - f.top) / 2 - 1 : 2;
            const UiRectF inner{static_cast<float>(f.left) + 0.5f, static_cast<float>(f.top) + 0.5f,
                                static_cast<float>(f.right) - 0.5f,
                                static_cast<float>(f.bottom) - 0.5f};
            draw.FillRoundShapeF(inner, bg, faceShape, static_cast<float>(d), false);
            const UiRect g = TruncateRect(inner);
            draw.DrawRoundShape(g, line, d, faceShape);
            if (stops != nullptr && !stops->empty()) {
                // The first element counts itself too: {3, 0.25, 0.5} draws two lines, at a
                // quarter and at half of the width. The second bound keeps a count larger than the
                // list from reading past its end, and fractions of 0 or less are skipped.
                const auto count = static_cast<int32_t>(std::max((*stops)[0], 0.0f));
                for (int32_t i = 1; i < count && i < static_cast<int32_t>(stops->size()); ++i) {
                    if ((*stops)[i] <= 0.0f)
                        continue;
                    const auto x =
                        static_cast<int32_t>(static_cast<float>(g.left) +
                                             static_cast<float>(g.right - g.left) * (*stops)[i]);
                    draw.DrawLine({x, g.top}, {x, g.bottom - 1}, line);
                }
            }
            break;
        }
        default:
            // The standard face takes IsEmphasized instead of HasFocus, so a derived button can
            // look focused without holding the focus.
            draw.DrawButtonFace(rect, enabled, hot, pressed, checked, IsEmphasized(), &bg,
                                faceStyle, &frame);
            break;
    }
    draw.EndDraw();
}

void CGenericButton::PaintCaption(ControlDraw& draw, const UiRect& rect) {
    draw.BeginDraw();
    const bool enabled = IsEnabled();
    const bool hot = IsHighlighted();
    const bool pressed = IsPressed();
    const bool checked = IsChecked();
    // Through the getters: a derived button may show its images only in some states.
    int64_t img = GetImage();
    // A disabled button that has no image for that state keeps the normal one.
    if (!enabled && GetDisabledImage() > 0)
        img = GetDisabledImage();
    const int32_t font = GetFontKind();
    uint32_t color = 0, scratch = 0;
    if (enabled)
        draw.TextColor(color);
    else
        draw.DisabledTextColor(color);
    // On the raised faces (every style but the flat, oval and rounded ones) the theme's text
    // colour reads as little lighter than the disabled one: an enabled button's caption is
    // drawn a step lighter there, so that it reads as enabled.
    if (enabled && faceStyle != 1 && faceStyle != 3 && faceStyle != 4)
        draw.LightenColor(color, *draw.TextColor(scratch));
    const std::u16string& caption = GetText();
    const std::u16string shown = upperCase ? UpperCase(caption) : caption;
    const bool hasCaptionColor = captionColor != kNoColor;
    const uint32_t shadow = *draw.TextShadowColor(scratch);

    if (!caption.empty() && img > 0) {
        UiRect imageRect = rect;
        if (GetStyleValue() == 1) {
            if (imagePosition == 0)
                imageRect.left += 2;
            else if (imagePosition == 2)
                imageRect.right -= 2;
            else if (imagePosition == 1)
                imageRect.top += 2;
        }
        UiRect captionRect = rect;
        // At the left or right the image gets a square as wide as the face is high: with a height
        // of 24 and position 0 it spans 0 to 24 and the caption starts at 26. A position other
        // than 0, 1 and 2 leaves both rectangles whole, so the text is drawn over the image.
        if (imagePosition == 0) {
            imageRect.right = std::min(rect.right, imageRect.left + rect.Height());
            captionRect.left = imageRect.right + 2;
        } else if (imagePosition == 2) {
            imageRect.left = std::max(rect.left, imageRect.right - rect.Height());
            captionRect.right = imageRect.left - 2;
        } else if (imagePosition == 1) {
            imageRect.bottom = std::min(rect.bottom, imageRect.top + rect.Width());
            captionRect.top = imageRect.bottom + 2;
        }
        draw.DrawResourceImage(imageRect, static_cast<int32_t>(img), 0);
        if (enabled && checked && !pressed) {
            if (hasCaptionColor)
                color = static_cast<uint32_t>(captionColor) ^ 0xFFFFFFu;
            else
                draw.DefaultColor(color);
        }
        // Beside an image only style 4 shows the upper-case form; a caption alone uses it in every
        // style.
        const std::u16string& text = faceStyle == 4 ? shown : caption;
        draw.DrawText(text.c_str(), font, captionRect, color, GetStyleValue(), false, shadow, false,
                      0);
    } else if (!caption.empty()) {
        if (enabled) {
            uint32_t background = 0;
            GetBackgroundColor(background, draw);
            // The button's own face colour comes first, and the text is its inverse: 0x202020
            // gives 0xDFDFDF. Next, where PaintFace fills the face from the accent colour, the
            // text starts from the background colour to stand out.
            if (hasCaptionColor) {
                color = static_cast<uint32_t>(captionColor) ^ 0xFFFFFFu;
            } else if ((hot && faceStyle == 4) || (faceStyle == 3 && pressed && checked)) {
                color = background;
                if (hot)
                    draw.DarkenColor(color, background);
            } else if (checked && !pressed) {
                color = background ^ 0xFFFFFFu;
            }
        }
        UiRect captionRect = rect;
        captionRect.bottom -= 1;
        // A rounded face of height 26 gives x = 12, so the caption loses 10 pixels at each side
        // and stays off the rounded ends; shape 0 gives x = 2 and changes nothing. A height of 0
        // or 1 gives -1 and is skipped.
        const int32_t x = faceShape != 0 ? rect.Height() / 2 - 1 : 2;
        if (x > -1 && GetStyleValue() != 1) {
            captionRect.left += x - 2;
            captionRect.right -= x - 2;
        }
        draw.DrawText(shown.c_str(), font, captionRect, color, GetStyleValue(), false, shadow,
                      false, 0);
    } else if (img > 0) {
        draw.DrawResourceImage(Shrunk(rect, GetContentInset()), static_cast<int32_t>(img),
                               imageMargin);
    }
    draw.EndDraw();
}
