#pragma once
// The preview pyramid of view images of one pixel type P (RRGGBB8Info or RRGGBBAA8Info).
// Level 0 is the adopted base image when there is one, and the elements of `levels`
// follow; without a base image level i is element i. Level k + 1 is level k at 512 / 1024.

#include <cstdint>
#include <vector>

#include "compute/NoThrow.h"
#include "image/CImageCopyProcessor.h"
#include "image/CImagePyramid.h"
#include "image/CScaleDown2AverageProcessor.h"
#include "image/CScaleDownBilinearProcessor.h"
#include "ui/viewer/CViewImage.h"

namespace ui::image {

template <class P>
class CImagePyramidInfo : public CImagePyramid {
public:
    using Tile = CViewImageTile<P>;

    CImagePyramidInfo() = default;
    CImagePyramidInfo(const CImagePyramidInfo&) = delete;
    CImagePyramidInfo& operator=(const CImagePyramidInfo&) = delete;
    ~CImagePyramidInfo() override {
        if (ownsBase)
            delete baseImage;
    }

    void Clear() override { levels.clear(); }

    int32_t GetLevelCount() const override {
        return static_cast<int32_t>(levels.size()) + (baseImage != nullptr ? 1 : 0);
    }

    CImage* GetLevel(int32_t i) const override {
        if (baseImage != nullptr && i == 0)
            return baseImage;
        if (i >= GetLevelCount())
            return nullptr;
        const int32_t element = baseImage != nullptr ? i - 1 : i;
        return const_cast<CViewImage<P>*>(&levels.at(static_cast<size_t>(element)));
    }

    // Replaces the level set: with adopt, image becomes level 0 (it stays its creator's);
    // the other levels up to levelCount are new view images of the given format, laid out
    // from image's grid, each at half the size of the one above. With build they are filled
    // at once: without a base image the first level is a tile-by-tile copy of image, and
    // every further level is scaled down from the one above.
    void CreateLevels(CImage* image, int32_t levelCount, bool build, bool adopt, int32_t formatCode,
                      int32_t bitsPerPixel, int32_t channels) {
        levels.clear();
        baseImage = nullptr;
        if (image == nullptr)
            return;
        int32_t first = 0;
        if (adopt) {
            first = 1;
            baseImage = image;
            image->pyramid = this;
            image->level = 0;
        }
        // Every level exists before any gets tiles, so no tile is laid out on an image that
        // the array later moves.
        // Without memory for the levels the pyramid keeps none beyond an adopted image.
        const auto count = static_cast<size_t>(std::max(0, levelCount - first));
        if (!qv::parallel::TryAllocate([&] { levels.reserve(count); }))
            return;
        for (int32_t i = first; i < levelCount; ++i) {
            CViewImage<P>& level = levels.emplace_back();  // fits the reserved room
            level.pyramid = this;
            level.level = i;
            level.formatCode = formatCode;
            level.bitsPerPixel = bitsPerPixel;
            level.channels = channels;
        }
        if (!levels.empty()) {
            // A failed layout leaves a level without tiles; nothing here reports it.
            CImage::CreateScaledTileGrid(levels[0], *image, adopt ? 512 : 1024, 1024, option,
                                         option);
            for (size_t k = 1; k < levels.size(); ++k)
                CImage::CreateScaledTileGrid(levels[k], levels[k - 1], 512, 1024, option, option);
        }
        if (!build)
            return;
        if (baseImage == nullptr && !levels.empty()) {
            CImageCopyProcessor<Tile, Tile> copy;
            const int32_t fullSize = 1024;
            copy.RunInline(*image, levels[0], &fullSize, false);
        }
        BuildLevels(false, 0);
    }

    void BuildLevels(bool onlyNotReady, int32_t from) override {
        CScaleDownBilinearProcessor<Tile, Tile> processor;
        const int32_t half = 512;
        int32_t count = GetLevelCount();
        if (baseImage != nullptr && from == 0 && count > 1) {
            processor.Process(*baseImage, levels[0], &half, onlyNotReady);
            --count;
        }
        for (int32_t k = from + 1; k < count && k < static_cast<int32_t>(levels.size()); ++k)
            processor.Process(levels[k - 1], levels[k], &half, onlyNotReady);
    }

    // Recomputes every element from the level above it with the 3 x 3 halving average,
    // strictly level by level. threaded runs the first four steps on worker threads and the
    // rest on this thread.
    void BuildLevelsByAverage(bool threaded, bool onlyReady) {
        CScaleDown2AverageProcessor<Tile, Tile> processor;
        const int32_t half = 512;
        if (baseImage != nullptr && !levels.empty()) {
            if (threaded)
                processor.Process(*baseImage, levels[0], &half, onlyReady);
            else
                processor.RunInline(*baseImage, levels[0], &half, onlyReady);
        }
        for (size_t k = 1; k < levels.size(); ++k) {
            if (threaded && k < 4)
                processor.Process(levels[k - 1], levels[k], &half, onlyReady);
            else
                processor.RunInline(levels[k - 1], levels[k], &half, onlyReady);
        }
    }

    void RebuildAll() override { BuildLevelsByAverage(true, false); }

    void SetOption(bool flag) override { option = flag; }
    bool GetOption() const override { return option; }

    std::vector<CViewImage<P>> levels;  // the scaled levels, largest first
    CImage* baseImage = nullptr;        // the adopted full-size image, or null
    bool option = false;
    bool ownsBase = false;  // the pyramid deletes baseImage; nothing here sets it
};

}  // namespace ui::image
