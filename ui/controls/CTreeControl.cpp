/*
 * Shows a tree of items as a list of rows or, in tile mode, as horizontal strips of equal cells,
 * with scrolling, selection and in-place text editing. BuildRows flattens the tree into a cache
 * and lays it out in content coordinates; hit-testing, key moves and painting read that geometry,
 * so they call BuildRows first. ResetRowCache marks the cache stale, and the next reader makes it
 * again. Mouse and key input changes the selection, the expanded state or the scroll position.
 * BeginItemEdit places a text box over the selected item, and EndItemEdit stores or drops what was
 * typed.
 */
#include "ui/controls/CTreeControl.h"

#include <algorithm>
#include <set>

#include "platform/ui/VirtualKeys.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DrawExpandGlyph.h"
#include "ui/controls/KeyState.h"

namespace keys = qv::platform;

CTreeControlEditBox::CTreeControlEditBox(CGenericContainer* parent, CTreeControl* tree)
    : CTextBox(parent, nullptr), tree(tree) {
    SetMultiline(true);
}

// Ctrl+Enter stores the text and Escape drops it; a plain Enter goes on to the text box as
// ordinary input. The result is true even when EndItemEdit refuses the text and leaves the editor
// open.
bool CTreeControlEditBox::OnKeyDown(int32_t key) {
    if (key == keys::kKeyEnter && IsControlKeyDown()) {
        tree->EndItemEdit(false);
        return true;
    }
    if (key == keys::kKeyEscape) {
        tree->EndItemEdit(true);
        return true;
    }
    return CTextBox::OnKeyDown(key);
}

// Leaving the editor stores its text, just as Ctrl+Enter does.
void CTreeControlEditBox::OnFocusChanged(bool gained) {
    CTextBox::OnFocusChanged(gained);
    if (!gained && tree->IsEditing())
        tree->EndItemEdit(false);
}

// The edit box gets the tree's own parent, not the tree, so it lies beside the tree and
// BeginItemEdit can place it from GetRect.
CTreeControl::CTreeControl(CGenericContainer* parent, const char16_t* caption, bool fitToWidth,
                           bool tiles)
    : CScrollableView(parent, caption),
      root(this, nullptr, nullptr, 0),
      fitToWidth(fitToWidth),
      tiles(tiles),
      editBox(std::make_unique<CTreeControlEditBox>(parent, this)) {}

// The edit box goes before the items and the row cache.
CTreeControl::~CTreeControl() = default;

// The rows go at once: they may point at items just deleted.
void CTreeControl::ResetRowCache() {
    // Nothing is rebuilt here: the layout and content size keep their old values until the next
    // BuildRows. The selection is kept.
    rowsValid = false;
    rows.clear();
    hot = nullptr;
}

// The first top-level item alone decides: if it has no children, all top-level items are laid out
// as tiles, even when a later one has children.
bool CTreeControl::IsGrouped() {
    CTreeItem* first = root.GetChild(0);
    return tiles && first && first->GetChildCount() > 0;
}

void CTreeControl::BuildRows() {
    if (rowsValid)
        return;
    rows.clear();
    auto push = [this](CTreeItem* item, int32_t depth) { rows.push_back({item, depth, 0, 0, 0}); };
    // A list is walked depth first, each item before its children, and a collapsed item hides its
    // whole subtree. With A expanded over B, followed by C, the rows are A at depth 0, B at 1 and
    // C at 0.
    if (!tiles) {
        auto walk = [&](auto& self, CTreeItem& parent, int32_t depth) -> void {
            for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
                CTreeItem* item = parent.GetChild(i);
                push(item, depth);
                if (item->IsExpanded())
                    self(self, *item, depth + 1);
            }
        };
        walk(walk, root, 0);
    } else if (IsGrouped()) {
        // Group headings get no row, while the items of a collapsed group do. Key moves therefore
        // go from tile to tile across the groups and never land on a heading.
        for (int32_t g = 0; g < root.GetChildCount(); ++g)
            for (int32_t i = 0; i < root.GetChild(g)->GetChildCount(); ++i)
                push(root.GetChild(g)->GetChild(i), 1);
    } else {
        for (int32_t i = 0; i < root.GetChildCount(); ++i)
            push(root.GetChild(i), 0);
    }
    // The flag must be set before UpdateLayout, because Layout calls BuildRows again; with the
    // flag still false the two would call each other without end.
    rowsValid = true;
    UpdateLayout();
    OnRowsRebuilt();
}

