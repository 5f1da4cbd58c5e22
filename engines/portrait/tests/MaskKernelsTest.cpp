// The mask stage's kernels on single pixels and small rows, values worked out by hand.

#include "engines/portrait/MaskKernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/KernelBatch.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;

class MaskKernelPixels : public ::testing::Test {
protected:
    // Wraps one byte in a 1 x 1 single-channel image, the shape in which FaceFeatureData holds a
    // mask. These helpers use EXPECT because a fatal gtest assertion returns without a value and
    // so cannot stand in a function that returns one.
    std::shared_ptr<xImage> Byte(uint8_t value) {
        auto image = std::make_shared<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(1, 1, 0x413, 0, nullptr, true, true, 32, true, false));
        image->GetBuffer()->RowPointer(0)[0] = value;
        return image;
    }
    std::unique_ptr<xImage> Image(int32_t w, int32_t h, int32_t format) {
        auto image = std::make_unique<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(w, h, format, 0, nullptr, true, true, 32, true, false));
        return image;
    }

    std::unique_ptr<qv::parallel::xcpu_device> device{vl::CreateFilterDevice(u"VLLR")};
};

// Runs the kernel on one pixel per case. Values 95 and 96 of mask 13 lie on either side of the
// cut-off U. In the face-area case the added 97920 alone exceeds 16 bits, so the expected 65535
// shows that the sum is limited instead of wrapping round.
TEST_F(MaskKernelPixels, CombineSubjectMaskByHand) {
    struct Case {
        uint8_t a, b, c, d, e, f;  // person masks 13, 10, 14; face masks 2, 7, 9
        int32_t subject, colourOpacity;
        uint16_t expected;
        const char* how;
    };
    // m = 40000 with scale 128: c1 = 40000, c2 = 40000 x 255 >> 8 = 39843, c3 = 39843;
    // then 255 x 39843 >> 8 = 39687.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 128, 128, 39687, "no masks"},
        {96, 0, 0, 0, 0, 0, 128, 128, 0, "65535 - 255 x 96 = 41055 < U = 41120: cut"},
        {95, 0, 0, 0, 0, 0, 128, 128, 39687, "41310 >= 41120: kept"},
        {255, 0, 0, 0, 0, 0, 8, 128, 32639,
         "subject 8: t = 65535 x 8 / 16 = 32767, 255 x 32767 >> 8"},
        {0, 0, 0, 255, 0, 0, 128, 128, 65535, "face area adds 255 x 384 x 128 / 128 = 97920"},
        {0, 0, 0, 0, 255, 0, 128, 128, 0, "a full feature mask: factor (127 - 255) / 127 < 0"},
        {0, 255, 0, 0, 0, 0, 128, 128, 0, "hair at full opacity removes the colour term"},
        {0, 0, 0, 0, 0, 0, 128, 0, 65279, "colour mask off: c3 = 65535, 255 x 65535 >> 8"},
        {0, 0, 255, 0, 0, 0, 128, 128, 65535, "body skin adds 255 x 256 = 65280"},
    };
    for (const Case& c : cases) {
        FaceMap faces;
        // Naming a key inserts an entry, so the picture has its whole-image entry and one face,
        // the same two keys under which the masks are stored below.
        faces[kWholeImageKey];
        faces[0];
        FaceFeatureData features;
        features[kWholeImageKey][13].image = Byte(c.a);
        features[kWholeImageKey][10].image = Byte(c.b);
        features[kWholeImageKey][14].image = Byte(c.c);
        features[0][2].image = Byte(c.d);
        features[0][7].image = Byte(c.e);
        features[0][9].image = Byte(c.f);
        // The record holds the addresses of faces and features, not their contents, so both must
        // live until the kernel has run.
        const FaceDataRefs refs{&faces, &features, nullptr, nullptr};
        const vl::OpacityRecord opacity{128, 128, 128, 128, 128, c.colourOpacity, c.subject};
        const auto mask = Image(1, 1, 0x814);
        // The same buffer is passed as input and output below, so the result replaces this start
        // value and each case has to set it afresh.
        reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(0))[0] = 40000;
        vl::CombineSubjectMask(
            {KernelArg(mask->GetBuffer()), KernelArg(mask->GetBuffer()), KernelArg(1), KernelArg(1),
             KernelArg(&opacity, sizeof(opacity)), KernelArg(&refs, sizeof(refs))},
            0);
        EXPECT_EQ(reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(0))[0], c.expected)
            << c.how;
    }
}

