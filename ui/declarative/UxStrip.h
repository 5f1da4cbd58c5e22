#pragma once
// Strips: bags that lay their children out one after the other along one axis, with a
// spacing before, between and after the children and a margin on the cross axis. Their
// sizes are measured from their children; Layout shares the strip's length among them
// (UxStripLayout.cpp). hvstrip takes either orientation, vstrip (and the panels built on it)
// is always vertical. A panel is the root of a product's tree: it declares its elements and
// asks the layout group that shows it to lay an element out again.

#include "ui/declarative/UxBag.h"

class CLayoutGroupUX;

namespace ux {

class strip : public bag {
public:
    using element::max_height;
    using element::max_width;
    using element::min_height;
    using element::min_width;

    int32_t kind() const override { return kStrip; }
    float natural_width() const override;
    float natural_height() const override;
    float min_width() const override;
    float min_height() const override;
    // Along the strip's own axis the plain sum of the children's values (no spacing); along
    // the other axis the strip's own measure for that axis.
    float natural_along(uint8_t axis) const override;
    float min_along(uint8_t axis) const override;
    float max_along(uint8_t axis) const override;
    // Each visible child's rectangle and nested layout for a strip of the size.
    layout_result Layout(float width, float height) override;

    // 1 vertical, 0 horizontal.
    virtual int32_t orientation() const = 0;
    // Along the orientation: the children's natural (minimum) lengths plus (n + 1) spacings.
    virtual float sum_natural() const;
    virtual float sum_min() const;
    // Across the orientation: the largest natural (minimum) length of a child.
    virtual float max_natural_across() const;
    virtual float max_min_across() const;

    strip& spacing(float v);
    strip& margin(float v);
    float spacing() const { return spacing_; }
    float margin() const { return margin_; }

private:
    // The children's measure along the axis, summed in index order.
    float SumAlong(uint8_t axis, float (element::*measure)(uint8_t) const) const;
    uint8_t Axis() const { return orientation() == 1 ? kVertical : kHorizontal; }
    uint8_t CrossAxis() const { return orientation() == 1 ? kHorizontal : kVertical; }

    float spacing_ = 10.0f;
    float margin_ = 2.0f;
};

class hvstrip : public strip {
public:
    int32_t kind() const override { return kStripContainer; }
    int32_t orientation() const override { return orientation_; }
    hvstrip& set_orientation(int32_t v);

private:
    int32_t orientation_ = 1;
};

class vstrip : public strip {
public:
    int32_t kind() const override { return kStripContainer; }
    int32_t orientation() const override { return 1; }
};

class Panel : public vstrip {
public:
    explicit Panel(CLayoutGroupUX* group = nullptr) : group_(group) {}
    // Builds the element tree.
    virtual void Declare() = 0;
    virtual void Hook() {}
    // Asks the layout group to lay the element out again; nothing without a group.
    void child_invalidated(element& child) override;
    CLayoutGroupUX* group() const { return group_; }
    void set_group(CLayoutGroupUX* group) { group_ = group; }

private:
    CLayoutGroupUX* group_;
};

class HeadPanel : public Panel {
public:
    using Panel::Panel;
};

// The size a proposal takes within an element's constraints: width and height each between
// the element's limits (the minimum wins when the limits cross), then the aspect limits,
// which may leave a dimension above its maximum.
void clamp_to_constraints(const element& e, float& w, float& h);

}  // namespace ux
