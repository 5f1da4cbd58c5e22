// The generic kernels through the whole launch path: registration, 32-row chunks on
// several threads, chunked and planar images, argument checks, and results that do not
// depend on the worker count.

#include "compute/GenericKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "compute/ColourKernels.h"
#include "compute/GaussianKernels.h"
#include "compute/ScaleKernels.h"
#include "compute/YccPixel.h"
#include "compute/tests/ImageFixture.h"
#include "compute/tests/LayoutFixture.h"

namespace qv::filter::generic {
namespace {

using qv::parallel::KernelArg;
using test::BytesOf;
using test::Launch;
using test::LayoutCase;
using test::RowOf;
using test::Sample4;
using test::Workbench;

constexpr int32_t kScratchFormat = 16406;  // four 32-bit channels

// The names are compared as one ordered list, so a kernel that is added, renamed or moved in the
// table fails here until the list and the count of 15 below are changed with it.
TEST(GenericKernels, FifteenKernelsInRegistrationOrder) {
    std::vector<std::string> names;
    for (const KernelEntry& entry : GenericKernels()) {
        names.push_back(entry.name);
        EXPECT_NE(entry.function, nullptr);
    }
    const std::string p = "kernel::generic::";
    EXPECT_EQ(
        names,
        (std::vector<std::string>{
            p + "hGaussian_pixelYcc", p + "hGaussian_pixelY", p + "vGaussian_pixelY24_down",
            p + "vGaussian_pixelY24_up", p + "ConvertAllRGBToYCC", p + "ConvertAllToBGR24",
            p + "ScaleUp2BicubicYCC_Stage1", p + "ScaleUp2BicubicYCC_Stage2",
            p + "ScaleDown2Average2x_RGB242YCC_Stage1", p + "ScaleDown2Average2x_RGB482YCC_Stage1",
            p + "ScaleDown2Average2x_RGB242YCC_Stage2", p + "ScaleDown2Average2x_RGB482YCC_Stage2",
            p + "ScaleDown2Average2x_YCC2YCC_Stage1", p + "ScaleDown2Average2x_YCC2YCC_Stage2",
            p + "ScaleDown2Average2x_Rows"}));
    // The bench's device holds as many kernels as the table has entries, so the table is
    // registered in full, with nothing beside it and no name lost to a duplicate.
    Workbench bench(2);
    EXPECT_EQ(bench.device()->GetKernelCount(), 15u);
}

// The halving stage-1 kernels hand on the destination rows their source rows feed; the
// doubling stage 2 the destination rows it makes.
TEST(GenericKernels, RangesHandedOn) {
    Workbench bench(2);
    // Calls the registered function directly with no arguments and a default info, so the range
    // handed back must come from first and end alone. A body that refuses its arguments still has
    // to return it, since whoever follows the rows relies on it.
    const auto ret = [&](const char* name, int32_t first, int32_t end) {
        const auto r = (*bench.device()->FindKernel(name))({}, first, end, {});
        return std::pair{r.first, r.end};
    };
    // Halving rounds first down and end up: 32 .. 64 gives 16 .. 32, and 0 .. 5 gives 0 and (5 +
    // 1) / 2 = 3. The empty range 7 .. 7 therefore still hands on one row, 3 .. 4. Stage 2 of the
    // doubling multiplies both by two, while stage 2 of the halving returns its range unchanged.
    EXPECT_EQ(ret(kScaleDownRgb8Stage1, 32, 64), (std::pair{16, 32}));
    EXPECT_EQ(ret(kScaleDownYccStage1, 0, 5), (std::pair{0, 3}));
    EXPECT_EQ(ret(kScaleDownRgb16Stage1, 7, 7), (std::pair{3, 4}));
    EXPECT_EQ(ret(kScaleUpStage2, 3, 7), (std::pair{6, 14}));
    EXPECT_EQ(ret(kScaleDownYccStage2, 3, 7), (std::pair{3, 7}));
}

// Pseudo-random samples of the given full scale, fixed per (x, y, channel).
int32_t SampleAt(int x, int y, int c, int32_t full) {
    // The arithmetic is unsigned so that the products wrap instead of overflowing a signed int.
    // Channels count from c + 1, because channel 0 would otherwise add nothing to the mix.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(c + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The remainder by full + 1 lets full itself occur: 255 gives 0 .. 255 and 65535 gives 0 ..
    // 65535. The sum is made in int32_t, so full has to stay below INT32_MAX.
    return static_cast<int32_t>(h % static_cast<uint32_t>(full + 1));
}

// Because a sample depends on its position alone, a test can build the same row again for its
// expected values instead of keeping a copy of the source. All four channels are filled, whatever
// the layout uses of them.
std::vector<Sample4> PixelsOfRow(int width, int y, int32_t full) {
    std::vector<Sample4> pixels;
    for (int x = 0; x < width; ++x) {
        pixels.push_back({SampleAt(x, y, 0, full), SampleAt(x, y, 1, full), SampleAt(x, y, 2, full),
                          SampleAt(x, y, 3, full)});
    }
    return pixels;
}

// Fills an image of the layout row by row through its chunks (planes lie rows x row bytes
// of the row's chunk apart, so the short last chunk has its own plane distance).
void Fill(xImage* image, const LayoutCase& layout) {
    const int32_t full = layout.bytesPerSample == 2 ? 65535 : 255;
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        // Asked for each row, as the plane distance changes within one image: with 70 rows it is
        // 32 row bytes for rows 0 .. 63 and 6 row bytes for rows 64 .. 69. One distance for the
        // whole image would put the planes of the last chunk in the wrong place.
        const qv::parallel::ChunkInfo info = image->GetBuffer()->GetChunkInfo(y);
        test::EncodePixels(layout, PixelsOfRow(static_cast<int>(image->GetWidth()), y, full),
                           RowOf<uint8_t>(image, y),
                           static_cast<int64_t>(info.rows * info.rowBytes));
    }
}

// Working pixels with every word pseudo-random (signs, alpha and both colour words).
void FillYcc(xImage* image) {
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        auto* row = RowOf<uint16_t>(image, y);
        // Here x counts 16-bit words, four to a pixel, so the words of one pixel differ although
        // the channel number passed is fixed.
        for (int x = 0; x < static_cast<int>(image->GetWidth()) * 4; ++x) {
            row[x] = static_cast<uint16_t>(SampleAt(x, y, 9, 65535));
        }
    }
}

