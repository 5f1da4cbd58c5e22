// The level recombination kernels: one pixel of each level rule by hand, the level-0 pass
// there and back in every source layout, the mended cases (no change without an effect,
// saturated chroma corrections, mask records that never shift between faces).

#include "engines/portrait/CombineLevelsKernels.h"

#include <gtest/gtest.h>

#include "engines/portrait/FaceDataRefs.h"
#include "engines/portrait/FilterDataTab.h"
#include "engines/portrait/VLKernelNames.h"
#include "engines/portrait/tests/SmoothingFixture.h"

namespace {

using qv::filter::xImage;
using qv::parallel::KernelArg;
using vl::test::Ycc;

struct Rgb {
    int32_t r, g, b, a;
    bool operator==(const Rgb&) const = default;
};

int64_t PlaneBytes(const xImage* image, int32_t y) {
    const auto info = image->GetBuffer()->GetChunkInfo(y);
    return static_cast<int64_t>(info.rows * info.rowBytes);
}

// Pixel access in the eight source layouts.
template <typename T>
T* Sample(const xImage* image, int x, int y, int channel) {
    uint8_t* row = image->GetBuffer()->RowPointer(y);
    const int32_t f = image->GetFormat();
    if ((f & 0x200) != 0) {
        return reinterpret_cast<T*>(row + channel * PlaneBytes(image, y)) + x;
    }
    // 8-bit: B, G, R (, A); 16-bit: R, G, B (, A).
    const int order = sizeof(T) == 1 && channel < 3 ? 2 - channel : channel;
    return reinterpret_cast<T*>(row) + ((f & 0x1000) != 0 ? 4 : 3) * x + order;
}

template <typename T>
void SetRgb(const xImage* image, int x, int y, Rgb c) {
    *Sample<T>(image, x, y, 0) = static_cast<T>(c.r);
    *Sample<T>(image, x, y, 1) = static_cast<T>(c.g);
    *Sample<T>(image, x, y, 2) = static_cast<T>(c.b);
    if ((image->GetFormat() & 0x1000) != 0) {
        *Sample<T>(image, x, y, 3) = static_cast<T>(c.a);
    }
}

template <typename T>
Rgb GetRgb(const xImage* image, int x, int y) {
    const bool alpha = (image->GetFormat() & 0x1000) != 0;
    return {*Sample<T>(image, x, y, 0), *Sample<T>(image, x, y, 1), *Sample<T>(image, x, y, 2),
            alpha ? int32_t{*Sample<T>(image, x, y, 3)} : -1};
}

struct Level0 {
    Level0(int32_t format, uint64_t bytesPerPixel, int w = 4, int h = 3)
        : device(vl::test::PortraitDevice(2)), width(w), height(h) {
        source = vl::test::NewImage(device.get(), w, h, format, bytesPerPixel);
        target = vl::test::NewImage(device.get(), w, h, format, bytesPerPixel);
        correction = vl::test::YccImage(device.get(), w, h, {0, 0, 0, 0});
        coarse = vl::test::YccImage(device.get(), (w + 7) / 8, (h + 7) / 8, {0, 0, 0});
    }
    std::vector<KernelArg> Args(const FaceDataRefs& refs, int32_t spread, int32_t intensity,
                                int32_t harshness, int32_t shine) const {
        return {source->GetBuffer(),
                correction->GetBuffer(),
                coarse->GetBuffer(),
                target->GetBuffer(),
                KernelArg(&refs, sizeof(refs)),
                KernelArg(records, sizeof(records)),
                spread,
                intensity,
                harshness,
                shine,
                width,
                height};
    }
    bool Run(const char* name, const std::vector<KernelArg>& args) const {
        return vl::test::RunOne(device.get(), name, args, height);
    }

