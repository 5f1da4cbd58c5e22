// The enhancement's sharp/soft and skin tone kernels through the registered table and their
// launch operations: pixels pinned by hand, the eight layouts, neutral settings, alpha,
// worker counts and the lifetime of the tone tables.

#include "engines/portrait/EnhancementKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/CColorToneFilter.h"
#include "engines/portrait/KernelBatch.h"

namespace {

using qv::filter::xImage;

// Channel values are int32_t at either depth, so 8-bit and 16-bit pixels share one type. SetPixel
// indexes the colours from r onward, so r, g and b must stay first and in this order. Equality
// includes alpha, which PixelAt sets to 0 where the layout has none.
struct Px {
    int32_t r, g, b, a;
    bool operator==(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// Both tables list the layouts in the same order: interleaved, interleaved with alpha, planar,
// planar with alpha. For example 0x1608 has the bits 0x1000 (alpha) and 0x200 (planar) but not
// 0x800, so it is 8-bit planar with alpha.
constexpr int32_t kFormats8[] = {0x501, 0x1507, 0x603, 0x1608};
constexpr int32_t kFormats16[] = {0x90A, 0x190D, 0xA0B, 0x1A10};

bool Is16(int32_t format) {
    return (format & 0x800) != 0;
}
bool HasAlpha(int32_t format) {
    return (format & 0x1000) != 0;
}
bool IsPlanar(int32_t format) {
    return (format & 0x200) != 0;
}

// The address of channel c (0 red, 1 green, 2 blue, 3 alpha) of pixel x in row y.
uint8_t* SampleAt(const xImage* image, int32_t x, int32_t y, int c) {
    const int32_t f = image->GetFormat();
    // In a planar image the planes follow one another inside each chunk of rows, not across the
    // whole image. The distance between planes is therefore rows x rowBytes of this row's own
    // chunk: with 10 rows of 32 bytes, blue lies 640 bytes behind red.
    const qv::parallel::ChunkInfo info = image->GetBuffer()->GetChunkInfo(y);
    uint8_t* row = image->GetBuffer()->RowPointer(y);
    const int bytes = Is16(f) ? 2 : 1;
    if (IsPlanar(f)) {
        return row + c * info.rows * info.rowBytes + x * bytes;
    }
    const int n = HasAlpha(f) ? 4 : 3;
    // 8-bit pixels hold blue, green, red (alpha); 16-bit ones red, green, blue (alpha).
    const int order = Is16(f) || c == 3 ? c : 2 - c;
    return row + (x * n + order) * bytes;
}

int32_t Get(const xImage* image, int32_t x, int32_t y, int c) {
    const uint8_t* p = SampleAt(image, x, y, c);
    return Is16(image->GetFormat()) ? *reinterpret_cast<const uint16_t*>(p) : *p;
}

// The value is cut to the sample width without clamping: 256 would be stored as 0 in an 8-bit
// layout, so callers must stay in range.
void Set(const xImage* image, int32_t x, int32_t y, int c, int32_t v) {
    uint8_t* p = SampleAt(image, x, y, c);
    if (Is16(image->GetFormat())) {
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v);
    } else {
        *p = static_cast<uint8_t>(v);
    }
}

Px PixelAt(const xImage* image, int32_t x, int32_t y) {
    const bool alpha = HasAlpha(image->GetFormat());
    return {Get(image, x, y, 0), Get(image, x, y, 1), Get(image, x, y, 2),
            alpha ? Get(image, x, y, 3) : 0};
}

void SetPixel(const xImage* image, int32_t x, int32_t y, const Px& p) {
    for (int c = 0; c < 3; ++c) {
        Set(image, x, y, c, (&p.r)[c]);
    }
    if (HasAlpha(image->GetFormat())) {
        Set(image, x, y, 3, p.a);
    }
}

// Goes by row and then by plane, so the result does not depend on how the rows are divided into
// chunks. Two results can be compared only for images of the same size and format.
std::vector<uint8_t> BytesOf(const xImage* image) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        const qv::parallel::ChunkInfo info = image->GetBuffer()->GetChunkInfo(y);
        const uint8_t* row = image->GetBuffer()->RowPointer(y);
        const int planes =
            IsPlanar(image->GetFormat()) ? (HasAlpha(image->GetFormat()) ? 4 : 3) : 1;
        for (int k = 0; k < planes; ++k) {
            const uint8_t* plane = row + k * info.rows * info.rowBytes;
            bytes.insert(bytes.end(), plane, plane + info.rowBytes);
        }
    }
    return bytes;
}

