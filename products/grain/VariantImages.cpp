/*
 * Shrinks an 8-bit interleaved image to fit a given room by averaging boxes of source pixels.
 * MakeVariantImages checks the format, takes the size from FitReducedSize, allocates a source and
 * a target of that size and has Reduce fill the source. The boxes tile the image without gap or
 * overlap, and as the new size never exceeds the old one, each box holds at least one pixel. A
 * failure gives an empty result, not half-filled images.
 */
#include "products/grain/VariantImages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compute/PixelFormat.h"
#include "compute/xBuffer.h"
#include "compute/xImageBuilder.h"

namespace kelvadi {

namespace {

std::unique_ptr<qv::filter::xImage> NewLike(const qv::filter::xImage& image, ReducedSize size) {
    return std::unique_ptr<qv::filter::xImage>(qv::filter::xImageBuilder()
                                                   .SetDevice(image.GetDevice())
                                                   .SetWidth(size.width)
                                                   .SetHeight(size.height)
                                                   .SetFormat(image.GetFormat())
                                                   .Build());
}

// The first source index of box i of n over a length of m: boxes [i m / n, (i + 1) m / n).
uint64_t BoxStart(uint64_t i, uint64_t m, uint64_t n) {
    // Multiplying before dividing makes each box end where the next begins: 10 columns in 4 boxes
    // start at 0, 2, 5 and 7, and end at 10.
    return i * m / n;
}

// Box means of the source into the target, row by row; channels bytes per pixel.
bool Reduce(const qv::filter::xImage& source, qv::filter::xImage& target, uint64_t channels) {
    const uint64_t sw = source.GetWidth(), sh = source.GetHeight();
    const uint64_t tw = target.GetWidth(), th = target.GetHeight();
    std::vector<uint64_t> sums(tw * channels);
    std::vector<uint64_t> firstColumn(tw + 1);
    // Runs up to tw itself, because the last box needs its end: firstColumn[tw] is sw.
    for (uint64_t x = 0; x <= tw; ++x)
        firstColumn[x] = BoxStart(x, sw, tw);
    for (uint64_t y = 0; y < th; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const uint64_t top = BoxStart(y, sh, th), bottom = BoxStart(y + 1, sh, th);
        for (uint64_t sy = top; sy < bottom; ++sy) {
            const uint8_t* row = source.GetBuffer()->RowPointer(static_cast<int32_t>(sy));
            if (row == nullptr)
                return false;
            for (uint64_t x = 0; x < tw; ++x)
                for (uint64_t sx = firstColumn[x]; sx < firstColumn[x + 1]; ++sx)
                    for (uint64_t c = 0; c < channels; ++c)
                        sums[x * channels + c] += row[sx * channels + c];
        }
        uint8_t* out = target.GetBuffer()->RowPointer(static_cast<int32_t>(y));
        if (out == nullptr)
            return false;
        for (uint64_t x = 0; x < tw; ++x) {
            // Boxes can differ by a row or column, so the count is taken for each one. It is at
            // least 1, and adding half of it rounds to nearest: a sum of 7 over 4 pixels gives (7
            // + 2) / 4 = 2.
            const uint64_t count = (bottom - top) * (firstColumn[x + 1] - firstColumn[x]);
            for (uint64_t c = 0; c < channels; ++c)
                out[x * channels + c] =
                    static_cast<uint8_t>((sums[x * channels + c] + count / 2) / count);
        }
    }
    return true;
}

}  // namespace

ReducedSize FitReducedSize(uint64_t width, uint64_t height, uint64_t maxWidth, uint64_t maxHeight) {
    if (width == 0 || height == 0 || maxWidth == 0 || maxHeight == 0)
        return {};
    // The tighter side decides, and the 1.0 prevents enlarging: 4000 x 3000 in 250 x 340 takes
    // 0.0625 and becomes 250 x 188.
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / static_cast<double>(width),
                                   static_cast<double>(maxHeight) / static_cast<double>(height)});
    auto scaled = [scale](uint64_t length) {
        // The short side of a very thin image could round to 0, so it is held at 1.
        return std::max<uint64_t>(
            1, static_cast<uint64_t>(std::llround(static_cast<double>(length) * scale)));
    };
    return {std::min(width, scaled(width)), std::min(height, scaled(height))};
}

VariantImages MakeVariantImages(const qv::filter::xImage& source, uint64_t maxWidth,
                                uint64_t maxHeight) {
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(source.GetFormat());
    const ReducedSize size =
        FitReducedSize(source.GetWidth(), source.GetHeight(), maxWidth, maxHeight);
    // Reduce adds up single bytes and steps by the channel count, so wider or planar formats are
    // refused. A zero width is FitReducedSize's answer to an empty side.
    if (info.bytesPerChannel != 1 || info.planar || info.channels == 0 || size.width == 0 ||
        source.GetBuffer() == nullptr)
        return {};
    VariantImages made{NewLike(source, size), NewLike(source, size)};
    if (made.source == nullptr || made.target == nullptr ||
        !Reduce(source, *made.source, info.channels))
        return {};
    return made;
}

}  // namespace kelvadi