const std::vector<CTreeControl::Row>& CTreeControl::GetRows() {
    BuildRows();
    return rows;
}

void CTreeControl::UpdateLayout() {
    int32_t viewWidth, viewHeight;
    GetViewSize(viewWidth, viewHeight);
    Layout(viewWidth);
    // The first pass may set a content height that needs a vertical bar, which narrows the view.
    // Wrapped text then needs more lines, so the rows are measured again with the new width.
    if (fitToWidth && !tiles) {
        GetViewSize(viewWidth, viewHeight);
        if (viewHeight < contentHeight)
            Layout(viewWidth);  // the view now leaves room for the vertical bar
    }
}

void CTreeControl::Layout(int32_t width) {
    BuildRows();  // a stale cache is made again first; while building it lays itself out
    if (tiles)
        LayoutTiles();
    else
        LayoutRows(width);
    SetContentSize(contentWidth, contentHeight);
}

void CTreeControl::LayoutRows(int32_t width) {
    // With fitToWidth this is the fixed view width; otherwise it starts at 0 and grows to the
    // widest row.
    int32_t available = fitToWidth ? width : 0;
    int32_t sum = 0;
    for (Row& row : rows) {
        CTreeItem* item = row.item;
        row.indent = GetRowIndent(item);
        row.top = sum;
        // The 28 is the 24 that the paint leaves before the text plus the 4 it leaves after it. At
        // depth 0 with no indent, a text 100 wide makes the content 128 wide and is painted from
        // 24 to 124.
        const int32_t textLeft = row.indent + row.depth * kIndent + 28;
        int32_t w = 0, h = 0;
        if (item->drawer) {
            item->drawer->Measure(this, item, fitToWidth ? available - textLeft : -1, &w, &h);
        } else {
            int32_t nameHeight = 0;
            MeasureText(item->GetName().c_str(), GetItemFontKind(item), w, nameHeight, false);
            h = kLineHeight;
            // A description adds its own height and 4 of spacing below the name line. It wraps
            // only with fitToWidth; otherwise its full width can widen the row.
            if (!item->GetDescription().empty()) {
                int32_t dw = fitToWidth ? available - textLeft : 0;
                int32_t dh = 0;
                MeasureText(item->GetDescription().c_str(), 7, dw, dh, fitToWidth);
                h += dh + 4;
                w = std::max(w, dw);
            }
        }
        if (!fitToWidth)
            available = std::max(available, textLeft + w);
        // Each row starts where the one before ends, so the rows cover the content height without
        // gaps.
        row.bottom = sum + h;
        sum = row.bottom;
    }
    contentWidth = available;
    contentHeight = sum;
}