// Supplies a device with the kernels registered, and images that live as long as the test. device
// is declared before images so that it is destroyed after them.
class EnhancementKernels : public ::testing::Test {
protected:
    // TEST_F creates the fixture without arguments, so its tests run on 2 workers. The check is an
    // EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    explicit EnhancementKernels(uint32_t workers = 2)
        : device(qv::parallel::CreateCpuDevice("enhancement", workers)) {
        EXPECT_TRUE(vl::BuildCPU_VLKernels(device.get()));
    }

    // The fixture owns the image, and the raw pointer stays valid until the test ends: when the
    // vector grows it moves the unique_ptrs, not the images.
    xImage* Make(int32_t w, int32_t h, int32_t format) {
        auto image = std::make_unique<xImage>(device.get());
        EXPECT_TRUE(image->Allocate(w, h, format, 0, nullptr, true, true, 32, true, false));
        images.push_back(std::move(image));
        return images.back().get();
    }
    // A 16-bit single-channel image (mask 0x814 or luma 0x818) filled with v.
    xImage* Plane16(int32_t w, int32_t h, int32_t format, uint16_t v) {
        xImage* image = Make(w, h, format);
        for (int32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(y));
            std::fill(row, row + w, v);
        }
        return image;
    }
    // An allocated tone filter with all tables 0 (no change).
    static std::unique_ptr<vl::CColorToneFilter> NeutralFilter() {
        auto filter = std::make_unique<vl::CColorToneFilter>();
        EXPECT_TRUE(filter->AllocateTables());
        return filter;
    }
    // Both kernels over the image in place with a full mask and the given switches.
    bool RunBoth(xImage* image, const vl::CColorToneFilter& filter, const xImage* sharp,
                 const xImage* soft, bool sharpOn, bool softOn, const xImage* mask) {
        // Both launches are queued before the single Run, and the tone kernel's source is the
        // image the first kernel writes. The chain stops at the first refusal, so Run is then not
        // reached.
        vl::KernelBatch batch(device.get());
        return vl::LaunchApplySharpAndSoft(batch.GetKernel(), image, image, sharp, soft, mask, 75,
                                           sharpOn, softOn) &&
               vl::LaunchEnhancementProcessing(batch.GetKernel(), image, image, mask, &filter) &&
               batch.Run(nullptr);
    }

    std::unique_ptr<qv::parallel::xcpu_device> device;
    std::vector<std::unique_ptr<xImage>> images;
};

// The curve crosses the identity at 2000: smaller steps are enlarged, larger ones reduced. For 1
// it gives 2000 x (1 / 2000)^(2/3) = 12.6, cut to 12, and for 16000 it gives 2000 x 8^(2/3) =
// 8000.
TEST(SharpenLift, PowerCurveByHand) {
    // x = trunc(2000 x (|d| / 2000)^0.6666667), single precision.
    const std::array<std::array<int64_t, 2>, 6> cases = {
        {{0, 0}, {1, 12}, {10, 58}, {100, 271}, {2000, 2000}, {16000, 8000}}};
    for (const auto& [d, x] : cases) {
        EXPECT_EQ(vl::SharpenLift(d), x) << d;
    }
    EXPECT_EQ(vl::SharpenLift(70000), vl::SharpenLift(70000));  // beyond the table
    // By the same formula 65535 gives about 20479 and 70000 about 21399. Clamping the input at
    // 65535 would make the two equal and fail here.
    EXPECT_GT(vl::SharpenLift(70000), vl::SharpenLift(65535));
}

