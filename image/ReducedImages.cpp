/*
 * Makes the smaller or cropped copies of an engine image, each paired with a target of the same
 * size whose pixels are not filled here. For a reduction the size is fitted first, then checked
 * against the source, then the target rows are split into bands that run on separate threads and
 * average boxes of source pixels. The bands share the source read-only and write disjoint rows, so
 * they need no lock. A crop copies rows on the calling thread. A failure at any step yields an
 * empty pair, not a partly filled one.
 */
#include "image/ReducedImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "compute/PixelFormat.h"
#include "compute/xBuffer.h"
#include "compute/xImageBuilder.h"

namespace ui::image {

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
    // Integer division makes the end of one box the start of the next, so no index is skipped or
    // counted twice: m = 10 and n = 4 give the starts 0, 2, 5, 7 and the end 10. While n is at
    // most m, no box is empty.
    return i * m / n;
}

// Adds one source row to the sums of its target columns. kChannels is the pixel size when
// known at compile time (the common three and four channels, whose inner loops the compiler
// unrolls), 0 to take channels.
template <uint64_t kChannels>
void AddRowBoxes(const uint8_t* row, const std::vector<uint64_t>& firstColumn, uint64_t* sums,
                 uint64_t channels) {
    const uint64_t n = kChannels != 0 ? kChannels : channels;
    // The list holds one entry more than there are columns, so that the last column also finds its
    // end at x + 1.
    const uint64_t columns = firstColumn.size() - 1;
    for (uint64_t x = 0; x < columns; ++x, sums += n) {
        const uint8_t* pixel = row + firstColumn[x] * n;
        const uint8_t* end = row + firstColumn[x + 1] * n;
        for (; pixel < end; pixel += n)
            for (uint64_t c = 0; c < n; ++c)
                sums[c] += pixel[c];
    }
}

// Box means of the source into target rows [firstRow, endRow), row by row; channels bytes
// per pixel.
bool ReduceRows(const qv::filter::xImage& source, qv::filter::xImage& target, uint64_t channels,
                uint64_t firstRow, uint64_t endRow) {
    const uint64_t sw = source.GetWidth(), sh = source.GetHeight();
    const uint64_t tw = target.GetWidth(), th = target.GetHeight();
    std::vector<uint64_t> sums(tw * channels);
    std::vector<uint64_t> firstColumn(tw + 1);
    for (uint64_t x = 0; x <= tw; ++x)
        firstColumn[x] = BoxStart(x, sw, tw);
    for (uint64_t y = firstRow; y < endRow; ++y) {
        // The sums serve one target row at a time and must start from zero for the next.
        std::fill(sums.begin(), sums.end(), 0);
        const uint64_t top = BoxStart(y, sh, th), bottom = BoxStart(y + 1, sh, th);
        for (uint64_t sy = top; sy < bottom; ++sy) {
            const uint8_t* row = source.GetBuffer()->RowPointer(static_cast<int32_t>(sy));
            // Target rows written so far stay in the image; the false result makes
            // MakeReducedImagesOfSize drop it.
            if (row == nullptr)
                return false;
            switch (channels) {
                case 3:
                    AddRowBoxes<3>(row, firstColumn, sums.data(), 3);
                    break;
                case 4:
                    AddRowBoxes<4>(row, firstColumn, sums.data(), 4);
                    break;
                default:
                    AddRowBoxes<0>(row, firstColumn, sums.data(), channels);
            }
        }
        uint8_t* out = target.GetBuffer()->RowPointer(static_cast<int32_t>(y));
        if (out == nullptr)
            return false;
        for (uint64_t x = 0; x < tw; ++x) {
            // Never zero, because MakeReducedImagesOfSize refuses a target larger than the source.
            // Adding half the count rounds to nearest: a box of 2 x 3 pixels with the sum 1000
            // gives (1000 + 3) / 6 = 167.
            const uint64_t count = (bottom - top) * (firstColumn[x + 1] - firstColumn[x]);
            for (uint64_t c = 0; c < channels; ++c)
                out[x * channels + c] =
                    static_cast<uint8_t>((sums[x * channels + c] + count / 2) / count);
        }
    }
    return true;
}