    std::unique_ptr<qv::parallel::xcpu_device> device;
    int32_t width, height;
    std::unique_ptr<xImage> source, target, correction, coarse;
    ShineRecord records[vl::kShineRecords];
};

struct RoundTrip {
    int32_t format;
    uint64_t bytesPerPixel;
    Rgb in;
    int32_t dY;
    Rgb out;
    const char* how;
};

TEST(CombineLevel0, ThereAndBackInEveryLayout) {
    const RoundTrip cases[] = {
        {0x501, 3, {128, 128, 128, -1}, 0, {128, 128, 128, -1}, "grey: Y 21992, Cr 4, Cb 4"},
        {0x501, 3, {255, 255, 255, -1}, 0, {255, 255, 255, -1}, "white: Y 43812"},
        {0x603, 3, {0, 0, 0, -1}, 0, {0, 0, 0, -1}, "black, planar"},
        // Y 22248: R (1526 x 22248 + 2092 x 4 + 1024) >> 11 = 16581, (16581 + 64) >> 7 = 130.
        {0x501, 3, {128, 128, 128, -1}, 256, {130, 129, 130, -1}, "grey raised by 256"},
        {0x1608, 4, {200, 30, 90, 77}, -300, {198, 28, 88, 77}, "planar with alpha copied"},
        {0x1507, 4, {200, 30, 90, 77}, -300, {198, 28, 88, 77}, "interleaved with alpha copied"},
        {0x1507, 4, {128, 128, 128, 0}, 0, {128, 128, 128, 0}, "interleaved, nothing asked"},
        // 16-bit white goes there and back as (65535, 65534, 65535): copied instead.
        {0x90A, 6, {65535, 65535, 65535, -1}, 0, {65535, 65535, 65535, -1}, "16-bit white"},
        {0xA0B, 6, {1000, 50000, 20000, -1}, 0, {1000, 50000, 20000, -1}, "nothing asked"},
        // Y 21421 - 500 -> (247, 49266, 19248) by the 16-bit inverse.
        {0xA0B, 6, {1000, 50000, 20000, -1}, -500, {247, 49266, 19248, -1}, "16-bit corrected"},
        // (32768 x 3): Y 21992 + 100 -> ((1526 x 22092 + 2092 x 4 + 512) >> 10 = 32930, ...
        {0x1A10, 8, {32768, 32768, 32768, 4321}, 100, {32930, 32916, 32933, 4321}, "16-bit alpha"},
        {0x190D,
         8,
         {32768, 32768, 32768, 4321},
         100,
         {32930, 32916, 32933, 4321},
         "16-bit interleaved alpha"},
        {0x190D,
         8,
         {1000, 50000, 20000, 65535},
         -500,
         {247, 49266, 19248, 65535},
         "16-bit interleaved corrected"},
    };
    for (const RoundTrip& c : cases) {
        Level0 run(c.format, c.bytesPerPixel);
        const bool deep = c.bytesPerPixel >= 6;
        for (int y = 0; y < run.height; ++y) {
            for (int x = 0; x < run.width; ++x) {
                deep ? SetRgb<uint16_t>(run.source.get(), x, y, c.in)
                     : SetRgb<uint8_t>(run.source.get(), x, y, c.in);
                vl::test::SetYcc(run.correction.get(), x, y, {c.dY, 0, 0, 0});
            }
        }
        const FaceDataRefs none;
        const char* name = deep ? vl::kernel::kCombineLevel0Rgb48 : vl::kernel::kCombineLevel0Rgb24;
        ASSERT_TRUE(run.Run(name, run.Args(none, 100, 0, 0, 0)));
        const Rgb got = deep ? GetRgb<uint16_t>(run.target.get(), 3, 2)
                             : GetRgb<uint8_t>(run.target.get(), 3, 2);
        EXPECT_EQ(got, c.out) << c.how << ": " << got.r << " " << got.g << " " << got.b;
        // The other depth's kernel leaves the row alone.
        Level0 other(c.format, c.bytesPerPixel);
        ASSERT_TRUE(
            other.Run(deep ? vl::kernel::kCombineLevel0Rgb24 : vl::kernel::kCombineLevel0Rgb48,
                      other.Args(none, 0, 0, 0, 0)));
        EXPECT_EQ(vl::test::Bytes(other.target.get()),
                  std::vector<uint8_t>(vl::test::Bytes(other.target.get()).size(), 0))
            << c.how;
    }
}

TEST(CombineLevel0, WrongArgumentCountsLeaveTheRowAlone) {
    Level0 run(0x501, 3);
    SetRgb<uint8_t>(run.source.get(), 0, 0, {10, 20, 30, -1});
    const FaceDataRefs none;
    std::vector<KernelArg> args = run.Args(none, 0, 0, 0, 0);
    args.push_back(0);
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb24, args));
    args.pop_back();
    args.pop_back();
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb24, args));
    EXPECT_EQ(GetRgb<uint8_t>(run.target.get(), 0, 0), (Rgb{0, 0, 0, -1}));
}

