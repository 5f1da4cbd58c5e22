/*
 * Builds and searches a tree of items in which each parent owns its children by value in a list
 * and each child keeps a plain pointer back to its parent and to the tree. Structural and
 * expansion changes end in Changed, which makes the tree drop its cached rows, while the two
 * searches walk depth first and recurse into the children.
 */
#include "ui/controls/CTreeItem.h"

#include "ui/controls/CTreeControl.h"

CTreeItem::CTreeItem(CTreeControl* tree, CTreeItem* parent, const char16_t* name, int64_t value)
    : value(value), tree(tree), parent(parent), name(name ? name : u"") {}

void CTreeItem::Changed() {
    if (tree)
        tree->ResetRowCache();
}

// The list never moves its nodes, so the returned pointer stays valid while siblings are added.
CTreeItem* CTreeItem::AddChild(const char16_t* childName, int64_t childValue) {
    CTreeItem* child = &children.emplace_back(tree, this, childName, childValue);
    Changed();
    return child;
}

void CTreeItem::DeleteChildren() {
    children.clear();
    Changed();
}

CTreeItem* CTreeItem::GetChild(int32_t index) {
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    auto it = children.begin();
    std::advance(it, index);
    return &*it;
}

void CTreeItem::SetExpanded(bool value) {
    expanded = value;
    Changed();
}

void CTreeItem::SetText(const char16_t* text) {
    name = text ? text : u"";
}

void CTreeItem::SetDescription(const char16_t* text) {
    description = text ? text : u"";
}

CTreeItem* CTreeItem::FindItem(CTreeItemFinder& finder) {
    for (CTreeItem& child : children) {
        if (finder.Match(&child))
            return &child;
        if (CTreeItem* found = child.FindItem(finder))
            return found;
    }
    return nullptr;
}

void CTreeItem::CollectChecked(std::vector<CTreeItem*>& out, bool leavesOnly) {
    for (CTreeItem& child : children) {
        if (child.checked != 0 && !(leavesOnly && child.GetChildCount() > 0))
            out.push_back(&child);
        child.CollectChecked(out, leavesOnly);
    }
}
