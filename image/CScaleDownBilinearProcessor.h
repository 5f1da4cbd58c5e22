#pragma once
// Shrinks an 8-bit RGB or RGBA view image by a / 1024 tile by tile with the three-tap tent
// filter (ScaleDownBilinearKernels.h); the alpha byte is filtered like the colour bytes. The
// parameter points at the int32_t a, from 1 to 1024; the target grid must be the source grid
// laid out at a / 1024.

#include <cstdint>

#include "compute/NoThrow.h"
#include "image/CImageProcessor.h"
#include "image/ScaleDownBilinearKernels.h"

namespace ui::image {

template <class S, class T>
class CScaleDownBilinearProcessor : public CImageProcessor {
public:
    static constexpr int kChannels = S::Pixel::kChannels;
    static_assert(kChannels == 3 || kChannels == 4, "8-bit RGB or RGBA tiles only");

    // Null for a missing ratio or one outside [1, 1024], or without memory.
    void* CreateJobData(const CImage& source, const CImage& target,
                        const void* parameter) override {
        if (parameter == nullptr)
            return nullptr;
        const int32_t ratio = *static_cast<const int32_t*>(parameter);
        if (ratio < 1 || ratio > 1024)
            return nullptr;
        return qv::parallel::NewOrNull<BilinearJobData>(target.GetMaxTileWidth(),
                                                        source.GetMaxTileWidth(), kChannels, ratio);
    }
    void FreeJobData(void* jobData) override { delete static_cast<BilinearJobData*>(jobData); }
    void ProcessTile(const CImageTile& source, CImageTile& target, void* jobData,
                     const StopFlag* stop) override {
        if (!StopRequested(stop))
            Rows(source, target, jobData, stop, 0, INT32_MAX);
    }
    bool SplitsTileRows() const override { return true; }
    void ProcessTileRows(const CImageTile& source, CImageTile& target, void* jobData,
                         int32_t firstRow, int32_t endRow, const StopFlag* stop) override {
        if (!StopRequested(stop))
            Rows(source, target, jobData, stop, firstRow, endRow);
    }

private:
    static void Rows(const CImageTile& source, CImageTile& target, void* jobData,
                     const StopFlag* stop, int32_t firstRow, int32_t endRow) {
        if (jobData == nullptr)
            return;
        auto& data = *static_cast<BilinearJobData*>(jobData);
        if constexpr (kChannels == 3)
            ScaleDownBilinearRGB(source, target, data, stop, firstRow, endRow);
        else
            ScaleDownBilinearRGBA(source, target, data, stop, firstRow, endRow);
    }
};

}  // namespace ui::image
