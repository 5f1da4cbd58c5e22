/*
 * Turns an element tree into native controls and later places them. builder_map::build picks a
 * builder by kind, which creates the control and records it through adopt in a controls map under
 * the element's id; setter_map::apply finds it there by id, shows or hides it and lets the setter
 * for its kind place it. Containers recurse through the same two maps, so nesting needs no extra
 * code. Both maps must be given the same controls map, and build must run before apply, because an
 * element without an entry is passed over.
 */
#include "ui/declarative/UxBinder.h"

#include "foundation/CValue.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/CStaticBox.h"
#include "ui/declarative/UxBag.h"
#include "ui/declarative/UxControls.h"
#include "ui/declarative/UxLeafElements.h"
#include "ui/declarative/UxPyramidViewer.h"
#include "ui/viewer/CImageViewerEx.h"

namespace ux {

namespace {

constexpr int32_t kTextFaceStyle = 4;
constexpr int32_t kImageFaceStyle = 3;
constexpr int32_t kFramedGroupStyle = 5;

const char16_t* CaptionOf(const std::u16string& caption) {
    return caption.c_str();
}

// Sets only the caption; label_setter supplies the text and font at each placement.
class label_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        return adopt(e, parent, new CFilterLabel(parent, CaptionOf(caption)));
    }
};

class static_box_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        // The control is set up before adopt, here and in the other builders, because adopt may
        // return null and the control is then not to be used further.
        auto* box = new CStaticBox(parent, CaptionOf(caption));
        box->SetImageId(static_cast<static_box&>(e).image);
        return adopt(e, parent, box);
    }
};

// Gives the button either an image or a text face. The element is read at build time only:
// rect_setter passes on nothing but the rectangle, so a text or colour changed later does not
// reach the control through apply.
class button_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto& b = static_cast<button&>(e);
        auto* made = new CPushButtonUX(parent, CaptionOf(caption));
        if (b.image_button) {
            made->SetImage(b.image);
            made->SetFaceStyle(kImageFaceStyle);
            made->SetImageMargin(2);
        } else {
            made->SetText(b.text().c_str());
            made->SetDefault(false);
            made->SetFontKind(b.font_kind());
            made->SetFaceStyle(kTextFaceStyle);
        }
        made->click = b.click();
        if (b.text_color)
            made->SetCaptionColor(*b.text_color);
        return adopt(e, parent, made);
    }
};

// Serves check boxes and radio buttons alike; a radio button additionally gets the value that
// counts as checked.
class checkbox_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto& c = static_cast<checkbox&>(e);
        auto* made = new CFilterCheckboxUX(parent, CaptionOf(caption), c.target());
        made->SetText(c.text().c_str());
        // Without a separate off text the control shows the same text in both states.
        made->offText = c.off_text ? *c.off_text : c.text();
        made->SetFontKind(c.font_kind());
        made->SetFaceStyle(kTextFaceStyle);
        made->changed = c.changed;
        if (auto* radio = dynamic_cast<radio_button*>(&c)) {
            made->SetRadioMode(true);
            made->SetCheckedValue(radio->on_value);
        }
        return adopt(e, parent, made);
    }
};

// Binds either to the element's own integer with its range and step, or to a parameter looked up
// by key. In the first case the control is given the address of a field of the element, so the
// element must stay alive and in place while the control uses it.
class slider_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto& s = static_cast<slider&>(e);
        CFilterSliderUX* made = nullptr;
        if (s.integer_bound) {
            made = new CFilterSliderUX(parent, CaptionOf(caption), &s.own, CaptionOf(caption),
                                       s.minimum, s.maximum, s.step, s.style);
            made->changed = s.onValueChanged();
        } else {
            CValue* parameter = s.parameters ? s.parameters->Find(s.key) : nullptr;
            // No list or no such key means no control: the element gets no entry in the controls
            // map, and apply later skips it.
            if (parameter == nullptr)
                return nullptr;
            // The two flags add up: a percent slider whose minimum is -100 gets 1 + 2 = 3.
            const int32_t style = (s.percent ? 1 : 0) + (parameter->min < 0 ? 2 : 0);
            // Containers build their children with an empty caption, so a slider inside one shows
            // its parameter's label.
            const std::u16string shown = caption.empty() ? parameter->label : caption;
            made = new CFilterSliderUX(parent, shown.c_str(), parameter, style);
        }
        made->SetLabelWidth(s.text().empty() ? 10 : 60);
        made->SetText(s.text().c_str());
        made->SetEditWidth(30);
        return adopt(e, parent, made);
    }
};

