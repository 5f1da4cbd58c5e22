/*
 * Moves pixels between interleaved image-file rows and the host's planar Document, and fills test
 * documents from formulas. ReadDocument spreads a pixel's channels over consecutive colour planes,
 * with alpha going to the separate transparency plane, and WriteDocument gathers them again in the
 * same order. Both pass samples through ToHost or FromHost, so 16-bit data is 0..32768 in memory
 * and 0..65535 in the file. The synthetic functions write host-range values directly; the
 * selection and transparency makers need a document whose size and depth are already set.
 */
#include "tools/plugin-host/DocumentFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imagefile/ImageFile.h"

namespace qv::pluginhost {

namespace {

// A file sample (0..255 or 0..65535) in the host's range and back.
uint32_t ToHost(uint32_t value, bool sixteen) {
    // Rounds up, so both ends map exactly: 0 gives 0, 65535 gives 32768.
    return sixteen ? (value + 1) / 2 : value;
}
uint32_t FromHost(uint32_t value, bool sixteen) {
    // 32768 doubles to 65536, which would wrap to 0 in a 16-bit sample, hence the limit. An odd
    // file value such as 101 becomes 51 and comes back as 102; even values and 65535 survive the
    // round trip.
    return sixteen ? std::min<uint32_t>(65535, value * 2) : value;
}

void StoreSample(uint8_t* at, uint32_t value, bool sixteen) {
    if (sixteen) {
        const auto word = static_cast<uint16_t>(value);
        // Copied bytewise because the pointer comes from a byte buffer and need not be aligned for
        // a 16-bit access.
        std::memcpy(at, &word, 2);
    } else {
        *at = static_cast<uint8_t>(value);
    }
}

uint32_t LoadSample(const uint8_t* at, bool sixteen) {
    if (!sixteen) {
        return *at;
    }
    uint16_t word = 0;
    std::memcpy(&word, at, 2);
    return word;
}

}  // namespace

bool ReadDocument(const std::string& path, Document& document, std::string& error) {
    qv::platform::DecodedImage image;
    const qv::platform::ImageFileStatus status = qv::platform::DecodeImageFile(path, image);
    if (!status.ok()) {
        error = status.error;
        return false;
    }
    const bool sixteen = image.bitsPerChannel == 16;
    const int colour = image.channels <= 2 ? 1 : 3;
    // An even channel count means that the last channel is alpha: 2 is grey with alpha, 4 is RGB
    // with alpha.
    const bool alpha = image.channels == 2 || image.channels == 4;
    // Cleared after decoding has succeeded, so a failed read leaves the caller's document as it
    // was, while a good one also drops any earlier selection mask.
    document = Document{};
    document.width = static_cast<int32_t>(image.width);
    document.height = static_cast<int32_t>(image.height);
    document.depth = sixteen ? 16 : 8;
    document.planes = colour;
    document.pixels.resize(document.PlaneBytes() * static_cast<size_t>(colour));
    if (alpha) {
        document.transparency.resize(document.PlaneBytes());
    }
    const size_t sample = document.SampleBytes();
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels.data() + y * image.rowBytes;
        for (uint32_t x = 0; x < image.width; ++x) {
            // Byte offset within a plane, the same for all planes: at 16 bits and width 10, the
            // pixel x 3, y 2 lies at (20 + 3) * 2 = 46.
            const size_t at = (static_cast<size_t>(y) * image.width + x) * sample;
            for (int c = 0; c < image.channels; ++c) {
                const uint32_t value =
                    ToHost(LoadSample(row + (static_cast<size_t>(x) * image.channels + c) * sample,
                                      sixteen),
                           sixteen);
                uint8_t* target = c < colour
                                      ? document.pixels.data() + c * document.PlaneBytes() + at
                                      : document.transparency.data() + at;
                StoreSample(target, value, sixteen);
            }
        }
    }
    return true;
}

