/*
 * Turns PNG data and device-independent bitmaps into 32-bit ARGB images and gives access to their
 * pixels. A bitmap is decoded in two stages: its header is reduced to a layout of offsets, sizes
 * and stride, and pixels are read only once that layout is known to fit the data, so the pixel
 * readers do not check against the data's size. Decoding reports failure as null. Premultiplying
 * rewrites the stored pixels and leaves no mark on the image, so the caller has to know which form
 * it holds.
 */
#include "platform/ui/CanvasImage.h"

#include <QImage>

#include "platform/ui/CanvasImpl.h"

namespace qv::platform {

namespace {

constexpr int64_t kMaxSide = 32768;

// Assembles a little-endian number from its last byte down: bytes 28 00 give 0x00, then 0x0028 =
// 40. The caller must have checked that the bytes exist.
uint32_t ReadLe(std::span<const uint8_t> bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + static_cast<size_t>(i)];
    return value;
}

struct BitmapLayout {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int bits = 0;
    size_t paletteAt = 0;
    int paletteSize = 0;
    size_t pixelsAt = 0;
    int64_t stride = 0;
};

// Reads the header of a device-independent bitmap that starts at `at`; false for layouts
// this reader does not take.
bool ReadBitmapLayout(std::span<const uint8_t> bytes, size_t at, bool hasFileHeader,
                      BitmapLayout& layout) {
    // Covers the fixed header fields read below, the last of which ends at at + 36. With a file
    // header, at is 14, so the offset field at bytes 10 to 13 is covered too.
    if (bytes.size() < at + 40)
        return false;
    const uint32_t headerSize = ReadLe(bytes, at, 4);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124)
        return false;
    const auto width = static_cast<int32_t>(ReadLe(bytes, at + 4, 4));
    const auto height = static_cast<int32_t>(ReadLe(bytes, at + 8, 4));
    const uint32_t bits = ReadLe(bytes, at + 14, 2);
    const uint32_t compression = ReadLe(bytes, at + 16, 4);
    const uint32_t colorsUsed = ReadLe(bytes, at + 32, 4);
    // Widened before the sign changes, because the lowest 32-bit value has no positive 32-bit
    // counterpart.
    const int64_t absHeight = height < 0 ? -int64_t{height} : int64_t{height};
    if (width <= 0 || width > kMaxSide || absHeight == 0 || absHeight > kMaxSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // Bit-field masks are taken only in their standard order (B, G, R, A bytes).
    const bool fields = compression == 3 && bits == 32;
    if (compression != 0 && !fields)
        return false;
    layout.width = width;
    layout.height = static_cast<int>(absHeight);
    // The sign of the height carries the row order: positive means the last row is stored first,
    // negative the first row first.
    layout.bottomUp = height > 0;
    layout.bits = static_cast<int>(bits);
    // With a 40-byte header the three 4-byte masks follow it; the longer headers contain them.
    layout.paletteAt = at + headerSize + (fields && headerSize == 40 ? 12 : 0);
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // Zero means a full palette, and a count too large for the depth is cut to it: at 4 bits,
        // 0 and 20 both give 16, while 5 stays 5.
        layout.paletteSize =
            static_cast<int>(colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed);
    }
    layout.pixelsAt = layout.paletteAt + static_cast<size_t>(layout.paletteSize) * 4;
    if (hasFileHeader) {
        const uint32_t offset = ReadLe(bytes, 10, 4);
        // An offset that would land inside the header or palette is ignored, and the pixels are
        // then taken to start right after the palette.
        if (offset >= layout.pixelsAt)
            layout.pixelsAt = offset;
    }
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    layout.stride = (int64_t{width} * layout.bits + 31) / 32 * 4;
    // Needs 64 bits: the largest accepted image, 32768 x 32768 at 32 bits, takes 4 GiB. Since the
    // pixels never start before the palette's end, this check covers the palette as well.
    const auto needed = static_cast<int64_t>(layout.pixelsAt) + layout.stride * absHeight;
    return needed <= static_cast<int64_t>(bytes.size());
}

QRgb PaletteColor(std::span<const uint8_t> bytes, const BitmapLayout& layout, uint32_t index) {
    // A short palette can leave pixel values without an entry; with 5 colours at 4 bits, values 5
    // to 15 come out opaque black.
    if (index >= static_cast<uint32_t>(layout.paletteSize))
        return qRgba(0, 0, 0, 255);
    const size_t at = layout.paletteAt + size_t{index} * 4;
    return qRgba(bytes[at + 2], bytes[at + 1], bytes[at], 255);
}