// The two cases differ only in sign, yet just one moves the luma: the shift rounds down, so -150
// >> 9 is -1 while 150 >> 9 is 0. Even unchanged luma does not return 32768, because the integer
// conversion there and back is not exact at 16 bits.
TEST_F(EnhancementKernels, SharpeningOfOneLumaStepByHand) {
    // 16-bit grey 32768: Y = 5498 x 32768 >> 13 = 21992, Cr = Cb = 4. A sharp value one
    // above gives diff -1, d = -150 >> 9 = -1, x = 12: Y = 21980, so R = (1526 x 21980 +
    // 2092 x 4 + 512) >> 10 = 32764, G = (33541480 - 4264 - 2064 + 512) >> 10 = 32749,
    // B = (33541480 + 10576 + 512) >> 10 = 32766. One below gives d = 150 >> 9 = 0: Y stays
    // 21992 and the pixel comes back as (33568672 >> 10, 33553976 >> 10, 33570880 >> 10) =
    // (32781, 32767, 32784).
    struct Case {
        uint16_t sharp;
        Px expected;
    };
    const Case cases[] = {{21993, {32764, 32749, 32766, 0}}, {21991, {32781, 32767, 32784, 0}}};
    for (const Case& c : cases) {
        xImage* image = Make(2, 1, 0x90A);
        xImage* out = Make(2, 1, 0x90A);
        SetPixel(image, 0, 0, {32768, 32768, 32768, 0});
        SetPixel(image, 1, 0, {32768, 32768, 32768, 0});
        xImage* sharp = Plane16(2, 1, 0x818, c.sharp);
        xImage* mask = Plane16(2, 1, 0x814, 65535);
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(vl::LaunchApplySharpAndSoft(batch.GetKernel(), image, out, sharp, nullptr, mask,
                                                75, true, false));
        ASSERT_TRUE(batch.Run(nullptr));
        EXPECT_EQ(PixelAt(out, 0, 0), c.expected) << c.sharp;
        EXPECT_EQ(PixelAt(out, 1, 0), c.expected) << c.sharp;
    }
}

// Only luma is halved; Cr and Cb stay 4, hence 8368 = 2092 x 4, 6328 = (1066 + 516) x 4 and 10576
// = 2644 x 4. The added 2047 rounds the blend: without it the half mask would give 24579, 24571
// and 24580, each one lower.
TEST_F(EnhancementKernels, SofteningAndTheMaskBlendByHand) {
    // 16-bit grey 32768 (Y 21992) softened toward F = 0: Y = 128 x 21992 >> 8 = 10996;
    // R = (1526 x 10996 + 8368 + 512) >> 10 = 16395, G = (16779896 - 6328 + 512) >> 10 =
    // 16380, B = (16779896 + 10576 + 512) >> 10 = 16397. A mask of 32768 (m = 2048) mixes
    // it with the source: (16395 x 2048 + 32768 x 2047 + 2047) / 4095 = 24580, then 24572
    // and 24581.
    // A mask of 0 keeps the source exactly.
    struct Case {
        uint16_t mask;
        Px expected;
    };
    // The mask 0 row expects 32768 and not the 32781, 32767, 32784 that conversion to luma and
    // back gives for this grey, so it shows that the source itself comes through the blend.
    const Case cases[] = {{65535, {16395, 16380, 16397, 0}},
                          {32768, {24580, 24572, 24581, 0}},
                          {0, {32768, 32768, 32768, 0}}};
    for (const Case& c : cases) {
        xImage* image = Make(1, 1, 0x90A);
        SetPixel(image, 0, 0, {32768, 32768, 32768, 0});
        xImage* soft = Plane16(1, 1, 0x818, 0);
        xImage* mask = Plane16(1, 1, 0x814, c.mask);
        vl::KernelBatch batch(device.get());
        // The plane of a part that is switched off may be null: here sharp, in the test above
        // soft.
        ASSERT_TRUE(vl::LaunchApplySharpAndSoft(batch.GetKernel(), image, image, nullptr, soft,
                                                mask, 75, false, true));
        ASSERT_TRUE(batch.Run(nullptr));
        EXPECT_EQ(PixelAt(image, 0, 0), c.expected) << c.mask;
    }
}

// The 16-bit layouts are left out because the identity does not hold there: grey 32768 comes back
// as (32781, 32767, 32784). At 8 bits such small errors must vanish when the result is reduced to
// one byte.
TEST_F(EnhancementKernels, NeutralSettingsKeepEvery8BitGreyAndAlpha) {
    // Sharpness and softness off, tone tables 0, full mask: each kernel converts and
    // converts back, and every 8-bit grey comes back as itself (grey 128 and white 255
    // included), in every 8-bit layout, with the alpha sample kept.
    for (int32_t format : kFormats8) {
        xImage* image = Make(256, 2, format);
        for (int32_t x = 0; x < 256; ++x) {
            // Alpha runs against the grey and never equals it, as x = 255 - x has no whole
            // solution, so a mix-up of colour and alpha shows in each column.
            SetPixel(image, x, 0, {x, x, x, 255 - x});
            SetPixel(image, x, 1, {x, x, x, 77});
        }
        xImage* mask = Plane16(256, 2, 0x814, 65535);
        auto filter = NeutralFilter();
        ASSERT_TRUE(RunBoth(image, *filter, nullptr, nullptr, false, false, mask));
        for (int32_t x = 0; x < 256; ++x) {
            const int32_t a = HasAlpha(format) ? 255 - x : 0;
            ASSERT_EQ(PixelAt(image, x, 0), (Px{x, x, x, a})) << std::hex << format;
            ASSERT_EQ(PixelAt(image, x, 1), (Px{x, x, x, HasAlpha(format) ? 77 : 0}));
        }
    }
}

