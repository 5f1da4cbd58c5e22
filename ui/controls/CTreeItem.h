#pragma once
// One node of a tree control: a name line, an optional description, the caller's value and
// the children, held in order. Every change that alters what the tree shows marks the
// tree's rows for a rebuild and clears its hot item.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CTreeControl;
class CTreeItem;
class ControlDraw;
struct UiRect;

// Decides which item a search stops at.
class CTreeItemFinder {
public:
    virtual ~CTreeItemFinder() = default;
    virtual bool Match(CTreeItem* item) = 0;
};

// Measures and draws items in the tree's place; widthLimit -1 means none.
class CTreeItemDrawer {
public:
    virtual ~CTreeItemDrawer() = default;
    virtual void Measure(CTreeControl* tree, CTreeItem* item, int32_t widthLimit, int32_t* width,
                         int32_t* height) = 0;
    virtual void Draw(CTreeControl* tree, CTreeItem* item, ControlDraw& draw, const UiRect& rect,
                      uint32_t textColor, uint32_t emphasisColor, uint32_t secondaryColor) = 0;
    virtual void BeginPaint() {}
    virtual void EndPaint() {}
};

class CTreeItem {
public:
    CTreeItem(CTreeControl* tree, CTreeItem* parent, const char16_t* name, int64_t value);
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    // Appended after the last child.
    CTreeItem* AddChild(const char16_t* name, int64_t value);
    // The selection is not touched: callers clear it first.
    void DeleteChildren();
    // Null outside 0 .. count - 1.
    CTreeItem* GetChild(int32_t index);
    int32_t GetChildCount() const { return static_cast<int32_t>(children.size()); }
    void SetExpanded(bool value);
    bool IsExpanded() const { return expanded; }
    void SetText(const char16_t* name);
    void SetDescription(const char16_t* text);
    const std::u16string& GetName() const { return name; }
    const std::u16string& GetDescription() const { return description; }
    CTreeItem* GetParent() const { return parent; }
    CTreeControl* GetTree() const { return tree; }
    // The first descendant, an item before its children, that the finder matches.
    CTreeItem* FindItem(CTreeItemFinder& finder);
    // Every descendant with a non-zero check state, in the same order; with leavesOnly the
    // items that have children are skipped (their children are still visited).
    void CollectChecked(std::vector<CTreeItem*>& out, bool leavesOnly);

    int64_t value;
    bool selectable = true;
    // A group heading: a double line above its row and an emphasised name.
    bool heading = false;
    CTreeItemDrawer* drawer = nullptr;
    // 0 clear, 1 checked, -1 mixed.
    int32_t checked = 0;

private:
    void Changed();

    CTreeControl* tree;
    CTreeItem* parent;
    std::u16string name;
    std::u16string description;
    std::list<CTreeItem> children;
    bool expanded = false;
};
