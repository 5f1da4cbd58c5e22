#pragma once
// Halves an 8-bit RGB or RGBA view image tile by tile with the 3 x 3 average
// (ScaleDown2AverageKernels.h); the alpha byte is averaged like the colour bytes. The target
// grid must be the source grid at 512 / 1024. The ratio its callers pass is not read.

#include "compute/NoThrow.h"
#include "image/CImageProcessor.h"
#include "image/ScaleDown2AverageKernels.h"

namespace ui::image {

template <class S, class T>
class CScaleDown2AverageProcessor : public CImageProcessor {
public:
    static constexpr int kChannels = S::Pixel::kChannels;
    static_assert(kChannels == 3 || kChannels == 4, "8-bit RGB or RGBA tiles only");

    void* CreateJobData(const CImage& source, const CImage& target, const void*) override {
        return qv::parallel::NewOrNull<AverageJobData>(target.GetMaxTileWidth(),
                                                       source.GetMaxTileWidth(), kChannels);
    }
    void FreeJobData(void* jobData) override { delete static_cast<AverageJobData*>(jobData); }
    void ProcessTile(const CImageTile& source, CImageTile& target, void* jobData,
                     const StopFlag* stop) override {
        if (jobData == nullptr || StopRequested(stop))
            return;
        auto& data = *static_cast<AverageJobData*>(jobData);
        if constexpr (kChannels == 3)
            ScaleDown2AverageRGB(source, target, data, stop);
        else
            ScaleDown2AverageRGBA(source, target, data, stop);
    }
};

}  // namespace ui::image
