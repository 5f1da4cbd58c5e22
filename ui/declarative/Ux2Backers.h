#pragma once
// The native controls behind the declarative elements. Each is made in its element's
// container when the element is added and belongs to that container; it keeps a plain
// pointer back to its element, which outlives it for as long as the dialog shows.

#include <cstdint>
#include <memory>

#include "ui/controls/CGenericButton.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/CPushButton.h"
#include "ui/declarative/CTextLabel.h"
#include "ui/declarative/Ux2Element.h"

namespace ux2 {

// A push button whose caption and tooltip are the text; a click runs the element's
// callback.
class Button::BackerButton : public CPushButton {
public:
    BackerButton(CGenericContainer* parent, const char16_t* text, Button* element);
    void OnClick(UiPoint point) override;
    void OnClick() override;

    Button* element;
};

// A check box drawn as one of two skin images, bound to an integer: checked while the
// integer holds the on value, and a click writes the on value or 0.
class Checkbox::BackerCheckbox : public CGenericButton {
public:
    static constexpr int32_t kOffImage = 10004;
    static constexpr int32_t kOnImage = 20004;
    static constexpr int32_t kImageSize = 28;

    BackerCheckbox(CGenericContainer* parent, int32_t* value, Checkbox* element);
    bool IsChecked() override;
    void OnClick(UiPoint point) override;
    void OnClick() override;
    void Paint(ControlDraw& draw) override;

    int32_t* value;
    int32_t onValue = 1;
    Checkbox* element;
};

// A single-line label; a click on it is passed to the control of the element it is linked
// to, while that element lives.
class Label::BackerLabel : public CTextLabel {
public:
    BackerLabel(CGenericContainer* parent, const char16_t* text, Label* element);
    bool IsMouseTarget() override;
    void OnLButtonUp(UiPoint point) override;

    Label* element;
    std::weak_ptr<Element> link;
};

// The windowless container a stack gets when it has a native container of its own.
class StackContainer : public CGenericContainer {
public:
    using CGenericContainer::CGenericContainer;
};

}  // namespace ux2
