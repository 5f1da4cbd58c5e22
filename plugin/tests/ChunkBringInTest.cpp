// A new processing image brought into memory while its chunks are filled.

#include "plugin/ChunkBringIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "compute/xcpu_device.h"

namespace qv::plugin {
namespace {

// Chunks of one block (the plug-in's images) or each of its own.
std::unique_ptr<qv::filter::xImage> NewImage(qv::parallel::x_device* device, int32_t format,
                                             bool oneBlock = true) {
    return std::unique_ptr<qv::filter::xImage>(qv::filter::xImageBuilder()
                                                   .SetDevice(device)
                                                   .SetWidth(700)
                                                   .SetHeight(333)
                                                   .SetFormat(format)
                                                   .SetChunked(true)
                                                   .SetContiguous(oneBlock)
                                                   .Build());
}

TEST(ChunkBringIn, EveryChunkIsReadyForItsStripeAndStillReadsAsZeros) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    for (const bool oneBlock : {true, false}) {
        auto colour = NewImage(device.get(), 0x0603, oneBlock);
        auto mask = NewImage(device.get(), 0x0413, oneBlock);
        ASSERT_TRUE(colour && mask);
        const auto& chunks = colour->GetBuffer()->GetChunks();
        ASSERT_GT(chunks.size(), 5u);
        for (const unsigned threads : {0u, 1u, 4u}) {
            ChunkBringIn bringIn({&chunks, &mask->GetBuffer()->GetChunks()}, threads);
            // The host's thread fills each chunk once it is in memory; the workers' zeros never
            // land on what it wrote.
            for (size_t index = 0; index < chunks.size(); ++index) {
                bringIn.WaitFor(index);
                std::fill_n(chunks[index].data, chunks[index].bytes,
                            static_cast<uint8_t>(index + 1));
            }
            for (size_t index = 0; index < chunks.size(); ++index) {
                const uint8_t* data = chunks[index].data;
                EXPECT_TRUE(std::all_of(data, data + chunks[index].bytes,
                                        [&](uint8_t v) { return v == index + 1; }))
                    << oneBlock << " " << threads << " " << index;
            }
            for (const qv::parallel::ChunkRecord& chunk : mask->GetBuffer()->GetChunks()) {
                EXPECT_TRUE(std::all_of(chunk.data, chunk.data + chunk.bytes,
                                        [](uint8_t v) { return v == 0; }));
            }
            // The next round starts on a fresh-looking image again.
            for (const qv::parallel::ChunkRecord& chunk : chunks) {
                std::fill_n(chunk.data, chunk.bytes, uint8_t{0});
            }
        }
    }
}

TEST(ChunkBringIn, AReadThatStopsEarlyEndsTheWorkers) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("test"));
    auto colour = NewImage(device.get(), 0x0A0B);
    ASSERT_TRUE(colour);
    {
        ChunkBringIn bringIn({&colour->GetBuffer()->GetChunks()}, 4);
        bringIn.WaitFor(0);
    }  // the read failed at its first stripe: the object ends before the image
    ChunkBringIn none({}, 4);
    none.WaitFor(0);
}

}  // namespace
}  // namespace qv::plugin
