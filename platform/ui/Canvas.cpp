#include "platform/ui/Canvas.h"

#include <QBrush>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/CanvasImpl.h"
#include "platform/ui/RowBands.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/UiFontImpl.h"

namespace qv::platform {

namespace {

QColor ToQColor(CanvasColor c) {
    return QColor(c.r, c.g, c.b, c.a);
}

QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// rows rows of bytes each, from rows inPitch apart to rows outPitch apart, in bands.
void CopyRows(uint8_t* out, int64_t outPitch, const uint8_t* in, int64_t inPitch, size_t bytes,
              int rows) {
    ForRowBands(rows, static_cast<int64_t>(bytes), [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::memcpy(out + y * outPitch, in + y * inPitch, bytes);
    });
}

// Whole rows from one image into another of the same size and format.
void CopyImageRows(const QImage& from, QImage& to) {
    const int64_t outPitch = to.bytesPerLine(), inPitch = from.bytesPerLine();
    CopyRows(to.bits(), outPitch, from.constBits(), inPitch,
             static_cast<size_t>(std::min(outPitch, inPitch)), to.height());
}

// The canvas no longer stands for the pixels of the one it was to copy.
void Unlink(Canvas::Impl& copy) {
    copy.copyOf->copiedBy = nullptr;
    copy.copyOf = nullptr;
}

// The copy the canvas still owes, made now: before its pixels are read.
void SettleCopy(Canvas::Impl& canvas) {
    if (canvas.copyOf == nullptr)
        return;
    const QImage& from = *canvas.copyOf->image;
    Unlink(canvas);
    CopyImageRows(from, *canvas.image);
}

// Before the canvas's pixels change: its own copy is made, and a canvas that stands for its
// present pixels takes them first.
void BeforeChange(Canvas::Impl& canvas) {
    SettleCopy(canvas);
    if (canvas.copiedBy != nullptr)
        SettleCopy(*canvas.copiedBy);
}

// The canvas's image, about to be drawn on.
QImage* Changing(Canvas::Impl& canvas) {
    BeforeChange(canvas);
    return canvas.image;
}

// A world rectangle in device pixels, as the world scale maps it.
QRectF ToDevice(const Canvas::Impl& canvas, float left, float top, float right, float bottom) {
    return QRectF(QPointF(double{left} * canvas.sx, double{top} * canvas.sy),
                  QPointF(double{right} * canvas.sx, double{bottom} * canvas.sy));
}

// Whether a fill of the device rectangle reaches every pixel of the canvas.
bool CoversCanvas(const Canvas::Impl& canvas, const QRectF& device) {
    if (canvas.clipped && !canvas.clip.contains(canvas.image->rect()))
        return false;
    return device.left() <= 0 && device.top() <= 0 && device.right() >= canvas.image->width() &&
           device.bottom() >= canvas.image->height();
}

bool IsWhole(double v) {
    return std::isfinite(v) && std::floor(v) == v;
}

// An opaque fill of a device rectangle with whole-pixel edges on an opaque 32-bit canvas,
// written as plain row fills: the pixels the painter would give, without its set-up and
// span machinery for the large rectangles of window backgrounds. False, drawing nothing, for
// any other fill.
bool FillWholePixels(Canvas::Impl& canvas, const QRectF& device, CanvasColor color) {
    const double l = device.left(), t = device.top(), r = device.right(), b = device.bottom();
    if (color.a != 255 || canvas.image->format() != QImage::Format_RGB32 || !IsWhole(l) ||
        !IsWhole(t) || !IsWhole(r) || !IsWhole(b) || l > r || t > b)
        return false;
    const QRect bounds = canvas.image->rect();
    const int x0 = static_cast<int>(std::max<double>(l, 0));
    const int y0 = static_cast<int>(std::max<double>(t, 0));
    const int x1 = static_cast<int>(std::min<double>(r, bounds.width()));
    const int y1 = static_cast<int>(std::min<double>(b, bounds.height()));
    if (x0 >= x1 || y0 >= y1)
        return true;
    QRect area(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
    if (canvas.clipped)
        area &= canvas.clip;
    if (area.isEmpty())
        return true;
    BeforeChange(canvas);
    const QRgb value = qRgb(color.r, color.g, color.b);
    const int64_t pitch = canvas.image->bytesPerLine();
    uint8_t* topLeft = canvas.image->bits() + area.top() * pitch + int64_t{area.left()} * 4;
    ForRowBands(area.height(), int64_t{area.width()} * 4, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::fill_n(reinterpret_cast<QRgb*>(topLeft + y * pitch), area.width(), value);
    });
    return true;
}

// An unstretched blit between images of one format whose pixels copy as they are (opaque
// 32-bit or B, G, R), as row copies: the part of the source rectangle inside the source,
// placed as the blit places it, within the target and its clip. False, copying nothing,
// for other formats or a canvas copied onto itself.
bool BlitRows(Canvas::Impl& target, const QImage& source, const QRect& from, QPoint to) {
    QImage& image = *target.image;
    const QImage::Format format = image.format();
    if (&source == &image || source.format() != format ||
        (format != QImage::Format_RGB32 && format != QImage::Format_BGR888))
        return false;
    const QRect inSource = from & source.rect();
    QRect area = inSource.translated(to - from.topLeft()) & image.rect();
    if (target.clipped)
        area &= target.clip;
    if (area.isEmpty())
        return true;
    const QPoint start = area.topLeft() - to + from.topLeft();
    const int pixelBytes = image.depth() / 8;
    const int64_t outPitch = image.bytesPerLine(), inPitch = source.bytesPerLine();
    uint8_t* out = image.bits() + area.top() * outPitch + int64_t{area.left()} * pixelBytes;
    const uint8_t* in = source.constBits() + start.y() * inPitch + int64_t{start.x()} * pixelBytes;
    CopyRows(out, outPitch, in, inPitch, static_cast<size_t>(area.width()) * pixelBytes,
             area.height());
    return true;
}

// Fills sit on pixel edges; lines sit on pixel centres, half a device pixel further on.
enum class Placement { kFill, kLine };

// A painter on the canvas's image with its clip and world scale. One per operation, as the
// drawing calls of the system made and freed their graphics objects per call.
class CanvasPainter {
public:
    CanvasPainter(Canvas::Impl& canvas, bool smooth, Placement placement)
        : painter_(Changing(canvas)) {
        if (canvas.clipped)
            painter_.setClipRect(canvas.clip);
        painter_.setRenderHint(QPainter::Antialiasing, smooth);
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        QTransform transform;
        if (placement == Placement::kLine)
            transform.translate(0.5, 0.5);
        transform.scale(canvas.sx, canvas.sy);
        painter_.setWorldTransform(transform);
    }
    QPainter& operator*() { return painter_; }
    QPainter* operator->() { return &painter_; }

private:
    QPainter painter_;
};

QPen LinePen(CanvasColor color, float width, CanvasLine style) {
    QPen pen(ToQColor(color));
    pen.setWidthF(width);
    pen.setJoinStyle(Qt::MiterJoin);
    if (style == CanvasLine::kDotted) {
        pen.setCapStyle(Qt::FlatCap);
        pen.setDashPattern({1.0, 1.0});
    } else {
        pen.setCapStyle(Qt::SquareCap);
    }
    return pen;
}

QRectF WorldRect(float left, float top, float right, float bottom) {
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPolygonF ToPolygon(std::span<const CanvasPointF> points) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const CanvasPointF& p : points)
        polygon.append(QPointF(p.x, p.y));
    return polygon;
}

void SetStops(QGradient& gradient, std::span<const CanvasStop> stops, bool reversed) {
    for (const CanvasStop& stop : stops) {
        const qreal at = reversed ? 1.0 - stop.position : stop.position;
        gradient.setColorAt(std::clamp<qreal>(at, 0.0, 1.0), ToQColor(stop.color));
    }
}

int TextFlags(CanvasTextLayout layout) {
    int flags = layout.align == CanvasTextLayout::kLeft     ? Qt::AlignLeft
                : layout.align == CanvasTextLayout::kCenter ? Qt::AlignHCenter
                                                            : Qt::AlignRight;
    flags |= layout.verticalCenter ? Qt::AlignVCenter : Qt::AlignTop;
    flags |= layout.wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

// The image with pure black made transparent and every other pixel opaque.
QImage BlackKeyed(const QImage& source) {
    QImage keyed = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) == 0 ? 0u : (row[x] | 0xFF000000u);
    }
    return keyed;
}

}  // namespace