std::vector<LayoutCase> EveryLayout() {
    // A copy, so appending the grey layouts leaves the fixture's own list as it is.
    std::vector<LayoutCase> all = test::AllRgbLayouts();
    const auto& grey = test::GreyLayouts();
    all.insert(all.end(), grey.begin(), grey.end());
    return all;
}

constexpr int kWidth = 37;
constexpr int kHeight = 70;  // chunks of 32, 32 and 6 rows

// A whole image through ConvertAllRGBToYCC equals the row function applied row by row to
// the same pixels in memory of their own, for every layout, and the same bytes come out of
// 2 and 8 workers.
TEST(ConvertAllRGBToYCC, WholeImagesOfEveryLayoutWithAnyWorkerCount) {
    for (const LayoutCase& layout : EveryLayout()) {
        SCOPED_TRACE(layout.format);
        std::vector<uint8_t> results[2];
        // Each round builds its own bench and fills the source with the same samples. The worker
        // count is then the only difference between the two results, and a kernel that depended on
        // the order in which chunks run could show up as unequal bytes.
        for (int i = 0; i < 2; ++i) {
            Workbench bench(i == 0 ? 2 : 8);
            xImage* src = bench.Image(kWidth, kHeight, layout.format);
            xImage* dst = bench.Image(kWidth, kHeight, kYccFormat);
            ASSERT_NE(src, nullptr);
            Fill(src, layout);
            const ConvertAllRGBToYCCArgs record{src->GetBuffer(), dst->GetBuffer(), kWidth,
                                                kHeight};
            ASSERT_TRUE(
                bench.Run({{kConvertAllRGBToYCC, {KernelArg(&record, sizeof record)}, kHeight}}));
            // The pixels are copied out while the bench of this round still exists, since the
            // comparison comes after it is gone.
            results[i] = BytesOf(dst, kWidth * 8);
        }
        EXPECT_EQ(results[0], results[1]);
        const int32_t full = layout.bytesPerSample == 2 ? 65535 : 255;
        // The first and the last row of each of the three chunks, where a wrong chunk offset or
        // plane distance would show.
        for (int y : {0, 31, 32, 63, 64, 69}) {
            const test::LayoutRow row(layout, PixelsOfRow(kWidth, y, full));
            std::vector<uint8_t> expected(kWidth * 8);
            // The expected row lies in memory of its own with its own plane distance, so it
            // doesn't share the chunk addressing that the launch is being tested for.
            ConvertRowToYcc(layout.format, row.data(), row.planeBytes(), kWidth,
                            reinterpret_cast<uint16_t*>(expected.data()));
            EXPECT_TRUE(
                std::equal(expected.begin(), expected.end(), results[0].begin() + y * kWidth * 8))
                << "row " << y;
        }
    }
}