std::shared_ptr<xImage> Mask(qv::parallel::x_device* device, int w, int h, uint8_t value) {
    auto mask = vl::test::NewImage(device, w, h, 0x413, 1);
    for (int y = 0; y < h; ++y) {
        std::memset(mask->GetBuffer()->RowPointer(y), value, w);
    }
    return std::shared_ptr<xImage>(mask.release());
}

ShineRecord Shine(int64_t key, float knee) {
    // a = -0.4, b = 6.25, c = ln(0.25) + 2.5, d = 0.6: the record of 'vlSt' 50, knee moved.
    ShineRecord record;
    record.key = key;
    record.a = -0.4f;
    record.b = 6.25f;
    record.c = 1.1137056f;
    record.d = 0.6f;
    record.e = knee;
    return record;
}

// Faces 0 and 1 in a picture whose whole-image entry has no person mask 13: face 0 has no
// skin (mask 2 empty), face 1 has skin everywhere. Face 0's shine knee lies above the
// pixel's luma, face 1's below, so only face 1 with its own masks and record can lower it.
TEST(CombineLevel0, AMissingPersonMaskNeverShiftsAFaceOntoTheNextFacesMasks) {
    Level0 run(0x501, 3, 8, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            SetRgb<uint8_t>(run.source.get(), x, y, {170, 170, 170, -1});  // Y 29125
        }
    }
    FaceMap faces;
    faces[kWholeImageKey].box = {0, 0, 8, 4};
    for (const int64_t key : {0, 1}) {
        faces[key].box = faces[key].region = {0, 0, 8, 4};
        faces[key].tone = 2.0f;
    }
    FaceFeatureData features;
    features[kWholeImageKey][15].image = Mask(run.device.get(), 4, 2, 255);  // 13 missing
    features[0][2].image = Mask(run.device.get(), 4, 2, 0);
    features[1][2].image = Mask(run.device.get(), 4, 2, 255);
    run.records[0] = Shine(kWholeImageKey, 0.5f);
    run.records[1] = Shine(0, 0.7f);  // knee 30788: face 0 could not lower the pixel
    run.records[2] = Shine(1, 0.4f);  // knee 17593
    const FaceDataRefs refs{&faces, &features, nullptr, nullptr};
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb24, run.Args(refs, 0, 0, 0, 128)));
    const Rgb lowered = GetRgb<uint8_t>(run.target.get(), 5, 3);
    EXPECT_LT(lowered.r, 170);
    EXPECT_LT(lowered.g, 170);
    // Without face 1's skin nothing changes.
    features[1][2].image = Mask(run.device.get(), 4, 2, 0);
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb24, run.Args(refs, 0, 0, 0, 128)));
    EXPECT_EQ(GetRgb<uint8_t>(run.target.get(), 5, 3), (Rgb{170, 170, 170, -1}));
}

// A 16-bit grey picture (21992, 4, 4) moved by the correction to the pixel under test.
struct FacePassRun : Level0 {
    FacePassRun(Ycc pixel, Ycc coarseChroma) : Level0(0x90A, 6, 4, 2) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                SetRgb<uint16_t>(source.get(), x, y, {32768, 32768, 32768, -1});
                vl::test::SetYcc(correction.get(), x, y,
                                 {pixel.y - 21992, pixel.cr - 4, pixel.cb - 4, 0});
            }
        }
        vl::test::SetYcc(coarse.get(), 0, 0, coarseChroma);
    }
};

