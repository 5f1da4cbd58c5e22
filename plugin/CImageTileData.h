#pragma once
// The buffers of one host stripe of W x H pixels: planar colour (red, green, blue planes of
// W x H samples each), the selection mask (W x H bytes) and the layer transparency (W x H
// samples). Samples are bytes, or 16-bit words when the stripe is read at 16 bits. A buffer
// the stripe does not need stays empty.

#include <cstdint>
#include <vector>

class CImageTileData {
public:
    std::vector<uint8_t>& Colour() { return colour; }
    std::vector<uint8_t>& Mask() { return mask; }
    std::vector<uint8_t>& Transparency() { return transparency; }

private:
    std::vector<uint8_t> colour;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> transparency;
};
