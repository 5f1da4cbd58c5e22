#pragma once
// The element tree of the small declarative dialogs: elements held in shared pointers by
// their parent panel, with weak links back up. Each control element creates its native
// control (its backer, Ux2Backers.h) at the moment it is added, in the panel's container;
// the tree only sizes and places those controls. Stacks are rows or columns that share
// their length among their children by water filling: every child grows by the same amount
// from its minimum until it reaches its maximum, and the space left goes on to the others.
//
// Sizes are 96-DPI logical units as floats; an absent minimum counts as 0 and an absent
// maximum as the largest float. Content is written fluently: every adding operation returns
// the new element, and Parent climbs back up. UI thread only.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGenericContainer;
class CGenericControl;

namespace ux2 {

using Size = std::optional<float>;
inline constexpr float kNoMaximum = std::numeric_limits<float>::max();

class Element;
class Panel;
class Button;
class Checkbox;
class Label;
class Blank;
class Stack;

// One placed element: its place relative to the stack that laid it out, and what its own
// layout gave for its children.
struct LayoutEntry {
    int64_t index = 0;
    float x = 0, y = 0, w = 0, h = 0;
    Element* element = nullptr;
    std::optional<std::vector<LayoutEntry>> nested;
};
using LayoutEntries = std::optional<std::vector<LayoutEntry>>;

class Element : public std::enable_shared_from_this<Element> {
public:
    virtual ~Element() = default;

    virtual Size MinWidth() { return {}; }
    virtual Size MinHeight() { return {}; }
    virtual Size MaxWidth() { return {}; }
    virtual Size MaxHeight() { return {}; }
    // The places of the children within the size; nothing for elements without children.
    virtual LayoutEntries Layout(float width, float height) { return {}; }
    // The native control this element places, or null.
    virtual CGenericControl* GetControl() { return nullptr; }
    virtual void SetHidden(bool value) { hidden = value; }
    virtual bool IsHidden() { return hidden; }
    virtual void SetDisabled(bool value) { disabled = value; }
    virtual bool IsDisabled() { return disabled; }
    // Hands the hidden and disabled flags to the native controls.
    virtual void ApplyHidden() {}
    virtual void ApplyDisabled() {}

    // The parent when it is alive and a panel; empty otherwise.
    std::shared_ptr<Panel> Parent();
    // This element as a panel (empty when it is none); std::bad_weak_ptr when no shared
    // pointer holds it.
    std::shared_ptr<Panel> AsPanel();

    int64_t id = 0;
    bool hidden = false;
    bool disabled = false;
    CGenericContainer* container = nullptr;  // not owned
    std::weak_ptr<Element> parent;
};

// An element with a native control and its four optional size limits.
class Control : public Element {
public:
    Size MinWidth() override { return minWidth; }
    Size MinHeight() override { return minHeight; }
    Size MaxWidth() override { return maxWidth; }
    Size MaxHeight() override { return maxHeight; }
    CGenericControl* GetControl() override { return backer; }
    void ApplyHidden() override;
    void ApplyDisabled() override;

    // Fluent setters of the limits.
    Control& SetMinWidth(Size value);
    Control& SetMinHeight(Size value);
    Control& SetMaxWidth(Size value);
    Control& SetMaxHeight(Size value);
    // Minimum and maximum width both w, both heights h.
    Control& SetFixedSize(float w, float h);

    CGenericControl* backer = nullptr;  // owned by its native container
    Size minWidth, minHeight, maxWidth, maxHeight;

protected:
    Control() = default;
};

class Button : public Control {
public:
    class BackerButton;
    void OnClick(std::function<void()> callback) { click = std::move(callback); }
    std::function<void()> click;
};

class Checkbox : public Control {
public:
    class BackerCheckbox;
};

class Label : public Control {
public:
    class BackerLabel;
    // Makes the label word-wrapped in the font kind.
    void SetFontKind(int32_t kind);
};

// Empty space: its size along its parent's direction (both directions without a parent
// stack), nothing across.
class Blank : public Element {
public:
    explicit Blank(Size value) : size(value) {}
    Size MinWidth() override;
    Size MinHeight() override;
    Size MaxWidth() override { return MinWidth(); }
    Size MaxHeight() override { return MinHeight(); }

    Size size;

private:
    // Whether the parent is a stack of the orientation.
    bool ParentIs(int32_t orientation);
};

class Panel : public Element {
public:
    // Each adds the new element as the last child (index = child count), in this panel's
    // container, and returns it.
    std::shared_ptr<Button> AddButton(const std::u16string& text);
    std::shared_ptr<Checkbox> AddCheckbox(int32_t* value);
    std::shared_ptr<Label> AddLabel(const std::u16string& text);
    std::shared_ptr<Stack> AddStack(int32_t orientation);
    std::shared_ptr<Blank> AddBlank(Size size = {});

    std::vector<std::pair<int64_t, std::shared_ptr<Element>>> children;

protected:
    Panel() = default;
    // The weak link a new child keeps to this panel; std::bad_weak_ptr when no shared
    // pointer holds the panel (asked before anything is made).
    std::weak_ptr<Element> SelfLink();
    // Links the child to this panel and appends it.
    template <class T>
    std::shared_ptr<T> Append(std::weak_ptr<Element> self, std::shared_ptr<T> child);
};

class Stack : public Panel {
public:
    static constexpr int32_t kColumn = 0;
    static constexpr int32_t kRow = 1;

    explicit Stack(int32_t orientation) : orientation(orientation) {}

    Size MinWidth() override;
    Size MinHeight() override;
    Size MaxWidth() override;
    Size MaxHeight() override;
    LayoutEntries Layout(float width, float height) override;
    CGenericControl* GetControl() override;
    void SetHidden(bool value) override;
    void ApplyHidden() override;
    void ApplyDisabled() override;

    // Gives the stack a native container of its own inside the one it had, so it can be
    // shown and hidden as one; its later children go there.
    void UseOwnContainer();

    Size ownMinWidth, ownMinHeight, ownMaxWidth, ownMaxHeight;
    std::vector<int64_t> filter;  // when not empty, only children with these ids are laid out
    int32_t orientation;
};

// The root of a dialog's content: a column on the group's container, laid out over the
// group's whole size.
class Group : public Element {
public:
    // Makes the group and its column on the container.
    static std::shared_ptr<Group> Create(CGenericContainer* container);
    LayoutEntries Layout(float width, float height) override;
    CGenericControl* GetControl() override;

    std::shared_ptr<Stack> stack;
};

}  // namespace ux2