TEST(CombineLevel0, FaceLightingOfTheWholeImageEntryByHand) {
    // Only the whole-image entry: K = 0, spread P = 255 x 100, wL = (25500 / 256) x 0.5 =
    // 49.5, wC = 24.75. I = 128, harshness 0, tone 2: q = 200 / 150. With the identity curve
    // the luma stays; Cr 4000: i = trunc(4000 q 43983 / 44958) = 5217, vT = 5217 x 22479 /
    // 43983 = 2666, x 0.9375 -> 2499, (2499 x 12.375 + 4000 x 242.625) / 255 = 3927.16;
    // Cb -1000: i = -1304, vT = -666, -624, (-624 x 12.375 - 242625) / 255 = -981.75.
    FacePassRun run({21992, 4000, -1000}, {});
    FaceMap faces;
    faces[kWholeImageKey].box = {0, 0, 4, 2};
    faces[kWholeImageKey].tone = 2.0f;
    std::vector<int32_t> identity(FilterDataTab::kCurveEntries);
    for (int32_t i = 0; i < FilterDataTab::kCurveEntries; ++i) {
        identity[i] = i + FilterDataTab::kCurveFirstInput;
    }
    LightCurveMap curves{{kWholeImageKey, identity.data()}};
    const FaceDataRefs refs{&faces, nullptr, run.source->GetBuffer(), &curves};
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb48, run.Args(refs, 100, 128, 0, 0)));
    // (21992, 3927, -981) through the 16-bit inverse.
    EXPECT_EQ(GetRgb<uint16_t>(run.target.get(), 1, 1), (Rgb{40796, 29179, 30240, -1}));
    // Without the light-curve buffer the lighting is skipped.
    const FaceDataRefs noBuffer{&faces, nullptr, nullptr, &curves};
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb48, run.Args(noBuffer, 100, 128, 0, 0)));
    const Rgb plain = GetRgb<uint16_t>(run.target.get(), 1, 1);
    EXPECT_NE(plain, (Rgb{40796, 29179, 30240, -1}));
}

TEST(CombineLevel0, ReduceShineOnOneFaceByHand) {
    // Face 0 with skin (mask 2) everywhere, Reduce Shine 128, the record of 'vlSt' 50:
    // knee trunc(0.4 x 43983) = 17593; C(30000) = 24581.3, red = 5418 x 128 x 255 / 32640 =
    // 5418, luma 30000 - 5418 = 24582. The chroma moves towards the coarse (1280, -640) by
    // w = trunc(256 x 30000 x 5418 / (17593.2 x 43983)) = 53: Cr 530, Cb -265.
    FacePassRun run({30000, 0, 0}, {0, 1280, -640});
    FaceMap faces;
    faces[kWholeImageKey].box = {0, 0, 4, 2};
    faces[0].box = faces[0].region = {0, 0, 4, 2};
    faces[0].tone = 2.0f;
    FaceFeatureData features;
    features[0][2].image = Mask(run.device.get(), 2, 1, 255);
    run.records[0] = Shine(kWholeImageKey, 0.5f);
    run.records[1] = Shine(0, 0.4f);
    const FaceDataRefs refs{&faces, &features, nullptr, nullptr};
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb48, run.Args(refs, 0, 0, 0, 128)));
    // (24582, 530, -265) through the 16-bit inverse.
    EXPECT_EQ(GetRgb<uint16_t>(run.target.get(), 2, 1), (Rgb{37716, 36215, 35949, -1}));
    // At or below the knee nothing changes.
    FacePassRun low({17000, 0, 0}, {0, 1280, -640});
    ASSERT_TRUE(low.Run(vl::kernel::kCombineLevel0Rgb48, low.Args(refs, 0, 0, 0, 128)));
    FacePassRun plain({17000, 0, 0}, {0, 1280, -640});
    const FaceDataRefs none;
    ASSERT_TRUE(plain.Run(vl::kernel::kCombineLevel0Rgb48, plain.Args(none, 0, 0, 0, 0)));
    EXPECT_EQ(vl::test::Bytes(low.target.get()), vl::test::Bytes(plain.target.get()));
}

TEST(CombineLevel0, MasksWithoutPixelsAndMissingCurvesReadAsNothing) {
    Level0 run(0x90A, 6, 6, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            SetRgb<uint16_t>(run.source.get(), x, y, {40000, 30000, 20000, -1});
        }
    }
    FaceMap faces;
    faces[kWholeImageKey].box = {0, 0, 6, 4};
    faces[0].box = faces[0].region = {0, 0, 6, 4};
    FaceFeatureData features;
    features[0][2].image = std::make_shared<xImage>(run.device.get());       // no pixels
    features[0][7];                                                          // no image
    features[kWholeImageKey][13].image = Mask(run.device.get(), 1, 1, 255);  // too small
    LightCurveMap curves;  // no curve for any face
    qv::parallel::xBuffer* anyBuffer = run.source->GetBuffer();
    const FaceDataRefs refs{&faces, &features, anyBuffer, &curves};
    ASSERT_TRUE(run.Run(vl::kernel::kCombineLevel0Rgb48, run.Args(refs, 100, 128, 128, 128)));
    // Skin 0 everywhere and no curve: the pixels stay.
    EXPECT_EQ(GetRgb<uint16_t>(run.target.get(), 5, 3), (Rgb{40000, 30000, 20000, -1}));
}

