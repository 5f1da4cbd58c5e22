#include "ui/viewer/XImageToViewImage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "compute/ColourKernels.h"
#include "compute/SourceLayout.h"
#include "compute/xBuffer.h"
#include "image/CImageTile.h"
#include "image/PixelTypes.h"
#include "image/TileWorkerPool.h"
#include "platform/loop/UiLoop.h"

namespace {

using qv::filter::xImage;
using ui::image::CImage;
using ui::image::CImageTile;

constexpr int32_t kTileSize = 1024;
constexpr int32_t kMaskFormat = 0x413;

// The bytes of one pixel of an interleaved engine image, or of one sample of a planar one.
int64_t BytesPerStep(const xImage& image) {
    const bool planar = (image.GetFormat() & 0x200) != 0;
    return static_cast<int64_t>(image.GetBytesPerChannel() * (planar ? 1 : image.GetChannels()));
}

// Whether a tile of pixelBytes holds the engine image's pixels byte for byte.
bool CopiesBytes(const xImage& engine, int32_t pixelBytes) {
    const bool planar = (engine.GetFormat() & 0x200) != 0;
    return !planar &&
           static_cast<uint64_t>(pixelBytes) == engine.GetChannels() * engine.GetBytesPerChannel();
}

// Whether every tile has pixels that can take a copy or a display conversion.
bool TilesCanHold(const xImage& engine, const CImage& view) {
    for (int32_t i = 0; i < view.TileCount(); ++i) {
        const CImageTile* tile = view.GetTile(i);
        const int32_t pixelBytes = tile->GetPixelBytes();
        if (tile->pixels == nullptr ||
            (!CopiesBytes(engine, pixelBytes) && pixelBytes != 3 && pixelBytes != 4))
            return false;
    }
    return true;
}

// Row y of an image from column `left` on, and the distance between its planes.
struct SourceRow {
    const uint8_t* data = nullptr;
    int64_t planeBytes = 0;
};

SourceRow RowOf(const xImage* image, int32_t y, int32_t left) {
    if (image == nullptr || image->GetBuffer() == nullptr)
        return {};
    const qv::parallel::xBuffer& buffer = *image->GetBuffer();
    const uint8_t* row = buffer.RowPointer(y);
    if (row == nullptr)
        return {};
    const qv::parallel::ChunkInfo chunk = buffer.GetChunkInfo(y);
    return {row + int64_t{left} * BytesPerStep(*image),
            static_cast<int64_t>(chunk.rows * chunk.rowBytes)};
}

// `width` pixels of an engine row as 8-bit display pixels of pixelBytes (3 or 4).
void ConvertForDisplay(int32_t format, const SourceRow& row, int32_t width, int32_t pixelBytes,
                       std::vector<uint8_t>& bgr, uint8_t* dst) {
    if (pixelBytes == 3) {
        qv::filter::generic::ConvertRowToBgr24(format, row.data, row.planeBytes, width, dst);
        return;
    }
    bgr.resize(static_cast<size_t>(width) * 3);
    if (!qv::filter::generic::ConvertRowToBgr24(format, row.data, row.planeBytes, width,
                                                bgr.data()))
        return;
    qv::filter::generic::VisitSourceLayout(format, row.data, row.planeBytes, [&](auto in) {
        constexpr auto kDepth = decltype(in)::kDepth;
        constexpr int kShift = kDepth == qv::filter::generic::SampleDepth::k8 ? 0 : 8;
        for (int64_t x = 0; x < width; ++x) {
            std::memcpy(dst + x * 4, bgr.data() + x * 3, 3);
            dst[x * 4 + 3] = static_cast<uint8_t>(in[x].a >> kShift);
        }
    });
}

// What a tile row is made of: the engine image, and for a blend its mask and second image
// (both of the engine image's size), and where the engine image's top left pixel lies in the
// view.
struct Sources {
    const xImage* engine;
    const xImage* mask;    // null: no blend
    const xImage* second;  // null: blend over black
    int32_t left = 0;
    int32_t top = 0;
};

// The part of a tile the engine image covers, in view coordinates; empty when none.
struct Overlap {
    int32_t left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

Overlap OverlapOf(const Sources& from, const CImageTile& tile) {
    const auto right =
        static_cast<int32_t>(from.left + static_cast<int64_t>(from.engine->GetWidth()));
    const auto bottom =
        static_cast<int32_t>(from.top + static_cast<int64_t>(from.engine->GetHeight()));
    return {std::max(tile.left, from.left), std::max(tile.top, from.top),
            std::min(tile.right, right), std::min(tile.bottom, bottom)};
}

// Fills rows [top, bottom) (view coordinates) of the tile where the engine image covers
// them; whether any byte of them changed (a copied row that holds the same bytes already is
// left as it is; converted rows count as changed).
bool FillTileRows(const Sources& from, CImageTile& tile, int32_t top, int32_t bottom) {
    Overlap part = OverlapOf(from, tile);
    part.top = std::max(part.top, top);
    part.bottom = std::min(part.bottom, bottom);
    if (part.Empty())
        return false;
    const int32_t width = part.right - part.left;
    const int32_t column = part.left - from.left;  // in the engine image
    const int32_t pixelBytes = tile.GetPixelBytes();
    const int32_t format = from.engine->GetFormat();
    const bool copy = CopiesBytes(*from.engine, pixelBytes);
    const size_t rowLength = static_cast<size_t>(width) * pixelBytes;
    const auto tileRow = [&](int32_t y) {
        return tile.pixels + int64_t{y - tile.top} * tile.GetRowBytes() +
               int64_t{part.left - tile.left} * pixelBytes;
    };
    if (copy) {
        bool changed = false;
        for (int32_t y = part.top; y < part.bottom; ++y) {
            uint8_t* dst = tileRow(y);
            const SourceRow row = RowOf(from.engine, y - from.top, column);
            if (row.data == nullptr || std::memcmp(dst, row.data, rowLength) == 0)
                continue;
            std::memcpy(dst, row.data, rowLength);
            changed = true;
        }
        return changed;
    }
    std::vector<uint8_t> bgr, engineRow(rowLength), secondRow(rowLength, 0);
    for (int32_t y = part.top; y < part.bottom; ++y) {
        const int32_t engineY = y - from.top;
        uint8_t* dst = tileRow(y);
        const SourceRow row = RowOf(from.engine, engineY, column);
        if (row.data == nullptr)
            continue;
        if (from.mask == nullptr) {
            ConvertForDisplay(format, row, width, pixelBytes, bgr, dst);
            continue;
        }
        const SourceRow mask = RowOf(from.mask, engineY, column);
        ConvertForDisplay(format, row, width, pixelBytes, bgr, engineRow.data());
        if (const SourceRow second = RowOf(from.second, engineY, column); second.data != nullptr)
            ConvertForDisplay(format, second, width, pixelBytes, bgr, secondRow.data());
        for (int32_t x = 0; x < width; ++x) {
            const int32_t m = mask.data != nullptr ? mask.data[x] : 0;
            for (int32_t c = 0; c < pixelBytes; ++c) {
                const size_t at = static_cast<size_t>(x) * pixelBytes + c;
                dst[at] =
                    static_cast<uint8_t>((secondRow[at] * (255 - m) + engineRow[at] * m) >> 8);
            }
        }
    }
    return true;
}

// Rows of one band: a few hundred microseconds of copying, so that a run's bands outnumber
// its threads many times over.
constexpr int32_t kFillBandRows = 32;
// Covered pixels per thread below which another thread costs more than it saves.
constexpr int64_t kFillPixelsPerThread = int64_t{1} << 16;

// The bands of the covered tiles' rows, taken one at a time by whichever thread asks next;
// each band records whether it changed a byte of its tile.
struct FillRun {
    struct Band {
        int32_t tile;
        int32_t top, bottom;  // view coordinates
    };
    const Sources* from;
    CImage* view;
    std::vector<Band> bands;
    std::unique_ptr<std::atomic<uint8_t>[]> changed;  // per band
    std::atomic<size_t> next{0};
};

void FillBands(void* context) {
    auto& run = *static_cast<FillRun*>(context);
    for (size_t i = run.next.fetch_add(1); i < run.bands.size(); i = run.next.fetch_add(1)) {
        const FillRun::Band& band = run.bands[i];
        const bool changed =
            FillTileRows(*run.from, *run.view->GetTile(band.tile), band.top, band.bottom);
        run.changed[i].store(changed ? 1 : 0, std::memory_order_relaxed);
    }
}

// The covered rows of every tile the engine image covers, in bands shared out to the calling
// thread and the shared tile workers. Answers for each tile whether its pixels changed.
std::vector<uint8_t> FillTiles(const Sources& from, CImage& view) {
    FillRun run{&from, &view};
    int64_t pixels = 0;
    for (int32_t i = 0; i < view.TileCount(); ++i) {
        const Overlap part = OverlapOf(from, *view.GetTile(i));
        if (part.Empty())
            continue;
        pixels += int64_t{part.right - part.left} * (part.bottom - part.top);
        for (int32_t y = part.top; y < part.bottom; y += kFillBandRows)
            run.bands.push_back({i, y, std::min(part.bottom, y + kFillBandRows)});
    }
    run.changed = std::make_unique<std::atomic<uint8_t>[]>(run.bands.size());
    const int64_t wanted = std::clamp<int64_t>(
        std::min<int64_t>(pixels / kFillPixelsPerThread, static_cast<int64_t>(run.bands.size())), 1,
        std::max(1u, std::thread::hardware_concurrency()));
    ui::image::TileWorkerPool::Shared().RunTogether(&FillBands, &run, static_cast<size_t>(wanted));
    std::vector<uint8_t> changed(static_cast<size_t>(view.TileCount()), 0);
    for (size_t i = 0; i < run.bands.size(); ++i)
        changed[static_cast<size_t>(run.bands[i].tile)] |= run.changed[i].load();
    return changed;
}

bool SameSize(const xImage& a, const xImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

}  // namespace

bool CopyXImageToViewImageTiles(const xImage* engine, CImage* view) {
    if (engine == nullptr || view == nullptr ||
        engine->GetWidth() != static_cast<uint64_t>(view->width) ||
        engine->GetHeight() != static_cast<uint64_t>(view->height))
        return false;
    return CopyXImageIntoViewImageTiles(engine, view, 0, 0);
}

bool CopyXImageIntoViewImageTiles(const xImage* engine, CImage* view, int32_t left, int32_t top) {
    if (!qv::platform::IsUiThread())
        return false;
    if (engine == nullptr || view == nullptr || view->TileCount() == 0 || left < 0 || top < 0)
        return false;
    if (engine->GetBitsPerPixel() != static_cast<uint64_t>(view->bitsPerPixel) ||
        static_cast<uint64_t>(left) + engine->GetWidth() > static_cast<uint64_t>(view->width) ||
        static_cast<uint64_t>(top) + engine->GetHeight() > static_cast<uint64_t>(view->height))
        return false;
    if (!TilesCanHold(*engine, *view))
        return false;
    // Only tiles whose pixels changed drop their bitmaps: the others still show them.
    const std::vector<uint8_t> changed = FillTiles({engine, nullptr, nullptr, left, top}, *view);
    for (int32_t i = 0; i < view->TileCount(); ++i) {
        if (changed[static_cast<size_t>(i)] != 0)
            view->GetTile(i)->Invalidate();
    }
    return true;
}

bool ShowXImageRowsInGrid(const xImage* engine, const CImage& like, CImage& view) {
    view.DeleteTiles();
    view.source = nullptr;
    if (engine == nullptr || engine->GetBuffer() == nullptr ||
        engine->GetWidth() != static_cast<uint64_t>(like.width) ||
        engine->GetHeight() != static_cast<uint64_t>(like.height) || like.TileCount() == 0 ||
        !CopiesBytes(*engine, like.GetTile(0)->GetPixelBytes()))
        return false;
    view.bitsPerPixel = like.bitsPerPixel;
    view.channels = like.channels;
    view.formatCode = like.formatCode;
    view.flipped = like.flipped;
    if (!CImage::CreateScaledTileGrid(view, like, 1, 1, true, false)) {
        view.DeleteTiles();
        return false;
    }
    // Read only: the tiles' rows are the engine image's.
    view.source = const_cast<xImage*>(engine);
    view.rowBytes = static_cast<int64_t>(engine->GetRowBytes());
    view.SetTilesReady(true);
    return true;
}

bool BuildViewImageFromXImage(const xImage* engine, const xImage* mask, const xImage* second,
                              CImage* view, bool threeChannels) {
    if (engine == nullptr || view == nullptr)
        return false;
    view->DeleteTiles();
    const int32_t formatCode = ui::image::FormatCodeOfEngineFormat(engine->GetFormat());
    constexpr uint64_t kMaxSide = std::numeric_limits<int32_t>::max();
    if (formatCode == 0 || engine->GetWidth() > kMaxSide || engine->GetHeight() > kMaxSide)
        return false;
    // The mask blends planar images only; a blend reads the other images row by row.
    const bool blend = mask != nullptr && (engine->GetFormat() & 0x200) != 0;
    if (blend && (mask->GetFormat() != kMaskFormat || !SameSize(*mask, *engine) ||
                  (second != nullptr &&
                   (second->GetFormat() != engine->GetFormat() || !SameSize(*second, *engine)))))
        return false;
    view->formatCode = formatCode;
    view->width = static_cast<int32_t>(engine->GetWidth());
    view->height = static_cast<int32_t>(engine->GetHeight());
    view->bitsPerPixel = static_cast<int32_t>(engine->GetBitsPerPixel());
    view->channels = static_cast<int32_t>(engine->GetChannels());
    if (threeChannels) {
        if (view->bitsPerPixel == 32)
            view->bitsPerPixel = 24;
        else if (view->bitsPerPixel == 64)
            view->bitsPerPixel = 48;
        view->channels = 3;
    }
    view->flipped = false;
    if (!view->SplitIntoTiles(kTileSize, kTileSize, false))
        return false;
    if (!TilesCanHold(*engine, *view)) {
        view->DeleteTiles();
        return false;
    }
    FillTiles({engine, blend ? mask : nullptr, blend ? second : nullptr}, *view);
    return true;
}
