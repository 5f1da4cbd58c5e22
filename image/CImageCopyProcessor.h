#pragma once
// Copies an 8-bit RGB or RGBA view image tile by tile into an image with the same tile grid
// (laid out from it at 1024 / 1024). It needs no job data.

#include "image/CImageProcessor.h"
#include "image/TileCopyKernels.h"

namespace ui::image {

template <class S, class T>
class CImageCopyProcessor : public CImageProcessor {
public:
    static constexpr int kChannels = S::Pixel::kChannels;
    static_assert(kChannels == 3 || kChannels == 4, "8-bit RGB or RGBA tiles only");

    void* CreateJobData(const CImage&, const CImage&, const void*) override { return nullptr; }
    void FreeJobData(void*) override {}
    void ProcessTile(const CImageTile& source, CImageTile& target, void*,
                     const StopFlag* stop) override {
        if (StopRequested(stop))
            return;
        if constexpr (kChannels == 3)
            CopyTileRGB(source, target, stop);
        else
            CopyTileRGBA(source, target, stop);
    }
};

}  // namespace ui::image