class generic_slider_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto& g = static_cast<generic_slider&>(e);
        auto* made = new CGenericSliderUX(parent, CaptionOf(caption), g.parameter);
        made->changed = g.changed;
        return adopt(e, parent, made);
    }
};

class edit_box_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto& b = static_cast<edit_box&>(e);
        auto* made = new CEditBoxUX(parent, CaptionOf(caption), b.parameter);
        made->changed = b.changed;
        return adopt(e, parent, made);
    }
};

class drop_down_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string&, CGenericContainer* parent) override {
        auto& d = static_cast<drop_down&>(e);
        CFilterDropDownUX* made = nullptr;
        if (d.list_box != nullptr) {
            made = new CFilterDropDownUX(parent, u"Zoom", d.parameter, d.list_box);
        } else {
            // The list box and the drop-down need each other, so the box is made unattached,
            // passed to the drop-down's constructor and attached once that exists.
            auto* box = new CValueDropDownBoxUX(nullptr, nullptr);
            box->provider = d.item_texts;
            made = new CFilterDropDownUX(parent, u"Zoom", d.parameter, box);
            box->Attach(made, made);
        }
        made->getter = d.get_value;
        made->setter = d.set_value;
        made->SetLabelWidth(0);
        for (const auto& [text, value] : d.items)
            made->AddValueItem(text.c_str(), value, true);
        return adopt(e, parent, made);
    }
};

class image_viewer_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto* made = new CImageViewerEx(parent, CaptionOf(caption));
        // The pane and split mode are set only when the element is a pyramid_viewer; another
        // element type would get a plain viewer.
        if (auto* viewer = dynamic_cast<pyramid_viewer*>(&e)) {
            made->SetActivePane(viewer->active_pane());
            made->SetSplitMode(viewer->split_mode());
        }
        return adopt(e, parent, made);
    }
};

// Creates the group and then its children inside it. The casts are checked, so an element that is
// no bag gives an empty, unstyled group.
class bag_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto* group = new CGenericContainerUX(parent, CaptionOf(caption));
        auto* b = dynamic_cast<bag*>(&e);
        if (b != nullptr) {
            // An explicit group style wins over the framed default; the frame itself follows the
            // framed flag in either case.
            if (b->group_style)
                group->SetStyle(*b->group_style);
            else if (b->framed)
                group->SetStyle(kFramedGroupStyle);
            group->SetFramed(b->framed);
            group->shade = b->shade;
        }
        // The group must be adopted before the children are built, since they take it as their
        // parent; if that fails, none of them is built.
        if (adopt(e, parent, group) == nullptr)
            return nullptr;
        if (b != nullptr) {
            // Results are ignored, so a child that gives no control does not stop its siblings.
            for (const auto& [index, child] : b->children())
                map->build(*child, child->kind(), u"", group);
        }
        return group;
    }
};

// Like bag_builder, but for the single child of a scroll view, which may be null; the group is
// then left empty.
class scroll_builder : public builder_base {
public:
    using builder_base::builder_base;
    CGenericControl* build(element& e, const std::u16string& caption,
                           CGenericContainer* parent) override {
        auto* group = new CGenericContainerUX(parent, CaptionOf(caption));
        if (adopt(e, parent, group) == nullptr)
            return nullptr;
        if (auto& child = static_cast<scroll_view&>(e).child)
            map->build(*child, child->kind(), u"", group);
        return group;
    }
};