std::unique_ptr<Canvas> WrapImageInCanvas(QImage& image) {
    auto impl = std::make_unique<Canvas::Impl>();
    impl->image = &image;
    return std::make_unique<Canvas>(std::move(impl));
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Canvas::~Canvas() {
    // A canvas that stands for these pixels takes them before they go.
    if (impl_->copiedBy != nullptr)
        SettleCopy(*impl_->copiedBy);
    if (impl_->copyOf != nullptr)
        Unlink(*impl_);
}

std::unique_ptr<Canvas> Canvas::Create(int width, int height, CanvasFormat format) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    const QImage::Format qtFormat = format == CanvasFormat::kRgb32   ? QImage::Format_RGB32
                                    : format == CanvasFormat::kBgr24 ? QImage::Format_BGR888
                                                                     : QImage::Format_ARGB32;
    impl->owned = QImage(width, height, qtFormat);
    if (impl->owned.isNull())
        return nullptr;
    impl->owned.fill(format == CanvasFormat::kArgb32 ? Qt::transparent : Qt::black);
    impl->image = &impl->owned;
    return std::make_unique<Canvas>(std::move(impl));
}

int Canvas::Width() const {
    return impl_->image->width();
}

int Canvas::Height() const {
    return impl_->image->height();
}

CanvasFormat Canvas::Format() const {
    switch (impl_->image->format()) {
        case QImage::Format_BGR888:
            return CanvasFormat::kBgr24;
        case QImage::Format_ARGB32:
            return CanvasFormat::kArgb32;
        default:
            return CanvasFormat::kRgb32;
    }
}