// Rows at or beyond the height argument, a wrong argument count, a short record and a
// destination too narrow for the width all leave the destination as it was.
TEST(ConvertAllRGBToYCC, RefusedRowsStayUntouched) {
    Workbench bench(2);
    xImage* src = bench.Image(kWidth, kHeight, 0x502);
    xImage* dst = bench.Image(kWidth, kHeight, kYccFormat);
    xImage* narrow = bench.Image(kWidth / 2, kHeight, kYccFormat);
    Fill(src, {0x502, 1, false, "RGB"});
    const std::vector<uint8_t> untouched = BytesOf(dst, kWidth * 8);
    // Height 40 ends inside the second chunk (rows 32 .. 63), so the kernel has to stop in the
    // middle of a chunk: rows 32 .. 39 are written and 40 .. 63 are not, although the launch
    // covers all 70.
    const ConvertAllRGBToYCCArgs record{src->GetBuffer(), dst->GetBuffer(), kWidth, 40};
    // Asks for 37 columns in a destination of 18. Writing them would run past the end of each row,
    // so the whole call is refused instead of being cut to the narrower width.
    const ConvertAllRGBToYCCArgs tooWide{src->GetBuffer(), narrow->GetBuffer(), kWidth, kHeight};
    // A body that refuses its arguments doesn't fail the run: the launches still answer true, and
    // only the untouched pixels tell that nothing was done. Callers can't learn of bad arguments
    // from the result.
    ASSERT_TRUE(bench.Run({
        {kConvertAllRGBToYCC, {KernelArg(&record, sizeof record)}, kHeight},
        {kConvertAllRGBToYCC, {KernelArg(&tooWide, sizeof tooWide)}, kHeight},
        {kConvertAllRGBToYCC, {KernelArg(&record, sizeof record - 1)}, kHeight},
        {kConvertAllRGBToYCC, {KernelArg(&record, sizeof record), KernelArg(0)}, kHeight},
    }));
    const std::vector<uint8_t> after = BytesOf(dst, kWidth * 8);
    // Rows 0 .. 39 must have changed. Without this check the test would also pass if the first
    // launch had done nothing at all.
    EXPECT_NE(std::vector<uint8_t>(after.begin(), after.begin() + 40 * kWidth * 8),
              std::vector<uint8_t>(untouched.begin(), untouched.begin() + 40 * kWidth * 8));
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 40 * kWidth * 8, after.end()),
              std::vector<uint8_t>(untouched.begin() + 40 * kWidth * 8, untouched.end()));
    for (uint8_t b : BytesOf(narrow, kWidth / 2 * 8)) {
        // The bench hands out images whose bytes are 0xEE, so a byte with another value was
        // written by a kernel.
        ASSERT_EQ(b, 0xEE);
    }
}

TEST(ConvertAllToBGR24, WholeImagesWithAnyWorkerCount) {
    const LayoutCase layouts[] = {{0x603, 1, true, "RGB"},
                                  {0x190e, 2, false, "ABGR"},
                                  {0x1a10, 2, true, "RGBA"},
                                  {0x814, 2, false, "Y"}};
    for (const LayoutCase& layout : layouts) {
        SCOPED_TRACE(layout.format);
        std::vector<uint8_t> results[2];
        for (int i = 0; i < 2; ++i) {
            Workbench bench(i == 0 ? 2 : 8);
            xImage* src = bench.Image(kWidth, kHeight, layout.format);
            xImage* dst = bench.Image(kWidth, kHeight, 0x501);
            Fill(src, layout);
            ASSERT_TRUE(
                bench.Run({{kConvertAllToBGR24,
                            {KernelArg(src->GetBuffer()), KernelArg(dst->GetBuffer()), KernelArg(0),
                             KernelArg(0), KernelArg(kWidth), KernelArg(kHeight)},
                            kHeight}}));
            results[i] = BytesOf(dst, kWidth * 3);
        }
        EXPECT_EQ(results[0], results[1]);
        const int32_t full = layout.bytesPerSample == 2 ? 65535 : 255;
        // A 16-bit sample comes out as its high byte, without rounding: 0x12FF gives 0x12. 8-bit
        // samples pass unchanged.
        const int shift = layout.bytesPerSample == 2 ? 8 : 0;
        const Sample4 last = PixelsOfRow(kWidth, kHeight - 1, full)[kWidth - 1];
        // The last pixel of the image, at byte 70 x 37 x 3 - 3 = 7767. It lies in the short chunk
        // of 6 rows, so for the planar layouts it comes out right only if the plane distance of
        // that chunk was used.
        const size_t at = static_cast<size_t>(kHeight * kWidth * 3 - 3);
        const bool grey = layout.order == "Y";
        // The destination holds B, G, R in this order. A grey source has one sample per pixel,
        // which the fixture takes from r, and it must appear in all three bytes.
        EXPECT_EQ(results[0][at], (grey ? last.r : last.b) >> shift);
        EXPECT_EQ(results[0][at + 1], (grey ? last.r : last.g) >> shift);
        EXPECT_EQ(results[0][at + 2], last.r >> shift);
    }
}

TEST(ConvertAllToBGR24, WorkingPixelsAndTheRoundTrip) {
    Workbench bench(3);
    xImage* src = bench.Image(kWidth, kHeight, 0x502);
    xImage* ycc = bench.Image(kWidth, kHeight, kYccFormat);
    xImage* back = bench.Image(kWidth, kHeight, 0x501);
    for (int32_t y = 0; y < kHeight; ++y) {
        // With every byte the same, the two channel orders, RGB in and BGR out, make no
        // difference. The test is about the values: grey 128 has to survive both matrices exactly,
        // with no rounding loss.
        std::memset(RowOf<uint8_t>(src, y), 128, kWidth * 3);
    }
    const ConvertAllRGBToYCCArgs record{src->GetBuffer(), ycc->GetBuffer(), kWidth, kHeight};
    // The second launch reads the image that the first one writes, so the order in this list
    // matters.
    ASSERT_TRUE(bench.Run({{kConvertAllRGBToYCC, {KernelArg(&record, sizeof record)}, kHeight},
                           {kConvertAllToBGR24,
                            {KernelArg(ycc->GetBuffer()), KernelArg(back->GetBuffer()),
                             KernelArg(0), KernelArg(0), KernelArg(kWidth), KernelArg(kHeight)},
                            kHeight}}));
    for (uint8_t b : BytesOf(back, kWidth * 3)) {
        ASSERT_EQ(b, 128);
    }
}

