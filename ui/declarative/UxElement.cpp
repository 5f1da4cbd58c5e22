/*
 * Holds the state common to all elements: identity, size limits, text and font kind. The base
 * versions describe a leaf, which has no children to lay out and contains only itself. Layout
 * requests climb the parent links until an override handles them or the root is reached.
 */
#include "ui/declarative/UxElement.h"

namespace ux {

int64_t next_element_id() {
    static int64_t counter = 0;
    // Incremented before use, so 0 is never an element's id. The counter has no lock and relies on
    // elements being made on one thread.
    return ++counter;
}

element::element() : id_(next_element_id()) {}

element::~element() = default;

element& element::set_hidden(int32_t value) {
    hidden_ = value;
    return *this;
}

bool element::contains(const element& other) const {
    return other.id_ == id_;
}

// Goes through the virtual getters, not the fields, so a kind that computes its size is measured
// correctly here too.
float element::natural_along(uint8_t axis) const {
    return axis == kVertical ? natural_height() : natural_width();
}

float element::min_along(uint8_t axis) const {
    return axis == kVertical ? min_height() : min_width();
}

float element::max_along(uint8_t axis) const {
    return axis == kVertical ? max_height() : max_width();
}

layout_result element::Layout(float, float) {
    return {};
}

// The child is passed on unchanged, so an ancestor learns which element asked. Without a parent
// the request ends here.
void element::child_invalidated(element& child) {
    if (parent_ != nullptr)
        parent_->child_invalidated(child);
}

// Equal limits fix the size: size(50, 20) leaves a width range of 50 to 50. The natural size is
// not touched.
element& element::size(float w, float h) {
    min_size(w, h);
    return max_size(w, h);
}

element& element::min_size(float w, float h) {
    minWidth = w;
    minHeight = h;
    return *this;
}

element& element::max_size(float w, float h) {
    maxWidth = w;
    maxHeight = h;
    return *this;
}

element& element::min_width(float v) {
    minWidth = v;
    return *this;
}

element& element::min_height(float v) {
    minHeight = v;
    return *this;
}

element& element::max_width(float v) {
    maxWidth = v;
    return *this;
}

element& element::max_height(float v) {
    maxHeight = v;
    return *this;
}

element& element::aspect(float minimum, float maximum) {
    minAspect = minimum;
    maxAspect = maximum;
    return *this;
}

element& element::natural_size(float w, float h) {
    naturalWidth = w;
    naturalHeight = h;
    return *this;
}

element& element::text(const std::u16string& value) {
    if (&value != &text_)
        text_ = value;
    return *this;
}

element& element::font_kind(int32_t value) {
    fontKind_ = value;
    return *this;
}

}  // namespace ux