// Fills three parallel vectors with one entry per group, or a single entry when the tiles are not
// grouped. HitTest, TileCell and the paint index them by group number, so each group needs its
// entry, even a collapsed one.
void CTreeControl::LayoutTiles() {
    groupTileWidths.clear();
    groupTileHeights.clear();
    groupTops.clear();
    // The largest drawer size over the items of a strip.
    auto measureCell = [this](CTreeItem& strip, int32_t& cellWidth, int32_t& cellHeight) {
        // Cells of a strip share one size, which lets HitTest find a tile by division. Drawers
        // measuring 50 by 20 and 40 by 30 give cells of 50 by 30; an item without a drawer counts
        // as 0 by 0.
        cellWidth = cellHeight = 0;
        for (int32_t i = 0; i < strip.GetChildCount(); ++i) {
            CTreeItem* item = strip.GetChild(i);
            int32_t w = 0, h = 0;
            if (item->drawer)
                item->drawer->Measure(this, item, -1, &w, &h);
            cellWidth = std::max(cellWidth, w);
            cellHeight = std::max(cellHeight, h);
        }
    };
    int32_t cellWidth, cellHeight;
    if (!IsGrouped()) {
        measureCell(root, cellWidth, cellHeight);
        groupTileWidths.push_back(cellWidth);
        groupTileHeights.push_back(cellHeight);
        groupTops.push_back(0);
        contentWidth = cellWidth * root.GetChildCount();
        contentHeight = cellHeight;
        return;
    }
    int32_t y = 0;
    contentWidth = 0;
    for (int32_t g = 0; g < root.GetChildCount(); ++g) {
        CTreeItem* group = root.GetChild(g);
        groupTops.push_back(y);
        if (group->IsExpanded()) {
            measureCell(*group, cellWidth, cellHeight);
            contentWidth = std::max(contentWidth, cellWidth * group->GetChildCount());
        } else {
            // A collapsed group takes up its heading line only, and does not widen the content.
            cellWidth = cellHeight = 0;
        }
        groupTileWidths.push_back(cellWidth);
        groupTileHeights.push_back(cellHeight);
        y += cellHeight + kLineHeight;
    }
    contentHeight = y;
}

void CTreeControl::SetRect(const UiRect& rect) {
    CScrollableView::SetRect(rect);
    // Only a list fitted to the width depends on the new size. A stale cache is left alone, since
    // BuildRows lays it out anyway.
    if (fitToWidth && !tiles && rowsValid)
        UpdateLayout();
}

void CTreeControl::Create(bool refresh) {
    CScrollableView::Create(refresh);
    editBox->Create(refresh);
    editBox->Show(false);
}

// Falls back to the whole control when no item lies under the point. The point and the result are
// in window coordinates; the search between them runs in content coordinates.
void CTreeControl::CopyRect(UiPoint point, UiRect& out) {
    const UiPoint content = ContentPoint(point);
    int32_t index, group;
    CTreeItem* item = HitTest(content, &index, &group);
    out = GetRect();
    if (!item)
        return;
    UiRect paint;
    GetPaintRect(paint);
    int32_t viewWidth, viewHeight;
    GetViewSize(viewWidth, viewHeight);
    const UiPoint scroll = GetScrollPos();
    // Content coordinates to the window's.
    auto place = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        out = {paint.left + left - scroll.x, paint.top + top - scroll.y,
               paint.left + right - scroll.x, paint.top + bottom - scroll.y};
    };
    if (!tiles) {
        // HitTest has just built the rows and returned one of their items, so the index is valid.
        // Passing scroll.x as the left edge cancels the scroll in place, so the rectangle spans
        // the visible width.
        const Row& row = rows[RowIndexOf(item)];
        // In tile mode an item found with index -1 is a group heading.
        place(scroll.x, row.top, scroll.x + viewWidth, row.bottom);
    } else if (index == -1) {
        place(scroll.x, groupTops[group], scroll.x + viewWidth, groupTops[group] + kLineHeight);
    } else {
        UiRect cell;
        int32_t cellGroup;
        if (TileCell(item, cell, cellGroup))
            place(cell.left, cell.top, cell.right, cell.bottom);
    }
}

uint32_t* CTreeControl::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return surface.ThemeColor4(out);
}

int32_t CTreeControl::RowIndexOf(CTreeItem* item) {
    BuildRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == item)
            return static_cast<int32_t>(i);
    return -1;
}

