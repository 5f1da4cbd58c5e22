#pragma once
// The rows of the filter window's pop-up lists (presets, history): a name line in font kind 3
// and, below it, a description in font kind 7 wrapped to the row, the block centred in the
// row. The drop-downs that use it answer what each item stands for through the data
// provider.

#include <cstdint>

#include "ui/controls/CTreeItem.h"

class CGenericDropDown;

// What a list's item stands for; the lists show no thumbnail images.
class CThumbnailDropDownDataProvider {
public:
    virtual ~CThumbnailDropDownDataProvider() = default;
    virtual bool HasThumbnail(CTreeItem* item) = 0;
    virtual const void* GetItemData(CTreeItem* item) = 0;
    virtual int64_t GetItemId(CTreeItem* item) = 0;
    virtual const char16_t* GetItemName(CTreeItem* item) = 0;
};

class CThumbnailDropDownItemDrawer : public CTreeItemDrawer {
public:
    static constexpr int32_t kNameHeight = 20;
    static constexpr int32_t kDescriptionGap = 4;

    CThumbnailDropDownItemDrawer(CGenericDropDown* dropDown,
                                 CThumbnailDropDownDataProvider* provider)
        : dropDown(dropDown), provider(provider) {}

    void Measure(CTreeControl* tree, CTreeItem* item, int32_t widthLimit, int32_t* width,
                 int32_t* height) override;
    void Draw(CTreeControl* tree, CTreeItem* item, ControlDraw& draw, const UiRect& rect,
              uint32_t textColor, uint32_t emphasisColor, uint32_t secondaryColor) override;
    void BeginPaint() override {}
    virtual void ResetCache() { measuredWidth = -1; }

private:
    CGenericDropDown* dropDown;
    CThumbnailDropDownDataProvider* provider;
    int32_t measuredWidth = -1;  // the last width limit measured against
};

// The part of a drop-down that lists through the thumbnail rows.
struct CThumbnailDropDown {
    CGenericDropDown* dropDown = nullptr;
    CThumbnailDropDownDataProvider* provider = nullptr;
    CThumbnailDropDownItemDrawer* drawer = nullptr;
};
