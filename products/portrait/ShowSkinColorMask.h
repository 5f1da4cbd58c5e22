#pragma once
// The skin-colour overlay of the mask view: every pixel of a thumbnail darkened by how little
// its colour belongs to the skin-colour ranges, on a white or black matte. The ranges are the
// copies of the six range keys ('vlSh', 'vlSs', 'vlSt', 'vlSr', 'vlHw', 'vlLw') numbered in
// the key's bits 32..47; the colour-tone mask's hue, saturation and lightness tables of each
// range are looked up per pixel and the best range wins. Integer arithmetic throughout.

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "engines/portrait/CColorToneMask.h"
#include "image/CImageProcessor.h"
#include "ui/viewer/CViewImage.h"

class CValueDataList;
class CValueList;

namespace velisse {

// The six values of a range in key order: hue, saturation, luminance, latitude, hue spread,
// tonal spread.
using SkinRangeSix = std::array<int32_t, 6>;

// The colour-tone mask of the ranges in ascending range number; null when there is none.
std::unique_ptr<CColorToneMask> BuildColorToneMask(const std::map<int32_t, SkinRangeSix>& ranges);

// The overlay's settings: the mask, the matte (1 white, 2 black) and the colour-mask strength
// 0..128 (128 passes the mask through, 0 leaves every pixel as it is).
struct ShowMaskSettings {
    const CColorToneMask* mask = nullptr;
    int32_t matte = 1;
    int32_t strength = 128;
};

// The per-tile overlay over view tiles of pixel type P (3-byte or 4-byte, blue first in
// both, the fourth byte copied). Each tile job reads its own copy of the mask's tables.
template <class P>
class CShowMaskProcessor : public ui::image::CImageProcessor {
public:
    void* CreateJobData(const ui::image::CImage& source, const ui::image::CImage& target,
                        const void* parameter) override;
    void FreeJobData(void* jobData) override;
    void ProcessTile(const ui::image::CImageTile& source, ui::image::CImageTile& target,
                     void* jobData, const ui::image::StopFlag* stop) override;
};

// One pixel's tone value O (0..255) of the overlay: 255 keeps the pixel, 0 leaves the matte.
int32_t SkinToneOf(const vl::ColorToneRecord& mask, int32_t strength, int32_t red, int32_t green,
                   int32_t blue);

// Runs the overlay from source into target (view images of the same tile grid) with the
// ranges, matte ('vlSa') and strength ('vlSo') of the values, scaled by the definitions. False
// when an image or list is missing, no range is defined or the matte is none: the target is
// then left as it was.
bool ShowSkinColorMask(CViewImage<RRGGBB8Info>* source, CViewImage<RRGGBB8Info>* target,
                       const CValueDataList* values, const CValueList* definitions);
bool ShowSkinColorMask(CViewImage<RRGGBBAA8Info>* source, CViewImage<RRGGBBAA8Info>* target,
                       const CValueDataList* values, const CValueList* definitions);

}  // namespace velisse