// The reduction in bands of target rows, one thread each: a photo of many megapixels is read
// once whenever the preview's size changes, and that read should not hold up the window.
bool Reduce(const qv::filter::xImage& source, qv::filter::xImage& target, uint64_t channels) {
    const uint64_t rows = target.GetHeight();
    // hardware_concurrency may return 0 when the number is unknown; the clamp then leaves one
    // band.
    const uint64_t bands = std::clamp<uint64_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> workers;
    // One char per band, not vector<bool>, whose packed bits could not be written from several
    // threads without a race.
    std::vector<char> done(bands, 0);
    for (uint64_t band = 1; band < bands; ++band)
        workers.emplace_back([&, band] {
            // Neighbouring bands meet without a gap: 10 rows in 4 bands give 0-2, 2-5, 5-7 and
            // 7-10, ends exclusive. With fewer rows than bands some are empty and report success.
            done[band] = ReduceRows(source, target, channels, rows * band / bands,
                                    rows * (band + 1) / bands);
        });
    // The calling thread takes band 0 itself, so one thread fewer is started than there are bands.
    done[0] = ReduceRows(source, target, channels, 0, rows / bands);
    // The workers hold references to this function's locals and write their results into done, so
    // all are joined before it is read.
    for (std::thread& worker : workers)
        worker.join();
    return std::all_of(done.begin(), done.end(), [](char ok) { return ok != 0; });
}

}  // namespace

ReducedSize FitReducedSize(uint64_t width, uint64_t height, uint64_t maxWidth, uint64_t maxHeight) {
    if (width == 0 || height == 0 || maxWidth == 0 || maxHeight == 0)
        return {};
    // The 1.0 keeps a small image from being enlarged. For 6000 x 4000 into 1000 x 1000 the scale
    // is 1/6 from the width, which gives 1000 x 667.
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / static_cast<double>(width),
                                   static_cast<double>(maxHeight) / static_cast<double>(height)});
    auto scaled = [scale](uint64_t length) {
        return std::max<uint64_t>(
            1, static_cast<uint64_t>(std::llround(static_cast<double>(length) * scale)));
    };
    return {std::min(width, scaled(width)), std::min(height, scaled(height))};
}

ReducedImages MakeReducedImages(const qv::filter::xImage& source, uint64_t maxWidth,
                                uint64_t maxHeight) {
    return MakeReducedImagesOfSize(
        source, FitReducedSize(source.GetWidth(), source.GetHeight(), maxWidth, maxHeight));
}

ReducedImages MakeReducedImagesOfSize(const qv::filter::xImage& source, ReducedSize size) {
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(source.GetFormat());
    // The box sums read one byte per channel side by side, hence the format tests. The size limits
    // keep every box at least one pixel wide and high, on which the division by the pixel count
    // relies.
    if (info.bytesPerChannel != 1 || info.planar || info.channels == 0 || size.width == 0 ||
        size.height == 0 || size.width > source.GetWidth() || size.height > source.GetHeight() ||
        source.GetBuffer() == nullptr)
        return {};
    ReducedImages made{NewLike(source, size), NewLike(source, size)};
    if (made.source == nullptr || made.target == nullptr ||
        !Reduce(source, *made.source, info.channels))
        return {};
    return made;
}

ReducedImages MakeCroppedImages(const qv::filter::xImage& source, uint64_t left, uint64_t top,
                                uint64_t width, uint64_t height) {
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(source.GetFormat());
    const uint64_t pixelBytes = info.channels * info.bytesPerChannel;
    // The offset is tested before it is subtracted, as the unsigned difference would otherwise
    // wrap to a huge value. In a source 100 wide, left 90 with width 20 fails because only 10
    // columns remain.
    if (info.planar || pixelBytes == 0 || width == 0 || height == 0 || left > source.GetWidth() ||
        width > source.GetWidth() - left || top > source.GetHeight() ||
        height > source.GetHeight() - top || source.GetBuffer() == nullptr)
        return {};
    ReducedImages made{NewLike(source, {width, height}), NewLike(source, {width, height})};
    if (made.source == nullptr || made.target == nullptr)
        return {};
    for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* from = source.GetBuffer()->RowPointer(static_cast<int32_t>(top + y));
        uint8_t* to = made.source->GetBuffer()->RowPointer(static_cast<int32_t>(y));
        if (from == nullptr || to == nullptr)
            return {};
        // Copied row by row, since a row of the part is only a slice of the source row. Whole
        // pixels are moved unchanged, so channels of more than one byte work here too.
        std::memcpy(to, from + left * pixelBytes, width * pixelBytes);
    }
    return made;
}

}  // namespace ui::image