// Finds the item at a content point. index is set for tiles only and group in tile mode only; both
// stay -1 otherwise, and either pointer may be null.
CTreeItem* CTreeControl::HitTest(UiPoint content, int32_t* index, int32_t* group) {
    BuildRows();
    if (index)
        *index = -1;
    if (group)
        *group = -1;
    if (!tiles) {
        // The lower edge is excluded, so a point on the border of two rows belongs to the lower
        // one.
        for (const Row& row : rows)
            if (row.top <= content.y && content.y < row.bottom)
                return row.item;
        return nullptr;
    }
    if (!IsGrouped()) {
        const int32_t cw = groupTileWidths.empty() ? 0 : groupTileWidths[0];
        const int32_t ch = groupTileHeights.empty() ? 0 : groupTileHeights[0];
        if (cw == 0 || ch == 0 || content.y > ch || content.x < 0 || content.y < 0)
            return nullptr;
        const int32_t i = content.x / cw;
        if (group)
            *group = 0;
        if (index)
            *index = i;
        return root.GetChild(i);
    }
    for (size_t g = 0; g < groupTops.size(); ++g) {
        const int32_t top = groupTops[g];
        if (content.y < top || content.y >= top + groupTileHeights[g] + kLineHeight)
            continue;
        if (group)
            *group = static_cast<int32_t>(g);
        // The heading line, and all of a collapsed group, yield the group item itself and leave
        // index at -1. Below the heading the column comes from division: with cells 50 wide, x 120
        // gives index 2.
        CTreeItem* strip = root.GetChild(static_cast<int32_t>(g));
        if (!strip->IsExpanded() || content.y - top < kLineHeight)
            return strip;
        if (groupTileWidths[g] == 0 || content.x < 0)
            return nullptr;
        const int32_t i = content.x / groupTileWidths[g];
        if (index)
            *index = i;
        return strip->GetChild(i);
    }
    return nullptr;
}

// With notify set, the handler runs even when the item stays the same, and it already sees the new
// selection. The redraw depends on a real change.
void CTreeControl::SetSelectedItem(CTreeItem* item, bool notify, bool byUser) {
    const bool changed = item != selected;
    selected = item;
    if (notify)
        OnSelectionChanged(byUser);
    if (changed)
        Redraw(true, false);
}

void CTreeControl::MoveSelection(int32_t direction, bool notify, bool byUser) {
    BuildRows();
    if (rows.empty()) {
        const bool had = selected != nullptr;
        selected = nullptr;
        if (notify)
            OnSelectionChanged(byUser);
        if (had)
            Redraw(true, false);
        return;
    }
    // This is -1 without a selection, and also when the selected item has no row, for example
    // inside a collapsed parent.
    const int32_t current = selected ? RowIndexOf(selected) : -1;
    const int32_t last = static_cast<int32_t>(rows.size()) - 1;
    int32_t start;
    switch (direction) {
        case kUp:
            start = current < 0 ? 0 : std::clamp(current - 1, 0, last);
            break;
        case kDown:
            start = current < 0 ? 0 : std::clamp(current + 1, 0, last);
            break;
        case kFirst:
            start = 0;
            break;
        default:
            start = last;
            break;
    }
    // Up without a selection looks downwards too, so it finds the first selectable row.
    const bool forward =
        direction == kDown || direction == kFirst || (direction == kUp && current < 0);
    const int32_t step = forward ? 1 : -1;
    // Looks for the nearest selectable row from start in the direction of travel. If there is
    // none, the selection stays: with row 1 selected and row 0 not selectable, Up starts at 0,
    // runs off the front and changes nothing. Reaching the current row again, as Down does on the
    // last row, sends no notification.
    for (int32_t i = start; i >= 0 && i <= last; i += step) {
        if (!rows[i].item->selectable)
            continue;
        if (i != current)
            SetSelectedItem(rows[i].item, notify, byUser);
        break;
    }
    Redraw(true, false);
    EnsureVisible(nullptr);
}

