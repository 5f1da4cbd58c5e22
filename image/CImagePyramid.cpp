/*
 * Links zoom percentages to pyramid levels: one query picks the level to draw for a zoom, the
 * other gives the zoom at which level 0 fits an area.
 */
#include "image/CImagePyramid.h"

#include <algorithm>

namespace ui::image {

LevelChoice CImagePyramid::SelectLevelForZoom(int32_t percent) const {
    const int32_t count = GetLevelCount();
    if (percent >= 100)
        return count > 0 ? LevelChoice{0, GetLevel(0)} : LevelChoice{};
    if (percent <= 0)
        return {};
    const int32_t wanted = percent > 50 ? 0 : (percent > 25 ? 1 : (percent > 12 ? 2 : 3));
    // With two levels, 10 % wants level 3 and gets level 1; an empty pyramid gives number 0 with a
    // null image.
    const int32_t level = std::max(0, std::min(wanted, count - 1));
    return {level, GetLevel(level)};
}

float CImagePyramid::FitZoom(int32_t width, int32_t height) const {
    const CImage* image = GetLevel(0);
    if (image == nullptr)
        return -1.0f;
    const float across = static_cast<float>(width) * 100.0f / static_cast<float>(image->width);
    const float down = static_cast<float>(height) * 100.0f / static_cast<float>(image->height);
    return std::min(across, down);
}

}  // namespace ui::image
