#pragma once
// The TIFF library inflates a deflate strip only as far as the strip's rows need, and takes a
// stream that would give more as it comes (some writers add bytes), so the checksum at the
// stream's end is never compared: a flipped bit that changes a literal or a code's length
// decodes with wrong pixels and no word of it. This check compares it. The rows the library
// decoded are summed as they come, turned back into the bytes the stream held first where the
// library changed them after inflating (8- and 16-bit differences of the horizontal predictor
// taken again, 16-bit samples swapped back to the file's order); where the strip's stream
// ends with that sum, it is whole. Otherwise (another predictor, a stream that gives more
// than the rows, or damage) the strip's stream is inflated here to its end, its output
// dropped: one that fails its checksum or ends before its end code is damage.

#include <tiffio.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imagefile/TiffStream.h"

namespace qv::platform {

class DeflateStripCheck {
public:
    // For the current image of tiff, read through stream, whose strips hold rowsPerStrip rows
    // of its height; checks nothing unless its strips are deflate streams.
    DeflateStripCheck(TIFF* tiff, TiffStream& stream, uint32_t rowsPerStrip, uint32_t height);

    // Rows [y, y + count) as the library decoded them, before anything changed them: packed
    // rows of packedBytes, stride apart. Rows come in order from the first.
    void Decoded(uint32_t y, uint32_t count, const uint8_t* first, size_t stride,
                 size_t packedBytes);

    // The first damage found, or empty.
    const std::string& Damage() const { return damage_; }

private:
    // The bytes the stream held for a decoded row.
    const uint8_t* StoredRow(const uint8_t* row, size_t bytes);
    void StripDone(uint32_t strip);
    bool ReadStored(uint64_t offset, uint64_t bytes);
    bool InflatesToItsEnd();

    TIFF* tiff_;
    TiffStream& stream_;
    bool applies_ = false;
    bool differenced_ = false;  // horizontal predictor
    bool swapped_ = false;      // 16-bit samples in the other byte order
    int bits_ = 8;
    size_t samplesPerPixel_ = 1;
    std::vector<uint8_t> row_;
    uint32_t rowsPerStrip_;
    uint32_t height_;
    uLong sum_ = 0;
    std::vector<uint8_t> stored_;
    std::string damage_;
};

}  // namespace qv::platform
