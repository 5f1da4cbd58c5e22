#pragma once
// The ux element tree: panels described as elements instead of being built control by
// control. An element carries layout constraints (minimum and maximum size, aspect limits, a
// hidden flag), an optional text and font kind, and per kind the few values and callbacks
// its control needs. Containers (ux::bag and its strips) own their children in insertion
// order and hand their parameter list to children that bind to parameters. The strip layout
// (UxStrip.h) measures and places the tree; the binder (UxBinder.h) makes one skinned control
// per element. Elements never draw. Setters return the element itself so declarations
// chain. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/CValueList.h"

class CGenericControl;

namespace ux {

// x, y, w, h.
struct rect_f {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const rect_f&) const = default;
};

// Per child index: its rectangle relative to the container and its own nested layout.
struct layout_result {
    std::map<uint64_t, rect_f> rectangles;
    std::map<uint64_t, layout_result> nested;
};

// Element kinds: what the binder picks builder and setter by.
enum kind_code : int32_t {
    kElement = 0,
    kBag = 1,
    kLabel = 2,
    kStaticBox = 3,
    kButton = 4,
    kCheckbox = 5,
    kRadioButton = 6,
    kSlider = 7,
    kGenericSlider = 8,
    kEditBox = 9,
    kDropDown = 10,
    kPyramidViewer = 11,
    kStrip = 12,
    kContainer = 13,
    kStripContainer = 14,
    kScrollView = 15,
};

// An axis as one byte: 1 vertical (heights), anything else horizontal (widths).
inline constexpr uint8_t kVertical = 1;
inline constexpr uint8_t kHorizontal = 0;

class element {
public:
    element();
    virtual ~element();
    element(const element&) = delete;
    element& operator=(const element&) = delete;

    virtual int32_t kind() const { return kElement; }
    virtual element& set_hidden(int32_t value);
    // True for the element itself (by id); a bag also for anything it holds.
    virtual bool contains(const element& other) const;
    virtual float natural_width() const { return naturalWidth; }
    virtual float natural_height() const { return naturalHeight; }
    virtual float min_width() const { return minWidth; }
    virtual float max_width() const { return maxWidth; }
    virtual float min_height() const { return minHeight; }
    virtual float max_height() const { return maxHeight; }
    virtual float min_aspect() const { return minAspect; }
    virtual float max_aspect() const { return maxAspect; }
    virtual float natural_along(uint8_t axis) const;
    virtual float min_along(uint8_t axis) const;
    virtual float max_along(uint8_t axis) const;
    // The layout of the element's children for the size; empty for a leaf.
    virtual layout_result Layout(float width, float height);
    // A descendant (or the element itself) asks to be laid out again: passed up the tree.
    virtual void child_invalidated(element& child);
    void invalidate() { child_invalidated(*this); }

    // Min and max size both (w, h).
    element& size(float w, float h);
    element& min_size(float w, float h);
    element& max_size(float w, float h);
    element& min_width(float v);
    element& min_height(float v);
    element& max_width(float v);
    element& max_height(float v);
    element& aspect(float minimum, float maximum);
    element& natural_size(float w, float h);
    element& text(const std::u16string& value);
    std::u16string text() const { return text_; }
    element& font_kind(int32_t value);
    int32_t font_kind() const { return fontKind_; }

    int32_t hidden() const { return hidden_; }
    int64_t id() const { return id_; }
    element* parent() const { return parent_; }
    void set_parent(element* value) { parent_ = value; }
    CGenericControl* control() const { return control_; }
    void set_control(CGenericControl* value) { control_ = value; }

private:
    float naturalWidth = 0, naturalHeight = 0;
    float minWidth = 1.0f, minHeight = 1.0f;
    float maxWidth = 100000.0f, maxHeight = 100000.0f;
    float minAspect = 0.0001f, maxAspect = 10000.0f;
    int32_t hidden_ = 0;
    int64_t id_;
    element* parent_ = nullptr;
    CGenericControl* control_ = nullptr;
    std::u16string text_;
    int32_t fontKind_ = 0;
};

// An element of a fixed size that gets no control: room in a strip.
class spacer : public element {};

// What an element that binds to a parameter carries: the parameter's key and the list it
// is looked up in, shared with its container.
class value {
public:
    int64_t key = 0;
    std::shared_ptr<CValueList> parameters;
};

// The ids elements get: one more than the element made before, from 1, never reset.
int64_t next_element_id();

}  // namespace ux
