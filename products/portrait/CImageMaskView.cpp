/*
 * Computes the skin-colour overlay of a thumbnail and paints it on a black or white matte.
 * SetImages fills a pair of view images of one size and pixel type: the source with the photo's
 * pixels, the display image with room for the result. Paint calls RebuildDisplayImage, which
 * merges the session's values, the remembered matte and the overrides into a local list for
 * ShowSkinColorMask, and DrawDisplayImage then draws the resulting tiles. The session is only
 * read, so a hover preview changes nothing but this view.
 */
#include "products/portrait/CImageMaskView.h"

#include <algorithm>

#include "app/shell/CPhotoApplication.h"
#include "foundation/CImageDataProviderBase.h"
#include "foundation/FourCC.h"
#include "image/CScaleDownBilinearProcessor.h"
#include "products/portrait/ShowSkinColorMask.h"
#include "products/portrait/SkinColorPicking.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/WinControlDC.h"
#include "ui/viewer/CViewImage.h"
#include "ui/viewer/CViewImageTileBase.h"

namespace velisse {

namespace {

using qv::FourCC;

constexpr int64_t kDefaultLevel = -1;
constexpr uint32_t kMatteKey = FourCC("vlSa");
constexpr int32_t kBlackMatte = 2;
// The denominator of the scaling ratios: 1024 keeps the size, 512 halves it.
constexpr int32_t kFullScale = 1024;

// A view image of pixel type P with the image's grid scaled by ratio / 1024, holding the
// image scaled down into it when copy is set.
template <class P>
std::unique_ptr<ui::image::CImage> MakeViewImage(const ui::image::CImage& image, int32_t ratio,
                                                 bool copy) {
    auto made = std::make_unique<CViewImage<P>>();
    made->bitsPerPixel = image.bitsPerPixel;
    made->channels = image.channels;
    made->formatCode = image.formatCode;
    if (!ui::image::CImage::CreateScaledTileGrid(*made, image, ratio, kFullScale, true, true))
        return nullptr;
    if (copy) {
        // Both images are read as tiles of pixel type P, so P has to match the image's channel
        // count; the overload below chooses it.
        ui::image::CScaleDownBilinearProcessor<CViewImageTile<P>, CViewImageTile<P>> scaler;
        scaler.Process(const_cast<ui::image::CImage&>(image), *made, &ratio, false);
    }
    return made;
}

std::unique_ptr<ui::image::CImage> MakeViewImage(const ui::image::CImage& image, int32_t ratio,
                                                 bool copy) {
    return image.channels == 4 ? MakeViewImage<RRGGBBAA8Info>(image, ratio, copy)
                               : MakeViewImage<RRGGBB8Info>(image, ratio, copy);
}

}  // namespace

CImageMaskView::CImageMaskView(CGenericContainer* parent, const char16_t* caption)
    : CGenericButton(parent, caption) {
    SetWidth(kSide);
    SetHeight(kSide);
}

CImageMaskView::~CImageMaskView() = default;

void CImageMaskView::SetImages(const ui::image::CImage* image) {
    if (image == nullptr)
        return;
    // Both copies are made before either member is replaced, so a failure leaves the former pair
    // in place.
    std::unique_ptr<ui::image::CImage> source = MakeViewImage(*image, kFullScale, true);
    std::unique_ptr<ui::image::CImage> display = MakeViewImage(*image, kFullScale, false);
    if (!source || !display)
        return;
    sourceImage = std::move(source);
    displayImage = std::move(display);
}

std::unique_ptr<ui::image::CImage> CImageMaskView::MakeThumbnail(const ui::image::CImage& image,
                                                                 int32_t side) {
    const int32_t longer = std::max(image.width, image.height);
    if (longer <= 0 || side <= 0)
        return nullptr;
    // The longer side decides the ratio: 600 x 400 for a side of 150 gives 150 * 1024 / 600 = 256,
    // a quarter, so about 150 x 100. The upper clamp keeps a small image at its own size, the
    // lower one prevents a ratio of 0, and the 64-bit product cannot overflow.
    const auto ratio = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{side} * kFullScale / longer, 1, kFullScale));
    return MakeViewImage(image, ratio, true);
}

void CImageMaskView::SetOverrides(const CValueDataList& list) {
    overrides.entries = list.entries;
    overrides.owner = list.owner;
}

