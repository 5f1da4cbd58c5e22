#pragma once
// The pixels of a PNG file as the file stores them, and their widening to the decoded form:
// palette images to RGB, grey below 8 bits to 8-bit grey, a transparency chunk to an alpha
// channel, 16-bit samples from the file's big-endian order to the machine's.
//
// The decoder reads stored rows (an interlaced image is put together at its stored depth, the
// smallest form its rows take) and widens each row once it is complete, so that the widened
// image is claimed only row by row, as its data has been read.

#include <array>
#include <cstdint>

namespace qv::platform {

struct PngStoredLayout {
    uint32_t width = 0;
    int colourType = 0;  // as the file's header gives it (grey 0, RGB 2, palette 3, ...)
    int bitDepth = 8;    // 1, 2, 4, 8 or 16
    // Palette entries as R, G, B, and their alpha; entries past the palette's end are black
    // and opaque, as the library reads them.
    std::array<uint8_t, 3 * 256> palette{};
    std::array<uint8_t, 256> paletteAlpha{};
    bool transparency = false;  // a transparency chunk is present
    // The transparent grey value (first element) or RGB colour, at the file's bit depth.
    std::array<uint16_t, 3> transparentColour{};

    PngStoredLayout() { paletteAlpha.fill(255); }

    int DecodedChannels() const;
    int DecodedBits() const;
};

// Widens one stored row (as the library reads it without transformations) into a decoded row
// of layout.width pixels of DecodedChannels() x DecodedBits().
void WidenPngRow(const PngStoredLayout& layout, const uint8_t* stored, uint8_t* decoded);

}  // namespace qv::platform
