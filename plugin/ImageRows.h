#pragma once
// Rows of a one-plane 16-bit processing image by their place in the image, gathered across its
// chunks: another image's chunks (the result's, which the write-back follows) need not break
// at the same rows.

#include <cstdint>
#include <vector>

namespace qv::filter {
class xImage;
}

namespace qv::plugin {

// Rows y .. y + rows - 1, width samples each, one after another; empty when the image is not
// one of 16-bit samples this wide or does not reach that far.
std::vector<uint16_t> GatherRows(const qv::filter::xImage& image, uint64_t y, uint64_t rows,
                                 uint64_t width);

}  // namespace qv::plugin
