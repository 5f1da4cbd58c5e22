// The bilateral grid: grid sizes, one cell's splat and normalisation, the slice and blend
// at a pixel by hand with and without face masks, a whole pass on 1, 2 and 8 workers, and
// the two kernel families no stage launches.

#include "engines/portrait/BilateralGridSet.h"

#include <gtest/gtest.h>

#include <random>

#include "compute/NamedBuffers.h"
#include "compute/ObjectRegistry.h"
#include "engines/portrait/BilateralGridKernels.h"
#include "engines/portrait/FaceDataRefs.h"
#include "engines/portrait/VLKernelNames.h"
#include "engines/portrait/tests/SmoothingFixture.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;
using vl::test::Ycc;

// One grid row holds gridWidth runs of depth cells, and a cell is four floats: three channel sums
// or means, then the pixel count. With depth 22, gx 3 and gz 8 give cell 74, float 296. The row
// itself comes from RowPointer, so row padding does not matter.
float* Element(const xImage* grid, int gy, int gx, int gz, int depth) {
    return reinterpret_cast<float*>(grid->GetBuffer()->RowPointer(gy)) + 4 * (gx * depth + gz);
}

// SetupLevel puts its grids in the global registry, which needs a device first, so each test gets
// a fresh two-worker device registered before its body runs.
class GridSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = vl::test::PortraitDevice(2);
        GetObjectRegistry().SetDevice(device.get());
    }
    void TearDown() override {
        // The named grids go while their device is still registered and alive; the device member
        // itself is destroyed only after TearDown.
        GetObjectRegistry().ReleaseAll();
        GetObjectRegistry().SetDevice(nullptr);
    }
    std::unique_ptr<qv::parallel::xcpu_device> device;
};

TEST_F(GridSetTest, GridSizesFromTheLevelAndSigmas) {
    BilateralGridSet luma(u"Y");
    ASSERT_TRUE(luma.SetupLevel(360.0f, 3.0f, 500, 375, 3));
    ASSERT_TRUE(luma.SetupLevel(240.0f, 0.5f, 500, 375, 4));
    const BilateralGridParams* three = luma.GetLevel(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->gridWidth, 171u);   // trunc(499 / 3 + 0.5) + 5
    EXPECT_EQ(three->gridHeight, 130u);  // trunc(374 / 3 + 0.5) + 5
    EXPECT_EQ(three->gridDepth, 16u);    // trunc(4095 / 360 + 0.5) + 5
    EXPECT_EQ(luma.GetLevel(4)->gridDepth, 22u);
    EXPECT_EQ(luma.GetLevel(4)->spatialSigma, 1.0f);  // never below 1
    // Level 5 was never set up, so the lookup gives null rather than a default record.
    EXPECT_EQ(luma.GetLevel(5), nullptr);
    const std::u16string name = luma.GridName(1, 3);
    // The level is appended as the code unit 3, not as the digit '3', so a lookup with a printed
    // number would miss the buffer.
    EXPECT_EQ(name, (std::u16string{u"bltmp1Y"} + char16_t{3}));
    const xImage* grid = FindNamedBuffer(&GetObjectRegistry(), name);
    ASSERT_NE(grid, nullptr);
    // The depth axis is folded into the image width: 171 columns of 16 bins make 2736 elements in
    // a row.
    EXPECT_EQ(grid->GetWidth(), 171u * 16u);
    EXPECT_EQ(grid->GetHeight(), 130u);
    EXPECT_EQ(grid->GetFormat(), 0x4015);
    // A set built without a suffix leaves out the "Y", which keeps luma and chroma grids of the
    // same level apart in the one registry.
    BilateralGridSet chroma;
    EXPECT_EQ(chroma.GridName(2, 3), (std::u16string{u"bltmp2"} + char16_t{3}));
}

