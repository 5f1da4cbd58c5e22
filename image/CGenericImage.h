#pragma once
// A tiled image whose tiles are all of one type T, whatever its channels and format code.

#include "image/CImage.h"

template <class T>
class CGenericImage : public ui::image::CImage {
public:
    CGenericImage() = default;
    CGenericImage(CGenericImage&&) noexcept = default;

    bool CreateTiles(ui::image::TileList& out, const ui::image::TileDescriptors& descriptors,
                     int32_t count, bool view) override {
        MakeTypedTiles<T>(out, descriptors, count, view);
        return true;
    }
};
