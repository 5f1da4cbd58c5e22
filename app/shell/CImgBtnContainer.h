#pragma once
// The strip of thumbnails of the standalone program's open images: 20 reusable image buttons
// (CImgButton) stacked top down in 96 x 96 cells 6 apart, paging through the image list a
// screenful at a time. A cell asks the application's image loader (CImageLoad) for an image
// whose preview is not loaded yet and draws nothing until the loader reports it; the strip then
// keeps a thumbnail scaled to the cell (the application's BuildViewImage) and every cell draws
// its image's thumbnail fitted into the cell through that image's data provider, colour-managed
// for the monitor. A click on a cell selects its image and sends action 1481 to the
// application's main window, which switches the window to that image; hovering shows the
// image's file path. Cells whose image index is past the list are parked at (-1, -1) and do
// nothing. UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/shell/CImageLoad.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/CPushButton.h"

namespace ui::image {
class CImage;
}

class CImgBtnContainer;

class CImgButton : public CPushButton {
public:
    CImgButton(CGenericContainer* parent, int32_t imageIndex);
    ~CImgButton() override;

    virtual int32_t GetImageIndex() { return imageIndex; }
    virtual int32_t& ImageIndexRef() { return imageIndex; }
    virtual void SetImageIndex(int32_t index) { imageIndex = index; }

    // The generic hover, then the tooltip becomes the image's file path.
    void OnMouseEnter() override;
    // In a strip, a visible cell of an image selects it and tells the main window (action
    // 1481); then the generic click.
    void OnClick(UiPoint point) override;
    // The button, then its thumbnail.
    void Paint(ControlDraw& draw) override;
    bool TracksMonitor() override { return true; }
    // The cell of the strip's selected image.
    bool IsChecked() override;
    // Nothing for a cell past the images; the selected cell's caption is white.
    void PaintFace(ControlDraw& draw, const UiRect& rect, bool enabled,
                   const std::vector<float>* stops) override;
    // The thumbnail fitted inside the face's frame (PlaceThumbnail), drawn by the image's data
    // provider.
    void PaintContent(ControlDraw& draw) override;
    // Where a thumbnail of width x height goes inside frame: as large as fits within a 2-unit
    // margin, its sides in their own proportion, centred.
    static UiRectF PlaceThumbnail(const UiRect& frame, int32_t width, int32_t height);

    // The cell's thumbnail; null outside a strip, past the images, or while it is not loaded
    // (then a load is asked for).
    ui::image::CImage* GetThumbnail();

private:
    CImgBtnContainer* Strip();

    int32_t imageIndex = 0;
};

class CImgBtnContainer : public CGenericContainer, public CImageLoadHandler {
public:
    static constexpr int32_t kCellCount = 20;
    static constexpr int32_t kCellGap = 6;
    static constexpr int32_t kSelectImageAction = 1481;

    CImgBtnContainer(CGenericContainer* parent, const char16_t* text);
    ~CImgBtnContainer() override;

    // Lays the cells out top down from the paint rectangle's top, centred (or spanning a
    // narrower strip); a cell past the images or below the bottom is parked.
    void SetRect(const UiRect& rect) override;

    // How many cells fit the paint rectangle's height.
    int32_t VisibleCount();
    // Whether the image index is shown by one of the cells on screen now.
    bool IsButtonVisible(int32_t index);
    // A page further down or up; nothing at the end or the start.
    void ScrollPageDown();
    void ScrollPageUp();
    // Lays the strip out again when a visible cell is parked, and repaints it.
    void UpdateLayout();
    // Deletes the cells and the thumbnails.
    void Clear();
    // Asks the loader for the index's preview; a strip deleted before the report came
    // cancels the load, so that the loader never reports to it.
    void RequestLoad(int32_t index);

    // The loader's report: the image's thumbnail scaled to the cell is kept (none when the
    // preview could not be had, so that it is not asked for again), and the cells repaint.
    void OnImageLoaded(int32_t index) override;
    // Keeps the thumbnail of the index's preview scaled to the cell (the application's image
    // for the index and its BuildViewImage), or none when there is no preview.
    void MakeThumbnail(int32_t index);
    // Takes image over as the thumbnail of the index (null too: the report came without
    // one); for an index past the images it is deleted, and a different thumbnail kept
    // before is deleted.
    void SetThumbnail(int32_t index, ui::image::CImage* image);
    // The thumbnail kept for the index; null when none.
    ui::image::CImage* FindThumbnail(int32_t index);
    // Whether the loader's report for the index has come (with or without a thumbnail).
    bool HasThumbnailEntry(int32_t index) const { return thumbnails.count(index) != 0; }

    CImageLoad* GetLoader() { return loader; }
    void SetLoader(CImageLoad* newLoader) { loader = newLoader; }
    int32_t GetSelectedIndex() const { return selectedIndex; }
    void SetSelectedIndex(int32_t index) { selectedIndex = index; }
    int32_t GetImageCount() const { return imageCount; }
    void SetImageCount(int32_t count) { imageCount = count; }
    int32_t GetCellWidth() const { return cellWidth; }
    int32_t GetCellHeight() const { return cellHeight; }
    const std::vector<CImgButton*>& GetButtons() const { return buttons; }
    // The first cell's image index.
    int32_t GetFirstIndex() const { return buttons.empty() ? 0 : buttons.front()->GetImageIndex(); }

private:
    std::vector<CImgButton*> buttons;  // the children, in creation order
    std::map<int32_t, std::unique_ptr<ui::image::CImage>> thumbnails;
    CImageLoad* loader = nullptr;    // not owned
    std::set<int32_t> pendingLoads;  // asked for, not reported yet
    int32_t selectedIndex = 0;
    int32_t cellWidth = 96;
    int32_t cellHeight = 96;
    int32_t imageCount = 1;
};