bool WriteDocument(const std::string& path, const Document& document, std::string& error) {
    const bool sixteen = document.depth == 16;
    const int channels = document.planes + (document.transparency.empty() ? 0 : 1);
    const size_t sample = document.SampleBytes();
    std::vector<uint8_t> rows(document.PlaneBytes() * static_cast<size_t>(channels));
    for (int32_t y = 0; y < document.height; ++y) {
        for (int32_t x = 0; x < document.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * document.width + x) * sample;
            for (int c = 0; c < channels; ++c) {
                const uint8_t* source =
                    c < document.planes ? document.pixels.data() + c * document.PlaneBytes() + at
                                        : document.transparency.data() + at;
                // The offset already includes the sample size, so multiplying by the channel count
                // gives the start of the interleaved pixel: offset 23 in an 8-bit RGB plane
                // becomes 69, with green at 70.
                StoreSample(rows.data() + at * channels + static_cast<size_t>(c) * sample,
                            FromHost(LoadSample(source, sixteen), sixteen), sixteen);
            }
        }
    }
    qv::platform::ImageRows image;
    image.width = static_cast<uint32_t>(document.width);
    image.height = static_cast<uint32_t>(document.height);
    image.channels = channels;
    image.bitsPerChannel = document.depth;
    image.rowBytes = static_cast<size_t>(document.width) * channels * sample;
    image.pixels = rows.data();
    const qv::platform::ImageFileStatus status = qv::platform::EncodeImageFile(path, image);
    error = status.error;
    return status.ok();
}

Document MakeSyntheticDocument(int32_t width, int32_t height, int32_t depth, int32_t planes) {
    Document document;
    document.width = width;
    document.height = height;
    document.depth = depth;
    document.planes = planes;
    document.pixels.resize(document.PlaneBytes() * static_cast<size_t>(planes));
    const uint32_t top = depth == 16 ? 32768 : 255;
    for (int32_t c = 0; c < planes; ++c) {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // The 80 exceeds the largest plane shift of a three-plane document (2 * 37 = 74),
                // which keeps the ramp below 1. The ripple can still leave 0..1 at either end, so
                // the sum is clamped before the unsigned conversion.
                const double ramp = (x + 2.0 * y + 37.0 * c) / (width + 2.0 * height + 80.0);
                const double ripple = 0.08 * std::sin(0.21 * x + 0.13 * y + c);
                const double value = std::clamp(ramp + ripple, 0.0, 1.0);
                const size_t at = (static_cast<size_t>(y) * width + x) * document.SampleBytes();
                StoreSample(document.pixels.data() + c * document.PlaneBytes() + at,
                            static_cast<uint32_t>(std::lround(value * top)), depth == 16);
            }
        }
    }
    return document;
}

void AddEllipseSelection(Document& document) {
    // One byte per pixel at either depth, unlike the colour and transparency planes.
    document.mask.assign(static_cast<size_t>(document.width) * document.height, 0);
    const double cx = document.width / 2.0;
    const double cy = document.height / 2.0;
    for (int32_t y = 0; y < document.height; ++y) {
        for (int32_t x = 0; x < document.width; ++x) {
            const double dx = (x - cx) / (document.width / 3.0);
            const double dy = (y - cy) / (document.height / 3.0);
            // The distance is 1 on an ellipse with radii of a third of the width and height. Up to
            // 0.875 the pixel is fully selected; at 0.95 the result is 0.05 * 8 = 0.4, stored as
            // 102; from 1 outwards it is 0.
            const double edge = std::clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 8.0, 0.0, 1.0);
            document.mask[static_cast<size_t>(y) * document.width + x] =
                static_cast<uint8_t>(std::lround(edge * 255));
        }
    }
}

void AddTransparency(Document& document) {
    document.transparency.resize(document.PlaneBytes());
    const uint32_t top = document.depth == 16 ? 32768 : 255;
    for (int32_t y = 0; y < document.height; ++y) {
        for (int32_t x = 0; x < document.width; ++x) {
            const size_t at =
                (static_cast<size_t>(y) * document.width + x) * document.SampleBytes();
            // The fade ends near half, not at zero: at 8 bits and width 100, x 50 gives 255 and x
            // 99 gives 255 - 124 = 131.
            const uint32_t value = x < document.width / 2
                                       ? top
                                       : top - (top * (x - document.width / 2)) / document.width;
            StoreSample(document.transparency.data() + at, value, document.depth == 16);
        }
    }
}

}  // namespace qv::pluginhost