// Gives a tile's cell in content coordinates; false for the root, a group heading or an item that
// is not a direct child of a strip. It reads the group vectors without building them, so the
// caller must have run BuildRows. A tile of a collapsed group gets an empty cell just below the
// heading.
bool CTreeControl::TileCell(CTreeItem* item, UiRect& cell, int32_t& group) {
    if (!item || !item->GetParent())
        return false;
    CTreeItem* strip = item->GetParent();
    group = IsGrouped() ? -1 : 0;
    if (group == -1) {
        for (int32_t g = 0; g < root.GetChildCount(); ++g)
            if (root.GetChild(g) == strip)
                group = g;
        if (group == -1)
            return false;
    } else if (strip != &root) {
        return false;
    }
    int32_t index = -1;
    for (int32_t i = 0; i < strip->GetChildCount(); ++i)
        if (strip->GetChild(i) == item)
            index = i;
    const int32_t cw = groupTileWidths[group];
    const int32_t top = groupTops[group] + (IsGrouped() ? kLineHeight : 0);
    cell = {index * cw, top, index * cw + cw, top + groupTileHeights[group]};
    return index >= 0;
}

// Scrolls just far enough to show the item, or the selected one for null. An item without a row or
// cell leaves the position as it is.
void CTreeControl::EnsureVisible(CTreeItem* item) {
    BuildRows();
    if (!item)
        item = selected;
    if (!item)
        return;
    int32_t viewWidth, viewHeight;
    GetViewSize(viewWidth, viewHeight);
    const UiPoint scroll = GetScrollPos();
    UiPoint target = scroll;
    // The start of the scroll position that shows [from, to) in a view of the size.
    auto reveal = [](int32_t from, int32_t to, int32_t size, int32_t position) {
        // An item before the view is brought to its start. One that ends past the view is aligned
        // with the view's end, unless it is larger than the view, when its start wins. In a view
        // of 100 at position 0, 90 to 120 gives 20, while 50 to 200 gives 50.
        if (from < position)
            return from;
        if (from != position && position + size < to)
            return std::min(from, to - size);
        return position;
    };
    if (!tiles) {
        const int32_t row = RowIndexOf(item);
        if (row < 0)
            return;
        target.y = reveal(rows[row].top, rows[row].bottom, viewHeight, scroll.y);
    } else {
        UiRect cell;
        int32_t group;
        if (!TileCell(item, cell, group))
            return;
        target.x = reveal(cell.left, cell.right, viewWidth, scroll.x);
        // A single ungrouped strip is only scrolled sideways.
        if (IsGrouped())
            target.y = reveal(cell.top, cell.bottom, viewHeight, scroll.y);
    }
    if (target == scroll)
        return;
    ScrollTo(target.x, target.y);
    Redraw(true, false);
}

void CTreeControl::ToggleExpanded(CTreeItem* item) {
    item->SetExpanded(!item->IsExpanded());
    OnExpandedChanged();
    Redraw(true, false);
}

bool CTreeControl::OnKeyDown(int32_t key) {
    // End, Home and the four arrows have consecutive key codes, so one range test admits these six
    // and leaves the rest to the caller.
    if (key < keys::kKeyEnd || key > keys::kKeyDown)
        return false;
    if (key == keys::kKeyEnd) {
        MoveSelection(kLast, true, false);
    } else if (key == keys::kKeyHome) {
        MoveSelection(kFirst, true, false);
    } else if (tiles) {
        const bool back = key == keys::kKeyLeft || key == keys::kKeyUp;
        MoveSelection(back ? kUp : kDown, true, false);
    } else if (key == keys::kKeyUp || key == keys::kKeyDown) {
        MoveSelection(key == keys::kKeyUp ? kUp : kDown, true, false);
    } else if (selected) {
        // Only Left and Right get here: Right expands the selected item and Left collapses it. An
        // arrow without a selection is still reported as handled.
        selected->SetExpanded(key == keys::kKeyRight);
        OnExpandedChanged();
        Redraw(true, false);
    }
    return true;
}

