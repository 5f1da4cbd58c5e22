/*
 * Keeps a tree of three-state check boxes whose states live in the tree items, not in the boxes.
 * Each rebuild of the rows makes a fresh set of boxes in row order, so box i belongs to row i.
 * Mouse events are translated from content to control coordinates and go to the box under them. A
 * box's change notice then spreads the new state down and up the items before the tree is redrawn
 * and OnCheckChanged runs.
 */
#include "ui/controls/CCheckboxTreeControl.h"

namespace {

// Every item below the top one takes its state, however deep.
void SetSubtreeState(CTreeItem* item, int32_t state) {
    for (int32_t i = 0; i < item->GetChildCount(); ++i) {
        CTreeItem* child = item->GetChild(i);
        child->checked = state;
        SetSubtreeState(child, state);
    }
}

// Checked or clear when every child is so, mixed otherwise (or when a child is mixed).
int32_t StateOfChildren(CTreeItem* item) {
    // -2 means no child seen yet. Children 1 and 1 give 1; children 1 and 0 turn the state to -1
    // at the second child, which also ends the loop. An item without children would give -2, so
    // call this only for parents.
    int32_t state = -2;
    for (int32_t i = 0; i < item->GetChildCount() && state != -1; ++i) {
        const int32_t c = item->GetChild(i)->checked;
        if (c != 0 && c != 1)
            state = -1;
        else if (state != c)
            state = state == -2 ? c : -1;
    }
    return state;
}

}  // namespace

// The base box works directly on the address of the item's checked field, so the item has to
// outlive the box.
CTreeFilterCheckbox::CTreeFilterCheckbox(CCheckboxTreeControl* owner, CTreeItem* boundItem)
    : CFilterCheckbox(owner->GetParent(), u"", &boundItem->checked), tree(owner), item(boundItem) {}

uint32_t* CTreeFilterCheckbox::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return tree->GetBackgroundColor(out, surface);
}

void CTreeFilterCheckbox::NotifyValueChanged() {
    // The ancestors follow from the nearest upwards: each is computed from its direct children
    // alone, so the level below must be final first.
    SetSubtreeState(item, item->checked);
    // The invisible root keeps its state.
    for (CTreeItem* p = item->GetParent(); p != nullptr && p->GetParent() != nullptr;
         p = p->GetParent())
        p->checked = StateOfChildren(p);
    // All affected items hold their final state by now, so an OnCheckChanged override can read the
    // whole tree.
    tree->Redraw(true, false);
    tree->OnCheckChanged();
}

CCheckboxTreeControl::CCheckboxTreeControl(CGenericContainer* parent, const char16_t* caption)
    : CTreeControl(parent, caption, true, false) {}

CCheckboxTreeControl::~CCheckboxTreeControl() = default;

void CCheckboxTreeControl::OnRowsRebuilt() {
    checkboxes.clear();
    for (const Row& row : GetRows())
        checkboxes.push_back(std::make_unique<CTreeFilterCheckbox>(this, row.item));
    PositionCheckboxes();
}

const std::vector<std::unique_ptr<CTreeFilterCheckbox>>& CCheckboxTreeControl::GetCheckboxes() {
    GetRows();  // rebuilt rows bring their boxes
    return checkboxes;
}

void CCheckboxTreeControl::PositionCheckboxes() {
    const UiPoint scroll = GetScrollPos();
    UiRect paint;
    GetPaintRect(paint);
    const std::vector<Row>& rows = GetRows();
    for (size_t i = 0; i < checkboxes.size() && i < rows.size(); ++i) {
        CTreeFilterCheckbox& box = *checkboxes[i];
        const int32_t h = box.GetHeight();
        const int32_t x = paint.left + rows[i].depth * kIndent - scroll.x + kBoxIndent;
        // Centres the box in its line: with a line height of 20 and a box height of 14 it would
        // start 3 below the row's top.
        const int32_t y = paint.top + rows[i].top + (kLineHeight - h) / 2 - scroll.y;
        // The box is a square of its own height. The qualified call runs CGenericControl's version
        // directly and bypasses any override in the check box classes.
        box.CGenericControl::SetRect({x, y, x + h, y + h});
    }
}

void CCheckboxTreeControl::PaintScrolledContent(ControlDraw& draw, int32_t scrollX, int32_t scrollY,
                                                int32_t visibleWidth, int32_t visibleHeight) {
    CTreeControl::PaintScrolledContent(draw, scrollX, scrollY, visibleWidth, visibleHeight);
    // The scroll position may differ from the last paint, so the boxes are placed again before
    // they are drawn over the rows.
    PositionCheckboxes();
    UiRect paint;
    GetPaintRect(paint);
    for (const auto& box : checkboxes) {
        const UiRect& r = box->GetRect();
        // Skips boxes wholly above or below the paint area; those partly inside are still painted.
        if (r.bottom >= paint.top && r.top < paint.bottom)
            box->Paint(draw);
    }
}

CTreeFilterCheckbox* CCheckboxTreeControl::BoxAt(UiPoint content, UiPoint& point) {
    const UiPoint scroll = GetScrollPos();
    UiRect paint;
    GetPaintRect(paint);
    // Undoes the scrolling and adds the paint area's origin: scrolled down by 40 with a paint top
    // of 5, content y 100 becomes 65. The point is set even when no box is found.
    point = {content.x - scroll.x + paint.left, content.y - scroll.y + paint.top};
    for (const auto& box : checkboxes)
        if (box->ContainsPoint(point))
            return box.get();
    return nullptr;
}

void CCheckboxTreeControl::OnContentLButtonDown(UiPoint, UiPoint content) {
    UiPoint point;
    if (CTreeFilterCheckbox* box = BoxAt(content, point))
        box->OnLButtonDown(point);
}

void CCheckboxTreeControl::OnContentLButtonUp(UiPoint pointIn, UiPoint content) {
    UiPoint point;
    // A release over a box goes to the box alone, so it does not also count as a click on the row.
    if (CTreeFilterCheckbox* box = BoxAt(content, point))
        box->OnLButtonUp(point);
    else
        CTreeControl::OnContentLButtonUp(pointIn, content);
}

void CCheckboxTreeControl::OnContentMouseMove(UiPoint pointIn, UiPoint content) {
    UiPoint point;
    if (CTreeFilterCheckbox* box = BoxAt(content, point))
        box->OnMouseMove(point);
    else
        CTreeControl::OnContentMouseMove(pointIn, content);
}

void CCheckboxTreeControl::OnContentDblClick(UiPoint pointIn, UiPoint content) {
    UiPoint point;
    if (CTreeFilterCheckbox* box = BoxAt(content, point))
        box->OnLButtonDblClk(point);
    else
        CTreeControl::OnContentDblClick(pointIn, content);
}

void CCheckboxTreeControl::OnContentMouseLeave() {
    CTreeControl::OnContentMouseLeave();
}
