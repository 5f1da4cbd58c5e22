#pragma once
// A tree in rows with a check box in front of every row. Each box is bound to the check
// state of its row's item (0 clear, 1 checked, -1 mixed); a change made through a box
// passes the state down to every descendant and recomputes the ancestors as checked,
// clear or mixed. The boxes follow the rows: they are made again at every rebuild of the
// rows, painted by the tree and handed the mouse by it.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CTreeControl.h"

class CCheckboxTreeControl;

// The tree is no container, so a box hangs off the tree's own container without being
// one of its children; it stands on the tree's ground.
class CTreeFilterCheckbox : public CFilterCheckbox {
public:
    CTreeFilterCheckbox(CCheckboxTreeControl* tree, CTreeItem* item);

    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;
    // Carries the item's new state to its subtree and its ancestors, then tells the tree.
    void NotifyValueChanged() override;

    CTreeItem* GetItem() const { return item; }

private:
    CCheckboxTreeControl* tree;
    CTreeItem* item;
};

class CCheckboxTreeControl : public CTreeControl {
public:
    // Room in front of a row for its box.
    static constexpr int32_t kBoxIndent = 20;

    CCheckboxTreeControl(CGenericContainer* parent, const char16_t* caption);
    ~CCheckboxTreeControl() override;

    // Called after every change made through a box. Empty here.
    virtual void OnCheckChanged() {}

    int32_t GetRowIndent(CTreeItem* item) override { return kBoxIndent; }
    void OnRowsRebuilt() override;
    void PaintScrolledContent(ControlDraw& draw, int32_t scrollX, int32_t scrollY,
                              int32_t visibleWidth, int32_t visibleHeight) override;
    void OnContentLButtonDown(UiPoint point, UiPoint content) override;
    void OnContentLButtonUp(UiPoint point, UiPoint content) override;
    void OnContentMouseMove(UiPoint point, UiPoint content) override;
    void OnContentDblClick(UiPoint point, UiPoint content) override;
    void OnContentMouseLeave() override;

    // Places every box beside its row at the current scroll position.
    void PositionCheckboxes();
    // The boxes of the current rows, in row order.
    const std::vector<std::unique_ptr<CTreeFilterCheckbox>>& GetCheckboxes();

private:
    // The first box in row order holding the content point, and that point in the
    // control's space; null when none does.
    CTreeFilterCheckbox* BoxAt(UiPoint content, UiPoint& point);

    std::vector<std::unique_ptr<CTreeFilterCheckbox>> checkboxes;
};
