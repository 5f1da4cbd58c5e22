/*
 * Builds the element tree, creates the native controls of new buttons, check boxes and labels, and
 * computes places as nested LayoutEntry lists. A child takes over its panel's container pointer
 * when it is added, so the container must be set before the adding. Layout runs top down: Group
 * gives its whole size to its column, and a Stack sizes its children and then calls their Layout,
 * reading their limits on the way. The entries are only returned; moving the controls is left to
 * the caller, and the hidden and disabled flags reach them through the separate Apply calls.
 */
#include "ui/declarative/Ux2Element.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/CGenericContainer.h"
#include "ui/declarative/Ux2Backers.h"

namespace ux2 {
namespace {

float MinOf(const Size& size) {
    return size.value_or(0.0f);
}

float MaxOf(const Size& size) {
    return size.value_or(kNoMaximum);
}

// The main-axis and cross-axis limits of a child of a stack.
struct Limits {
    float min, max, crossMin, crossMax;
};

// Raises each maximum to at least its minimum, because std::clamp in Stack::Layout needs an
// ordered range: a minimum of 120 with a maximum of 80 becomes 120 to 120.
Limits LimitsOf(Element& element, bool row) {
    Limits l;
    l.min = MinOf(row ? element.MinWidth() : element.MinHeight());
    l.max = std::max(l.min, MaxOf(row ? element.MaxWidth() : element.MaxHeight()));
    l.crossMin = MinOf(row ? element.MinHeight() : element.MinWidth());
    l.crossMax = std::max(l.crossMin, MaxOf(row ? element.MaxHeight() : element.MaxWidth()));
    return l;
}

}  // namespace

// The root column's parent is a Group, which is no Panel, so climbing ends there with an empty
// pointer.
std::shared_ptr<Panel> Element::Parent() {
    return std::dynamic_pointer_cast<Panel>(parent.lock());
}

std::shared_ptr<Panel> Element::AsPanel() {
    return std::dynamic_pointer_cast<Panel>(shared_from_this());
}

void Control::ApplyHidden() {
    if (backer != nullptr)
        backer->Show(!hidden);
}

void Control::ApplyDisabled() {
    if (backer != nullptr)
        backer->Enable(!disabled);
}

Control& Control::SetMinWidth(Size value) {
    minWidth = value;
    return *this;
}

Control& Control::SetMinHeight(Size value) {
    minHeight = value;
    return *this;
}

Control& Control::SetMaxWidth(Size value) {
    maxWidth = value;
    return *this;
}

Control& Control::SetMaxHeight(Size value) {
    maxHeight = value;
    return *this;
}

Control& Control::SetFixedSize(float w, float h) {
    minWidth = maxWidth = w;
    minHeight = maxHeight = h;
    return *this;
}

// The cast relies on AddLabel having stored a BackerLabel here; without a container the backer is
// null and the call does nothing.
void Label::SetFontKind(int32_t kind) {
    if (auto* label = static_cast<BackerLabel*>(backer)) {
        label->SetMultiLine(true);
        label->SetFontKind(kind);
    }
}

bool Blank::ParentIs(int32_t orientation) {
    const auto stack = std::dynamic_pointer_cast<Stack>(parent.lock());
    return stack && stack->orientation == orientation;
}

// Across the parent's direction the limit is absent: a blank of 20 in a row is exactly 20 wide but
// free in height. A blank without a size runs from 0 to no maximum and so takes a share of the
// spare length.
Size Blank::MinWidth() {
    return ParentIs(Stack::kColumn) ? Size{} : size;
}

Size Blank::MinHeight() {
    return ParentIs(Stack::kRow) ? Size{} : size;
}

// The Add methods that make a native control call this first, so a throw leaves no control behind
// without an element.
std::weak_ptr<Element> Panel::SelfLink() {
    std::weak_ptr<Element> self = weak_from_this();
    if (self.expired())
        throw std::bad_weak_ptr();
    return self;
}

// The index is the count before insertion, so the first child gets 0. The link up is weak because
// the panel owns the child; a shared one would keep both alive for good.
template <class T>
std::shared_ptr<T> Panel::Append(std::weak_ptr<Element> self, std::shared_ptr<T> child) {
    child->container = container;
    child->parent = std::move(self);
    children.emplace_back(static_cast<int64_t>(children.size()), child);
    return child;
}

// Without a container the element still joins the tree and is laid out; its backer stays null,
// which the Apply methods check for.
std::shared_ptr<Button> Panel::AddButton(const std::u16string& text) {
    std::weak_ptr<Element> self = SelfLink();
    auto button = std::make_shared<Button>();
    if (container != nullptr)
        button->backer = container->AddChildOrDelete(
            new Button::BackerButton(container, text.c_str(), button.get()));
    return Append(std::move(self), std::move(button));
}

std::shared_ptr<Checkbox> Panel::AddCheckbox(int32_t* value) {
    std::weak_ptr<Element> self = SelfLink();
    auto checkbox = std::make_shared<Checkbox>();
    if (container != nullptr)
        checkbox->backer = container->AddChildOrDelete(
            new Checkbox::BackerCheckbox(container, value, checkbox.get()));
    return Append(std::move(self), std::move(checkbox));
}

std::shared_ptr<Label> Panel::AddLabel(const std::u16string& text) {
    std::weak_ptr<Element> self = SelfLink();
    auto label = std::make_shared<Label>();
    if (container != nullptr)
        label->backer = container->AddChildOrDelete(
            new Label::BackerLabel(container, text.c_str(), label.get()));
    return Append(std::move(self), std::move(label));
}

std::shared_ptr<Stack> Panel::AddStack(int32_t orientation) {
    return Append(SelfLink(), std::make_shared<Stack>(orientation));
}

std::shared_ptr<Blank> Panel::AddBlank(Size size) {
    return Append(SelfLink(), std::make_shared<Blank>(size));
}

// Along its own direction a stack reports its own limit and does not add up the children; across
// it, the largest child minimum counts.
Size Stack::MinWidth() {
    if (orientation == kRow)
        return ownMinWidth;
    float largest = 0.0f;
    for (const auto& [index, child] : children)
        largest = std::max(largest, MinOf(child->MinWidth()));
    return largest;
}

Size Stack::MinHeight() {
    if (orientation == kColumn)
        return ownMinHeight;
    float largest = 0.0f;
    for (const auto& [index, child] : children)
        largest = std::max(largest, MinOf(child->MinHeight()));
    return largest;
}

// The tightest child maximum limits a column, but not below its minimum: child maxima of 80 and
// 200 with a child minimum of 120 give 120.
Size Stack::MaxWidth() {
    if (orientation == kRow)
        return ownMaxWidth;
    float smallest = kNoMaximum;
    for (const auto& [index, child] : children)
        smallest = std::min(smallest, MaxOf(child->MaxWidth()));
    return std::max(MinOf(MinWidth()), smallest);
}

Size Stack::MaxHeight() {
    if (orientation == kColumn)
        return ownMaxHeight;
    float smallest = kNoMaximum;
    for (const auto& [index, child] : children)
        smallest = std::min(smallest, MaxOf(child->MaxHeight()));
    return std::max(MinOf(MinHeight()), smallest);
}

// Raises one common grow value pass by pass. For a row 220 wide with A (0 to 20), B (from 100) and
// C (from 0), the first pass has a sum of 100 and grow 40: A stops at 20, B is 140, C is 40. A's
// 20 leaves 200 for B and C, grow rises to 50, and they end at 150 and 50.
LayoutEntries Stack::Layout(float width, float height) {
    const bool row = orientation == kRow;
    float available = row ? width : height;
    const float cross = row ? height : width;

    struct Item {
        int64_t index;
        Element* element;
        Limits limits;
    };
    std::vector<Item> items;
    for (const auto& [index, child] : children) {
        if (!filter.empty() && std::find(filter.begin(), filter.end(), child->id) == filter.end())
            continue;
        items.push_back({index, child.get(), LimitsOf(*child, row)});
    }

    std::vector<LayoutEntry> result;
    float grow = 0.0f;  // what every item has grown by from its minimum
    while (!items.empty()) {
        if (std::fabs(available) > 0.0f) {
            float sum = 0.0f;
            for (const Item& item : items)
                sum += std::clamp(item.limits.min + grow, item.limits.min, item.limits.max);
            // Clamped at 0 so that items do not shrink below their minima: two minima of 40 in a
            // length of 50 stay 40 each and run past the end.
            grow += std::max(0.0f, (available - sum) / static_cast<float>(items.size()));
        }
        std::vector<Item> pendingItems;
        std::vector<LayoutEntry> pendingEntries;
        float used = 0.0f, pendingSum = 0.0f;
        for (const Item& item : items) {
            const Limits& l = item.limits;
            const float main = std::clamp(l.min + grow, l.min, l.max);
            const float across = std::clamp(cross, l.crossMin, l.crossMax);
            LayoutEntry entry{item.index,   0, 0, row ? main : across, row ? across : main,
                              item.element, {}};
            used += main;
            if (l.max > main) {
                pendingItems.push_back(item);
                pendingEntries.push_back(std::move(entry));
                pendingSum += main;
            } else {
                result.push_back(std::move(entry));
            }
        }
        // Another pass only helps when this one fixed an item and space is left to share;
        // otherwise (the minima do not fit, or what is left is rounding) the sizes stand.
        const bool fixedSome = pendingItems.size() < items.size();
        if (std::fabs(available) > 0.0f && std::fabs(available - used) > 0.0f && fixedSome &&
            !pendingItems.empty()) {
            // Takes off only what the fixed items used, as the pending ones are measured again.
            // Each repeat has fewer items, so the loop ends.
            available -= used - pendingSum;
            items = std::move(pendingItems);
            continue;
        }
        for (LayoutEntry& entry : pendingEntries)
            result.push_back(std::move(entry));
        break;
    }

    // Fixed items were collected before pending ones, so the child order must be restored before
    // positions are added up.
    std::sort(result.begin(), result.end(),
              [](const LayoutEntry& a, const LayoutEntry& b) { return a.index < b.index; });
    float position = 0.0f;
    for (LayoutEntry& entry : result) {
        if (row) {
            entry.x = position;
            position += entry.w;
            entry.nested = entry.element->Layout(entry.w, cross);
        } else {
            entry.y = position;
            position += entry.h;
            entry.nested = entry.element->Layout(cross, entry.h);
        }
    }
    return result;
}

// Null while the container is the parent panel's, so this stack does not place or hide a control
// it shares. The root column has no parent panel and returns its container.
CGenericControl* Stack::GetControl() {
    const std::shared_ptr<Panel> panel = Parent();
    if (panel && panel->container == container)
        return nullptr;
    return container;
}

// Overwrites the children's own flags, so showing the stack again also shows children that had
// been hidden singly.
void Stack::SetHidden(bool value) {
    hidden = value;
    for (const auto& [index, child] : children)
        child->SetHidden(value);
}

void Stack::ApplyHidden() {
    // The own container first: showing it shows everything in it, and the children then
    // hide what is hidden. A container shared with the parent is left alone, so siblings
    // outside this stack keep their state.
    if (CGenericControl* own = GetControl())
        own->Show(!hidden);
    for (const auto& [index, child] : children)
        child->ApplyHidden();
}

void Stack::ApplyDisabled() {
    for (const auto& [index, child] : children)
        child->ApplyDisabled();
}

// Must come before the children are added: controls made earlier stay in the old container.
void Stack::UseOwnContainer() {
    if (container == nullptr)
        return;
    container = static_cast<CGenericContainer*>(
        container->AddChildOrDelete(new StackContainer(container, u"")));
}

std::shared_ptr<Group> Group::Create(CGenericContainer* container) {
    auto group = std::make_shared<Group>();
    group->container = container;
    group->stack = std::make_shared<Stack>(Stack::kColumn);
    group->stack->container = container;
    group->stack->parent = group;
    return group;
}

LayoutEntries Group::Layout(float width, float height) {
    std::vector<LayoutEntry> entries;
    entries.push_back({0, 0, 0, width, height, stack.get(), stack->Layout(width, height)});
    return entries;
}

CGenericControl* Group::GetControl() {
    return container;
}

}  // namespace ux2