uint8_t* Canvas::Row(int y) {
    BeforeChange(*impl_);
    return impl_->image->scanLine(y);
}

int64_t Canvas::RowBytes() const {
    return impl_->image->bytesPerLine();
}

CanvasColor Canvas::PixelAt(int x, int y) const {
    SettleCopy(*impl_);
    if (!impl_->image->valid(x, y))
        return {};
    const QColor c = impl_->image->pixelColor(x, y);
    return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
            static_cast<uint8_t>(c.blue()), static_cast<uint8_t>(c.alpha())};
}

void Canvas::SetWorldScale(float sx, float sy) {
    impl_->sx = sx;
    impl_->sy = sy;
}

float Canvas::WorldScaleX() const {
    return impl_->sx;
}

float Canvas::WorldScaleY() const {
    return impl_->sy;
}

void Canvas::SetClip(int left, int top, int right, int bottom) {
    impl_->clipped = true;
    impl_->clip = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void Canvas::ClearClip() {
    impl_->clipped = false;
}

bool Canvas::IsClipped() const {
    return impl_->clipped;
}

void Canvas::FillRect(float left, float top, float right, float bottom, CanvasColor color) {
    const QRectF device = ToDevice(*impl_, left, top, right, bottom);
    // An opaque fill over all of the canvas leaves nothing of a copy it still owes.
    if (color.a == 255 && impl_->copyOf != nullptr && CoversCanvas(*impl_, device))
        Unlink(*impl_);
    if (FillWholePixels(*impl_, device, color))
        return;
    CanvasPainter painter(*impl_, false, Placement::kFill);
    painter->fillRect(WorldRect(left, top, right, bottom), ToQColor(color));
}

void Canvas::FillRectGradient(float left, float top, float right, float bottom, CanvasColor first,
                              CanvasColor second, bool vertical) {
    const QRectF rect = WorldRect(left, top, right, bottom);
    QLinearGradient gradient(rect.topLeft(), vertical ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0.0, ToQColor(first));
    gradient.setColorAt(1.0, ToQColor(second));
    CanvasPainter painter(*impl_, false, Placement::kFill);
    painter->fillRect(rect, QBrush(gradient));
}

void Canvas::FillPath(const CanvasPath& path, CanvasColor color, bool smooth) {
    CanvasPainter painter(*impl_, smooth, Placement::kFill);
    painter->fillPath(path.impl().path, ToQColor(color));
}

void Canvas::FillPathLinear(const CanvasPath& path, CanvasPointF from, CanvasPointF to,
                            std::span<const CanvasStop> stops) {
    QLinearGradient gradient(QPointF(from.x, from.y), QPointF(to.x, to.y));
    SetStops(gradient, stops, false);
    CanvasPainter painter(*impl_, true, Placement::kFill);
    painter->fillPath(path.impl().path, QBrush(gradient));
}

void Canvas::FillPathFromOutline(const CanvasPath& path, std::span<const CanvasStop> stops) {
    // An elliptic radial gradient over the path's bounds: position 0 at the rim, 1 at the
    // centre. Exact for ellipses, close for rounded rectangles.
    QRadialGradient gradient(0.5, 0.5, 0.5);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    SetStops(gradient, stops, true);
    CanvasPainter painter(*impl_, true, Placement::kFill);
    painter->fillPath(path.impl().path, QBrush(gradient));
}

void Canvas::StrokePath(const CanvasPath& path, CanvasColor color, float width, bool smooth) {
    CanvasPainter painter(*impl_, smooth, Placement::kLine);
    painter->strokePath(path.impl().path, LinePen(color, width, CanvasLine::kSolid));
}

void Canvas::StrokeLine(float x0, float y0, float x1, float y1, CanvasColor color, bool smooth,
                        CanvasLine style) {
    CanvasPainter painter(*impl_, smooth, Placement::kLine);
    painter->setPen(LinePen(color, 1.0f, style));
    painter->drawLine(QPointF(x0, y0), QPointF(x1, y1));
}

void Canvas::StrokePolyline(std::span<const CanvasPointF> points, bool closed, CanvasColor color,
                            bool smooth, CanvasLine style) {
    if (points.size() < 2)
        return;
    CanvasPainter painter(*impl_, smooth, Placement::kLine);
    painter->setPen(LinePen(color, 1.0f, style));
    if (closed)
        painter->drawPolygon(ToPolygon(points));
    else
        painter->drawPolyline(ToPolygon(points));
}

void Canvas::FillPolygon(std::span<const CanvasPointF> points, CanvasColor color) {
    if (points.size() < 2)
        return;
    CanvasPainter painter(*impl_, false, Placement::kLine);
    painter->setPen(LinePen(color, 1.0f, CanvasLine::kSolid));
    painter->setBrush(ToQColor(color));
    painter->drawPolygon(ToPolygon(points));
}

void Canvas::DrawImage(const CanvasImage& image, float left, float top, float right, float bottom,
                       ImageBlend blend) {
    const QImage& source = image.impl().image;
    const QRectF target = WorldRect(left, top, right, bottom);
    CanvasPainter painter(*impl_, true, Placement::kFill);
    switch (blend) {
        case ImageBlend::kStraightAlpha:
            painter->drawImage(target, source);
            break;
        case ImageBlend::kPremultipliedAlpha: {
            const QImage premultiplied(source.constBits(), source.width(), source.height(),
                                       source.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
            painter->drawImage(target, premultiplied);
            break;
        }
        case ImageBlend::kBlackTransparent:
            painter->drawImage(target, BlackKeyed(source));
            break;
    }
}

void Canvas::DrawText(std::u16string_view text, const UiFont& font, float left, float top,
                      float right, float bottom, CanvasColor color, CanvasTextLayout layout) {
    CanvasPainter painter(*impl_, true, Placement::kFill);
    painter->setFont(font.impl().font);
    painter->setPen(ToQColor(color));
    painter->drawText(WorldRect(left, top, right, bottom), TextFlags(layout), ToQString(text));
}

Canvas::TextSize Canvas::MeasureText(std::u16string_view text, const UiFont& font, bool wordWrap,
                                     int wrapWidth) const {
    const QFontMetrics metrics(font.impl().font);
    const QString string = ToQString(text);
    if (!wordWrap)
        return {metrics.horizontalAdvance(string), metrics.height()};
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, std::max(wrapWidth, 1), 0),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, string);
    return {bounds.width(), bounds.height()};
}

