/*
 * Copies a source image into host-memory tiles that later passes can walk without touching the
 * source buffer. The build settles the layout from the format flags, sets the size and channel
 * fields, cuts both axes into spans and allocates the tiles, and then fills them from several
 * threads. That order matters: allocation reads the fields set before it, and the threads start
 * once the tile list is complete. They share the list and the source read-only, and each work item
 * writes to its own tile, so no lock is needed.
 */
#include "engines/noise/TiledImage.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "compute/SourceLayout.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace qv::filter::dm {

namespace {

constexpr int32_t kInterleavedFlag = 0x100;
constexpr int32_t kPlanarFlag = 0x200;
constexpr int32_t k8BitFlag = 0x400;
constexpr int32_t k16BitFlag = 0x800;

// Planar is tested before interleaved and 8-bit before 16-bit, so the first of each pair wins if
// both flags are set. For example, 0x502 holds 0x400 and 0x100 and gives interleaved 8-bit; 0x90a
// holds 0x800 and 0x100 and gives interleaved 16-bit.
TileLayout LayoutOfFormat(int32_t format) {
    const bool eight = (format & k8BitFlag) != 0;
    const bool sixteen = (format & k16BitFlag) != 0;
    if ((format & kPlanarFlag) != 0) {
        return eight ? TileLayout::kPlanar8 : sixteen ? TileLayout::kPlanar16 : TileLayout::kUnset;
    }
    if ((format & kInterleavedFlag) != 0) {
        return eight     ? TileLayout::kInterleaved8
               : sixteen ? TileLayout::kInterleaved16
                         : TileLayout::kUnset;
    }
    return TileLayout::kUnset;
}

// Bounds of the tiles along one axis: a remainder of less than half a tile joins the last.
std::vector<std::pair<int32_t, int32_t>> Spans(int32_t length, int32_t step) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (int32_t start = 0; start < length;) {
        // The test looks at what would remain after a full step. With step 1024, length 2500 gives
        // 0 .. 1024 and 1024 .. 2500, because only 452 would be left over; length 2600 leaves 552
        // and so gets a third span. A last span can thus reach almost one and a half steps, and a
        // length below one step gives a single span. Subtracting from length also avoids overflow
        // near the int32 limit.
        const int32_t end = (length - step - start < step / 2) ? length : start + step;
        spans.emplace_back(start, end);
        start = end;
    }
    return spans;
}

// {row stride, sample step, planes} of a tile of width w.
struct TileGeometry {
    int32_t stride;
    int32_t sampleStep;
    int32_t planes;
};

// Interleaved rows are padded to a multiple of 4 bytes: 5 pixels take 16 bytes at 8 bits and 32 at
// 16 bits. Planar rows have no padding, so code that walks rows must use the stride rather than
// width times sample step.
TileGeometry GeometryOf(TileLayout layout, int32_t w) {
    switch (layout) {
        case TileLayout::kInterleaved8:
            return {(3 * w + 3) & ~3, 3, 1};
        case TileLayout::kInterleaved16:
            return {(6 * w + 3) & ~3, 6, 1};
        case TileLayout::kPlanar8:
            return {w, 1, 3};
        case TileLayout::kPlanar16:
            return {2 * w, 2, 3};
        default:
            return {0, 0, 0};
    }
}

// Writes pixels [left, right) of one source row, read by `reader`, into tile row r.
template <typename Sample, typename Reader>
void StoreTileRow(const Reader& reader, WorkingImageTile& tile, int32_t r, bool planar) {
    const int32_t w = tile.Width();
    if (planar) {
        auto* pr = reinterpret_cast<Sample*>(tile.Row(0, r));
        auto* pg = reinterpret_cast<Sample*>(tile.Row(1, r));
        auto* pb = reinterpret_cast<Sample*>(tile.Row(2, r));
        for (int32_t i = 0; i < w; ++i) {
            const generic::Rgba c = reader[tile.left + i];
            pr[i] = static_cast<Sample>(c.r);
            pg[i] = static_cast<Sample>(c.g);
            pb[i] = static_cast<Sample>(c.b);
        }
        return;
    }
    auto* p = reinterpret_cast<Sample*>(tile.Row(0, r));
    for (int32_t i = 0; i < w; ++i) {
        const generic::Rgba c = reader[tile.left + i];
        p[3 * i] = static_cast<Sample>(c.r);
        p[3 * i + 1] = static_cast<Sample>(c.g);
        p[3 * i + 2] = static_cast<Sample>(c.b);
    }
}

}  // namespace

int32_t CopyThreadLimit() {
    // hardware_concurrency may return 0 when the count is unknown; the floor of 2 covers that.
    return static_cast<int32_t>(std::max(2u, std::thread::hardware_concurrency()));
}

void RunInThreadBatches(int32_t count, int32_t batch, const std::function<void(int32_t)>& work) {
    // A batch of 0 would never advance the loop below.
    batch = std::max(batch, 1);
    for (int32_t first = 0; first < count; first += batch) {
        std::vector<std::thread> threads;
        const int32_t end = std::min(count, first + batch);
        for (int32_t i = first; i < end; ++i) {
            try {
                threads.emplace_back(work, i);
            } catch (const std::system_error&) {
                work(i);  // no thread to be had: the caller's thread does this one
            }
        }
        // Joining before the next batch keeps the thread count within the limit, and joining the
        // last one means that whatever work refers to need only live until this call returns. With
        // 10 items and a batch of 4, the groups are 0 .. 3, 4 .. 7 and 8 .. 9.
        for (std::thread& t : threads) {
            t.join();
        }
    }
}

