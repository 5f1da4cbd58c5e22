#pragma once
// Filling the noise engine's tiled host copy (TiledWorkingImage) from a device image.
//
// Common rules: failures answer false without a message; a failed build leaves the image
// without tiles. Source rows are read through their buffer's row layout, in the source's
// own channel order; a fourth channel (alpha) is skipped, never copied into a tile row.

#include <cstdint>
#include <functional>

#include "engines/noise/TiledWorkingImage.h"

namespace qv::filter {
class xImage;
}

namespace qv::filter::dm {

inline constexpr int32_t kTileSize = 1024;

// Clears the image's tiles and fills it from source: layout from the format flags (0x200
// planar, else 0x100 interleaved; 0x400 8-bit, 0x800 16-bit), tiles of kTileSize, pixels
// copied by one thread per tile, at most CopyThreadLimit() at a time. False for a null
// argument, a format without those flags or a tile that could not be allocated.
bool BuildTiledImage(const xImage* source, TiledWorkingImage* image);

// Cuts the image into tiles of about tw x th (a remainder below half a tile joins the last
// tile) and allocates their buffers. False, leaving no tiles, for channels other than 3, an
// unset layout, a size below 1 or a failed allocation.
bool CreateTiles(TiledWorkingImage* image, int32_t tw, int32_t th);

// Copies the rows of tile `index` from source. Does nothing for an index outside the tiles
// or a source format that is not an RGB layout.
void CopyImageRowsToTile(const xImage* source, TiledWorkingImage* image, int32_t index);

void ClearTiles(TiledWorkingImage* image);
int32_t MaxTileWidth(const TiledWorkingImage& image);
int32_t MaxTileHeight(const TiledWorkingImage& image);

// max(2, hardware threads): the most copy threads that run at once.
int32_t CopyThreadLimit();
// Runs work(0) .. work(count - 1), each on its own thread, started in order and joined in
// batches of at most `batch` threads; a work item whose thread cannot be started runs on the
// caller's thread.
void RunInThreadBatches(int32_t count, int32_t batch, const std::function<void(int32_t)>& work);

}  // namespace qv::filter::dm