void CTreeControl::OnMouseWheel(UiPoint, int32_t notches) {
    if (notches == 0)
        return;
    // With Shift the wheel moves the selection by one item, however many notches arrive at once.
    if (IsShiftKeyDown()) {
        MoveSelection(notches < 0 ? kDown : kUp, true, false);
        return;
    }
    // The choice of axis below reads contentWidth, which is current only after the layout.
    BuildRows();
    // Each notch scrolls one step, away from the content's start for notches below zero.
    const int32_t distance = -kWheelStep * std::clamp(notches, -1000, 1000);
    int32_t viewWidth, viewHeight;
    GetViewSize(viewWidth, viewHeight);
    const UiPoint scroll = GetScrollPos();
    if (tiles && contentWidth > viewWidth)
        ScrollTo(scroll.x + distance, scroll.y);
    else
        ScrollTo(scroll.x, scroll.y + distance);
    Redraw(true, false);
}

void CTreeControl::OnStep(UiPoint, int32_t delta) {
    if (delta != 0)
        MoveSelection(delta < 0 ? kDown : kUp, true, false);
}

// A click on empty ground clears the selection and notifies even if nothing was selected. A click
// on an expand glyph toggles the item and leaves the selection alone.
void CTreeControl::OnContentLButtonUp(UiPoint point, UiPoint content) {
    int32_t index, group;
    CTreeItem* item = HitTest(content, &index, &group);
    if (!item) {
        const bool had = selected != nullptr;
        selected = nullptr;
        OnSelectionChanged(false);
        if (had)
            Redraw(true, false);
        return;
    }
    if (item->GetChildCount() > 0) {
        bool onGlyph;
        if (!tiles) {
            const int32_t depth = rows[RowIndexOf(item)].depth;
            // The glyph tests follow the paint: in a list the glyph sits at its depth and scrolls
            // with the content, so content.x counts. A group heading is not scrolled sideways, so
            // the window point is used for it.
            onGlyph = depth * kIndent <= content.x && content.x < depth * kIndent + kIndent;
        } else {
            UiRect paint;
            GetPaintRect(paint);
            onGlyph = point.x - paint.left < kIndent;
        }
        if (onGlyph) {
            // One click on the glyph takes the double-click path, so OnItemDoubleClicked runs for
            // it too.
            OnContentDblClick(point, content);
            return;
        }
    }
    if (!item->selectable)
        return;
    // Ctrl with a click on the selected item takes the selection away.
    if (item == selected && IsControlKeyDown()) {
        SetSelectedItem(nullptr, true, true);
        return;
    }
    SetSelectedItem(item, true, true);
}

void CTreeControl::OnContentDblClick(UiPoint, UiPoint content) {
    CTreeItem* item = HitTest(content, nullptr, nullptr);
    if (item && item->GetChildCount() > 0)
        ToggleExpanded(item);
    OnItemDoubleClicked();
}

void CTreeControl::OnContentMouseMove(UiPoint, UiPoint content) {
    hot = HitTest(content, nullptr, nullptr);
    const std::u16string tip = hot ? hot->GetName() : std::u16string();
    // The tooltip is set only when its text differs, so moving within one item does not set it
    // again.
    if (tip != GetTooltipText())
        SetTooltipText(tip.c_str());
}

void CTreeControl::OnContentMouseLeave() {
    hot = nullptr;
}

