#pragma once
// A test host's document in a planar processing image, as the plug-ins hand it to the engines.

#include <cstring>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "plugin/HostSamples.h"
#include "tools/plugin-host/TestHost.h"

namespace plugintest {

// Moves samples between the document's planes (rows of width samples, host range) and a
// planar image's chunks (framework range): into the image when toImage, else back. Planes the
// document lacks are read from its first plane (grey) or its transparency.
inline void TransferPlanes(const qv::filter::xImage& image, int32_t planes,
                           qv::pluginhost::Document& document, bool toImage) {
    const bool sixteen = document.depth == 16;
    const size_t sample = document.SampleBytes();
    const auto plane = [&](int32_t c) {
        return c < document.planes ? document.pixels.data() + c * document.PlaneBytes()
               : c < 3             ? document.pixels.data()
                                   : document.transparency.data();
    };
    uint64_t y0 = 0;
    for (const qv::parallel::ChunkRecord& chunk : image.GetBuffer()->GetChunks()) {
        for (int32_t c = 0; c < planes; ++c) {
            for (uint64_t r = 0; r < chunk.rows; ++r) {
                uint8_t* chunkRow = chunk.data + (c * chunk.rows + r) * chunk.rowBytes;
                uint8_t* documentRow = plane(c) + (y0 + r) * document.width * sample;
                for (int32_t x = 0; x < document.width; ++x) {
                    if (!sixteen) {
                        (toImage ? chunkRow : documentRow)[x] =
                            (toImage ? documentRow : chunkRow)[x];
                        continue;
                    }
                    uint16_t v = 0;
                    std::memcpy(&v, (toImage ? documentRow : chunkRow) + 2 * x, 2);
                    v = toImage ? qv::plugin::HostToFrameworkSixteen(v)
                                : qv::plugin::FrameworkToHostSixteen(v);
                    std::memcpy((toImage ? chunkRow : documentRow) + 2 * x, &v, 2);
                }
            }
        }
        y0 += chunk.rows;
    }
}

}  // namespace plugintest
