#pragma once
// The displayable form of a picture: a tiled image of 8-bit RGB (P = RRGGBB8Info) or RGBA
// (P = RRGGBBAA8Info) pixels whose tiles cache the bitmaps drawn from them. A new view
// image describes 8-bit RGB (24 bits, 3 channels, format code 1); whoever makes one sets
// bits per pixel, channels and format code from its source right after construction.
// View images belong to the user-interface thread; tile processors write their pixels on
// worker threads while that thread waits.

#include <algorithm>
#include <vector>

#include "image/CGenericImage.h"
#include "ui/viewer/CViewImageBase.h"
#include "ui/viewer/CViewImageTile.h"

template <class P>
class CViewImage : public virtual CViewImageBase, public CGenericImage<CViewImageTile<P>> {
public:
    CViewImage() {
        this->viewFlag = true;
        this->bitsPerPixel = 24;
        this->channels = 3;
        this->formatCode = ui::image::kFormat8Bit;
    }
    CViewImage(CViewImage&&) noexcept = default;

    void InvalidateBitmaps(const std::vector<int>* tileIndices) override {
        for (int i = 0; i < this->TileCount(); ++i) {
            if (tileIndices != nullptr &&
                std::find(tileIndices->begin(), tileIndices->end(), i) == tileIndices->end())
                continue;
            if (ui::image::CImageTile* tile = this->GetTile(i))
                tile->Invalidate();
        }
    }
};