TEST(BilateralRange, BrightnessAndItsBin) {
    // 16-bit white (43983, 7, 7) comes back as RGB 65535, 65534, 65535: 4095.
    EXPECT_EQ(vl::RangeBrightness(43983, 7, 7), 4095);
    // (16000, 160, -160) -> RGB 24171, 23758, 23431 -> 1510, 1484, 1464 -> 1501.
    EXPECT_EQ(vl::RangeBrightness(16000, 160, -160), 1501);
    // Negative luma clamps to brightness 0, so it can't produce a bin below the grid's first used
    // one.
    EXPECT_EQ(vl::RangeBrightness(-500, 0, 0), 0);
}

TEST(BilateralSplat, OneCellSummedThenNormalised) {
    auto device = vl::test::PortraitDevice(2);
    // A 6 x 6 level, s = 3, r = 240: W = H = 7, D = 22. Columns 0, 1 go to gx 2; 2, 3, 4 to
    // gx 3; 5 to gx 4 (trunc(x / 3 + 0.5) + 2); rows alike. Brightness 1501 -> bin
    // trunc(6.25 + 0.5) + 2 = 8. White lands in bin trunc(17.06 + 0.5) + 2 = 19.
    auto image = vl::test::YccImage(device.get(), 6, 6, {16000, 160, -160});
    // Pixel (5, 5) is the only one that reaches spatial cell (4, 4), so this white value can be
    // checked there without any neighbour mixed in.
    vl::test::SetYcc(image.get(), 5, 5, {43983, 7, 7});
    auto grid1 = vl::test::NewImage(device.get(), 7 * 22, 7, 0x4015, 16);
    auto grid2 = vl::test::NewImage(device.get(), 7 * 22, 7, 0x4015, 16);
    *Element(grid1.get(), 3, 3, 8, 22) = 99.0f;  // cleared by step 0
    vl::KernelBatch batch(device.get());
    // Clearing has to be queued ahead of the splat, which adds to what the cells hold; otherwise
    // the 99 planted above would show up in the sum. It runs over the 7 grid rows.
    batch.Launch(vl::kernel::kBilateralStep0, {grid1->GetBuffer(), grid2->GetBuffer(), 7, 7, 22},
                 7);
    // This launch runs over the 6 image rows. Rows 2, 3 and 4 all add to grid row 3, so splitting
    // them between two workers must not lose an addition.
    batch.Launch(vl::kernel::kBilateralStep1,
                 {image->GetBuffer(), grid1->GetBuffer(), 6, 6, 22, 3.0f, 240.0f}, 6);
    ASSERT_TRUE(batch.Run(nullptr));
    const float* centre = Element(grid1.get(), 3, 3, 8, 22);
    EXPECT_EQ(centre[0], 9000.0f);  // nine pixels of 16000 / 16
    EXPECT_EQ(centre[1], 90.0f);
    EXPECT_EQ(centre[2], -90.0f);
    EXPECT_EQ(centre[3], 9.0f);
    // Only columns 0 and 1 of rows 0 and 1 round to this cell, hence four pixels.
    EXPECT_EQ(Element(grid1.get(), 2, 2, 8, 22)[3], 4.0f);
    EXPECT_EQ(Element(grid1.get(), 4, 4, 8, 22)[3], 0.0f);      // the white corner
    // 43983 / 16 is 2748.94; the fraction is dropped before the value is added.
    EXPECT_EQ(Element(grid1.get(), 4, 4, 19, 22)[0], 2748.0f);  // 43983 / 16
    EXPECT_EQ(Element(grid1.get(), 4, 4, 19, 22)[3], 1.0f);

    // Normalising works in place, so it gets its own batch, run after the raw sums have been
    // checked.
    vl::KernelBatch normalise(device.get());
    normalise.Launch(vl::kernel::kBilateralStep3, {grid1->GetBuffer(), 7, 7, 22}, 7);
    ASSERT_TRUE(normalise.Run(nullptr));
    // The sum is divided by the count: 9000 / 9 = 1000. The count itself stays 9, as the fourth
    // check shows.
    EXPECT_EQ(centre[0], 1000.0f);
    EXPECT_EQ(centre[1], 10.0f);
    EXPECT_EQ(centre[2], -10.0f);
    EXPECT_EQ(centre[3], 9.0f);
    EXPECT_EQ(Element(grid1.get(), 1, 1, 1, 22)[0], 0.0f);  // empty stays zero
}