// Size, channels and layout are kept, since CreateTiles clears first and then reads them.
void ClearTiles(TiledWorkingImage* image) {
    if (image != nullptr) {
        image->tiles.clear();
        image->columns = 0;
        image->rows = 0;
    }
}

// The result can exceed the nominal tile size because of merged remainders, so scratch rows should
// be sized from it; it is 0 without tiles.
int32_t MaxTileWidth(const TiledWorkingImage& image) {
    int32_t best = 0;
    for (const auto& tile : image.tiles) {
        best = std::max(best, tile->Width());
    }
    return best;
}

int32_t MaxTileHeight(const TiledWorkingImage& image) {
    int32_t best = 0;
    for (const auto& tile : image.tiles) {
        best = std::max(best, tile->Height());
    }
    return best;
}

bool CreateTiles(TiledWorkingImage* image, int32_t tw, int32_t th) {
    if (image == nullptr || tw < 1 || th < 1) {
        return false;
    }
    ClearTiles(image);
    if (image->channels != 3 || image->layout < TileLayout::kInterleaved8 ||
        image->layout > TileLayout::kPlanar16 || image->width < 1 || image->height < 1) {
        return false;
    }
    const auto rowSpans = Spans(image->height, th);
    const auto columnSpans = Spans(image->width, tw);
    // Tiles are gathered in a local list, so a failed allocation frees the partial set and leaves
    // the image empty.
    std::vector<std::unique_ptr<WorkingImageTile>> tiles;
    try {
        for (size_t r = 0; r < rowSpans.size(); ++r) {
            for (size_t c = 0; c < columnSpans.size(); ++c) {
                auto tile = std::make_unique<WorkingImageTile>();
                // A plain pointer back to the image, valid only while the image stays at this
                // address.
                tile->owner = image;
                tile->left = columnSpans[c].first;
                tile->right = columnSpans[c].second;
                tile->top = rowSpans[r].first;
                tile->bottom = rowSpans[r].second;
                tile->column = static_cast<int32_t>(c);
                tile->row = static_cast<int32_t>(r);
                tile->index = static_cast<int32_t>(tiles.size());
                const TileGeometry g = GeometryOf(image->layout, tile->Width());
                tile->rowStride = g.stride;
                tile->sampleStep = g.sampleStep;
                // resize zero-fills the buffer. The product is taken in 64 bits before it becomes
                // a size.
                tile->pixels.resize(
                    static_cast<size_t>(int64_t{g.stride} * tile->Height() * g.planes));
                tiles.push_back(std::move(tile));
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    image->tiles = std::move(tiles);
    image->columns = static_cast<int32_t>(columnSpans.size());
    image->rows = static_cast<int32_t>(rowSpans.size());
    return true;
}

void CopyImageRowsToTile(const xImage* source, TiledWorkingImage* image, int32_t index) {
    if (source == nullptr || image == nullptr || index < 0 ||
        index >= static_cast<int32_t>(image->tiles.size()) || source->GetBuffer() == nullptr) {
        return;
    }
    WorkingImageTile& tile = *image->tiles[static_cast<size_t>(index)];
    const qv::parallel::xBuffer& buffer = *source->GetBuffer();
    const bool planar = IsPlanar(image->layout);
    const bool sixteen = Is16Bit(image->layout);
    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        const uint8_t* row = buffer.RowPointer(y);
        if (row == nullptr) {
            return;
        }
        // The row layout is looked up for each y, so the copy does not assume that one layout
        // holds for the whole image.
        const qv::parallel::RowLayout layout = buffer.GetRowLayout(y);
        const auto planeBytes = static_cast<int64_t>(layout.rows * layout.rowBytes);
        const bool known = generic::VisitSourceLayout(
            source->GetFormat(), row, planeBytes, [&](const auto& reader) {
                if (sixteen) {
                    StoreTileRow<uint16_t>(reader, tile, y - tile.top, planar);
                } else {
                    StoreTileRow<uint8_t>(reader, tile, y - tile.top, planar);
                }
            });
        if (!known) {
            return;
        }
    }
}

bool BuildTiledImage(const xImage* source, TiledWorkingImage* image) {
    if (source == nullptr || image == nullptr) {
        return false;
    }
    // Clearing before the checks means a refused source cannot leave tiles of an earlier image
    // behind.
    ClearTiles(image);
    const int32_t format = source->GetFormat();
    image->layout = LayoutOfFormat(format);
    if (image->layout == TileLayout::kUnset || source->GetBuffer() == nullptr ||
        source->GetWidth() > INT32_MAX || source->GetHeight() > INT32_MAX) {
        return false;
    }
    image->width = static_cast<int32_t>(source->GetWidth());
    image->height = static_cast<int32_t>(source->GetHeight());
    image->bitsPerPixel = Is16Bit(image->layout) ? 48 : 24;
    image->channels = 3;
    // A 6000 x 4000 source gives 6 columns and 4 rows; the last column is 880 wide and the last
    // row 928 high, both over half a tile and so not merged.
    if (!CreateTiles(image, kTileSize, kTileSize)) {
        return false;
    }
    RunInThreadBatches(static_cast<int32_t>(image->tiles.size()), CopyThreadLimit(),
                       [&](int32_t i) { CopyImageRowsToTile(source, image, i); });
    return true;
}

}  // namespace qv::filter::dm
