/*
 * Copies a span of rows out of a chunked image into one tightly packed vector.
 */
#include "plugin/ImageRows.h"

#include <cstring>

#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace qv::plugin {

std::vector<uint16_t> GatherRows(const qv::filter::xImage& image, uint64_t y, uint64_t rows,
                                 uint64_t width) {
    std::vector<uint16_t> gathered;
    if (!image.GetBuffer() || image.GetBytesPerChannel() != 2 || image.GetWidth() != width ||
        image.GetHeight() < y + rows) {
        return gathered;
    }
    gathered.resize(rows * width);
    // Image row at which the current chunk starts. With chunks of 4 rows, asking for 2 rows from
    // row 3 takes the first chunk's last row and the second chunk's first.
    uint64_t top = 0;
    for (const qv::parallel::ChunkRecord& chunk : image.GetBuffer()->GetChunks()) {
        for (uint64_t r = 0; r < chunk.rows; ++r) {
            const uint64_t row = top + r;
            if (row >= y && row < y + rows) {
                // Chunk rows may be padded, so source and target advance by different strides.
                std::memcpy(gathered.data() + (row - y) * width, chunk.data + r * chunk.rowBytes,
                            width * 2);
            }
        }
        top += chunk.rows;
    }
    return gathered;
}

}  // namespace qv::plugin