// A single impulse of 16 shows the weights directly: 1/2 stays in the cell and 1/4 goes to each
// neighbour, giving 8, 4 and 4.
TEST(BilateralBlur, OneLaunchIsTheOneTwoOneKernelAlongItsAxis) {
    auto device = vl::test::PortraitDevice(2);
    auto a = vl::test::NewImage(device.get(), 5 * 5, 5, 0x4015, 16);
    auto b = vl::test::NewImage(device.get(), 5 * 5, 5, 0x4015, 16);
    for (int axis = 0; axis < 3; ++axis) {
        for (int gy = 0; gy < 5; ++gy) {
            // Both grids are cleared again for each axis, 25 cells of 16 bytes a row, so that
            // nothing from the previous axis can satisfy a check.
            std::memset(a->GetBuffer()->RowPointer(gy), 0, 16 * 25);
            std::memset(b->GetBuffer()->RowPointer(gy), 0, 16 * 25);
        }
        *Element(a.get(), 2, 2, 2, 5) = 16.0f;
        ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kBilateralStep2,
                                     {a->GetBuffer(), b->GetBuffer(), 5, 5, 5, axis}, 5));
        EXPECT_EQ(*Element(b.get(), 2, 2, 2, 5), 8.0f) << axis;
        // Axis 0 runs along gy, 1 along gx and 2 along gz. Exactly one of these steps is 1, so the
        // same two checks below serve all three axes.
        const int dy = axis == 0 ? 1 : 0, dx = axis == 1 ? 1 : 0, dz = axis == 2 ? 1 : 0;
        EXPECT_EQ(*Element(b.get(), 2 + dy, 2 + dx, 2 + dz, 5), 4.0f) << axis;
        EXPECT_EQ(*Element(b.get(), 2 - dy, 2 - dx, 2 - dz, 5), 4.0f) << axis;
        // Off the axis nothing spreads.
        EXPECT_EQ(*Element(b.get(), 2 + dz, 2 + dy, 2 + dx, 5), 0.0f) << axis;
    }
}

// Step 4 alone on an 8 x 8 level 1 whose grid (W = H = 7, D = 22) holds the means
// (1000, 40, -40) everywhere; face 0 covers level-0 pixels 0..15 with its masks.
struct SliceCase {
    // Byte values that fill the whole of feature masks 3 and 8. Mask 3 adds 8 times its value to
    // the base weight and mask 8 takes away 32 times its value.
    int32_t mask3, mask8;
    bool luma;
    Ycc expected;
    const char* how;
};

