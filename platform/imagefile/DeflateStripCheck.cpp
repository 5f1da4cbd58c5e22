/*
 * Finds damage in deflate strips by comparing the checksum at the end of each stream with a
 * running Adler-32 of the decoded rows. Each row is first turned back into the bytes that were
 * inflated, then added to the sum; at a strip's last row the sum is compared and started afresh. A
 * mismatch alone proves nothing, so the strip is then read whole and inflated to its end, and that
 * result decides. Rows must arrive in order and without gaps, since one sum is carried from call
 * to call. The first damage found is kept and ends all further checking.
 */
#include "platform/imagefile/DeflateStripCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace qv::platform {

namespace {

constexpr size_t kChecksumBytes = 4;
constexpr size_t kDroppedBytes = size_t{64} << 10;

}  // namespace

// At least one row per strip is assumed, because Decoded divides by that number. The call of
// adler32 with a null buffer yields the sum's starting value.
DeflateStripCheck::DeflateStripCheck(TIFF* tiff, TiffStream& stream, uint32_t rowsPerStrip,
                                     uint32_t height)
    : tiff_(tiff),
      stream_(stream),
      rowsPerStrip_(std::max<uint32_t>(rowsPerStrip, 1)),
      height_(height),
      sum_(adler32(0, nullptr, 0)) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    applies_ = compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
    uint16_t predictor = PREDICTOR_NONE, bits = 8, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &predictor);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    differenced_ = predictor == PREDICTOR_HORIZONTAL;
    bits_ = bits;
    // The library hands out 16-bit samples in the machine's order, so the file's bytes differ from
    // them only when it had to swap.
    swapped_ = bits == 16 && TIFFIsByteSwapped(tiff) != 0;
    samplesPerPixel_ = std::max<size_t>(samples, 1);
}

// The result is either the row itself or row_, which the next call overwrites. Example with three
// 8-bit samples a pixel: 10 20 30 13 18 30 was stored as 10 20 30 3 254 0, differences wrapping
// modulo 256.
const uint8_t* DeflateStripCheck::StoredRow(const uint8_t* row, size_t bytes) {
    if (!differenced_ && !swapped_)
        return row;
    row_.assign(row, row + bytes);
    if (bits_ == 16) {
        const size_t count = bytes / 2;
        for (size_t i = count; i-- > 0;) {
            uint16_t value = 0, left = 0;
            std::memcpy(&value, row_.data() + 2 * i, 2);
            if (differenced_ && i >= samplesPerPixel_) {
                // The left neighbour comes from the untouched input, not from row_, which is being
                // overwritten with differences.
                std::memcpy(&left, row + 2 * (i - samplesPerPixel_), 2);
                value = static_cast<uint16_t>(value - left);
            }
            // Decoding swaps first and then adds up the differences, so undoing it takes the
            // difference first and swaps last.
            if (swapped_)
                value = static_cast<uint16_t>(value << 8 | value >> 8);
            std::memcpy(row_.data() + 2 * i, &value, 2);
        }
    } else if (differenced_) {
        // Every depth other than 16 is treated as bytes here. Where that does not match the stored
        // form, the sums differ and the full inflation decides.
        for (size_t i = bytes; i-- > samplesPerPixel_;)
            row_[i] = static_cast<uint8_t>(row[i] - row[i - samplesPerPixel_]);
    }
    return row_.data();
}

void DeflateStripCheck::Decoded(uint32_t y, uint32_t count, const uint8_t* first, size_t stride,
                                size_t packedBytes) {
    if (!applies_ || !damage_.empty())
        return;
    for (uint32_t row = 0; row < count; ++row) {
        // adler32 takes at most uInt bytes a call; a row of 4 GB is far beyond any image here.
        sum_ = adler32(sum_, StoredRow(first + stride * row, packedBytes),
                       static_cast<uInt>(packedBytes));
        const uint32_t next = y + row + 1;
        // The last strip may be short, so the image's height ends it too. With 16 rows a strip and
        // 40 rows, strips 0, 1 and 2 end when next is 16, 32 and 40.
        if (next % rowsPerStrip_ == 0 || next == height_) {
            StripDone((next - 1) / rowsPerStrip_);
            sum_ = adler32(0, nullptr, 0);
        }
    }
}

void DeflateStripCheck::StripDone(uint32_t strip) {
    int error = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff_, strip, &error);
    const uint64_t bytes = error == 0 ? TIFFGetStrileByteCountWithErr(tiff_, strip, &error) : 0;
    // Besides failed lookups this catches strips shorter than the checksum, for which the
    // subtraction below would wrap around.
    if (error != 0 || bytes < kChecksumBytes) {
        damage_ = "strip " + std::to_string(strip) + ": its compressed data cannot be checked";
        return;
    }
    // The stream's last four bytes are the sum of what it inflates to, most significant first.
    uint8_t stored[kChecksumBytes] = {};
    const bool read =
        stream_.Seek(static_cast<int64_t>(offset + bytes - kChecksumBytes), SEEK_SET) >= 0 &&
        stream_.Read(stored, kChecksumBytes) == kChecksumBytes;
    const uLong sum =
        uLong{stored[0]} << 24 | uLong{stored[1]} << 16 | uLong{stored[2]} << 8 | uLong{stored[3]};
    if (read && sum == sum_)
        return;
    // A failed read of the four bytes also lands here, so the strip gets a second chance before it
    // is called damaged.
    if (!ReadStored(offset, bytes) || !InflatesToItsEnd()) {
        damage_ = "strip " + std::to_string(strip) +
                  ": the compressed data is corrupt (it fails its checksum or ends early)";
    }
}

// Loads the whole compressed strip into stored_ for InflatesToItsEnd. zlib counts its input in a
// uInt, so a longer strip is refused rather than cut.
bool DeflateStripCheck::ReadStored(uint64_t offset, uint64_t bytes) {
    // Every strip was found inside the file before its rows were read.
    if (bytes > std::numeric_limits<uInt>::max())
        return false;
    stored_.resize(bytes);
    return stream_.Seek(static_cast<int64_t>(offset), SEEK_SET) >= 0 &&
           stream_.Read(stored_.data(), static_cast<int64_t>(bytes)) == static_cast<int64_t>(bytes);
}

bool DeflateStripCheck::InflatesToItsEnd() {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::vector<uint8_t> dropped(kDroppedBytes);
    stream.next_in = stored_.data();
    stream.avail_in = static_cast<uInt>(stored_.size());
    // Z_BUF_ERROR once the input is spent before the end code, Z_DATA_ERROR for a bad code or
    // checksum.
    int result = Z_OK;
    // All input is supplied up front; each round only offers the same output buffer again. A strip
    // that inflates to 200,000 bytes takes four rounds of 64 KiB. Z_STREAM_END comes only after
    // zlib has matched the checksum itself.
    while (result == Z_OK) {
        stream.next_out = dropped.data();
        stream.avail_out = static_cast<uInt>(dropped.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

}  // namespace qv::platform
