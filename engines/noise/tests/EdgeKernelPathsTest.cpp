// The edge-stage kernels against their first, one-pixel-at-a-time form (EdgeKernelsReference):
// random levels and buffers, widths around the vector lengths and odd ones, every level kind,
// both builds of the row loops. Every byte of the destinations must agree.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "compute/RowPath.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/EdgeKernels.h"
#include "engines/noise/tests/EdgeKernelsReference.h"
#include "engines/noise/tests/KernelImages.h"

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;

namespace {

// Widths below 7 leave no room for Despeckle's 7-pixel window, so there the two forms have to
// agree on rows made up of borders alone.
constexpr int32_t kWidths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11,
                               15, 16, 17, 31, 32, 33, 63, 64, 65, 100};
constexpr int32_t kHeight = 13;

using Kernel = void (*)(const dm::Args&, int32_t);

struct PathsFixture : ::testing::Test {
    KernelImages k;
    // The seed is fixed and each test gets a new fixture, so a test draws the same sequence on
    // every run with the same standard library. All cases of a test share the generator: one more
    // draw or width changes the data of every case after it.
    std::mt19937 random{20240611u};

    int32_t Uniform(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    }

    // Four-byte buffer, bytes drawn from lo .. hi (zero one time in `zeros`).
    xImage* RandomBytes(int32_t w, int32_t h, int32_t lo, int32_t hi, int32_t zeros) {
        // Uniform includes both ends, so zeros = 4 picks among five values and one byte in five is
        // forced to zero; the others are drawn from lo to hi, which may give further zeros.
        return k.Bytes4(w, h, [&](int32_t, int32_t, int) {
            return Uniform(0, zeros) == 0 ? 0 : Uniform(lo, hi);
        });
    }

    // Runs both kernels over every row on copies of `dst` and compares the copies.
    void Compare(Kernel fast, Kernel reference, dm::Args args, size_t dstIndex, xImage* dst,
                 int32_t rows, const char* what) {
        // The copy is made before either kernel runs, so bytes that a kernel leaves alone still
        // agree, and a kernel that reads its destination starts from the same content. The buffer
        // passed as dst must be the one held in args[dstIndex], or the comparison would look at a
        // picture that the fast kernel never wrote.
        const int32_t w = int32_t(dst->GetWidth()), h = int32_t(dst->GetHeight());
        xImage* other = RandomBytes(w, h, 0, 0, 0);
        for (int32_t y = 0; y < h; ++y) {
            std::memcpy(KernelImages::Px(other, 0, y), KernelImages::Px(dst, 0, y), size_t(4 * w));
        }
        for (int32_t y = 0; y < rows; ++y) {
            fast(args, y);
        }
        // args is a by-value copy, so redirecting the destination does not reach the caller's
        // list. The inputs are shared by both runs.
        args[dstIndex] = KernelImages::Buf(other);
        for (int32_t y = 0; y < rows; ++y) {
            reference(args, y);
        }
        // All h rows are compared, not just those that ran, so a write outside the requested rows
        // shows up too.
        for (int32_t y = 0; y < h; ++y) {
            // A failed ASSERT returns from Compare only; ForEachCase carries on with the next case
            // and still reaches its last line.
            ASSERT_EQ(std::memcmp(KernelImages::Px(dst, 0, y), KernelImages::Px(other, 0, y),
                                  size_t(4 * w)),
                      0)
                << what << ": width " << w << ", row " << y;
        }
    }

    template <class F>
    void ForEachCase(F f) {
        // Each test body runs 2 x 20 x 9 = 360 times: both paths, every width and levels 0 to 8.
        for (const bool wide : {false, true}) {
            qv::filter::generic::EnableWidePath(wide);
            for (const int32_t w : kWidths) {
                for (int32_t level = 0; level <= 8; ++level) {
                    SCOPED_TRACE(::testing::Message()
                                 << "wide " << wide << ", width " << w << ", level " << level);
                    f(w, level);
                }
            }
        }
        // The switch outlives the fixture, so it is left on for the tests that follow, whatever it
        // was before.
        qv::filter::generic::EnableWidePath(true);
    }
};

TEST_F(PathsFixture, GradientCorrectionSameBytes) {
    ForEachCase([&](int32_t w, int32_t level) {
        // One byte in five is forced to zero and the rest spread evenly over 1 to 10, so codes 1
        // to 8 make up 0.8 x 0.8 = 64 % of the bytes.
        xImage* src = RandomBytes(w, kHeight, 1, 10, 4);  // codes 9, 10 count as none
        xImage* dst = RandomBytes(w, kHeight, 0, 255, 0);
        const dm::Args args = {KernelImages::Buf(dst), KernelImages::Buf(src), level, w, kHeight, 1,
                               KernelImages::None()};
        Compare(dm::GradientCorrection, dmref::GradientCorrection, args, 0, dst, kHeight,
                "GradientCorrection");
    });
}

