/*
 * Connects native controls with the elements behind them. A button runs its element's callback, a
 * check box reads, writes and paints a bound integer, and a label hands its click to the control
 * of a linked element. For the button and the check box, the OnClick with a point ends in the one
 * without, so a click passed on by a label does the same as a direct one.
 */
#include "ui/declarative/Ux2Backers.h"

#include "ui/controls/ControlDraw.h"

namespace ux2 {

Button::BackerButton::BackerButton(CGenericContainer* parent, const char16_t* text, Button* element)
    : CPushButton(parent, text), element(element) {
    SetTooltipText(text);
    SetFaceStyle(4);
    SetCaptionColor(kNoColor);
}

void Button::BackerButton::OnClick(UiPoint) {
    OnClick();
}

void Button::BackerButton::OnClick() {
    if (element != nullptr && element->click)
        element->click();
}

Checkbox::BackerCheckbox::BackerCheckbox(CGenericContainer* parent, int32_t* value,
                                         Checkbox* element)
    : CGenericButton(parent, u""), value(value), element(element) {
    SetImage(kOffImage);
    SetImagePosition(3);
    SetImageMargin(2);
    SetFaceStyle(4);
    SetWidth(kImageSize);
    SetHeight(kImageSize);
}

// Only onValue counts as checked: with onValue 1 a stored 2 shows as cleared, and the next click
// writes 1.
bool Checkbox::BackerCheckbox::IsChecked() {
    return value != nullptr && *value == onValue;
}

void Checkbox::BackerCheckbox::OnClick(UiPoint) {
    OnClick();
}

void Checkbox::BackerCheckbox::OnClick() {
    if (value == nullptr)
        return;
    *value = IsChecked() ? 0 : onValue;
    Redraw(true, false);
}

void Checkbox::BackerCheckbox::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect paint;
    GetPaintRect(paint);
    uint32_t background = 0;
    draw.FillRect(paint, *GetBackgroundColor(background, draw));
    // The image at its own size, centred vertically at the left of the box.
    const int32_t top = (paint.top + paint.bottom - kImageSize) / 2;
    // With a paint area from 0 to 40, top is (0 + 40 - 28) / 2 = 6 and the image ends at 34.
    const UiRect image{paint.left, top, paint.left + kImageSize, top + kImageSize};
    draw.DrawResourceImage(image, IsChecked() ? kOnImage : kOffImage, 0);
    draw.EndDraw();
}

Label::BackerLabel::BackerLabel(CGenericContainer* parent, const char16_t* text, Label* element)
    : CTextLabel(parent, text), element(element) {
    SetMultiLine(false);
}

bool Label::BackerLabel::IsMouseTarget() {
    return !link.expired();
}

void Label::BackerLabel::OnLButtonUp(UiPoint point) {
    // The lock keeps the linked element alive until its click has run.
    const std::shared_ptr<Element> linked = link.lock();
    if (!linked)
        return;
    UiRect paint;
    GetPaintRect(paint);
    if (point.x < paint.left || point.x >= paint.right || point.y < paint.top ||
        point.y >= paint.bottom)
        return;
    if (CGenericControl* control = linked->GetControl())
        control->OnClick();
}

}  // namespace ux2