// process_CombineLevelsMultiFaceX at one pixel of 3 x 2 images.
struct LevelCase {
    int32_t level, strength;
    Ycc p0, p1, p2, p3;
    uint8_t edge;  // all three edge bytes
    int32_t gain;  // every record of the gain table
    Ycc expected;
    const char* how;
};

TEST(CombineLevels, OnePixelByHand) {
    const Ycc opaque{0, 0, 0, 32767};
    const LevelCase cases[] = {
        // Level 1: P0 20000, result 21000: the correction d = 1000 scaled by
        // k = ((4096 x 128 x 32) >> 12) - 4095 = 1: 1000 + (1000 >> 12) = 1000.
        {1,
         128,
         {20000, 0, 0},
         {18000, 0, 0},
         {0, 0, 0},
         {19000, 0, 0},
         0,
         0,
         {1000, 0, 0, 0},
         "level 1, full strength"},
        {1,
         0,
         {20000, 0, 0},
         {18000, 0, 0},
         {0, 0, 0},
         {19000, 0, 0},
         0,
         0,
         {0, 0, 0, 0},
         "level 1, strength 0: d + (d x -4095 >> 12) = 0"},
        // Level 2, gain 0, edge 0: Y = Y3 + (Y0 - Y1) = 19000 + 2000.
        {2,
         64,
         {20000, 100, -50},
         {18000, 40, -20},
         {5000, 0, 0},
         {19000, 10, 10},
         0,
         0,
         {21000, 70, -20, 32767},
         "plain reconstruction"},
        // Edge 64 takes the base from P2: Yb = 5000, gain 64 halves the detail:
        // 5000 + (20000 - 18000 + 19000 - 5000) x 64 / 128 = 13000.
        {2,
         64,
         {20000, 100, -50},
         {18000, 40, -20},
         {5000, 0, 0},
         {19000, 10, 10},
         64,
         64,
         {13000, 35, -10, 32767},
         "edge 64, gain 64"},
        // Gain 128 leaves the base alone; edge 32: Yb = 5000 + 32 x 14000 / 64 = 12000.
        {3,
         64,
         {20000, 100, -50},
         {18000, 40, -20},
         {5000, 0, 0},
         {19000, 10, 10},
         32,
         128,
         {12000, 5, 5, 32767},
         "edge 32, gain 128"},
    };
    for (const LevelCase& c : cases) {
        auto device = vl::test::PortraitDevice(2);
        const auto withAlpha = [&](Ycc v) {
            v.alpha = opaque.alpha;
            return v;
        };
        auto p0 = vl::test::YccImage(device.get(), 3, 2, withAlpha(c.p0));
        auto p1 = vl::test::YccImage(device.get(), 3, 2, withAlpha(c.p1));
        auto p2 = vl::test::YccImage(device.get(), 3, 2, withAlpha(c.p2));
        auto p3 = vl::test::YccImage(device.get(), 3, 2, withAlpha(c.p3));
        auto edge = vl::test::NewImage(device.get(), 3, 2, 0x412, 4);
        for (int y = 0; y < 2; ++y) {
            std::memset(edge->GetBuffer()->RowPointer(y), c.edge, 12);
        }
        auto gains =
            vl::test::TableBuffer(device.get(), vl::test::UniformTable(c.gain, c.gain, c.gain));
        const uint8_t unread[24] = {};
        const FaceDataRefs refs;
        ASSERT_TRUE(vl::test::RunOne(
            device.get(), vl::kernel::kCombineLevelsMultiFaceX,
            {p0->GetBuffer(), p1->GetBuffer(), p2->GetBuffer(), p3->GetBuffer(), p2->GetBuffer(),
             KernelArg(static_cast<qv::parallel::xBuffer*>(nullptr)), gains.get(),
             KernelArg(unread, 24), KernelArg(unread, 24), edge->GetBuffer(),
             KernelArg(&refs, sizeof(refs)), c.level, 0, c.strength, 0, 3, 2},
            2));
        const Ycc r = vl::test::GetYcc(p2.get(), 2, 1);
        // Alpha: A0 - A1 + A3 in doubled units, halved back (level 1: its difference, 0).
        EXPECT_TRUE(r == c.expected)
            << c.how << ": " << r.y << " " << r.cr << " " << r.cb << " " << r.alpha;
    }
}