TEST_F(PathsFixture, GetGradientTempBufferSameBytes) {
    ForEachCase([&](int32_t w, int32_t level) {
        xImage* image = k.NoisyLevel(w, kHeight, random);
        xImage* edge = RandomBytes(w, kHeight, 0, 6, 3);  // strengths around the cut at 2
        xImage* grad = RandomBytes(w, kHeight, 0, 255, 0);
        xImage* out = RandomBytes(w, kHeight, 0, 255, 0);
        // Every record is the same here, so the variety between cases comes from the pictures;
        // EdgeDetectorSameBytes draws its table at random.
        const std::vector<dm::TableRecord> table(6 * 23, dm::TableRecord{1, 1, 1, 0});
        const dm::Args args = {KernelImages::Buf(image),
                               KernelImages::ByValue(table),
                               KernelImages::Buf(edge),
                               KernelImages::Buf(grad),
                               KernelImages::Buf(out),
                               level,
                               0,
                               w,
                               kHeight,
                               1,
                               KernelImages::None()};
        Compare(dm::GetGradientTempBuffer, dmref::GetGradientTempBuffer, args, 4, out, kHeight,
                "GetGradientTempBuffer");
    });
}

TEST_F(PathsFixture, EdgeDetectorSameBytes) {
    ForEachCase([&](int32_t w, int32_t level) {
        xImage* image = k.NoisyLevel(w, kHeight, random);
        std::vector<dm::TableRecord> table(6 * 23);
        for (dm::TableRecord& r : table) {
            for (int c = 0; c < 3; ++c) {
                // About one entry in five is zero, so the two forms must agree on zero entries as
                // well. The fourth element of a record is not drawn.
                r[size_t(c)] = Uniform(0, 4) == 0 ? 0 : Uniform(1, 3000);
            }
        }
        xImage* edge = RandomBytes(w, kHeight, 0, 255, 0);
        xImage* edge2 = RandomBytes(w, kHeight, 0, 255, 0);
        // Only level 0 gets a coarser picture, at half size rounded up: width 5 gives 3 and height
        // 13 gives 7. The other levels start from a null pointer.
        xImage* coarser =
            level == 0 ? RandomBytes((w + 1) / 2, (kHeight + 1) / 2, 0, 255, 0) : nullptr;
        const dm::Args args = {KernelImages::Buf(image),
                               KernelImages::None(),
                               KernelImages::ByValue(table),
                               KernelImages::None(),
                               KernelImages::Buf(edge),
                               KernelImages::None(),
                               KernelImages::Buf(coarser),
                               level,
                               1,
                               1,
                               int32_t(level > 0),
                               w,
                               kHeight,
                               1};
        Compare(dm::EdgeDetector, dmref::EdgeDetector, args, 4, edge, kHeight, "EdgeDetector");
        // The first comparison leaves argument 5 empty; this second one fills it. Only edge2 is
        // swapped and compared here, while argument 4 stays the same edge buffer for both kernels.
        dm::Args withCopy = args;
        withCopy[5] = KernelImages::Buf(edge2);
        Compare(dm::EdgeDetector, dmref::EdgeDetector, withCopy, 5, edge2, kHeight,
                "EdgeDetector copy");
    });
}

TEST_F(PathsFixture, DespeckleSameBytes) {
    ForEachCase([&](int32_t w, int32_t level) {
        // Strengths mostly below the thresholds (31 .. 63) with loud specks.
        xImage* src = k.Bytes4(w, kHeight, [&](int32_t, int32_t, int) {
            // One byte in six comes from the full range, so about 12 % of all bytes end up above
            // 70.
            return Uniform(0, 5) == 0 ? Uniform(0, 255) : Uniform(0, 70);
        });
        xImage* dst = RandomBytes(w, kHeight, 0, 255, 0);
        const dm::Args args = {KernelImages::Buf(src),
                               KernelImages::Buf(dst),
                               int32_t(level > 0),
                               level,
                               64,
                               w,
                               kHeight};
        // Rows 0 to 11 are run. Row 12 is compared all the same and has to match because both
        // destinations began equal.
        Compare(dm::Despeckle, dmref::Despeckle, args, 1, dst, kHeight - 1, "Despeckle");
    });
}

}  // namespace
