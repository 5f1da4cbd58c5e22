/*
 * Shows a vertical strip of image thumbnails through a fixed set of button cells, whose image
 * indices shift by a page when the strip scrolls. Painting drives the loading: a cell without a
 * thumbnail asks the strip, which queues a load and, when the loader reports back, scales the
 * preview, keeps it by image index and repaints the cells. A click stores the selection in the
 * strip first and then tells the main window. The strip owns the thumbnails, while the cells only
 * look them up, so paging back needs no new load.
 */
#include "app/shell/CImgBtnContainer.h"

#include <algorithm>

#include "app/shell/CStandalonePluginApplication.h"
#include "image/CImage.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImageBase.h"
#include "ui/viewer/CViewImageTileBase.h"

namespace {

constexpr int32_t kFaceStyle = 4;
constexpr int32_t kContentInset = 3;
constexpr int32_t kThumbnailMargin = 2;
constexpr int32_t kSelectedCaption = 0xFFFFFF;

// Parked cells sit outside the strip with no size.
constexpr UiRect kParked{-1, -1, -1, -1};

}  // namespace

// Fits the picture into the frame less its margin, keeping its proportions and centring it. For a
// frame 0, 0, 104, 54 and a 200 x 50 picture the room is 100 x 50, the scale min(0.5, 1) = 0.5 and
// the result 2, 14.5, 102, 39.5. Small pictures are enlarged too.
UiRectF CImgButton::PlaceThumbnail(const UiRect& frame, int32_t width, int32_t height) {
    const float left = static_cast<float>(frame.left + kThumbnailMargin);
    const float top = static_cast<float>(frame.top + kThumbnailMargin);
    const float roomWidth =
        std::max(static_cast<float>(frame.right - kThumbnailMargin) - left, 0.0f);
    const float roomHeight =
        std::max(static_cast<float>(frame.bottom - kThumbnailMargin) - top, 0.0f);
    // Guards the divisions below; the answer is an empty rectangle at the room's corner.
    if (width <= 0 || height <= 0)
        return {left, top, left, top};
    const float scale =
        std::min(roomWidth / static_cast<float>(width), roomHeight / static_cast<float>(height));
    const float shownWidth = static_cast<float>(width) * scale;
    const float shownHeight = static_cast<float>(height) * scale;
    const float x = left + (roomWidth - shownWidth) / 2.0f;
    const float y = top + (roomHeight - shownHeight) / 2.0f;
    return {x, y, x + shownWidth, y + shownHeight};
}

CImgButton::CImgButton(CGenericContainer* parent, int32_t index)
    : CPushButton(parent, u""), imageIndex(index) {
    SetCommandId(-1);
    SetFaceShape(0);
    SetFaceStyle(kFaceStyle);
    SetImagePosition(0);
    SetInnerMargin(0);
    SetContentInset(kContentInset);
    // A tooltip text, so that the tooltip exists before the first hover names the file.
    SetTooltipText(u" ");
}

CImgButton::~CImgButton() = default;

CImgBtnContainer* CImgButton::Strip() {
    return dynamic_cast<CImgBtnContainer*>(GetParent());
}

// The cell keeps no checked state of its own: it compares its index with the strip's selection, so
// selecting another image or paging needs no update of the cells, just a repaint.
bool CImgButton::IsChecked() {
    CImgBtnContainer* strip = Strip();
    return strip && imageIndex == strip->GetSelectedIndex();
}

void CImgButton::OnMouseEnter() {
    CPushButton::OnMouseEnter();
    auto* application = dynamic_cast<CStandalonePluginApplication*>(GetApplication());
    CStandaloneImageList* images = application ? application->GetOpenImages() : nullptr;
    if (!images || imageIndex < 0 || static_cast<size_t>(imageIndex) >= images->Size()) {
        return;
    }
    const std::u16string& path = images->At(static_cast<size_t>(imageIndex))->GetFilePath();
    // Cells change their image when the strip pages, so the path is looked up at each hover and
    // the tooltip is set only when it differs.
    if (path != GetTooltipText()) {
        SetTooltipText(path.c_str());
    }
}

void CImgButton::OnClick(UiPoint point) {
    CImgBtnContainer* strip = Strip();
    if (strip && imageIndex < strip->GetImageCount() && strip->IsButtonVisible(imageIndex)) {
        // The selection must be in place before the action goes out: the argument is 0, so the
        // window has to ask the sending strip which image was chosen.
        strip->SetSelectedIndex(imageIndex);
        strip->RefreshDisplay();
        CControlApplication* application = GetApplication();
        if (CGenericDialog* window = application ? application->GetMainWindow() : nullptr) {
            window->HandleAction(strip, 0, CImgBtnContainer::kSelectImageAction);
        }
    }
    CPushButton::OnClick(point);
}

void CImgButton::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    CPushButton::Paint(draw);
    // Comes after the base class's painting so that the thumbnail lies on top of the button.
    PaintContent(draw);
    draw.EndDraw();
}