// Kinds whose control only takes its rectangle.
class rect_setter : public setter_base {
public:
    using setter_base::setter_base;
    void apply(element&, const UiRect& rect, CGenericControl* control,
               const layout_result&) override {
        control->SetRect(rect);
    }
};

// Sends text and font again at each placement, so changes made to the element after the build
// appear with the next apply.
class label_setter : public setter_base {
public:
    using setter_base::setter_base;
    void apply(element& e, const UiRect& rect, CGenericControl* control,
               const layout_result&) override {
        control->SetRect(rect);
        control->SetText(e.text().c_str());
        control->SetFontKind(e.font_kind());
    }
};

class drop_down_setter : public setter_base {
public:
    using setter_base::setter_base;
    void apply(element&, const UiRect& rect, CGenericControl* control,
               const layout_result&) override {
        control->SetRect(rect);
        if (auto* dropDown = dynamic_cast<CFilterDropDown*>(control))
            dropDown->SetFaceStyle(kTextFaceStyle);
    }
};

class pyramid_viewer_setter : public setter_base {
public:
    using setter_base::setter_base;
    void apply(element& e, const UiRect& rect, CGenericControl* control,
               const layout_result&) override {
        auto* viewer = dynamic_cast<pyramid_viewer*>(&e);
        // Runs before the rectangle is set, while the placed callback comes after it and so finds
        // the control at its new position.
        if (viewer != nullptr)
            viewer->init_native_control();
        control->SetRect(rect);
        if (viewer != nullptr && viewer->placed)
            viewer->placed();
    }
};

// Places the group and then its children, whose keys in the bag must match the keys the layout
// used in rectangles and nested.
class container_setter : public setter_base {
public:
    using setter_base::setter_base;
    void apply(element& e, const UiRect& rect, CGenericControl* control,
               const layout_result& result) override {
        control->SetRect(rect);
        auto* b = dynamic_cast<bag*>(&e);
        if (b == nullptr)
            return;
        for (const auto& [index, child] : b->children()) {
            // A child the layout has no entry for keeps its place.
            const auto placed = result.rectangles.find(index);
            const auto nested = result.nested.find(index);
            if (placed == result.rectangles.end() || nested == result.nested.end())
                continue;
            // The child's offsets are added to this container's own rectangle, so positions
            // accumulate from the outermost container inwards.
            map->apply(child.get(), child_rect(rect, placed->second), nested->second);
        }
        // Called after the loop, so the children are already in place. A hidden bag does not get
        // here, because setter_map::apply returns first.
        if (b->after_apply)
            b->after_apply();
    }
};

class scroll_setter : public setter_base {
public:
    using setter_base::setter_base;
    void apply(element& e, const UiRect& rect, CGenericControl* control,
               const layout_result& result) override {
        control->SetRect(rect);
        auto& child = static_cast<scroll_view&>(e).child;
        // The layout files a scroll view's only child under key 0.
        const auto placed = result.rectangles.find(0);
        const auto nested = result.nested.find(0);
        if (child == nullptr || placed == result.rectangles.end() || nested == result.nested.end())
            return;
        map->apply(child.get(), child_rect(rect, placed->second), nested->second);
    }
};

// The builder keeps the map's address to recurse and to reach the controls, so the map must not be
// moved or copied once it is filled. Adding a kind twice replaces the earlier builder.
template <class T, class Map>
void Add(Map& map, int32_t kind) {
    map.builders[kind] = std::make_unique<T>(&map);
}

template <class T>
void AddSetter(setter_map& map, int32_t kind) {
    map.setters[kind] = std::make_unique<T>(&map);
}

}  // namespace

