#pragma once
// The TIFF library inflates a deflate strip only as far as the strip's rows need, and takes a
// stream that would give more as it comes (some writers add bytes), so the checksum at the
// stream's end is never compared: a flipped bit that changes a literal or a code's length
// decodes with wrong pixels and no word of it. This check compares it. The rows the library
// decoded are summed as they come; where the strip's stream ends with that sum, it is whole.
// Otherwise (a predictor or a byte swap changed the rows after inflating, the stream gives
// more than the rows, or it is damaged) the strip's stream is inflated here to its end, its
// output dropped: one that fails its checksum or ends before its end code is damage.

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
    void StripDone(uint32_t strip);
    bool ReadStored(uint64_t offset, uint64_t bytes);
    bool InflatesToItsEnd();

    TIFF* tiff_;
    TiffStream& stream_;
    bool applies_ = false;
    uint32_t rowsPerStrip_;
    uint32_t height_;
    uLong sum_ = 0;
    std::vector<uint8_t> stored_;
    std::string damage_;
};

}  // namespace qv::platform