// --- Gaussian ---------------------------------------------------------------------------

// The blur written out directly from its definition, one array and plain index clamping,
// as the slow obvious reference.
std::vector<uint16_t> ReferenceBlur(std::vector<float> f, int w, int h,
                                    const GaussianCoefficients& c) {
    // The order of the additions is part of the reference. Its results are compared with the
    // kernels' for exact equality, and single-precision sums change with grouping, so rearranging
    // this expression could break the comparison while the formula stays the same.
    const auto rec = [&](float b3, float b2, float b1, float in) {
        return ((c.c3 * b3 + c.c2 * b2) + c.c1 * b1) + c.b * in;
    };
    for (int y = 0; y < h; ++y) {
        float* v = &f[static_cast<size_t>(y * w)];
        std::vector<float> fw(static_cast<size_t>(w));
        // Before the row starts, the taps read the unfiltered v[0]. The outputs therefore go to fw
        // and not back into v: the steps for x = 0 .. 2 all still need the original first value.
        const auto wAt = [&](int x) { return x < 0 ? v[0] : fw[static_cast<size_t>(x)]; };
        for (int x = 0; x < w; ++x) {
            fw[static_cast<size_t>(x)] = rec(wAt(x - 3), wAt(x - 2), wAt(x - 1), v[x]);
        }
        std::vector<float> z(static_cast<size_t>(w));
        const auto zAt = [&](int x) {
            // Past the end the backward pass reads the last forward output, not its own result
            // there. For w = 1 all three taps and the input are fw[0].
            return x >= w ? fw[static_cast<size_t>(w - 1)] : z[static_cast<size_t>(x)];
        };
        for (int x = w - 1; x >= 0; --x) {
            z[static_cast<size_t>(x)] =
                rec(zAt(x + 3), zAt(x + 2), zAt(x + 1), fw[static_cast<size_t>(x)]);
        }
        std::copy(z.begin(), z.end(), v);
    }
    const auto at = [&](int y, int x) -> float& { return f[static_cast<size_t>(y * w + x)]; };
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // The column passes work in place, unlike the row passes: from y = 1 on, a tap above
            // the image reads row 0 after its own step, not the original. With weights that sum to
            // 1 the two differ only by rounding, but the exact comparison makes even that count.
            at(y, x) = rec(at(std::max(y - 3, 0), x), at(std::max(y - 2, 0), x),
                           at(std::max(y - 1, 0), x), at(y, x));
        }
        for (int y = h - 1; y >= 0; --y) {
            // Going up, rows below the image are the last row, again in its current state: at y =
            // h - 1 it is the result of the downward pass, and from y = h - 2 on it has had its
            // upward step too.
            at(y, x) = rec(at(std::min(y + 3, h - 1), x), at(std::min(y + 2, h - 1), x),
                           at(std::min(y + 1, h - 1), x), at(y, x));
        }
    }
    std::vector<uint16_t> out;
    for (float v : f) {
        // Goes through int32_t because converting a negative float straight to an unsigned type is
        // undefined. This way -1.5 becomes -1 and then 65535, the same rule that StoreTruncated is
        // tested for. Negative values do occur, as signed luma goes into the blur.
        out.push_back(static_cast<uint16_t>(static_cast<int32_t>(v)));
    }
    return out;
}

const double kSigma2[4] = {1.0546, -0.5042, 0.0939, 0.3557};  // weights summing to 1