void Canvas::Blit(const Canvas& source, int x, int y, int width, int height, int dx, int dy) {
    StretchBlit(source, x, y, width, height, dx, dy, width, height);
}

void Canvas::StretchBlit(const Canvas& source, int x, int y, int width, int height, int dx, int dy,
                         int dwidth, int dheight) {
    if (width <= 0 || height <= 0 || dwidth <= 0 || dheight <= 0)
        return;
    SettleCopy(*source.impl_);
    BeforeChange(*impl_);
    if (width == dwidth && height == dheight &&
        BlitRows(*impl_, *source.impl_->image, QRect(x, y, width, height), QPoint(dx, dy)))
        return;
    QPainter painter(impl_->image);
    if (impl_->clipped)
        painter.setClipRect(impl_->clip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(dx, dy, dwidth, dheight), *source.impl_->image,
                      QRect(x, y, width, height));
}

void Canvas::CopyPixelsLater(const Canvas& source) {
    if (&source == this)
        return;
    Impl& from = *source.impl_;
    SettleCopy(from);
    // Whatever this canvas owed or was owed to another goes: its pixels are replaced.
    if (impl_->copyOf != nullptr)
        Unlink(*impl_);
    if (impl_->copiedBy != nullptr)
        SettleCopy(*impl_->copiedBy);
    if (impl_->clipped || from.image->size() != impl_->image->size() ||
        from.image->format() != impl_->image->format()) {
        Blit(source, 0, 0, source.Width(), source.Height(), 0, 0);
        return;
    }
    if (from.copiedBy != nullptr)
        SettleCopy(*from.copiedBy);
    impl_->copyOf = &from;
    from.copiedBy = impl_.get();
}

bool Canvas::SwapPixels(Canvas& other) {
    QImage& mine = *impl_->image;
    QImage& theirs = *other.impl_->image;
    if (mine.size() != theirs.size() || mine.format() != theirs.format())
        return false;
    // A canvas that still owes the copy of the other stands for the same pixels: exchanging
    // them changes nothing.
    if (&other == this || impl_->copyOf == other.impl_.get() || other.impl_->copyOf == impl_.get())
        return true;
    BeforeChange(*impl_);
    BeforeChange(*other.impl_);
    mine.swap(theirs);
    return true;
}

bool Canvas::SavePng(const std::string& path) const {
    SettleCopy(*impl_);
    return impl_->image->save(QString::fromStdString(path), "PNG");
}

}  // namespace qv::platform