TEST_F(EnhancementKernels, GreyThroughToneTablesStaysGrey) {
    // 8-bit grey 100: L = 25600, S = 0 and H = 0, so the saturation and hue tables do not
    // matter; L' = 25600 + 256 = 25856 gives (25856 + 128) >> 8 = 101 on every channel.
    for (int32_t format : kFormats8) {
        xImage* image = Make(1, 1, format);
        SetPixel(image, 0, 0, {100, 100, 100, 9});
        xImage* mask = Plane16(1, 1, 0x814, 65535);
        auto filter = NeutralFilter();
        // Only this entry is set. 8-bit 100 becomes 100 x 256 = 25600, and a lookup one entry off
        // would find 0 and give (25600 + 128) >> 8 = 100 instead of 101.
        filter->GetLightnessOffsetTable()[25600] = 256;
        // The whole table is filled, so whichever entry is read for grey is not 0, and the result
        // must still pick up no colour.
        std::fill_n(filter->GetSaturationFactorTable(), 65536, 5000);
        std::fill_n(filter->GetHueShiftTable(), 65536, 3000);
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(
            vl::LaunchEnhancementProcessing(batch.GetKernel(), image, image, mask, filter.get()));
        ASSERT_TRUE(batch.Run(nullptr));
        EXPECT_EQ(PixelAt(image, 0, 0), (Px{101, 101, 101, HasAlpha(format) ? 9 : 0}));
    }
}

TEST_F(EnhancementKernels, RedWithANegativeHueShiftWrapsBy65535) {
    // 16-bit red: H = 0, L = 32767, S = 65535 (65537 capped). A shift of -100 gives
    // H' = -100 + 65535 = 65435; q = 2 x 32767 / 65535 = 0.9999847, p = 0, blue t = H' / 65535
    // - 1/3 lies in [1/2, 2/3): B = q x 6 x (65535 - H') = 599.99 -> 599 (a wrap by 65536
    // would give 593); green t = 0.99847 gives p = 0; red t = 0.3318 gives q.
    xImage* image = Make(1, 1, 0x90A);
    SetPixel(image, 0, 0, {65535, 0, 0, 0});
    xImage* mask = Plane16(1, 1, 0x814, 65535);
    auto filter = NeutralFilter();
    // Pure red has H = 0 and so reads entry 0; a negative shift there leaves the range and forces
    // the wrap. The other two tables stay 0, so hue alone moves.
    filter->GetHueShiftTable()[0] = -100;
    vl::KernelBatch batch(device.get());
    ASSERT_TRUE(
        vl::LaunchEnhancementProcessing(batch.GetKernel(), image, image, mask, filter.get()));
    ASSERT_TRUE(batch.Run(nullptr));
    const Px p = PixelAt(image, 0, 0);
    // Red is q x 65535 = 65534 in exact arithmetic. One less is accepted as well, because a
    // floating-point product just below 65534 is cut to 65533.
    EXPECT_GE(p.r, 65533);
    EXPECT_LE(p.r, 65534);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 599);
}

