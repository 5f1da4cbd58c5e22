/*
 * Searches and fills a bag of child elements.
 */
#include "ui/declarative/UxBag.h"

namespace ux {

bag::~bag() = default;

// Recurses through the children, so elements in nested bags are found too.
bool bag::contains(const element& other) const {
    if (element::contains(other))
        return true;
    for (const auto& [index, child] : children_) {
        if (child->contains(other))
            return true;
    }
    return false;
}

// Pointers must come from new and not repeat, as each gets its own unique_ptr. A nested bag
// receives the list only here; children it already holds keep theirs.
void bag::add(const std::vector<element*>& children) {
    for (element* child : children) {
        if (child == nullptr)
            continue;
        if (auto* binding = dynamic_cast<value*>(child))
            binding->parameters = parameters;
        children_[children_.size()].reset(child);
        child->set_parent(this);
    }
}

}  // namespace ux
