#pragma once
// The noise engine's tiled working image: a host-memory copy of a source image, cut into
// tiles of about 1024 x 1024 pixels. Tiles keep three channels R, G, B in one of four
// layouts; a fourth source channel is not kept. The statistics and the noise estimation
// read it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/noise/WorkingImageTile.h"

namespace qv::filter::dm {

enum class TileLayout : uint8_t {
    kInterleaved8 = 1,
    kInterleaved16 = 2,
    kPlanar8 = 3,
    kPlanar16 = 4,
    kUnset = 5,
};

constexpr bool IsPlanar(TileLayout layout) {
    return layout == TileLayout::kPlanar8 || layout == TileLayout::kPlanar16;
}
constexpr bool Is16Bit(TileLayout layout) {
    return layout == TileLayout::kInterleaved16 || layout == TileLayout::kPlanar16;
}

class TiledWorkingImage {
public:
    virtual ~TiledWorkingImage() = default;

    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 24 or 48: a fourth channel is not kept
    int32_t channels = 3;
    int32_t columns = 0;
    int32_t rows = 0;
    TileLayout layout = TileLayout::kUnset;
    std::vector<std::unique_ptr<WorkingImageTile>> tiles;  // row by row, left to right
};

}  // namespace qv::filter::dm