TEST_F(EnhancementKernels, EveryLayoutGivesTheSamePixels) {
    // One set of colours through both kernels with tone curves and sharpening in each
    // layout of a depth: the results agree across the layouts.
    auto filter = NeutralFilter();
    filter->BuildToneCurve(0, 0, 0, 0, 120, 0, 0, 40, 0);
    filter->BuildHueCurves(26, 40, 26, 20, 0, 0, 20, 85, 85, 128, 64, 0, 0, 64);
    const Px colours[] = {{200, 150, 120, 1}, {30, 60, 90, 2}, {255, 0, 10, 3}, {90, 200, 40, 4}};
    for (const auto* formats : {kFormats8, kFormats16}) {
        std::vector<Px> first;
        // In the loop above the arrays decay to pointers and lose their length, so the bound 4 is
        // written out and must match both tables.
        for (int k = 0; k < 4; ++k) {
            const int32_t format = formats[k];
            // 255 x 257 = 65535, so the full 8-bit range maps onto the full 16-bit range. Alpha is
            // not scaled and must come back unchanged at either depth.
            const int32_t scale = Is16(format) ? 257 : 1;
            xImage* image = Make(4, 1, format);
            for (int32_t x = 0; x < 4; ++x) {
                const Px& c = colours[x];
                SetPixel(image, x, 0, {c.r * scale, c.g * scale, c.b * scale, c.a});
            }
            xImage* sharp = Plane16(4, 1, 0x818, 20000);
            xImage* soft = Plane16(4, 1, 0x818, 30000);
            xImage* mask = Plane16(4, 1, 0x814, 50000);
            ASSERT_TRUE(RunBoth(image, *filter, sharp, soft, true, true, mask));
            std::vector<Px> got;
            for (int32_t x = 0; x < 4; ++x) {
                Px p = PixelAt(image, x, 0);
                // Alpha is cleared before the comparison, because half of the layouts have none;
                // it is checked on its own against the input.
                p.a = 0;
                got.push_back(p);
                if (HasAlpha(format)) {
                    EXPECT_EQ(PixelAt(image, x, 0).a, colours[x].a);
                }
            }
            if (k == 0) {
                first = got;
                // Without this a run that left the image alone would pass, as the inputs are the
                // same in each layout of a depth.
                EXPECT_NE(got[0], (Px{200 * scale, 150 * scale, 120 * scale, 0}));
            } else {
                EXPECT_EQ(got, first) << std::hex << format;
            }
        }
    }
}

