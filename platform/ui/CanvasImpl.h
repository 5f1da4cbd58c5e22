#pragma once
// Inside platform/ui only: what canvases, paths and images hold.

#include <QImage>
#include <QPainterPath>
#include <QRect>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/CanvasPath.h"

namespace qv::platform {

struct CanvasPath::Impl {
    QPainterPath path;
    bool figureOpen = false;  // a figure is being built: the next arc joins it
};

struct CanvasImage::Impl {
    QImage image;  // Format_ARGB32, unassociated alpha (or premultiplied after the call)
    int sourceBits = 32;
};

struct Canvas::Impl {
    QImage owned;
    QImage* image = nullptr;  // owned, or a window's backing image
    float sx = 1.0f;
    float sy = 1.0f;
    bool clipped = false;
    QRect clip;
    // A copy still owed (CopyPixelsLater): the canvas whose pixels this one's stand for, and
    // the canvas that stands for this one's. At most one each.
    Impl* copyOf = nullptr;
    Impl* copiedBy = nullptr;
};

// A canvas drawing into an image that lives elsewhere (a window's backing image); the image
// must outlive it.
std::unique_ptr<Canvas> WrapImageInCanvas(QImage& image);

}  // namespace qv::platform