// Draws the part of the content that starts at sx, sy into the paint rectangle. Backgrounds and
// double lines span the view width, while list text, list glyphs and tiles move sideways with sx.
void CTreeControl::PaintScrolledContent(ControlDraw& draw, int32_t sx, int32_t sy, int32_t width,
                                        int32_t height) {
    uint32_t bg, selection, hotColor, dark, light, normal, onSelection, disabled, work;
    GetBackgroundColor(bg, draw);
    selection = bg;
    // Four darkening steps set the selection clearly apart from the hot colour, which mixes the
    // ground with a single step.
    for (int i = 0; i < 4; ++i)
        draw.DarkenColor(selection, selection);
    draw.BlendColor(hotColor, *draw.DarkenColor(work, bg), bg, 0.3f);
    draw.DarkenColor(dark, bg);
    draw.LightenColor(light, bg);
    draw.DefaultColor(normal);
    draw.BrightTextColor(onSelection);
    draw.DarkenColor(disabled, normal);
    const bool enabled = IsEnabled();
    UiRect paint;
    GetPaintRect(paint);
    const int32_t ox = paint.left;
    const int32_t oy = paint.top;
    draw.FillRect({ox, oy, ox + width, oy + height}, bg);
    BuildRows();
    std::set<CTreeItemDrawer*> drawers;
    auto drawItem = [&](CTreeItem* item, const UiRect& rect, uint32_t text, uint32_t emphasis) {
        if (!item->drawer)
            return;
        // Several items can share one drawer, so the set lets BeginPaint run once per drawer,
        // before its first item. A drawer whose items are all out of view gets neither BeginPaint
        // nor EndPaint.
        if (drawers.insert(item->drawer).second)
            item->drawer->BeginPaint();
        uint32_t secondary;
        item->drawer->Draw(this, item, draw, rect, text, emphasis,
                           *draw.LightenColor(secondary, text));
    };
    auto fillState = [&](CTreeItem* item, const UiRect& rect) {
        if (item == selected)
            draw.FillRect(rect, selection);
        else if (item == hot)
            draw.FillRect(rect, hotColor);
    };
    auto doubleLine = [&](int32_t y) {
        draw.DrawLine({ox, y}, {ox + width, y}, dark);
        draw.DrawLine({ox, y + 1}, {ox + width, y + 1}, light);
    };
    const uint32_t plainText = enabled ? normal : disabled;
    if (!tiles) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (row.top - sy >= height || row.bottom - sy < 0)
                continue;
            const int32_t top = oy + row.top - sy;
            const int32_t bottom = oy + row.bottom - sy;
            CTreeItem* item = row.item;
            if (item->heading && i > 0)
                doubleLine(top);
            fillState(item, {ox, top, ox + width, bottom});
            // The 24 on the left and 4 on the right match the 28 that LayoutRows reserves, so the
            // text gets the width it was measured for. Changing one of them means changing the
            // other.
            const UiRect text{ox + 24 + row.depth * kIndent + row.indent - sx, top,
                              ox + contentWidth - sx - 4, bottom};
            const bool isSelected = item == selected;
            const uint32_t textColor = isSelected ? onSelection : plainText;
            const uint32_t emphasis = isSelected ? normal : onSelection;
            if (item->drawer) {
                drawItem(item, text, textColor, emphasis);
            } else {
                draw.DrawText(item->GetName().c_str(), GetItemFontKind(item),
                              {text.left, top, text.right, top + kLineHeight}, textColor, 0,
                              enabled && item->heading, emphasis, false, 0);
                if (!item->GetDescription().empty()) {
                    uint32_t secondary;
                    draw.DrawText(item->GetDescription().c_str(), 7,
                                  {text.left, top + kLineHeight, text.right, bottom},
                                  *draw.LightenColor(secondary, textColor), 0, false, 0, true, 0);
                }
            }
            if (item->GetChildCount() > 0)
                DrawExpandGlyph(draw,
                                {ox + row.depth * kIndent - sx, top,
                                 ox + row.depth * kIndent - sx + kIndent, bottom},
                                item->IsExpanded(), textColor);
        }
    } else {
        const bool grouped = IsGrouped();
        const int32_t groups = grouped ? root.GetChildCount() : 1;
        for (int32_t g = 0; g < groups; ++g) {
            CTreeItem* strip = grouped ? root.GetChild(g) : &root;
            const int32_t groupTop = groupTops[g];
            if (grouped && -kLineHeight <= groupTop - sy && groupTop - sy < height) {
                const int32_t top = oy + groupTop - sy;
                if (g > 0)
                    doubleLine(top);
                DrawExpandGlyph(draw, {ox, top, ox + kIndent, top + kLineHeight},
                                strip->IsExpanded(), plainText);
                draw.DrawText(strip->GetName().c_str(), GetItemFontKind(strip),
                              {ox + 24, top, ox + width, top + kLineHeight}, plainText, 0, true,
                              onSelection, false, 0);
            }
            // Besides its heading a collapsed group has nothing to draw, and its stored cell size
            // is 0.
            if (grouped && !strip->IsExpanded())
                continue;
            const int32_t cw = groupTileWidths[g];
            const int32_t ch = groupTileHeights[g];
            for (int32_t j = 0; j < strip->GetChildCount(); ++j) {
                const int32_t left = ox + j * cw - sx;
                const int32_t top = oy + groupTop - sy + (grouped ? kLineHeight : 0);
                const UiRect cell{left, top, left + cw, top + ch};
                if (cell.right < ox || cell.left >= ox + width || cell.bottom < oy ||
                    cell.top >= oy + height)
                    continue;
                CTreeItem* item = strip->GetChild(j);
                fillState(item, cell);
                const bool isSelected = item == selected;
                drawItem(item, cell, isSelected ? onSelection : plainText,
                         isSelected ? normal : onSelection);
            }
        }
    }
    for (CTreeItemDrawer* drawer : drawers)
        drawer->EndPaint();
}

