/*
 * Measures and paints list rows made of a name line of fixed height and an optional description
 * below it. Measure reports the space a row wants. Draw gets the row's rectangle, measures the
 * description again at that rectangle's width and centres the block in it, so it uses nothing kept
 * from Measure.
 */
#include "app/shell/CThumbnailDropDown.h"

#include <algorithm>

#include "ui/controls/CTreeControl.h"
#include "ui/controls/ControlDraw.h"

void CThumbnailDropDownItemDrawer::Measure(CTreeControl* tree, CTreeItem* item, int32_t widthLimit,
                                           int32_t* width, int32_t* height) {
    measuredWidth = widthLimit;
    int32_t nameWidth = 0, nameHeight = 0;
    tree->MeasureText(item->GetName().c_str(), 3, nameWidth, nameHeight, false);
    int32_t rowHeight = kNameHeight;
    int32_t rowWidth = nameWidth;
    if (!item->GetDescription().empty()) {
        // A limit of -1 means none: the description is then measured unwrapped and gives its
        // natural width.
        const bool wrap = widthLimit != -1;
        int32_t descriptionWidth = wrap ? widthLimit : 0, descriptionHeight = 0;
        tree->MeasureText(item->GetDescription().c_str(), 7, descriptionWidth, descriptionHeight,
                          wrap);
        rowHeight += descriptionHeight + kDescriptionGap;
        // The name is never wrapped, so the width reported can exceed widthLimit.
        rowWidth = std::max(rowWidth, descriptionWidth);
    }
    *width = rowWidth;
    *height = rowHeight;
}

void CThumbnailDropDownItemDrawer::Draw(CTreeControl* tree, CTreeItem* item, ControlDraw& draw,
                                        const UiRect& rect, uint32_t textColor,
                                        uint32_t emphasisColor, uint32_t secondaryColor) {
    int32_t descriptionHeight = 0;
    if (!item->GetDescription().empty()) {
        int32_t descriptionWidth = rect.right - rect.left;
        tree->MeasureText(item->GetDescription().c_str(), 7, descriptionWidth, descriptionHeight,
                          true);
        descriptionHeight += kDescriptionGap;
    }
    const int32_t blockHeight = kNameHeight + descriptionHeight;
    // A description 30 high makes a block of 20 + 30 + 4 = 54, which in a row 60 high starts 3
    // below the row's top.
    const int32_t top = rect.top + (rect.bottom - rect.top - blockHeight) / 2;
    // Group rows and the history's rows are folders: drawn emphasised like the tree's
    // headings.
    draw.DrawText(item->GetName().c_str(), 3, {rect.left, top, rect.right, top + kNameHeight},
                  textColor, 0, item->heading, emphasisColor, false, 0);
    if (descriptionHeight > 0) {
        draw.DrawText(item->GetDescription().c_str(), 7,
                      {rect.left, top + kNameHeight, rect.right, top + blockHeight}, secondaryColor,
                      0, false, 0, true, 0);
    }
}