// A level-1 combination of w x h pixels under a full skin mask: P0 20000, P1 18000 and the
// enlarged next level 19000, gains 0, so that every pixel asks for a correction of 1000.
struct LevelOneRun {
    LevelOneRun(int w, int h)
        : width(w),
          height(h),
          device(vl::test::PortraitDevice(2)),
          p0(vl::test::YccImage(device.get(), w, h, {20000, 0, 0})),
          p1(vl::test::YccImage(device.get(), w, h, {18000, 0, 0})),
          p3(vl::test::YccImage(device.get(), w, h, {19000, 0, 0})),
          out(vl::test::YccImage(device.get(), w, h)),
          edge(vl::test::NewImage(device.get(), w, h, 0x412, 4)),
          skin(vl::test::NewImage(device.get(), w, h, 0x814, 2)),
          gains(vl::test::TableBuffer(device.get(), vl::test::UniformTable(0, 0, 0))) {
        for (int y = 0; y < h; ++y) {
            std::memset(skin->GetBuffer()->RowPointer(y), 0xFF, 2 * w);  // 65535 >> 4 = 4095
        }
    }

    bool Run(const FaceDataRefs& refs) {
        const uint8_t unread[24] = {};
        return vl::test::RunOne(
            device.get(), vl::kernel::kCombineLevelsMultiFaceX,
            {p0->GetBuffer(), p1->GetBuffer(), out->GetBuffer(), p3->GetBuffer(), out->GetBuffer(),
             skin->GetBuffer(), gains.get(), KernelArg(unread, 24), KernelArg(unread, 24),
             edge->GetBuffer(), KernelArg(&refs, sizeof(refs)), 1, 0, 128, 0, width, height},
            height);
    }

    int width, height;
    std::unique_ptr<qv::parallel::xcpu_device> device;
    std::unique_ptr<xImage> p0, p1, p3, out, edge, skin;
    std::unique_ptr<qv::parallel::xBuffer> gains;
};

// Level 1 with the skin mask and face masks 3, 6 and 8 of one face.
struct MaskCase {
    uint8_t m3, m6;
    int32_t expected;
    const char* how;
};

TEST(CombineLevels, LevelOneCorrectionUnderTheMasks) {
    const MaskCase cases[] = {
        // J = 4096 - 2048 at the tent's peak: k = 2048 - 4095; 1000 + (1000 x -2047 >> 12) = 500.
        {96, 0, 500, "mask 3 at 96 halves the correction"},
        {64, 0, 1000, "mask 3 at 64: no tent"},
        {126, 0, 1000, "mask 3 at 126: no tent"},
        // Mask 6 at 255: J = 4096 - 2040 = 2056, k = 2056 - 4095 = -2039:
        // 1000 + floor(-2039000 / 4096) = 1000 - 498 = 502.
        {0, 255, 502, "mask 6 at 255"},
    };
    for (const MaskCase& c : cases) {
        LevelOneRun run(4, 4);
        FaceMap faces;
        faces[kWholeImageKey].region = {0, 0, 8, 8};
        faces[0].region = {2, 2, 8, 8};  // level-1 pixel (1, 1) is level-0 (2, 2): mask (0, 0)
        FaceFeatureData features;
        features[0][3].image = Mask(run.device.get(), 3, 3, c.m3);
        features[0][6].image = Mask(run.device.get(), 3, 3, c.m6);
        const FaceDataRefs refs{&faces, &features, nullptr, nullptr};
        ASSERT_TRUE(run.Run(refs));
        EXPECT_EQ(vl::test::GetYcc(run.out.get(), 1, 1).y, c.expected) << c.how;
        EXPECT_EQ(vl::test::GetYcc(run.out.get(), 0, 0).y, 1000) << c.how;  // outside the face
    }
}