// Opens the editor on the selected item's name for mode 0, else on its description. False without
// a selection or while another edit is open.
bool CTreeControl::BeginItemEdit(int32_t mode) {
    if (!selected || editMode != -1)
        return false;
    editMode = mode;
    editBox->SetText(mode == 0 ? selected->GetName().c_str() : selected->GetDescription().c_str());
    const UiRect& r = GetRect();
    const int32_t row = RowIndexOf(selected);
    // An item without a row has no place of its own, so the editor covers the whole control.
    if (row < 0) {
        editBox->SetRect(r);
    } else {
        int32_t viewWidth, viewHeight;
        GetViewSize(viewWidth, viewHeight);
        const UiPoint scroll = GetScrollPos();
        const Row& place = rows[row];
        // The same offsets as in the paint put the editor over the text, and the limits keep its
        // corner within the control. With r.left 10 and depth 0 the editor starts at 34; scrolled
        // by 40 that would be -6, so it stays at 10.
        const int32_t left =
            std::max(r.left + 24 + place.depth * kIndent + place.indent - scroll.x, r.left);
        const int32_t top = std::clamp(r.top + place.top + (mode == 1 ? kLineHeight : 0) - scroll.y,
                                       r.top, r.bottom);
        editBox->SetRect({left, top, r.left + viewWidth, top + (mode == 0 ? 20 : 60)});
    }
    editBox->Show(true);
    editBox->TakeFocus();
    return true;
}

// Closes the editor, storing the text first unless the edit is cancelled. A text that is too long
// or that OnItemEdited turns down leaves it open, so a caller cannot assume that the edit has
// ended.
void CTreeControl::EndItemEdit(bool cancel) {
    if (editMode == -1)
        return;
    if (!cancel && selected) {
        // One character more than an edit may keep tells a text that is too long.
        char16_t buffer[kMaxEditLength + 2] = {};
        if (editBox->HasWindow())
            editBox->ReadAllText(buffer, kMaxEditLength + 2);
        const std::u16string entered =
            editBox->HasWindow() ? std::u16string(buffer) : editBox->GetText();
        if (entered.size() > static_cast<size_t>(kMaxEditLength))
            return;  // refused: the editor stays open with the text
        const std::u16string old = editMode == 0 ? selected->GetName() : selected->GetDescription();
        auto store = [&](const std::u16string& text) {
            if (editMode == 0)
                selected->SetText(text.c_str());
            else
                selected->SetDescription(text.c_str());
        };
        // The new text goes into the item before OnItemEdited is asked, so the handler can read it
        // there; on refusal the old text is put back.
        store(entered);
        if (!OnItemEdited(editMode)) {
            store(old);
            return;
        }
        // A changed text can alter the row's size, so the rows must be measured again.
        ResetRowCache();
        Redraw(true, false);
    }
    // The mode is cleared before the focus moves, because losing the focus makes the edit box call
    // EndItemEdit(false). With the mode still set, that call would store a text the user had just
    // cancelled.
    editMode = -1;
    editBox->Show(false);
    TakeFocus();
}
