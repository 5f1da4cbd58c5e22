/*
 * Turns one stored PNG row at a time into decoded samples, keeping no state between rows.
 * WidenPngRow picks the way by colour type: a palette lookup, a loop that scales samples and
 * derives alpha, or a plain copy. All three read and write through the same sample helpers or copy
 * bytes whole. The caller sizes the decoded row from DecodedChannels and DecodedBits, so those two
 * must stay in step with what the loops write.
 */
#include "platform/imagefile/PngPixels.h"

#include <png.h>

#include <cstring>

namespace qv::platform {

namespace {

// Sample index of a row of samples of the given depth; 16-bit samples are big-endian.
uint16_t StoredSample(const uint8_t* row, uint64_t index, int bits) {
    if (bits == 16)
        return static_cast<uint16_t>(row[2 * index] << 8 | row[2 * index + 1]);
    if (bits == 8)
        return row[index];
    // Samples below 8 bits are packed from the high end of each byte. With 2 bits and index 5, bit
    // is 10, so the sample is in byte 1 with a shift of 8 - 2 - 2 = 4, and the mask 3 keeps its
    // two bits.
    const uint64_t bit = index * static_cast<uint64_t>(bits);
    const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    return static_cast<uint16_t>((row[bit / 8] >> shift) & ((1u << bits) - 1));
}

// The index counts samples, not bytes. A 16-bit value goes in the machine's order, through memcpy
// because the row pointer need not be aligned for uint16_t.
void PutSample(uint8_t* row, uint64_t index, int bits, uint16_t value) {
    if (bits == 16)
        std::memcpy(row + 2 * index, &value, sizeof(value));
    else
        row[index] = static_cast<uint8_t>(value);
}

int StoredChannels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;  // grey and palette indices
    }
}

void WidenPalette(const PngStoredLayout& layout, const uint8_t* stored, uint8_t* decoded) {
    const int channels = layout.transparency ? 4 : 3;
    for (uint32_t x = 0; x < layout.width; ++x) {
        // Palette images have at most 8 bits per index, so it stays below 256 and within both
        // tables even when the file's palette is shorter.
        const uint16_t index = StoredSample(stored, x, layout.bitDepth);
        uint8_t* pixel = decoded + uint64_t{x} * channels;
        std::memcpy(pixel, &layout.palette[3 * index], 3);
        if (layout.transparency)
            pixel[3] = layout.paletteAlpha[index];
    }
}

// Grey or RGB samples, scaled to 8 bits below that depth, with an alpha sample added where
// the pixel equals the transparent colour or not.
void WidenColour(const PngStoredLayout& layout, const uint8_t* stored, uint8_t* decoded) {
    const int colours = StoredChannels(layout.colourType);
    const int bits = layout.bitDepth;
    const int outBits = layout.DecodedBits();
    const int outChannels = layout.DecodedChannels();
    // 1, 2 and 4 bits become 8 as 0 -> 0 and the largest value -> 255 (x 255, 85, 17).
    const uint16_t scale = bits < 8 ? static_cast<uint16_t>(255 / ((1 << bits) - 1)) : 1;
    const uint16_t opaque = outBits == 16 ? 0xFFFF : 0xFF;
    for (uint32_t x = 0; x < layout.width; ++x) {
        // Starts true only when there is a transparency chunk and stays true only while each
        // sample matches, so an RGB pixel with one differing channel is opaque.
        bool transparent = layout.transparency;
        for (int c = 0; c < colours; ++c) {
            const uint16_t value = StoredSample(stored, uint64_t{x} * colours + c, bits);
            // Compared before scaling, since the transparent colour is kept at the file's depth.
            // For 4-bit grey with transparent value 5, a sample of 5 is written as 85 with alpha
            // 0, and a sample of 6 as 102 with alpha 255.
            transparent = transparent && value == layout.transparentColour[c];
            PutSample(decoded, uint64_t{x} * outChannels + c, outBits,
                      static_cast<uint16_t>(value * scale));
        }
        if (layout.transparency)
            PutSample(decoded, uint64_t{x} * outChannels + colours, outBits,
                      transparent ? 0 : opaque);
    }
}

// Grey and alpha, or RGBA: the samples as they are, in the machine's byte order.
void CopySamples(const PngStoredLayout& layout, const uint8_t* stored, uint8_t* decoded) {
    const uint64_t samples = uint64_t{layout.width} * StoredChannels(layout.colourType);
    if (layout.bitDepth == 8) {
        std::memcpy(decoded, stored, samples);
        return;
    }
    // StoredSample joins the two big-endian bytes and PutSample writes the value natively. Only
    // 16-bit rows get here, as WidenPngRow sends grey below 8 bits to WidenColour.
    for (uint64_t i = 0; i < samples; ++i)
        PutSample(decoded, i, 16, StoredSample(stored, i, 16));
}

}  // namespace

int PngStoredLayout::DecodedChannels() const {
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        return transparency ? 4 : 3;
    const int channels = StoredChannels(colourType);
    // Types that already carry alpha keep their count; grey grows from 1 to 2 and RGB from 3 to 4,
    // which is the pixel stride WidenColour uses.
    const bool addsAlpha =
        transparency && (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB);
    return channels + (addsAlpha ? 1 : 0);
}

int PngStoredLayout::DecodedBits() const {
    return bitDepth == 16 ? 16 : 8;
}

void WidenPngRow(const PngStoredLayout& layout, const uint8_t* stored, uint8_t* decoded) {
    switch (layout.colourType) {
        case PNG_COLOR_TYPE_PALETTE:
            WidenPalette(layout, stored, decoded);
            break;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_RGB:
            // At 8 or 16 bits without a transparency chunk, stored and decoded samples differ at
            // most in byte order, so a copy is enough.
            if (layout.transparency || layout.bitDepth < 8)
                WidenColour(layout, stored, decoded);
            else
                CopySamples(layout, stored, decoded);
            break;
        default:
            CopySamples(layout, stored, decoded);
            break;
    }
}

}  // namespace qv::platform