// Records the control only when the parent took it. Ids must be unique within one controls map: a
// second element with the same id would replace the first one's entry, and apply would then move
// the wrong control.
CGenericControl* builder_base::adopt(element& e, CGenericContainer* parent, CGenericControl* made) {
    CGenericControl* added = parent->AddChildOrDelete(made);
    if (added == nullptr)
        return nullptr;
    (*map->controls)[e.id()] = added;
    return added;
}

// The kind must fit the element's real type, because several builders use an unchecked static_cast
// on it. An unknown kind or a null parent leaves the element untouched; otherwise its control is
// set, to null if the builder failed.
CGenericControl* builder_map::build(element& e, int32_t kind, const std::u16string& caption,
                                    CGenericContainer* parent) {
    const auto found = builders.find(kind);
    if (found == builders.end() || parent == nullptr)
        return nullptr;
    CGenericControl* made = found->second->build(e, caption, parent);
    e.set_control(made);
    return made;
}

void setter_map::apply(element* e, const UiRect& rect, const layout_result& result) {
    if (e == nullptr || controls == nullptr)
        return;
    const auto entry = controls->find(e->id());
    const auto setter = setters.find(e->kind());
    if (entry == controls->end() || entry->second == nullptr || setter == setters.end())
        return;
    CGenericControl* control = entry->second;
    // Visibility is applied before the early return, so an element that has become hidden
    // disappears. It keeps its old rectangle, and its children are not visited until it is shown
    // again.
    control->Show(e->hidden() == 0);
    if (e->hidden() != 0)
        return;
    setter->second->apply(*e, rect, control, result);
}

// Truncates each edge, not the width, so that neighbours meet. With the container's left at 10, a
// child at 10.5 and 20.5 wide runs from 20 to 41, and the next one at 31 starts at 41; a truncated
// width would end at 40 and leave a gap. The sum is formed in 64 bits so that the addition itself
// cannot overflow.
UiRect child_rect(const UiRect& container, const rect_f& r) {
    auto edge = [](int32_t origin, float offset) {
        return static_cast<int32_t>(int64_t{origin} + static_cast<int32_t>(offset));
    };
    return {edge(container.left, r.x), edge(container.top, r.y), edge(container.left, r.x + r.w),
            edge(container.top, r.y + r.h)};
}

// The controls map is held by pointer and must outlive the builder map; adopt dereferences it
// without a check. Each kind listed here also needs a setter in make_setters, or its control would
// be created but not placed by apply.
void make_builders(builder_map& map, controls_map* controls) {
    map.controls = controls;
    Add<label_builder>(map, kLabel);
    Add<static_box_builder>(map, kStaticBox);
    Add<button_builder>(map, kButton);
    Add<checkbox_builder>(map, kCheckbox);
    Add<checkbox_builder>(map, kRadioButton);
    Add<slider_builder>(map, kSlider);
    Add<generic_slider_builder>(map, kGenericSlider);
    Add<edit_box_builder>(map, kEditBox);
    Add<drop_down_builder>(map, kDropDown);
    Add<image_viewer_builder>(map, kPyramidViewer);
    Add<bag_builder>(map, kContainer);
    Add<bag_builder>(map, kStripContainer);
    Add<scroll_builder>(map, kScrollView);
}

// Takes the same controls map as make_builders, since it is the only link from an element to its
// control here. Kinds outside the loop need more than a rectangle: a refreshed text or face style,
// a callback, or placing of their children.
void make_setters(setter_map& map, controls_map* controls) {
    map.controls = controls;
    for (int32_t kind :
         {kStaticBox, kButton, kCheckbox, kRadioButton, kSlider, kGenericSlider, kEditBox})
        AddSetter<rect_setter>(map, kind);
    AddSetter<label_setter>(map, kLabel);
    AddSetter<drop_down_setter>(map, kDropDown);
    AddSetter<pyramid_viewer_setter>(map, kPyramidViewer);
    AddSetter<container_setter>(map, kContainer);
    AddSetter<container_setter>(map, kStripContainer);
    AddSetter<scroll_setter>(map, kScrollView);
}

}  // namespace ux