// Blurs one generated image through the three launches and returns the 16-bit result. The luma
// that the blur starts from goes to input, so that the caller can give the same values to
// ReferenceBlur.
std::vector<uint16_t> BlurThroughKernels(int workers, int w, int h, int strip, bool ycc,
                                         std::vector<float>* input) {
    Workbench bench(static_cast<uint32_t>(workers));
    xImage* src = bench.Image(w, h, ycc ? kYccFormat : 0x90a);
    xImage* floats = bench.Image(w, h, 0x4017);
    xImage* out = bench.Image(w, h, 0x814);
    if (ycc) {
        FillYcc(src);
    } else {
        Fill(src, {0x90a, 2, false, "RGB"});
    }
    // The caller passes the same vector for both worker counts. Without clearing it, the second
    // call would append a second image.
    input->clear();
    for (int32_t y = 0; y < h; ++y) {
        std::vector<float> row(static_cast<size_t>(w));
        if (ycc) {
            // The reference starts from the luma of the row functions, which have tests of their
            // own. A mismatch then points at the blur or at its chunks and strips, not at the
            // colour matrix.
            SignedLumaRow(RowOf<uint16_t>(src, y), w, row.data());
        } else {
            LumaRow(0x90a, RowOf<uint8_t>(src, y), 0, w, row.data());
        }
        input->insert(input->end(), row.begin(), row.end());
    }
    const KernelArg record(kSigma2, sizeof kSigma2);
    // For w = 37 and strip = 16 this is 3 + 2 = 5. Strip 2 starts at column 32 and has only 5
    // columns, while strips 3 and 4 start at 48 and 64, past the width, and must do nothing.
    const int strips = (w + strip - 1) / strip + 2;  // two more strips than columns: no-ops
    // The order of the launches is fixed, as each works on what the one before left in the float
    // image: rows first, then down the columns, then up. The horizontal launch counts rows, the
    // vertical ones count strips of columns.
    EXPECT_TRUE(bench.Run({{ycc ? kHGaussianPixelYcc : kHGaussianPixelY,
                            {KernelArg(src->GetBuffer()), KernelArg(floats->GetBuffer()), record,
                             KernelArg(w), KernelArg(h)},
                            h},
                           {kVGaussianDown,
                            {KernelArg(out->GetBuffer()), KernelArg(floats->GetBuffer()), record,
                             KernelArg(w), KernelArg(h), KernelArg(strip)},
                            strips},
                           {kVGaussianUp,
                            {KernelArg(out->GetBuffer()), KernelArg(floats->GetBuffer()), record,
                             KernelArg(w), KernelArg(h), KernelArg(strip)},
                            strips}}));
    const std::vector<uint8_t> bytes = BytesOf(out, static_cast<uint64_t>(w) * 2);
    std::vector<uint16_t> samples(bytes.size() / 2);
    // Copied as bytes, so the 16-bit samples aren't read through a pointer into a byte vector.
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

// Sizes 1 x 1, 2 x 2, odd sizes, a short last chunk of rows (70 = 32 + 32 + 6) and strips
// narrower than the image with a narrower last strip: the three launches give exactly the
// reference, with 2 and with 8 workers.
TEST(GaussianKernels, FullBlurMatchesTheReferenceAtEveryEdge) {
    struct Case {
        int w, h, strip;
    };
    const GaussianCoefficients c = GaussianCoefficientsOf(kSigma2);
    // Strip 1 gives each column a strip of its own, and 64 is wider than the 37 columns. In 64 x
    // 33 with strip 5 the last chunk has a single row and the last strip 4 columns (64 = 12 x 5 +
    // 4).
    for (const Case& s : {Case{1, 1, 4}, Case{2, 2, 1}, Case{3, 5, 2}, Case{37, 70, 16},
                          Case{37, 70, 64}, Case{64, 33, 5}}) {
        for (bool ycc : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << s.w << " x " << s.h << " strip " << s.strip << (ycc ? " ycc" : " rgb"));
            std::vector<float> input;
            const std::vector<uint16_t> two = BlurThroughKernels(2, s.w, s.h, s.strip, ycc, &input);
            const std::vector<uint16_t> eight =
                BlurThroughKernels(8, s.w, s.h, s.strip, ycc, &input);
            EXPECT_EQ(two, eight);
            EXPECT_EQ(two, ReferenceBlur(input, s.w, s.h, c));
        }
    }
}

// A constant image stays constant through the four passes, up to single-precision
// rounding (which may truncate 30000 to 29999).
TEST(GaussianKernels, ConstantImageStaysConstant) {
    Workbench bench(4);
    const int w = 45, h = 40;
    xImage* src = bench.Image(w, h, 0x413);
    xImage* floats = bench.Image(w, h, 0x4017);
    xImage* out = bench.Image(w, h, 0x814);
    for (int32_t y = 0; y < h; ++y) {
        std::memset(RowOf<uint8_t>(src, y), 200, w);
    }
    const KernelArg record(kSigma2, sizeof kSigma2);
    // Both vertical passes take the same arguments. Six strips of 8 columns reach to column 47, so
    // the last one is cut to the 5 columns 40 .. 44.
    const std::vector<KernelArg> vertical = {KernelArg(out->GetBuffer()),
                                             KernelArg(floats->GetBuffer()),
                                             record,
                                             KernelArg(w),
                                             KernelArg(h),
                                             KernelArg(8)};
    ASSERT_TRUE(bench.Run({{kHGaussianPixelY,
                            {KernelArg(src->GetBuffer()), KernelArg(floats->GetBuffer()), record,
                             KernelArg(w), KernelArg(h)},
                            h},
                           {kVGaussianDown, vertical, 6},
                           {kVGaussianUp, vertical, 6}}));
    const int32_t y200 = LumaOf(200 * 256, 200 * 256, 200 * 256);  // 34375
    for (int32_t y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_NEAR(RowOf<uint16_t>(out, y)[x], y200, 1) << x << ", " << y;
        }
    }
}

