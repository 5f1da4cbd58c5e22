#pragma once
// Turns a ux tree into skinned controls and places them: one builder per element kind
// makes the element's control once (and a container's children in index order), one setter
// per kind gives it its rectangle on every layout. The controls belong to their containers;
// the controls map only finds them by element id. A missing builder, setter, control or
// layout entry silently skips that element. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ui/controls/UiGeometry.h"
#include "ui/declarative/UxElement.h"

class CGenericContainer;

namespace ux {

using controls_map = std::map<int64_t, CGenericControl*>;
class builder_map;
class setter_map;

class builder_base {
public:
    explicit builder_base(builder_map* map) : map(map) {}
    virtual ~builder_base() = default;
    virtual CGenericControl* build(element& e, const std::u16string& caption,
                                   CGenericContainer* parent) = 0;

protected:
    // Adds the new control to the parent and enters it under the element's id; null when the
    // parent refuses it (it is deleted then).
    CGenericControl* adopt(element& e, CGenericContainer* parent, CGenericControl* made);
    builder_map* map;
};

class setter_base {
public:
    explicit setter_base(setter_map* map) : map(map) {}
    virtual ~setter_base() = default;
    virtual void apply(element& e, const UiRect& rect, CGenericControl* control,
                       const layout_result& result) = 0;

protected:
    setter_map* map;
};

class builder_map {
public:
    // Finds the kind's builder and stores its control (possibly null) as the element's;
    // null, the element untouched, for a kind without a builder.
    CGenericControl* build(element& e, int32_t kind, const std::u16string& caption,
                           CGenericContainer* parent);

    std::map<int32_t, std::unique_ptr<builder_base>> builders;
    controls_map* controls = nullptr;
};

class setter_map {
public:
    // Shows or hides the element's control by its hidden flag and lets the kind's setter
    // place a visible one; nothing for a null element, one without control or a kind
    // without setter.
    void apply(element* e, const UiRect& rect, const layout_result& result);

    std::map<int32_t, std::unique_ptr<setter_base>> setters;
    controls_map* controls = nullptr;
};

void make_builders(builder_map& map, controls_map* controls);
void make_setters(setter_map& map, controls_map* controls);

// A child's rectangle within its container's: the container's top-left corner plus the
// child's layout rectangle, each edge truncated and summed in 32 bits.
UiRect child_rect(const UiRect& container, const rect_f& r);

}  // namespace ux