QRgb BitmapPixel(std::span<const uint8_t> bytes, const BitmapLayout& layout, size_t row, int x) {
    switch (layout.bits) {
        case 32: {
            const size_t at = row + size_t(x) * 4;
            return qRgba(bytes[at + 2], bytes[at + 1], bytes[at], bytes[at + 3]);
        }
        case 24: {
            const size_t at = row + size_t(x) * 3;
            return qRgba(bytes[at + 2], bytes[at + 1], bytes[at], 255);
        }
        default: {
            const int perByte = 8 / layout.bits;
            const uint8_t byte = bytes[row + size_t(x / perByte)];
            // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is in byte 1 at
            // position 2, so the shift is 8 - 3 = 5.
            const int shift = 8 - layout.bits * (x % perByte + 1);
            return PaletteColor(bytes, layout, (byte >> shift) & ((1u << layout.bits) - 1));
        }
    }
}

}  // namespace

CanvasImage::CanvasImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the public header
// only declares.
CanvasImage::~CanvasImage() = default;

std::unique_ptr<CanvasImage> CanvasImage::DecodePng(std::span<const uint8_t> bytes) {
    QImage image;
    if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    // One fixed format whatever the PNG held, since PremultiplyAlpha addresses rows as QRgb
    // values. sourceBits keeps its default of 32.
    impl->image = image.convertToFormat(QImage::Format_ARGB32);
    return std::make_unique<CanvasImage>(std::move(impl));
}

std::unique_ptr<CanvasImage> CanvasImage::DecodeBitmap(std::span<const uint8_t> bytes) {
    // A bare bitmap is not mistaken for a file: the first byte of an accepted header size is 40,
    // 108 or 124, while 'B' is 66.
    const bool hasFileHeader = bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M';
    BitmapLayout layout;
    if (!ReadBitmapLayout(bytes, hasFileHeader ? 14 : 0, hasFileHeader, layout))
        return nullptr;
    QImage image(layout.width, layout.height, QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;
    for (int y = 0; y < layout.height; ++y) {
        // Output rows run top-down, so in a bottom-up bitmap of height 3, output row 0 comes from
        // stored row 2.
        const int sourceRow = layout.bottomUp ? layout.height - 1 - y : y;
        const size_t row = layout.pixelsAt + static_cast<size_t>(sourceRow * layout.stride);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < layout.width; ++x)
            out[x] = BitmapPixel(bytes, layout, row, x);
    }
    auto impl = std::make_unique<Impl>();
    impl->image = std::move(image);
    impl->sourceBits = layout.bits;
    return std::make_unique<CanvasImage>(std::move(impl));
}

std::unique_ptr<CanvasImage> CanvasImage::Create(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->image = QImage(width, height, QImage::Format_ARGB32);
    if (impl->image.isNull())
        return nullptr;
    // A new QImage has uninitialised pixels; zero makes them transparent black.
    impl->image.fill(0);
    return std::make_unique<CanvasImage>(std::move(impl));
}

int CanvasImage::Width() const {
    return impl_->image.width();
}

int CanvasImage::Height() const {
    return impl_->image.height();
}

int CanvasImage::SourceBitsPerPixel() const {
    return impl_->sourceBits;
}

CanvasColor CanvasImage::PixelAt(int x, int y) const {
    // Coordinates outside the image read as transparent black, and SetPixel ignores them, so
    // callers may step over the edge.
    if (!impl_->image.valid(x, y))
        return {0, 0, 0, 0};
    const QRgb p = impl_->image.pixel(x, y);
    return {static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
            static_cast<uint8_t>(qBlue(p)), static_cast<uint8_t>(qAlpha(p))};
}

void CanvasImage::SetPixel(int x, int y, CanvasColor color) {
    if (impl_->image.valid(x, y))
        impl_->image.setPixel(x, y, qRgba(color.r, color.g, color.b, color.a));
}

// The shift divides by 256, not 255: a channel of 200 at alpha 128 becomes 100, and 255 at alpha
// 255 becomes 254. Calling it again scales the colours a second time.
void CanvasImage::PremultiplyAlpha() {
    QImage& image = impl_->image;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const unsigned a = qAlpha(row[x]);
            row[x] =
                qRgba(qRed(row[x]) * a >> 8, qGreen(row[x]) * a >> 8, qBlue(row[x]) * a >> 8, a);
        }
    }
}

}  // namespace qv::platform