// Bodies given a different argument count, a missing record or a format outside the layout
// table write nothing.
TEST(GaussianKernels, RefusedCallsWriteNothing) {
    Workbench bench(2);
    xImage* src = bench.Image(8, 8, 0x4016);
    xImage* floats = bench.Image(8, 8, 0x4017);
    xImage* out = bench.Image(8, 8, 0x814);
    const KernelArg record(kSigma2, sizeof kSigma2);
    // One double short: the record still holds three of the four weights, and the body must refuse
    // it rather than read past its end.
    const KernelArg shortRecord(kSigma2, sizeof kSigma2 - 8);
    const KernelArg s(src->GetBuffer()), f(floats->GetBuffer()), o(out->GetBuffer());
    // Each call has one thing wrong: a source format without a luma rule, a short record, a
    // missing argument, or a strip width of 0. The two images checked below are shared by all six,
    // so a write by any of them is seen.
    ASSERT_TRUE(bench.Run({
        {kHGaussianPixelY, {s, f, record, KernelArg(8), KernelArg(8)}, 8},  // 0x4016
        {kHGaussianPixelYcc, {s, f, shortRecord, KernelArg(8), KernelArg(8)}, 8},
        {kHGaussianPixelYcc, {s, f, record, KernelArg(8)}, 8},
        {kVGaussianUp, {o, f, record, KernelArg(8), KernelArg(8)}, 1},
        {kVGaussianUp, {o, f, shortRecord, KernelArg(8), KernelArg(8), KernelArg(8)}, 1},
        {kVGaussianUp, {o, f, record, KernelArg(8), KernelArg(8), KernelArg(0)}, 1},
    }));
    for (const xImage* image : {floats, out}) {
        // The first 8 is the width in pixels, the last one the bits in a byte: 32 bytes per row
        // for the float image and 16 for the 16-bit one.
        for (uint8_t b : BytesOf(image, 8 * image->GetBitsPerPixel() / 8)) {
            ASSERT_EQ(b, 0xEE);
        }
    }
}

// --- Halving and doubling ----------------------------------------------------------------

std::vector<Launch> HalvingLaunches(const xImage* src, const xImage* scratch, const xImage* dst,
                                    bool ycc, bool wide) {
    const int32_t sw = static_cast<int32_t>(src->GetWidth());
    const int32_t sh = static_cast<int32_t>(src->GetHeight());
    const int32_t dw = static_cast<int32_t>(dst->GetWidth());
    const int32_t dh = static_cast<int32_t>(dst->GetHeight());
    // Tells stage 1 whether the source columns pair up exactly: 4 to 2 gives 1, while 5 to 3 gives
    // 0, since the last destination column has no full pair.
    const int32_t even = sw == 2 * dw ? 1 : 0;
    const KernelArg s(src->GetBuffer()), t(scratch->GetBuffer()), d(dst->GetBuffer());
    // The argument order differs between the kinds: stage 1 takes width then height for working
    // pixels but height then width for RGB. Both are plain integers, so a swap compiles and goes
    // unnoticed on square images.
    if (ycc) {
        return {{kScaleDownYccStage1,
                 {s, t, KernelArg(sw), KernelArg(sh), KernelArg(dw), KernelArg(even)},
                 sh},
                {kScaleDownYccStage2, {d, t, KernelArg(sh), KernelArg(dw), KernelArg(dh)}, sh}};
    }
    // Both stages are launched over the source height, although stage 2 writes only dh rows. For
    // 70 source rows there are 36 destination rows, so stage 2 has to ignore the launch rows from
    // dh on. The RGB stage 2 also takes the destination width twice.
    return {{wide ? kScaleDownRgb16Stage1 : kScaleDownRgb8Stage1,
             {s, t, KernelArg(sh), KernelArg(sw), KernelArg(dw), KernelArg(even)},
             sh},
            {wide ? kScaleDownRgb16Stage2 : kScaleDownRgb8Stage2,
             {d, t, KernelArg(sh), KernelArg(dw), KernelArg(dh), KernelArg(dw)},
             sh}};
}