// Trace of 200 over white: 200 x 128 >> 8 = 100, plus 127 gives 227. Matte 0 is expected to act
// like black: 1000 becomes 500 with nothing added.
TEST_F(MaskKernelPixels, ShowMaskOnEightAndSixteenBitPictures) {
    // Mask 0x8000: m = 128. Black matte: c x 128 >> 8; white matte adds (255 - 128) on the
    // 8-bit scale, (255 - 128) x 257 = 32639 on the 16-bit scale.
    struct Case {
        // Two bits decide how the test fills the picture: 0x800 means 16-bit samples, 0x200 three
        // separate planes. So 0x603 is 8-bit planar and 0x90A is 16-bit interleaved.
        int32_t format;
        int32_t matte;
        int32_t sample, expected;
    };
    const Case cases[] = {
        {0x501, 2, 200, 100},     {0x501, 1, 200, 227},     {0x603, 1, 10, 132},
        {0x90A, 2, 50000, 25000}, {0x90A, 1, 50000, 57639}, {0xA0B, 0, 1000, 500},
    };
    for (const Case& c : cases) {
        const auto source = Image(4, 2, c.format);
        const auto target = Image(4, 2, c.format);
        const auto mask = Image(4, 2, 0x814);
        const bool wide = (c.format & 0x800) != 0;
        for (int32_t y = 0; y < 2; ++y) {
            const qv::parallel::ChunkInfo info = source->GetBuffer()->GetChunkInfo(y);
            const int planes = (c.format & 0x200) ? 3 : 1;
            for (int p = 0; p < planes; ++p) {
                // Planes lie one after another inside a chunk, so plane p of this row starts p
                // plane sizes further on. The row count is that of the chunk holding y, which is
                // why info is fetched inside the row loop.
                uint8_t* row = source->GetBuffer()->RowPointer(y) + p * info.rows * info.rowBytes;
                for (uint64_t i = 0; i < info.rowBytes / (wide ? 2 : 1); ++i) {
                    if (wide) {
                        reinterpret_cast<uint16_t*>(row)[i] = static_cast<uint16_t>(c.sample);
                    } else {
                        row[i] = static_cast<uint8_t>(c.sample);
                    }
                }
            }
            for (int32_t x = 0; x < 4; ++x) {
                reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(y))[x] = 0x8000;
            }
        }
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(
            vl::RunShowMask(batch.GetKernel(), source.get(), target.get(), mask.get(), c.matte));
        // RunShowMask only queues the work; target holds no result until the batch has run.
        ASSERT_TRUE(batch.Run(nullptr));
        const uint8_t* out = target->GetBuffer()->RowPointer(1);
        // Sample 3 is pixel 3 of the first plane in a planar picture and the second pixel's first
        // sample in an interleaved one. As the input is uniform, the same value is expected for
        // both.
        const int32_t first = wide ? reinterpret_cast<const uint16_t*>(out)[3] : out[3];
        EXPECT_EQ(first, c.expected) << std::hex << c.format << " matte " << c.matte;
    }
    const auto mask16 = Image(4, 2, 0x814);
    vl::KernelBatch batch(device.get());
    // A one-channel mask format is not accepted as a picture: the call returns false.
    EXPECT_FALSE(vl::RunShowMask(batch.GetKernel(), mask16.get(), mask16.get(), mask16.get(), 1));
}

TEST_F(MaskKernelPixels, ShowMaskKeepsInterleavedAlpha) {
    // Both formats have four samples per pixel, 8 and 16 bits wide. Two pixels put alpha at
    // samples 3 and 7, so a kernel that lost count after the first pixel would be noticed.
    for (int32_t format : {0x1507, 0x190D}) {
        const bool wide = format == 0x190D;
        const auto source = Image(2, 1, format);
        const auto target = Image(2, 1, format);
        const auto mask = Image(2, 1, 0x814);
        uint8_t* row = source->GetBuffer()->RowPointer(0);
        for (int i = 0; i < 8; ++i) {
            if (wide) {
                reinterpret_cast<uint16_t*>(row)[i] = 40000;
            } else {
                row[i] = 200;
            }
        }
        reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(0))[0] = 0x8000;
        reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(0))[1] = 0x8000;
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(vl::RunShowMask(batch.GetKernel(), source.get(), target.get(), mask.get(), 2));
        ASSERT_TRUE(batch.Run(nullptr));
        const uint8_t* out = target->GetBuffer()->RowPointer(0);
        for (int i = 0; i < 8; ++i) {
            const int32_t v = wide ? reinterpret_cast<const uint16_t*>(out)[i] : out[i];
            const int32_t original = wide ? 40000 : 200;
            // Colour samples halved by m = 128 over black; every fourth sample is alpha.
            EXPECT_EQ(v, i % 4 == 3 ? original : original / 2) << std::hex << format << " " << i;
        }
    }
}

// The kernel is called directly on row 0 and works in place. 8388480 is 65535 x 128, so a full
// value stays full at any opacity. The difference v - 65535 has to be signed: 1000 gives 64 x
// -64535 + 8388480 = 4258240, and >> 7 truncates 33267.5 to 33267.
TEST_F(MaskKernelPixels, ApplyMaskOpacity) {
    const auto mask = Image(3, 1, 0x814);
    auto* row = reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(0));
    row[0] = 0;
    row[1] = 1000;
    row[2] = 65535;
    vl::ApplyMaskOpacity({KernelArg(mask->GetBuffer()), KernelArg(64), KernelArg(3), KernelArg(1)},
                         0);
    // (64 x (v - 65535) + 8388480) >> 7: 32767, 33267, 65535.
    EXPECT_EQ(row[0], 32767);
    EXPECT_EQ(row[1], 33267);
    EXPECT_EQ(row[2], 65535);
}

}  // namespace
