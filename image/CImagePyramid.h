#pragma once
// The preview pyramid: one view image at full preview size (level 0) and successively
// halved copies of it, so that a viewer zoomed out draws a small level instead of shrinking
// the large one on every paint. Level k has the scale 1 / 2^k of level 0.
//
// A pyramid belongs to the user-interface thread. Building runs tile jobs on worker threads
// and returns only when every tile is done; nothing else may use the levels meanwhile.

#include <cstdint>

#include "image/CImage.h"

namespace ui::image {

// The level chosen for a zoom: its number and image, (-1, null) for none.
struct LevelChoice {
    int32_t level = -1;
    CImage* image = nullptr;
};

class CImagePyramid {
public:
    virtual ~CImagePyramid() = default;

    // Destroys the scaled levels; an adopted base image stays.
    virtual void Clear() = 0;
    virtual int32_t GetLevelCount() const = 0;
    // Two constant queries kept in their places among the operations; nothing calls them.
    virtual int32_t QueryOne() const { return 1; }
    virtual int32_t QueryZero() const { return 0; }
    // Level i; null at or beyond the level count. A negative i raises std::out_of_range.
    virtual CImage* GetLevel(int32_t i) const = 0;
    // The level that suits a zoom percentage: level 0 from 51 % up (100 % and above: the
    // largest image), level 1 from 26 %, level 2 from 13 %, level 3 below; never a level
    // the pyramid does not have, and never above 3. (-1, null) for 0 % or less, and for
    // 100 % or more when the pyramid holds no image.
    virtual LevelChoice SelectLevelForZoom(int32_t percent) const;
    // The zoom percentage at which level 0 fits a width x height area; -1 without level 0.
    virtual float FitZoom(int32_t width, int32_t height) const;
    // A third constant query; nothing calls it.
    virtual int32_t QuerySecondZero() const { return 0; }
    // Fills every level from the one above it with the bilinear scale-down at 512 / 1024.
    // With onlyNotReady only the tiles whose source tile is ready and whose target is not.
    // Every caller passes from = 0.
    virtual void BuildLevels(bool onlyNotReady, int32_t from) = 0;
    // Recomputes every level from the one above it with the 3 x 3 halving average.
    virtual void RebuildAll() = 0;
    // Tile layout of new levels: set, each level gets one pixel block its tiles view;
    // clear, each tile owns its pixels.
    virtual void SetOption(bool option) = 0;
    virtual bool GetOption() const = 0;
};

}  // namespace ui::image