// The 4 x 4 picture with R = 10 x column + 40 x row reduced to 2 x 3: R means
// 17, 33 / 83, 100 / 123, 140 (see ReduceRowsToYcc), opaque.
TEST(ScaleDown2Average2x, FourByFourThroughTheKernels) {
    Workbench bench(2);
    xImage* src = bench.Image(4, 4, 0x502);
    xImage* scratch = bench.Image(4, 4, kScratchFormat);
    xImage* dst = bench.Image(2, 3, kYccFormat);
    for (int32_t y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = RowOf<uint8_t>(src, y) + 3 * x;
            p[0] = static_cast<uint8_t>(10 * x + 40 * y);
            p[1] = p[2] = 0;
        }
    }
    ASSERT_TRUE(bench.Run(HalvingLaunches(src, scratch, dst, false, false)));
    const int32_t means[3][2] = {{17, 33}, {83, 100}, {123, 140}};
    for (int32_t a = 0; a < 3; ++a) {
        for (int k = 0; k < 2; ++k) {
            const uint16_t* p = RowOf<uint16_t>(dst, a) + 4 * k;
            // 8-bit means are brought to the 16-bit scale of the matrix by a factor of 256: a mean
            // of 17 is 4352.
            const int32_t r = means[a][k] * 256;
            EXPECT_EQ(p[0], LumaOf(r, 0, 0));
            EXPECT_EQ(p[1], 32767);
            // The second word holds the alpha in its low 15 bits and the sign of Y in its top bit,
            // so 32767 is opaque with a positive Y. The two colour words after it are signed and
            // are cast before the comparison, or a Cb of -5 would read as 65531.
            EXPECT_EQ(static_cast<int16_t>(p[2]), CrOf(r, 0, 0));
            EXPECT_EQ(static_cast<int16_t>(p[3]), CbOf(r, 0, 0));
        }
    }
}

// Odd and even sizes of every source kind, the short last chunk included: the same bytes
// with 2 and 8 workers; a constant colour comes out unchanged.
TEST(ScaleDown2Average2x, AnySizeAnyWorkerCount) {
    struct Case {
        int32_t format;
        bool ycc, wide;
    };
    for (const Case& c : {Case{0x1506, false, false}, Case{0xa0b, false, true},
                          Case{kYccFormat, true, false}, Case{0x413, false, false}}) {
        // 1 x 1 has no pair in either direction, 37 x 70 ends in a chunk of 6 rows, and 64 x 65 in
        // a chunk of a single row, whose partner row lies in the chunk before.
        for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {5, 3}, {37, 70}, {64, 65}}) {
            SCOPED_TRACE(testing::Message() << c.format << " " << w << " x " << h);
            std::vector<uint8_t> results[2];
            for (int i = 0; i < 2; ++i) {
                Workbench bench(i == 0 ? 2 : 8);
                xImage* src = bench.Image(w, h, c.format);
                xImage* scratch = bench.Image(w, h, kScratchFormat);
                // The width is rounded up, and the height is one more than half: 37 x 70 becomes
                // 19 x 36, and 1 x 1 stays 1 x 1.
                xImage* dst = bench.Image((w + 1) / 2, h / 2 + 1, kYccFormat);
                if (c.ycc) {
                    FillYcc(src);
                } else {
                    const std::vector<LayoutCase> layouts = EveryLayout();
                    auto layout =
                        std::find_if(layouts.begin(), layouts.end(),
                                     [&](const LayoutCase& l) { return l.format == c.format; });
                    // Stops the test when a format has no layout in the tables, since the iterator
                    // is dereferenced next.
                    ASSERT_NE(layout, layouts.end());
                    Fill(src, *layout);
                }
                ASSERT_TRUE(bench.Run(HalvingLaunches(src, scratch, dst, c.ycc, c.wide)));
                results[i] = BytesOf(dst, dst->GetWidth() * 8);
            }
            EXPECT_EQ(results[0], results[1]);
            // One working pixel, 8 bytes, as the bench leaves it. Single 0xEE bytes may well be
            // results, so only a pixel with all eight counts as unwritten. This finds gaps at the
            // edges that the comparison above can't, as both runs would leave the same ones.
            const std::vector<uint8_t> unwritten(8, 0xEE);
            for (size_t i = 0; i < results[0].size(); i += 8) {
                ASSERT_FALSE(std::equal(unwritten.begin(), unwritten.end(), &results[0][i])) << i;
            }
        }
    }
}

TEST(ScaleDown2Average2x, ConstantColourStays) {
    Workbench bench(2);
    const int w = 9, h = 7;
    xImage* src = bench.Image(w, h, 0x190d);
    xImage* scratch = bench.Image(w, h, kScratchFormat);
    // Both source sizes are odd: (9 + 1) / 2 = 5 columns and 7 / 2 + 1 = 4 rows. The edge pixels
    // are thus made from incomplete groups, and their weights must still sum to one for the colour
    // to stay.
    xImage* dst = bench.Image(5, 4, kYccFormat);
    for (int32_t y = 0; y < h; ++y) {
        test::EncodePixels({0x190d, 2, false, "RGBA"},
                           std::vector<Sample4>(w, {51200, 25600, 12800, 40000}),
                           RowOf<uint8_t>(src, y), 0);
    }
    ASSERT_TRUE(bench.Run(HalvingLaunches(src, scratch, dst, false, true)));
    for (int32_t a = 0; a < 4; ++a) {
        for (int x = 0; x < 5; ++x) {
            // The 16-bit alpha 40000 comes out as 20000, as the word keeps only 15 bits for it.
            // The negative Cb is compared as its unsigned bit pattern, 58189.
            const uint16_t* p = RowOf<uint16_t>(dst, a) + 4 * x;
            // As in the conversion tests: {21342, 20000, 9493, -7347}.
            EXPECT_EQ(std::vector<uint16_t>(p, p + 4),
                      (std::vector<uint16_t>{21342, 20000, 9493, static_cast<uint16_t>(-7347)}));
        }
    }
}

