/*
 * Holds either a copied pixel image or a canvas behind one opaque handle, and counts the handles
 * alive in the process. Both ways of making a bitmap raise the count only after the allocation
 * succeeded, and release lowers it, so a count that keeps growing points to bitmaps nobody
 * released.
 */
#include "platform/ui/DisplayBitmap.h"

#include <QImage>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/ui/Canvas.h"

namespace qv::platform {

struct DisplayBitmap {
    QImage image;
    std::unique_ptr<Canvas> canvas;  // a drawing surface's bitmap, instead of the image
};

namespace {

// Relaxed order is enough: the number stands alone and no other data is published through it.
std::atomic<int64_t> liveBitmaps{0};

}  // namespace

DisplayBitmap* CreateDisplayBitmap(int width, int height, int channels, const uint8_t* rows,
                                   int64_t rowBytes) {
    if (width <= 0 || height <= 0 || rows == nullptr || (channels != 3 && channels != 4))
        return nullptr;
    const int64_t rowLength = int64_t{width} * channels;
    if (rowBytes < rowLength)
        return nullptr;
    // B, G, R in memory is Qt's BGR888; B, G, R, A in memory is ARGB32 on a little-endian
    // machine, which every supported target is.
    const QImage::Format format = channels == 3 ? QImage::Format_BGR888 : QImage::Format_ARGB32;
    QImage image(width, height, format);
    if (image.isNull())
        return nullptr;
    // Copied row by row because the strides may differ: 3 BGR pixels are 9 bytes, but QImage pads
    // its row to 12, and the source has its own rowBytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rows + y * rowBytes, static_cast<size_t>(rowLength));
    auto* bitmap = new (std::nothrow) DisplayBitmap{std::move(image), nullptr};
    if (bitmap != nullptr)
        liveBitmaps.fetch_add(1, std::memory_order_relaxed);
    return bitmap;
}

DisplayBitmap* WrapCanvasInDisplayBitmap(std::unique_ptr<Canvas> canvas) {
    if (canvas == nullptr)
        return nullptr;
    auto* bitmap = new (std::nothrow) DisplayBitmap{QImage(), std::move(canvas)};
    if (bitmap != nullptr)
        liveBitmaps.fetch_add(1, std::memory_order_relaxed);
    return bitmap;
}

// A bitmap made from rows has an empty canvas pointer, so it gives null just as a null bitmap
// does.
Canvas* GetDisplayBitmapCanvas(DisplayBitmap* bitmap) {
    return bitmap != nullptr ? bitmap->canvas.get() : nullptr;
}

void ReleaseDisplayBitmap(DisplayBitmap* bitmap) {
    if (bitmap == nullptr)
        return;
    delete bitmap;
    liveBitmaps.fetch_sub(1, std::memory_order_relaxed);
}

int64_t LiveDisplayBitmapCount() {
    return liveBitmaps.load(std::memory_order_relaxed);
}

}  // namespace qv::platform