// Each call spoils one argument or one pairing and leaves the rest valid, so a launch that wrongly
// accepts points to the condition it misses. The empty filter stands for one whose tables were
// never allocated.
TEST_F(EnhancementKernels, LaunchesRefuseWhatTheyCannotRun) {
    xImage* image = Make(4, 2, 0x501);
    xImage* other = Make(4, 2, 0x90A);
    xImage* small = Make(3, 2, 0x501);
    xImage* mask = Plane16(4, 2, 0x814, 65535);
    xImage* smallMask = Plane16(4, 1, 0x814, 65535);
    xImage* ycc = Make(4, 2, 0x3811);
    auto filter = NeutralFilter();
    vl::CColorToneFilter empty;
    vl::KernelBatch batch(device.get());
    auto* k = batch.GetKernel();
    EXPECT_FALSE(
        vl::LaunchApplySharpAndSoft(nullptr, image, image, nullptr, nullptr, mask, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchApplySharpAndSoft(k, nullptr, image, nullptr, nullptr, mask, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchApplySharpAndSoft(k, image, nullptr, nullptr, nullptr, mask, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchApplySharpAndSoft(k, image, image, nullptr, nullptr, nullptr, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchApplySharpAndSoft(k, ycc, ycc, nullptr, nullptr, mask, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchApplySharpAndSoft(k, image, other, nullptr, nullptr, mask, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchApplySharpAndSoft(k, image, small, nullptr, nullptr, mask, 75, 0, 0));
    EXPECT_FALSE(vl::LaunchEnhancementProcessing(k, image, image, mask, nullptr));
    EXPECT_FALSE(vl::LaunchEnhancementProcessing(k, image, image, mask, &empty));
    EXPECT_FALSE(vl::LaunchEnhancementProcessing(k, image, image, smallMask, filter.get()));
    EXPECT_FALSE(vl::LaunchEnhancementProcessing(k, ycc, ycc, mask, filter.get()));
    EXPECT_FALSE(vl::LaunchEnhancementProcessing(k, image, other, mask, filter.get()));
    // Nothing was queued: the image is untouched by the run.
    SetPixel(image, 0, 0, {1, 2, 3, 0});
    ASSERT_TRUE(batch.Run(nullptr));
    EXPECT_EQ(PixelAt(image, 0, 0), (Px{1, 2, 3, 0}));
}

// kept is the reference, run while the filter is alive; dropped starts from the same pixels and
// loses its filter between launch and run. A launch that held only a plain pointer would make the
// kernel read freed tables.
TEST_F(EnhancementKernels, ToneTablesOutliveTheFilter) {
    // The launch keeps the tables: deleting the filter before the run changes nothing.
    xImage* kept = Make(8, 3, 0x1507);
    xImage* dropped = Make(8, 3, 0x1507);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            SetPixel(kept, x, y, {30 * x, 200 - 20 * y, 90, 5});
            SetPixel(dropped, x, y, {30 * x, 200 - 20 * y, 90, 5});
        }
    }
    xImage* mask = Plane16(8, 3, 0x814, 65535);
    auto filter = NeutralFilter();
    filter->BuildToneCurve(0, 0, 0, 0, 240, 0, 0, 80, 0);
    filter->BuildHueCurves(26, 40, 26, 20, 0, 0, 20, 85, 85, 128, 64, 0, 0, 64);
    {
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(
            vl::LaunchEnhancementProcessing(batch.GetKernel(), kept, kept, mask, filter.get()));
        ASSERT_TRUE(batch.Run(nullptr));
    }
    vl::KernelBatch batch(device.get());
    ASSERT_TRUE(
        vl::LaunchEnhancementProcessing(batch.GetKernel(), dropped, dropped, mask, filter.get()));
    filter.reset();
    ASSERT_TRUE(batch.Run(nullptr));
    EXPECT_EQ(BytesOf(dropped), BytesOf(kept));
}

// The same picture on devices of 1, 2 and 8 workers gives the same bytes.
TEST(EnhancementKernelWorkers, SameBytesOnEveryWorkerCount) {
    // Each pass needs its own device, so the fixture with its 2 workers does not serve here. Only
    // the bytes leave the loop; the images end with the pass, before their device.
    std::vector<std::vector<uint8_t>> results;
    for (uint32_t workers : {1u, 2u, 8u}) {
        std::unique_ptr<qv::parallel::xcpu_device> device(
            qv::parallel::CreateCpuDevice("workers", workers));
        ASSERT_TRUE(vl::BuildCPU_VLKernels(device.get()));
        const int32_t w = 53, h = 150;
        auto make = [&](int32_t format) {
            auto image = std::make_unique<xImage>(device.get());
            EXPECT_TRUE(image->Allocate(w, h, format, 0, nullptr, true, true, 32, true, false));
            return image;
        };
        auto image = make(0x1608);
        auto sharp = make(0x818);
        auto soft = make(0x818);
        auto mask = make(0x814);
        // Reset in each pass, so that all devices get the same picture.
        uint32_t seed = 12345;
        auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int32_t y = 0; y < h; ++y) {
            auto* s = reinterpret_cast<uint16_t*>(sharp->GetBuffer()->RowPointer(y));
            auto* f = reinterpret_cast<uint16_t*>(soft->GetBuffer()->RowPointer(y));
            auto* m = reinterpret_cast<uint16_t*>(mask->GetBuffer()->RowPointer(y));
            for (int32_t x = 0; x < w; ++x) {
                // Braced initialisers are evaluated from left to right, so the four draws go to
                // red, green, blue and alpha in that order. As plain function arguments their
                // order would be unspecified.
                SetPixel(image.get(), x, y,
                         {int32_t(next() & 255), int32_t(next() & 255), int32_t(next() & 255),
                          int32_t(next() & 255)});
                // 0 to 43999 spans the luma range, where 16-bit white gives 5498 x 65535 >> 13 =
                // 43983.
                s[x] = static_cast<uint16_t>(next() % 44000);
                f[x] = static_cast<uint16_t>(next() % 44000);
                m[x] = static_cast<uint16_t>(next());
            }
        }
        vl::CColorToneFilter filter;
        ASSERT_TRUE(filter.AllocateTables());
        filter.BuildToneCurve(0, 0, 0, 0, -60, 0, 0, -40, 0);
        filter.BuildHueCurves(-26, -40, -26, -20, 0, 0, -20, 85, 85, 128, 64, 0, 0, 64);
        vl::KernelBatch batch(device.get());
        ASSERT_TRUE(vl::LaunchApplySharpAndSoft(batch.GetKernel(), image.get(), image.get(),
                                                sharp.get(), soft.get(), mask.get(), 75, true,
                                                true));
        ASSERT_TRUE(vl::LaunchEnhancementProcessing(batch.GetKernel(), image.get(), image.get(),
                                                    mask.get(), &filter));
        ASSERT_TRUE(batch.Run(nullptr));
        results.push_back(BytesOf(image.get()));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

}  // namespace
