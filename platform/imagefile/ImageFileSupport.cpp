/*
 * Carries a decoded image from its declared size to finished rows, and paces a writer that must
 * wait for its rows. A decoder first sets the layout, which checks the size, and may then claim
 * memory from the caller. For each row it makes room, writes through the row pointer, fixes the
 * colour order and publishes. Whether givenRows is null decides where rows live: the caller's
 * memory, or the growing pixels vector.
 */
#include "platform/imagefile/ImageFileSupport.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace qv::platform {

ImageFileStatus Failure(std::string_view prefix, std::string_view detail) {
    ImageFileStatus status;
    status.error.reserve(prefix.size() + detail.size());
    status.error.append(prefix).append(detail);
    // An empty text is replaced, so a failure built here never lacks a message.
    if (status.error.empty())
        status.error = "unknown error";
    return status;
}

std::string ErrnoText(int error) {
    if (error == 0)
        return "reading or writing failed";
    return std::error_code(error, std::generic_category()).message();
}

uint64_t PackedRowBytes(uint64_t width, int channels, int bitsPerChannel) {
    // The division comes first, so samples must be whole bytes: 100 pixels of 3 channels at 16
    // bits give 100 * 3 * 2 = 600.
    return width * static_cast<uint64_t>(channels) * static_cast<uint64_t>(bitsPerChannel / 8);
}

ImageFileStatus CheckDecodedSize(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0)
        return Failure("", "the file declares an empty image");
    // With each side at most the limit (2^28), the product cannot overflow 64 bits.
    if (width > kMaxImageFilePixels || height > kMaxImageFilePixels ||
        width * height > kMaxImageFilePixels) {
        return Failure("", "the image of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels is larger than the limit of " +
                               std::to_string(kMaxImageFilePixels) + " pixels");
    }
    return {};
}

ImageFileStatus SetDecodedLayout(DecodedImage& image, uint64_t width, uint64_t height, int channels,
                                 int bitsPerChannel) {
    ImageFileStatus status = CheckDecodedSize(width, height);
    if (!status.ok())
        return status;
    // The narrowing loses nothing, since the check above has bounded both sides.
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.fileWidth = image.width;
    image.fileHeight = image.height;
    image.channels = channels;
    image.bitsPerChannel = bitsPerChannel;
    image.rowBytes = static_cast<size_t>(PackedRowBytes(width, channels, bitsPerChannel));
    image.pixels.clear();
    return {};
}

ImageFileStatus ClaimDecodedRows(DecodedImage& image, const DecodeOptions& options,
                                 bool fileCanHold) {
    // Without a bound on what the file can hold, the rows grow as they decode instead.
    if (!options.rows || !fileCanHold)
        return {};
    size_t rowBytes = 0;
    // The callback receives the image with its layout already set, so SetDecodedLayout must have
    // run before.
    uint8_t* rows = options.rows(image, rowBytes);
    if (rows == nullptr)
        return {};  // declined: the rows grow as they decode
    if (rowBytes < image.rowBytes)
        return Failure("", "the rows given are shorter than the image's");
    image.givenRows = rows;
    // The caller's stride may exceed the packed size; DecodedRow steps by it from here on.
    image.rowBytes = rowBytes;
    return {};
}

// Call once per row: a second swap would undo the first.
void FinishDecodedRow(DecodedImage& image, const DecodeOptions& options, uint32_t y) {
    if (options.bgr8 && image.bitsPerChannel == 8 && image.channels >= 3)
        SwapRedAndBlue(DecodedRow(image, y), image.width, image.channels, image.bitsPerChannel);
}

void SwapRedAndBlue(uint8_t* row, uint64_t width, int channels, int bitsPerChannel) {
    const size_t sample = static_cast<size_t>(bitsPerChannel / 8);
    const size_t pixel = sample * static_cast<size_t>(channels);
    // With 4 channels of 16 bits, sample is 2 and pixel is 8, so bytes 0-1 trade places with bytes
    // 4-5. Fewer than 3 channels would reach into the next pixel.
    for (size_t at = 0; at < width * pixel; at += pixel) {
        for (size_t b = 0; b < sample; ++b)
            std::swap(row[at + b], row[at + 2 * sample + b]);
    }
}

void PublishDecodedRows(const DecodedImage& image, const DecodeOptions& options, uint32_t rows) {
    if (image.givenRows != nullptr && options.rowsFinal)
        options.rowsFinal(rows);
}

// Takes a row count, not an index: writing row y needs y + 1. Growth can move the buffer, so fetch
// row pointers again afterwards.
bool GrowDecodedRows(DecodedImage& image, uint32_t rows) {
    if (image.givenRows != nullptr)
        return true;
    const size_t bytes = image.rowBytes * size_t{rows};
    if (bytes <= image.pixels.size())
        return true;
    try {
        // Doubling keeps the copies few; capping at the whole image wastes no capacity.
        const size_t whole = image.rowBytes * size_t{image.height};
        // With 100-byte rows, height 10 and capacity 400, asking for 5 rows reserves 800; asking
        // for 9 then reserves 1000, not 1600.
        if (bytes > image.pixels.capacity())
            image.pixels.reserve(std::min(whole, std::max(bytes, 2 * image.pixels.capacity())));
        image.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint8_t* DecodedRow(DecodedImage& image, uint32_t y) {
    uint8_t* rows = image.givenRows != nullptr ? image.givenRows : image.pixels.data();
    return rows + image.rowBytes * size_t{y};
}

bool RowGate::Reach(uint32_t rows) {
    if (rows <= granted_)
        return true;
    // Rows granted before a refusal still pass the test above; later ones fail without calling the
    // wait again.
    if (refused_)
        return false;
    const uint32_t final = wait_(rows);
    if (final < rows) {
        refused_ = true;
        return false;
    }
    // The wait may grant more than asked: if a request for 1 returns 64, rows up to 64 need no
    // further call.
    granted_ = final;
    return true;
}

}  // namespace qv::platform
