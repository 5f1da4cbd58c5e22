#pragma once
// The owner-drawn list and tree view: a scrollable view over a tree of items under an
// invisible root, shown as rows (indented by depth, with expand arrows, a name line and an
// optional word-wrapped description, or drawn by an item drawer) or as tiles (each item
// drawn by its drawer in a fixed cell, one strip per group when the root's first child has
// children). It keeps a selection and a hot item, moves the selection by keys and the
// wheel, edits a name or description in place, and reports changes through virtual
// notifications. The visible rows are a cache rebuilt after any change.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/controls/CScrollableView.h"
#include "ui/controls/CTextBox.h"
#include "ui/controls/CTreeItem.h"

class CTreeControl;

// The in-place editor: Ctrl+Enter commits, Escape cancels, losing the focus commits.
class CTreeControlEditBox : public CTextBox {
public:
    CTreeControlEditBox(CGenericContainer* parent, CTreeControl* tree);
    bool OnKeyDown(int32_t key) override;
    void OnFocusChanged(bool gained) override;

private:
    CTreeControl* tree;
};

class CTreeControl : public CScrollableView {
public:
    // Rows: the width of a depth step and of the expand arrow, the name line's height.
    static constexpr int32_t kIndent = 20;
    static constexpr int32_t kLineHeight = 20;
    // The longest name or description an edit may store.
    static constexpr int32_t kMaxEditLength = 255;
    static constexpr int32_t kWheelStep = 16;

    struct Row {
        CTreeItem* item;
        int32_t depth;
        int32_t top;
        int32_t bottom;
        int32_t indent;
    };

    CTreeControl(CGenericContainer* parent, const char16_t* caption, bool fitToWidth, bool tiles);
    ~CTreeControl() override;

    virtual void OnSelectionChanged(bool byUser) {}
    virtual void OnExpandedChanged() {}
    virtual void OnItemDoubleClicked() {}
    virtual void OnRowsRebuilt() {}
    // False rejects the text just entered.
    virtual bool OnItemEdited(int32_t mode) { return true; }
    virtual int32_t GetRowIndent(CTreeItem* item) { return 0; }
    virtual int32_t GetItemFontKind(CTreeItem* item) { return 3; }

    void SetRect(const UiRect& rect) override;
    void Create(bool refresh) override;
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;
    bool OnKeyDown(int32_t key) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    void OnStep(UiPoint point, int32_t delta) override;
    bool IsTabStop() override { return true; }
    bool TracksMonitor() override { return true; }
    void PaintScrolledContent(ControlDraw& draw, int32_t scrollX, int32_t scrollY,
                              int32_t visibleWidth, int32_t visibleHeight) override;
    void OnContentLButtonUp(UiPoint point, UiPoint content) override;
    void OnContentMouseMove(UiPoint point, UiPoint content) override;
    void OnContentMouseLeave() override;
    void OnContentDblClick(UiPoint point, UiPoint content) override;

    CTreeItem* GetSelectedItem() { return selected; }
    CTreeItem* GetHotItem() { return hot; }
    void SetSelectedItem(CTreeItem* item, bool notify, bool byUser);
    // 0 up, 1 down, 2 first, 3 last; unselectable rows are skipped in the move's direction.
    void MoveSelection(int32_t direction, bool notify, bool byUser);
    // Null: the selected item.
    void EnsureVisible(CTreeItem* item);
    CTreeItem* HitTest(UiPoint content, int32_t* index, int32_t* group);
    // The place of the item under the point: its row across the view, its tile cell or its
    // group's heading line; the control's rectangle when there is none.
    void CopyRect(UiPoint point, UiRect& out);
    using CScrollableView::CopyRect;
    void Layout(int32_t width);
    void UpdateLayout();
    // 0 the name, 1 the description; false when nothing is selected or an edit runs.
    bool BeginItemEdit(int32_t mode);
    void EndItemEdit(bool cancel);
    void ResetRowCache();
    int32_t RowIndexOf(CTreeItem* item);
    const std::vector<Row>& GetRows();
    bool IsEditing() const { return editMode != -1; }
    CTreeControlEditBox* GetEditBox() { return editBox.get(); }

    CTreeItem root;

private:
    enum Direction { kUp = 0, kDown = 1, kFirst = 2, kLast = 3 };

    void BuildRows();
    bool IsGrouped();
    void ToggleExpanded(CTreeItem* item);
    void LayoutRows(int32_t width);
    void LayoutTiles();
    // The tile cell of the item, or false when it is not a tile.
    bool TileCell(CTreeItem* item, UiRect& cell, int32_t& group);

    std::vector<Row> rows;
    CTreeItem* selected = nullptr;
    CTreeItem* hot = nullptr;
    bool fitToWidth;
    bool tiles;
    std::vector<int32_t> groupTileWidths;
    std::vector<int32_t> groupTileHeights;
    std::vector<int32_t> groupTops;
    bool rowsValid = false;
    std::unique_ptr<CTreeControlEditBox> editBox;
    int32_t editMode = -1;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
};