// A face whose region starts at odd level-0 coordinates, with a mask 6 that differs at each
// pixel: level-1 pixel (x, y) is level-0 (2x, 2y), inside the region {1, 3, 7, 9} for x >= 1
// and y >= 2, and reads mask 6 at ((2x - 1) / 2, (2y - 3) / 2) = (x - 1, y - 2).
TEST(CombineLevels, LevelOneCorrectionReadsEachPixelsOwnMaskValue) {
    const uint8_t mask6[3][3] = {{0, 64, 128}, {255, 0, 64}, {128, 255, 0}};
    // J = 4096 - 8 x m6, k = J - 4095; 1000 + floor(1000 x k / 4096):
    // m6 0: 1000; 64: k = -511, 1000 - 125 = 875; 128: k = -1023, 1000 - 250 = 750;
    // 255: k = -2039, 1000 - 498 = 502. Outside the region nothing lowers the correction.
    const int32_t expected[5][4] = {{1000, 1000, 1000, 1000},
                                    {1000, 1000, 1000, 1000},
                                    {1000, 1000, 875, 750},
                                    {1000, 502, 1000, 875},
                                    {1000, 750, 502, 1000}};
    LevelOneRun run(4, 5);
    std::shared_ptr<xImage> mask = Mask(run.device.get(), 3, 3, 0);
    for (int y = 0; y < 3; ++y) {
        std::memcpy(mask->GetBuffer()->RowPointer(y), mask6[y], 3);
    }
    FaceMap faces;
    faces[kWholeImageKey].region = {0, 0, 8, 10};
    faces[0].region = {1, 3, 7, 9};
    FaceFeatureData features;
    features[0][6].image = mask;
    const FaceDataRefs refs{&faces, &features, nullptr, nullptr};
    ASSERT_TRUE(run.Run(refs));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(vl::test::GetYcc(run.out.get(), x, y).y, expected[y][x])
                << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(CombineLevels, LevelZeroWritesNothingAndLargeChromaCorrectionsSaturate) {
    auto device = vl::test::PortraitDevice(2);
    auto p0 = vl::test::YccImage(device.get(), 2, 1, {20000, -22000, 22000});
    auto p1 = vl::test::YccImage(device.get(), 2, 1, {20000, 0, 0});
    auto p3 = vl::test::YccImage(device.get(), 2, 1, {20000, 22000, -22000});
    auto out = vl::test::YccImage(device.get(), 2, 1, {7, 7, 7});
    auto edge = vl::test::NewImage(device.get(), 2, 1, 0x412, 4);
    auto gains = vl::test::TableBuffer(device.get(), vl::test::UniformTable(128, 128, 128));
    const FaceDataRefs refs;
    const uint8_t unread[24] = {};
    const auto args = [&](int32_t level) -> std::vector<KernelArg> {
        return {p0->GetBuffer(),
                p1->GetBuffer(),
                out->GetBuffer(),
                p3->GetBuffer(),
                out->GetBuffer(),
                KernelArg(static_cast<qv::parallel::xBuffer*>(nullptr)),
                gains.get(),
                KernelArg(unread, 24),
                KernelArg(unread, 24),
                edge->GetBuffer(),
                KernelArg(&refs, sizeof(refs)),
                level,
                0,
                128,
                0,
                2,
                1};
    };
    ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kCombineLevelsMultiFaceX, args(0), 1));
    EXPECT_TRUE(vl::test::GetYcc(out.get(), 1, 0) == (Ycc{7, 7, 7, 32767}));
    // Level 1, gain 128 keeps the base P3: Cr 22000 - (-22000) = 44000 (k = 1: + 10), which
    // would wrap to a negative int16: stored as 32767, and Cb as -32768.
    ASSERT_TRUE(vl::test::RunOne(device.get(), vl::kernel::kCombineLevelsMultiFaceX, args(1), 1));
    const Ycc r = vl::test::GetYcc(out.get(), 1, 0);
    EXPECT_EQ(r.cr, 32767);
    EXPECT_EQ(r.cb, -32768);
    EXPECT_EQ(r.y, 0);
}

}  // namespace