std::vector<Launch> DoublingLaunches(const xImage* src, const xImage* scratch, const xImage* dst,
                                     int32_t mode) {
    const int32_t sw = static_cast<int32_t>(src->GetWidth());
    const int32_t sh = static_cast<int32_t>(src->GetHeight());
    const int32_t dw = static_cast<int32_t>(dst->GetWidth());
    const int32_t dh = static_cast<int32_t>(dst->GetHeight());
    const KernelArg s(src->GetBuffer()), t(scratch->GetBuffer()), d(dst->GetBuffer());
    // Both stages run over one row more than the source has. A stage 2 row n makes the destination
    // rows 2n and 2n + 1, so with 5 source rows the sixth would make rows 10 and 11 of an image of
    // 10, and the kernels have to cut it off.
    return {{kScaleUpStage1,
             {s, d, t, KernelArg(mode), KernelArg(sw), KernelArg(sh), KernelArg(dw), KernelArg(dh)},
             sh + 1},
            {kScaleUpStage2,
             {d, t, KernelArg(mode), KernelArg(sw), KernelArg(sh), KernelArg(dw), KernelArg(dh)},
             sh + 1}};
}

// A picture whose Y rises by 10 per column and 100 per row, doubled: even rows and columns
// copy the source; odd columns are midpoints (a line stays straight under both taps), the
// last odd column copies the last; odd rows between two source rows are midpoints in the
// interior (rows 3 and 5 of 10), the last row (9) copies row 8. Rows 1 and 7 use repeated
// edge rows: row 1 = (9 (R0 + R2) - R0 - R4) / 16 of the Y values 0, 100, 200 is
// (900 - 200) / 16 = 43.75 -> 43 above the column's value.
TEST(ScaleUp2BicubicYCC, RampsDoubleWithTheirEdgeRules) {
    Workbench bench(2);
    const int sw = 5, sh = 5, dw = 10, dh = 10;
    xImage* src = bench.Image(sw, sh, kYccFormat);
    xImage* scratch = bench.Image(dw, dh, kScratchFormat);
    xImage* dst = bench.Image(dw, dh, kYccFormat);
    for (int32_t y = 0; y < sh; ++y) {
        for (int x = 0; x < sw; ++x) {
            StoreYcc(RowOf<uint16_t>(src, y) + 4 * x, 10 * x + 100 * y, 0, 0, 32767);
        }
    }
    ASSERT_TRUE(bench.Run(DoublingLaunches(src, scratch, dst, 0)));
    const int columns[dw] = {0, 5, 10, 15, 20, 25, 30, 35, 40, 40};
    // Row 7 lies between rows 6 and 8 with the row below repeated: (9 x (300 + 400) - 200 - 400) /
    // 16 = 356.25, stored as 356. Row 1 falls short of its midpoint 50 and row 7 exceeds 350 for
    // the same reason, the repeated row.
    const int rows[dh] = {0, 43, 100, 150, 200, 250, 300, 356, 400, 400};
    for (int32_t y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const uint16_t* p = RowOf<uint16_t>(dst, y) + 4 * x;
            // Columns and rows simply add, because the taps of a row sum to 1 and so carry the
            // column's value through: column 3 of row 1 is 15 + 43.75 = 58.75, stored as 58. The
            // column values are whole numbers, so only the row part is cut.
            EXPECT_EQ(p[0], columns[x] + rows[y]);
            EXPECT_EQ(p[1], 32767);
        }
    }
}

TEST(ScaleUp2BicubicYCC, AnySizeAnyWorkerCount) {
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {3, 5}, {37, 40}}) {
        // Both modes are held to the same two rules, equal bytes for both worker counts and a
        // repeated last row. The exact values are tested for mode 0 only.
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " mode " << mode);
            std::vector<uint8_t> results[2];
            for (int i = 0; i < 2; ++i) {
                Workbench bench(i == 0 ? 2 : 8);
                xImage* src = bench.Image(w, h, kYccFormat);
                xImage* scratch = bench.Image(2 * w, 2 * h, kScratchFormat);
                xImage* dst = bench.Image(2 * w, 2 * h, kYccFormat);
                FillYcc(src);
                ASSERT_TRUE(bench.Run(DoublingLaunches(src, scratch, dst, mode)));
                results[i] = BytesOf(dst, 2 * w * 8);
            }
            EXPECT_EQ(results[0], results[1]);
            // The last (odd) row of a doubled height copies the row above it.
            const size_t rowBytes = static_cast<size_t>(2 * w * 8);
            // The doubled height 2h is even, so its last row is always odd and has no source row
            // below it. With h = 1 this compares the only two rows of the image.
            const auto last = results[0].end() - static_cast<ptrdiff_t>(rowBytes);
            EXPECT_TRUE(std::equal(last - static_cast<ptrdiff_t>(rowBytes), last, last));
        }
    }
}

}  // namespace
}  // namespace qv::filter::generic