// The kernel blends in sixteenths: luma 20000 becomes 1250 and chroma 320 becomes 20, against grid
// means of 1000 and 40. The result is scaled back by 16 and truncated, and a pass changes only its
// own channels.
TEST(BilateralSlice, BlendAtOnePixelByHand) {
    const SliceCase cases[] = {
        // No mask: base = 4095 - 2048 = 2047, wY = 2047 x 7 / 8 = 1791:
        // ((4095 - 1791) x 1250 + 1791 x 1000) / 4095 x 16 = 18250.5.
        {0, 0, true, {18250, 320, -320}, "luma outside the masks"},
        // Mask 3 at 255: base = 4095 + 2040 - 2048 = 4087, wY = 3576 -> 16506.96.
        {255, 0, true, {16506, 320, -320}, "luma inside mask 3"},
        // Mask 8 at 255 takes 8160 away: weight 0, the pixel stays.
        {255, 255, true, {20000, 320, -320}, "luma under mask 8"},
        // Chroma, wC = 4087: Cr1 = (8 x 20 + 4087 x 40) / 4095 x 16 = 639.4 -> 639, then a
        // quarter of the rise: (639 + 3 x 320) / 4 = 399; Cb alike -> -399.
        {255, 0, false, {20000, 399, -399}, "chroma inside mask 3"},
        // Mask 3 at 96: base = 4095 + 768 - 2048 = 2815; the tent (1024 at 96) lowers only
        // the luma weight. Chroma: (1280 x 20 + 2815 x 40) / 4095 x 16 = 539.97 -> 539,
        // then (539 + 960) / 4 = 374.
        {96, 0, false, {20000, 374, -374}, "chroma ignores the tent"},
        // Luma: wY = (2815 - 1024) x 7 / 8 = 1567:
        // ((4095 - 1567) x 1250 + 1567 x 1000) / 4095 x 16 = 18469.3.
        {96, 0, true, {18469, 320, -320}, "luma at the tent's peak"},
    };
    for (const SliceCase& c : cases) {
        auto device = vl::test::PortraitDevice(2);
        auto image = vl::test::YccImage(device.get(), 8, 8, {20000, 320, -320});
        auto out = vl::test::YccImage(device.get(), 8, 8);
        auto grid = vl::test::NewImage(device.get(), 7 * 22, 7, 0x4015, 16);
        // With the same mean in every cell, interpolation gives that mean wherever the pixel
        // falls, so the expected values depend on the blend alone.
        for (int gy = 0; gy < 7; ++gy) {
            for (int e = 0; e < 7 * 22; ++e) {
                float* p = reinterpret_cast<float*>(grid->GetBuffer()->RowPointer(gy)) + 4 * e;
                p[0] = 1000.0f, p[1] = 40.0f, p[2] = -40.0f, p[3] = 1.0f;
            }
        }
        // Regions are in level-0 pixels. At level 1 the 16 x 16 region shrinks to 8 x 8, matching
        // both the image and the masks.
        FaceMap faces;
        faces[kWholeImageKey].region = {0, 0, 16, 16};
        faces[0].region = {0, 0, 16, 16};
        FaceFeatureData features;
        // A constant mask reads the same at any sampling position. The feature entry takes over
        // ownership of the image.
        const auto mask = [&](int32_t id, uint8_t value) {
            auto m = vl::test::NewImage(device.get(), 8, 8, 0x413, 1);
            for (int y = 0; y < 8; ++y) {
                std::memset(m->GetBuffer()->RowPointer(y), value, 8);
            }
            features[0][id].image = std::shared_ptr<xImage>(m.release());
        };
        mask(3, static_cast<uint8_t>(c.mask3));
        mask(8, static_cast<uint8_t>(c.mask8));
        features[0][6];  // an entry without an image reads 0
        // The record holds only pointers, so the two maps must outlive the run that reads them.
        const FaceDataRefs refs{&faces, &features, nullptr, nullptr};
        ASSERT_TRUE(vl::test::RunOne(
            device.get(), vl::kernel::kBilateralStep4,
            {image->GetBuffer(), out->GetBuffer(), grid->GetBuffer(), 8, 8, 7, 7, 22, 3.0f, 240.0f,
             4095, KernelArg(&refs, sizeof(refs)), 1, c.luma ? 1 : 0},
            8));
        const Ycc result = vl::test::GetYcc(out.get(), 3, 3);
        EXPECT_EQ(result.y, c.expected.y) << c.how;
        EXPECT_EQ(result.cr, c.expected.cr) << c.how;
        EXPECT_EQ(result.cb, c.expected.cb) << c.how;
        EXPECT_EQ(result.alpha, 32767) << c.how;
    }
}

