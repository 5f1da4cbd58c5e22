#pragma once
// The element kinds that become one control each: what the binder hands the control (texts,
// bound values, callbacks). A slider element also debounces its control's changes: a burst
// of changes gives one change callback, the slider's delay after the last change, with the
// last value.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CTimer.h"
#include "ui/declarative/UxElement.h"

class CValue;
class CValueDropDownBox;

namespace ux {

class label : public element {
public:
    int32_t kind() const override { return kLabel; }
};

class static_box : public element {
public:
    int32_t kind() const override { return kStaticBox; }
    int32_t image = 0;  // skin image resource id; 0 none
};

class button : public element {
public:
    int32_t kind() const override { return kButton; }
    button& on_click(std::function<void()> callback);
    std::function<void()> click() const { return click_; }

    std::optional<int32_t> text_color;
    bool image_button = false;
    int32_t image = 0;

private:
    std::function<void()> click_;
};

class checkbox : public element {
public:
    int32_t kind() const override { return kCheckbox; }
    // The integer the control edits: the bound one, else the element's own.
    int32_t* target() { return bound != nullptr ? bound : &own; }

    int32_t* bound = nullptr;
    int32_t own = 0;
    std::function<void(int)> changed;
    std::optional<std::u16string> off_text;
};

class radio_button : public checkbox {
public:
    int32_t kind() const override { return kRadioButton; }
    int32_t on_value = 1;
};

class slider : public button, public value {
public:
    static constexpr int32_t kDefaultDelay = 100;

    int32_t kind() const override { return kSlider; }
    // The function the control calls with every new value: it restarts the slider's timer,
    // which then calls changed once with the last value.
    std::function<void(int)> onValueChanged();

    bool percent = false;
    bool integer_bound = false;
    int32_t own = 0;  // the bound variable of an integer-bound slider
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t step = 1;
    int32_t style = 1;
    std::function<void(int)> changed;
    int32_t delay = kDefaultDelay;  // milliseconds

private:
    void startValueChangedTimer(int value);

    qv::util::CTimer timer;
};

class generic_slider : public element {
public:
    int32_t kind() const override { return kGenericSlider; }
    CValue* parameter = nullptr;
    std::function<void(int)> changed;
};

class edit_box : public element {
public:
    int32_t kind() const override { return kEditBox; }
    CValue* parameter = nullptr;
    std::function<void(int)> changed;
};

// Writes the text shown for an item index of a drop-down.
class item_text_provider {
public:
    virtual ~item_text_provider() = default;
    virtual void item_text(int32_t index, std::u16string& out) = 0;
};

class drop_down : public element {
public:
    int32_t kind() const override { return kDropDown; }
    std::vector<std::pair<std::u16string, int32_t>> items;
    CValue* parameter = nullptr;
    CValueDropDownBox* list_box = nullptr;  // a custom list; not owned
    std::function<int()> get_value;
    std::function<void(int)> set_value;
    item_text_provider* item_texts = nullptr;  // not owned
};

class scroll_view : public element {
public:
    int32_t kind() const override { return kScrollView; }
    // The one child, owned.
    std::unique_ptr<element> child;
};

}  // namespace ux