void CImgButton::PaintFace(ControlDraw& draw, const UiRect& rect, bool enabled,
                           const std::vector<float>* stops) {
    CImgBtnContainer* strip = Strip();
    // A cell past the last image, as on a partly filled last page, draws no face.
    if (!strip || imageIndex < 0 || imageIndex >= strip->GetImageCount()) {
        return;
    }
    SetCaptionColor(IsChecked() ? kSelectedCaption : kNoColor);
    CPushButton::PaintFace(draw, rect, enabled, stops);
}

// Returns the strip's thumbnail or gets one under way. Null means that there is nothing to draw
// yet; OnImageLoaded repaints the cells once the load has ended.
ui::image::CImage* CImgButton::GetThumbnail() {
    CImgBtnContainer* strip = Strip();
    if (!strip || imageIndex < 0 || imageIndex >= strip->GetImageCount()) {
        return nullptr;
    }
    // An entry may hold null after a failed attempt. It is returned as it is, so that repainting
    // does not ask for the same image again and again.
    if (strip->HasThumbnailEntry(imageIndex)) {
        return strip->FindThumbnail(imageIndex);
    }
    CImageLoad* loader = strip->GetLoader();
    if (!loader) {
        return nullptr;
    }
    if (!loader->IsImageReady(imageIndex)) {
        strip->RequestLoad(imageIndex);
        return nullptr;
    }
    // Loaded before the strip asked (for another part of the window): no report will come.
    strip->MakeThumbnail(imageIndex);
    return strip->FindThumbnail(imageIndex);
}

void CImgButton::PaintContent(ControlDraw& draw) {
    ui::image::CImage* thumbnail = GetThumbnail();
    auto* application = dynamic_cast<CStandalonePluginApplication*>(GetApplication());
    ImageEntry* entry = application ? application->GetEntry(imageIndex) : nullptr;
    CImageStandaloneDataProvider* provider = entry ? entry->thumbnailProvider.get() : nullptr;
    if (!thumbnail || !provider || thumbnail->width <= 0 || thumbnail->height <= 0) {
        return;
    }
    // The face's frame, within the cell's window where the strip is narrower than the cell.
    UiRect cell;
    GetPaintRect(cell);
    const UiRect face = FaceRect();
    const UiRect frame{std::max(face.left, cell.left), std::max(face.top, cell.top),
                       std::min(face.right, cell.right), std::min(face.bottom, cell.bottom)};
    const UiRectF place = PlaceThumbnail(frame, thumbnail->width, thumbnail->height);
    // Scales from thumbnail pixels to the placed rectangle. With a 200 wide thumbnail placed from
    // 2 to 102, sx is 0.5 and a tile from 100 to 200 lands on 52 to 102. Both edges of a tile go
    // through the same formula, so neighbouring tiles meet without a gap.
    const float sx = (place.right - place.left) / static_cast<float>(thumbnail->width);
    const float sy = (place.bottom - place.top) / static_cast<float>(thumbnail->height);
    auto* surface = dynamic_cast<WinControlDC*>(&draw);
    draw.BeginDraw();
    for (int32_t i = 0; i < thumbnail->TileCount(); ++i) {
        ui::image::CImageTile* tile = thumbnail->GetTile(i);
        auto* viewTile = dynamic_cast<CViewImageTileBase*>(tile);
        if (!viewTile) {
            continue;
        }
        // The false lets the tile's cached bitmap be reused on later paints.
        provider->DrawTile(surface, viewTile, place.left + static_cast<float>(tile->left) * sx,
                           place.top + static_cast<float>(tile->top) * sy,
                           place.left + static_cast<float>(tile->right) * sx,
                           place.top + static_cast<float>(tile->bottom) * sy, false);
    }
    draw.EndDraw();
}

// Cell i starts with image i, and paging later adds the same amount to every cell, so the indices
// stay consecutive. A cell that could not be added is already deleted and must not enter buttons.
CImgBtnContainer::CImgBtnContainer(CGenericContainer* parent, const char16_t* text)
    : CGenericContainer(parent, text) {
    for (int32_t i = 0; i < kCellCount; ++i) {
        auto* cell = new CImgButton(this, i);
        cell->SetWidth(cellWidth);
        cell->SetHeight(cellHeight);
        if (AddChildOrDelete(cell)) {
            buttons.push_back(cell);
        }
    }
}

CImgBtnContainer::~CImgBtnContainer() {
    // The loader would report to a strip that is gone.
    if (loader != nullptr) {
        // Only loads not yet reported are cancelled: for a finished one CancelImageLoad would
        // release the preview instead.
        for (const int32_t index : pendingLoads)
            loader->CancelImageLoad(index);
    }
    Clear();
}

// Needs a loader, which GetThumbnail checks first. The index is noted before the request, so a
// report that came during the call would still find it to erase.
void CImgBtnContainer::RequestLoad(int32_t index) {
    pendingLoads.insert(index);
    loader->RequestImageLoad(index, this);
}

