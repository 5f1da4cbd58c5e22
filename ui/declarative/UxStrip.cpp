/*
 * Measures strips and divides their length among their children. The measuring methods combine the
 * children's values through SumAlong or a maximum, and nested strips answer the same calls
 * recursively. Layout then works in three passes: shares by minimum length, growth by remaining
 * room, and placement with the nested layouts. The order matters, since each pass reads the sizes
 * left by the one before, and clamp_to_constraints has the last word on each proposed size.
 */
#include "ui/declarative/UxStrip.h"

#include <algorithm>

#include "ui/declarative/CLayoutGroupUX.h"

namespace ux {

namespace {

// Rounds toward zero, so 7.9 becomes 7 and -7.9 becomes -7. The value must fit in an int32_t, as
// the cast is undefined otherwise.
float Trunc(float v) {
    return static_cast<float>(static_cast<int32_t>(v));
}

// The component of (w, h) along the axis, and a writable one.
float& Along(uint8_t axis, float& w, float& h) {
    return axis == kVertical ? h : w;
}

}  // namespace

void clamp_to_constraints(const element& e, float& w, float& h) {
    auto limit = [](float v, float low, float high) {
        // With low 50 and high 30, a value of 40 becomes 50 but 80 stays 80: crossed limits drop
        // the maximum altogether.
        if (high < low)
            return std::max(low, v);
        return v > high ? high : v < low ? low : v;
    };
    w = limit(w, e.min_width(), e.max_width());
    h = limit(h, e.min_height(), e.max_height());
    const float ratio = w / h;
    // Too narrow a shape loses height first. With 100 x 100 and a minimum aspect of 2, h becomes
    // 50 and w stays 100; if the minimum height is 80, h stops at 80 and w grows to 160, even past
    // its maximum.
    if (ratio < e.min_aspect()) {
        h = std::max(e.min_height(), w / e.min_aspect());
        w = h * e.min_aspect();
    } else if (ratio > e.max_aspect()) {
        w = std::max(e.min_width(), h * e.max_aspect());
        h = w / e.max_aspect();
    }
}

// Two children of 50 and 70 with a spacing of 10 give 120 + 3 * 10 = 150.
float strip::sum_natural() const {
    return SumAlong(Axis(), &element::natural_along) +
           static_cast<float>(child_count() + 1) * spacing_;
}

float strip::sum_min() const {
    return SumAlong(Axis(), &element::min_along) + static_cast<float>(child_count() + 1) * spacing_;
}

// Gives 0 for a strip without children; the cross margins are not included.
float strip::max_natural_across() const {
    float largest = 0;
    for (const auto& [index, child] : children())
        largest = std::max(largest, child->natural_along(CrossAxis()));
    return largest;
}

float strip::max_min_across() const {
    float largest = 0;
    for (const auto& [index, child] : children())
        largest = std::max(largest, child->min_along(CrossAxis()));
    return largest;
}

float strip::natural_width() const {
    return orientation() == 1 ? max_natural_across() : sum_natural();
}

float strip::natural_height() const {
    return orientation() == 1 ? sum_natural() : max_natural_across();
}

float strip::min_width() const {
    return orientation() == 1 ? max_min_across() : sum_min();
}

float strip::min_height() const {
    return orientation() == 1 ? sum_min() : max_min_across();
}

// The two ways of asking differ along the strip's own axis: a vertical strip whose children
// measure 50 and 70 answers 120 here, while natural_height() adds the spacings.
float strip::natural_along(uint8_t axis) const {
    return axis == Axis()      ? SumAlong(axis, &element::natural_along)
           : axis == kVertical ? natural_height()
                               : natural_width();
}

float strip::min_along(uint8_t axis) const {
    return axis == Axis()      ? SumAlong(axis, &element::min_along)
           : axis == kVertical ? min_height()
                               : min_width();
}

float strip::max_along(uint8_t axis) const {
    return axis == Axis()      ? SumAlong(axis, &element::max_along)
           : axis == kVertical ? max_height()
                               : max_width();
}

float strip::SumAlong(uint8_t axis, float (element::*measure)(uint8_t) const) const {
    float sum = 0;
    for (const auto& [index, child] : children())
        sum += (child.get()->*measure)(axis);
    return sum;
}

layout_result strip::Layout(float width, float height) {
    layout_result result;
    const uint8_t axis = Axis();
    const float length = axis == kVertical ? height : width;
    const float crossSize = (axis == kVertical ? width : height) - 2 * margin_;
    const float avail = length - static_cast<float>(child_count() + 1) * spacing_;

    float sumMin = 0, sumMax = 0;
    int32_t visible = 0;
    for (const auto& [index, child] : children()) {
        if (child->hidden() != 0)
            continue;
        sumMin += child->min_along(axis);
        sumMax += child->max_along(axis);
        ++visible;
    }
    // A proposal of the main length with the cross size, clamped to the child.
    auto propose = [&](const element& child, float main) {
        // Both start at the cross size and the main one is then overwritten, which serves either
        // axis without a branch.
        float w = crossSize, h = crossSize;
        Along(axis, w, h) = main;
        clamp_to_constraints(child, w, h);
        return rect_f{0, 0, w, h};
    };

    float used = 0;
    for (const auto& [index, child] : children()) {
        if (child->hidden() != 0) {
            // A hidden child gets the strip's whole size and takes no part in the sharing, yet it
            // still receives a nested layout below.
            result.rectangles[index] = {0, 0, width, height};
            continue;
        }
        // Minimum lengths that sum to 0 share the length equally.
        const float share = sumMin > 0 ? child->min_along(axis) * avail / sumMin
                                       : avail / static_cast<float>(visible);
        rect_f r = propose(*child, Trunc(share));
        result.rectangles[index] = r;
        used += Trunc(Along(axis, r.w, r.h));
    }
    for (const auto& [index, child] : children()) {
        if (child->hidden() != 0)
            continue;
        rect_f& r = result.rectangles[index];
        const float current = Along(axis, r.w, r.h);
        const float room = std::max(0.0f, child->max_along(axis) - current);
        // Continuing the example with a second maximum of 400, sumMax is 450: the first child has
        // no room, the second gets 40 * 220 / 450, cut to 19, and ends at 199. Dividing by sumMax
        // rather than by the total room can leave length unused. If used exceeds avail, extra is
        // zero or negative, and propose keeps the child at its minimum.
        const float extra = sumMax > 0 ? Trunc((avail - used) * room / sumMax)
                                       : Trunc((avail - used) / static_cast<float>(visible));
        const rect_f grown = propose(*child, extra + current);
        r.w = grown.w;
        r.h = grown.h;
    }

    float total = spacing_;
    for (auto& [index, r] : result.rectangles)
        total += spacing_ + Along(axis, r.w, r.h);
    // Centres what was left over: in the example total is 279, so start is 21 * 0.5 + 10, cut to
    // 20. An overfull strip starts at the spacing instead of at a negative position.
    float start = Trunc(std::max(0.0f, length - total) * 0.5f + spacing_);
    for (const auto& [index, child] : children()) {
        rect_f& r = result.rectangles[index];
        Along(axis, r.x, r.y) = start;
        Along(axis == kVertical ? kHorizontal : kVertical, r.x, r.y) = margin_;
        if (child->hidden() == 0)
            start += Trunc(Along(axis, r.w, r.h) + spacing_);
        // Only the size is passed down, so this must follow the growth pass.
        result.nested[index] = child->Layout(r.w, r.h);
    }
    return result;
}

// Returns strip&, so in a chain on an hvstrip set_orientation has to come before this call.
strip& strip::spacing(float v) {
    spacing_ = v;
    return *this;
}

strip& strip::margin(float v) {
    margin_ = v;
    return *this;
}

// Axis() compares with 1, so any other value lays the strip out horizontally.
hvstrip& hvstrip::set_orientation(int32_t v) {
    orientation_ = v;
    return *this;
}

void Panel::child_invalidated(element& child) {
    if (group_ != nullptr)
        group_->RelayoutElement(child);
}

}  // namespace ux
