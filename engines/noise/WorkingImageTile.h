#pragma once
// One tile of the noise engine's tiled working image (TiledWorkingImage.h).

#include <cstdint>
#include <vector>

namespace qv::filter::dm {

class TiledWorkingImage;

class WorkingImageTile {
public:
    virtual ~WorkingImageTile() = default;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    // Row r of plane k (planar layouts have three planes, interleaved ones one).
    const uint8_t* Row(int32_t plane, int32_t r) const {
        return pixels.data() + (int64_t{plane} * Height() + r) * int64_t{rowStride};
    }
    uint8_t* Row(int32_t plane, int32_t r) {
        return pixels.data() + (int64_t{plane} * Height() + r) * int64_t{rowStride};
    }

    TiledWorkingImage* owner = nullptr;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // one past the last column
    int32_t bottom = 0;  // one past the last row
    int32_t column = 0;
    int32_t row = 0;
    int32_t index = 0;
    int32_t rowStride = 0;   // bytes from one row to the next within a plane
    int32_t sampleStep = 0;  // bytes per pixel of one row: 3, 6, 1 or 2 for layouts 1 to 4
    std::vector<uint8_t> pixels;
};

}  // namespace qv::filter::dm