void CImageMaskView::RebuildDisplayImage() {
    auto* application = dynamic_cast<CPhotoApplication*>(GetApplication());
    if (!sourceImage || !displayImage || application == nullptr)
        return;
    const CValueList* session = application->GetSession()->GetValues();
    CValueDataList values;
    values.entries.assign(session->entries.begin(), session->entries.end());
    // The matte the user chose last; the overlay always runs on one.
    if (CValueData* chosen = values.Find(kMatteKey)) {
        // A matte of 0 is not remembered: after 2 and then 0, matte is still 2, and that 2 goes
        // into the copied record at both levels.
        const int32_t now = chosen->GetValue(chosen->currentLevel);
        if (now != 0)
            matte = now;
        chosen->values[kDefaultLevel] = matte;
        if (chosen->currentLevel != kDefaultLevel)
            chosen->values[chosen->currentLevel] = matte;
    }
    for (const uint32_t key : kSkinRangeKeys) {
        CValueData* entry = overrides.Find(key);
        CValueData* into = values.Find(key);
        if (entry == nullptr || into == nullptr)
            continue;
        // An override without a value at this level takes its default, stored in the member list
        // and so found there at the next paint.
        if (entry->values.count(overrideLevel) == 0)
            entry->values[overrideLevel] = entry->GetValue(kDefaultLevel);
        into->values[overrideLevel] = entry->values[overrideLevel];
    }
    // The casts rest on MakeViewImage's choice by the same channel count; both images came from
    // one image, so the source's count answers for both.
    if (sourceImage->channels == 4) {
        ShowSkinColorMask(static_cast<CViewImage<RRGGBBAA8Info>*>(sourceImage.get()),
                          static_cast<CViewImage<RRGGBBAA8Info>*>(displayImage.get()), &values,
                          session);
    } else {
        ShowSkinColorMask(static_cast<CViewImage<RRGGBB8Info>*>(sourceImage.get()),
                          static_cast<CViewImage<RRGGBB8Info>*>(displayImage.get()), &values,
                          session);
    }
    displayImage->InvalidateTiles();
}

UiRect CImageMaskView::GetImageRect() {
    UiRect rect;
    GetClientRect(rect);
    rect = {rect.left + border, rect.top + border, rect.right - border, rect.bottom - border};
    if (!displayImage || displayImage->width <= 0 || displayImage->height <= 0)
        return rect;
    const double w = displayImage->width;
    const double h = displayImage->height;
    // A wide image keeps the width and is centred vertically. In a 150 x 150 client with border 2
    // the rectangle is 146 square; a 150 x 100 image gets height 97.3, top 2 + 24 = 26 and bottom
    // 26 + 97 = 123. Just the image's shape is compared, which suits a square client.
    if (w > h) {
        const double height = rect.Width() / w * h;
        rect.top = rect.top + static_cast<int32_t>((rect.Height() - height) * 0.5);
        rect.bottom = rect.top + static_cast<int32_t>(height);
    } else {
        const double width = rect.Height() / h * w;
        rect.left = rect.left + static_cast<int32_t>((rect.Width() - width) * 0.5);
        rect.right = rect.left + static_cast<int32_t>(width);
    }
    return rect;
}

void CImageMaskView::DrawDisplayImage(ControlDraw& draw) {
    CControlApplication* application = GetApplication();
    CImageDataProviderBase* provider =
        application != nullptr ? application->GetImageDataProvider() : nullptr;
    if (provider == nullptr || !displayImage)
        return;
    draw.BeginDraw();
    const UiRect place = GetImageRect();
    draw.SetClipRect(place);
    // Control pixels per image pixel. Tile edges are scaled from image coordinates, so adjoining
    // tiles get the same value for their shared edge.
    const float sx = static_cast<float>(place.Width()) / static_cast<float>(displayImage->width);
    const float sy = static_cast<float>(place.Height()) / static_cast<float>(displayImage->height);
    for (int32_t i = 0; i < displayImage->TileCount(); ++i) {
        ui::image::CImageTile* tile = displayImage->GetTile(i);
        auto* viewTile = dynamic_cast<CViewImageTileBase*>(tile);
        if (viewTile == nullptr)
            continue;
        // In a flipped image tile rows count from the bottom: with height 100, a tile at 0 to 64
        // is drawn at 36 to 100.
        const int32_t top = displayImage->flipped ? displayImage->height - tile->bottom : tile->top;
        const int32_t bottom =
            displayImage->flipped ? displayImage->height - tile->top : tile->bottom;
        provider->DrawTile(dynamic_cast<WinControlDC*>(&draw), viewTile,
                           static_cast<float>(place.left) + static_cast<float>(tile->left) * sx,
                           static_cast<float>(place.top) + static_cast<float>(top) * sy,
                           static_cast<float>(place.left) + static_cast<float>(tile->right) * sx,
                           static_cast<float>(place.top) + static_cast<float>(bottom) * sy, true);
    }
    draw.EndDraw();
    // Puts the clip back to the whole client, or later drawing would stay cut to the image
    // rectangle.
    UiRect client;
    GetClientRect(client);
    draw.SetClipRect(client);
}

void CImageMaskView::Paint(ControlDraw& draw) {
    // Nothing while its panel is closed.
    if (!IsVisible())
        return;
    // Comes before the fill because it updates matte, which chooses the background colour.
    RebuildDisplayImage();
    draw.BeginDraw();
    UiRect client;
    GetClientRect(client);
    uint32_t colour = 0;
    draw.FillRect(client,
                  matte == kBlackMatte ? *draw.BlackColor(colour) : *draw.FullWhiteColor(colour));
    draw.DrawRect(client, *draw.BlackColor(colour));
    if (shown != 0 && displayImage && displayImage->TileCount() > 0)
        DrawDisplayImage(draw);
    draw.EndDraw();
}

void CImageMaskView::ResetOverrides(bool force) {
    // Clearing sets the flag again, so a second unforced call returns here without a redraw.
    if (!force && overridePermanent)
        return;
    overridePermanent = true;
    overrides.entries.clear();
    Redraw(true, false);
}

}  // namespace velisse