void CImgBtnContainer::SetRect(const UiRect& rect) {
    CGenericContainer::SetRect(rect);
    UiRect paint;
    GetPaintRect(paint);
    int32_t y = paint.top;
    for (CImgButton* cell : buttons) {
        UiRect place = kParked;
        if (cell->GetImageIndex() < imageCount) {
            // In a strip narrower than a cell the cell takes the strip's width; otherwise it is
            // centred.
            if (paint.Width() < cellWidth) {
                place.left = paint.left;
                place.right = paint.right;
            } else {
                place.left = paint.left + (paint.Width() - cellWidth) / 2;
                place.right = place.left + cellWidth;
            }
            place.top = y;
            place.bottom = y + cellHeight;
            // A cell that would be cut off at the bottom is parked whole. Since y advances for
            // parked cells too, those below it are parked as well.
            if (place.bottom > paint.bottom) {
                place = kParked;
            }
        }
        cell->SetRect(place);
        y += cellHeight + kCellGap;
    }
}

int32_t CImgBtnContainer::VisibleCount() {
    UiRect paint;
    GetPaintRect(paint);
    // n cells take n sizes but only n - 1 gaps, so one gap is added to the height before dividing.
    // With a size of 60 and a gap of 4, a height of 188 gives 192 / 64 = 3.
    return (paint.Height() + kCellGap) / (std::max(cellWidth, cellHeight) + kCellGap);
}

bool CImgBtnContainer::IsButtonVisible(int32_t index) {
    const int32_t first = GetFirstIndex();
    return index < imageCount && index >= first && index < first + VisibleCount();
}

void CImgBtnContainer::ScrollPageDown() {
    const int32_t n = VisibleCount();
    // Stops when the last image is already on the page. With 10 images and 4 visible the first
    // index goes 0, 4, 8 and stays there, as 8 + 4 >= 10.
    if (GetFirstIndex() + n >= imageCount) {
        return;
    }
    for (CImgButton* cell : buttons) {
        cell->SetImageIndex(cell->GetImageIndex() + n);
    }
    UpdateLayout();
}

void CImgBtnContainer::ScrollPageUp() {
    const int32_t first = GetFirstIndex();
    if (first == 0) {
        return;
    }
    // Limited to first, so that the first cell never gets a negative index.
    const int32_t n = std::min(VisibleCount(), first);
    for (CImgButton* cell : buttons) {
        cell->SetImageIndex(cell->GetImageIndex() - n);
    }
    UpdateLayout();
}

// Places the cells again only when one that should be visible is still parked, which its top of -1
// shows. The repaint is needed in either case, because paging changes the images without moving
// the cells.
void CImgBtnContainer::UpdateLayout() {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number.
    const size_t visible =
        std::min(buttons.size(), static_cast<size_t>(std::max(0, VisibleCount())));
    for (size_t i = 0; i < visible; ++i) {
        if (buttons[i]->GetRect().top == -1) {
            SetRect(GetRect());
            break;
        }
    }
    RefreshDisplay();
}

void CImgBtnContainer::Clear() {
    // Runs from the last child down so that deletions do not shift the indices still to come. The
    // pointers in buttons dangle afterwards, hence the clear below.
    for (int32_t i = ChildCount() - 1; i >= 0; --i) {
        DeleteChild(i);
    }
    buttons.clear();
    thumbnails.clear();
}

// Called for failed loads as well; the index leaves pendingLoads either way.
void CImgBtnContainer::OnImageLoaded(int32_t index) {
    pendingLoads.erase(index);
    MakeThumbnail(index);
    for (CImgButton* cell : buttons) {
        cell->RefreshDisplay();
    }
}

// Scales the preview to the larger cell side and hands the result to the strip; the preview itself
// is deleted on return. When no image can be made, null is stored, which marks the index as tried.
void CImgBtnContainer::MakeThumbnail(int32_t index) {
    auto* application = dynamic_cast<CPhotoApplication*>(GetApplication());
    if (!application) {
        return;
    }
    ui::image::CImage* scaled = nullptr;
    const std::unique_ptr<ui::image::CImage> preview(application->CreateImageForIndex(index));
    if (preview) {
        CViewImageBase* view =
            application->BuildViewImage(preview.get(), std::max(cellWidth, cellHeight));
        scaled = dynamic_cast<ui::image::CImage*>(view);
        // A view that is no CImage cannot be kept, so it is deleted here.
        if (!scaled) {
            delete view;
        }
    }
    SetThumbnail(index, scaled);
}

// Takes ownership of image at once, so an index out of range deletes it. An accepted one replaces
// and deletes the thumbnail kept before.
void CImgBtnContainer::SetThumbnail(int32_t index, ui::image::CImage* image) {
    std::unique_ptr<ui::image::CImage> taken(image);
    if (index < 0 || index >= imageCount) {
        return;
    }
    std::unique_ptr<ui::image::CImage>& kept = thumbnails[index];
    // Handing in the thumbnail already kept must not delete it: both pointers would own it, so the
    // new one lets go.
    if (kept.get() != image) {
        kept = std::move(taken);
    } else {
        taken.release();
    }
}

ui::image::CImage* CImgBtnContainer::FindThumbnail(int32_t index) {
    const auto it = thumbnails.find(index);
    return it == thumbnails.end() ? nullptr : it->second.get();
}