// A textured picture with a face, smoothed by a luma and a chroma pass.
std::vector<uint8_t> SmoothedBytes(uint32_t workers, int32_t strength) {
    auto device = vl::test::PortraitDevice(workers);
    GetObjectRegistry().SetDevice(device.get());
    auto image = vl::test::YccImage(device.get(), 100, 70);
    // A fixed seed gives the same picture on every call, and braced initialisers are evaluated
    // left to right, so the three draws per pixel also keep their order.
    std::mt19937 random(7);
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 100; ++x) {
            vl::test::SetYcc(image.get(), x, y,
                             {static_cast<int32_t>(random() % 40000),
                              static_cast<int32_t>(random() % 8000) - 4000,
                              static_cast<int32_t>(random() % 8000) - 4000});
        }
    }
    FaceMap faces;
    faces[0].region = {0, 0, 200, 140};
    FaceFeatureData features;
    auto m = vl::test::NewImage(device.get(), 100, 70, 0x413, 1);
    for (int y = 0; y < 70; ++y) {
        // The mask rises from 0 to 207 down the picture, so the blend weight changes from row to
        // row and still fits a byte.
        std::memset(m->GetBuffer()->RowPointer(y), y * 3, 100);
    }
    features[0][3].image = std::shared_ptr<xImage>(m.release());
    std::vector<uint8_t> bytes;
    {
        BilateralGridSet luma(u"Y");
        BilateralGridSet chroma;
        // EXPECT is used because the fatal ASSERT macros can't be used in a function that returns
        // a value.
        EXPECT_TRUE(luma.SetupLevel(360.0f, 3.0f, 100, 70, 1));
        EXPECT_TRUE(chroma.SetupLevel(240.0f, 3.0f, 100, 70, 1));
        vl::KernelBatch batch(device.get());
        // Source and target are the same image, and the chroma pass below reads what this one
        // wrote, so the result depends on the launches running in queue order.
        EXPECT_TRUE(luma.Smooth(batch.GetKernel(), image.get(), image.get(), &faces, &features, 1,
                                strength, true));
        EXPECT_TRUE(chroma.Smooth(batch.GetKernel(), image.get(), image.get(), &faces, &features, 1,
                                  strength, false));
        EXPECT_TRUE(batch.Run(nullptr));
        bytes = vl::test::Bytes(image.get());
    }
    // The inner scope has already ended the batch and both grid sets, so no user of the named
    // grids is left when they are released.
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
    return bytes;
}

// Bytes are compared exactly, without a tolerance, so a float sum that depended on how rows are
// shared among workers would fail here.
TEST(BilateralPass, SameBytesOnOneTwoAndEightWorkers) {
    const std::vector<uint8_t> one = SmoothedBytes(1, 4095);
    EXPECT_EQ(SmoothedBytes(2, 4095), one);
    EXPECT_EQ(SmoothedBytes(8, 4095), one);
}

// With strength 0 and no mask to raise it, the blend weight stays at 0 and the grid has no
// influence, even though it is still built.
TEST(BilateralPass, StrengthZeroWithoutMasksKeepsThePixels) {
    auto device = vl::test::PortraitDevice(2);
    GetObjectRegistry().SetDevice(device.get());
    auto image = vl::test::YccImage(device.get(), 20, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Luma runs from -3000 to 35000 across a row, so the first two columns are negative
            // and exercise the clamp to 0.
            vl::test::SetYcc(image.get(), x, y, {x * 2000 - 3000, x * 100 - 900, 400 - y * 90});
        }
    }
    auto out = vl::test::YccImage(device.get(), 20, 9);
    {
        BilateralGridSet luma(u"Y");
        luma.SetupLevel(360.0f, 3.0f, 20, 9, 3);
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(
            luma.Smooth(batch.GetKernel(), image.get(), out.get(), nullptr, nullptr, 3, 0, true));
        // A null source is refused, and the launches already queued must stay usable: the run
        // below still has to succeed.
        EXPECT_FALSE(
            luma.Smooth(batch.GetKernel(), nullptr, out.get(), nullptr, nullptr, 3, 0, true));
        ASSERT_TRUE(batch.Run(nullptr));
    }
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 20; ++x) {
            const Ycc in = vl::test::GetYcc(image.get(), x, y);
            const Ycc result = vl::test::GetYcc(out.get(), x, y);
            // Luma may be off by one after going through the blend, while chroma, which a luma
            // pass does not change, must match exactly.
            EXPECT_NEAR(result.y, std::max(0, in.y), 1) << x << "," << y;  // negative Y -> 0
            EXPECT_EQ(result.cr, in.cr);
            EXPECT_EQ(result.cb, in.cb);
        }
    }
    GetObjectRegistry().ReleaseAll();
    GetObjectRegistry().SetDevice(nullptr);
}

}  // namespace
