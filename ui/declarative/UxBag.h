#pragma once
// A container element: owns its children by index (insertion order) and hands its parameter
// list to every child that binds to a parameter. Its controls are a skinned group (framed,
// with a group style, on a darker or lighter shade of the parent's background).

#include <functional>
#include <optional>
#include <vector>

#include "ui/declarative/UxElement.h"

namespace ux {

class bag : public element, public value {
public:
    bag() = default;
    // Deletes the children.
    ~bag() override;

    int32_t kind() const override { return kBag; }
    bool contains(const element& other) const override;
    // Each child in order: a parameter-binding child gets the bag's list, is stored under
    // the current child count (deleting one stored there before) and gets the bag as its
    // parent. The bag owns them from now on.
    virtual void add(const std::vector<element*>& children);

    const std::map<uint64_t, std::unique_ptr<element>>& children() const { return children_; }
    size_t child_count() const { return children_.size(); }

    // Called each time the binder has placed the bag's children.
    std::function<void()> after_apply;
    bool framed = false;
    std::optional<int32_t> group_style;
    // 0 the parent's colour, 1 darker, 2 lighter.
    int32_t shade = 0;

private:
    std::map<uint64_t, std::unique_ptr<element>> children_;
};

}  // namespace ux
