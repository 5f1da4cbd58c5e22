#pragma once
// Copies a tile's pixels into the tile at the same position of another image with the same
// grid. Only the part both tiles cover is written. A set stop flag is read after rows 0, 8,
// 16 and so on, and ends the copy there: the rows above are complete, the rest untouched.

#include "image/CImageTile.h"
#include "image/StopFlag.h"

namespace ui::image {

void CopyTileRGB(const CImageTile& source, CImageTile& target, const StopFlag* stop);
void CopyTileRGBA(const CImageTile& source, CImageTile& target, const StopFlag* stop);

}  // namespace ui::image
