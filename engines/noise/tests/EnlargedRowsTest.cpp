// Rows enlarged one at a time inside a kernel are the rows of compute's two-stage doubling,
// for even and odd destination sizes, read in any order and by launch after launch.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "compute/ScaleKernels.h"
#include "compute/YccPixel.h"
#include "engines/noise/EnlargedRows.h"
#include "engines/noise/tests/KernelImages.h"

namespace {

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;

// The doubling as the filter stage launches it: stage 1 over source height + 1 rows into a
// scratch of the destination's size, then stage 2.
std::vector<uint16_t> TwoStage(KernelImages& k, qv::filter::xImage* src, int32_t sw, int32_t sh,
                               int32_t dw, int32_t dh) {
    // Different fill bytes let a pixel that a stage left unwritten show up in the result as 0xAB
    // or 0xCD.
    qv::filter::xImage* dst = k.Image(dw, dh, qv::filter::generic::kYccFormat, 0xAB);
    qv::filter::xImage* scratch = k.Image(dw, dh, 16406, 0xCD);
    const std::vector<qv::parallel::KernelArg> one = {KernelImages::Buf(src),
                                                      KernelImages::Buf(dst),
                                                      KernelImages::Buf(scratch),
                                                      0,
                                                      sw,
                                                      sh,
                                                      dw,
                                                      dh};
    const std::vector<qv::parallel::KernelArg> two = {
        KernelImages::Buf(dst), KernelImages::Buf(scratch), 0, sw, sh, dw, dh};
    // All sh + 1 calls of stage 1 finish before stage 2 starts: the second argument list has no
    // source, so stage 2 works from what stage 1 left in the two images.
    for (int32_t a = 0; a <= sh; ++a) {
        qv::filter::generic::ScaleUp2BicubicYCC_Stage1(one, a);
    }
    for (int32_t a = 0; a <= sh; ++a) {
        qv::filter::generic::ScaleUp2BicubicYCC_Stage2(two, a);
    }
    std::vector<uint16_t> rows;
    // The image lies in chunks, so rows are fetched one by one and packed without padding; row y
    // of the result starts at value y x 4 x dw.
    for (int32_t y = 0; y < dh; ++y) {
        const auto* p = reinterpret_cast<const uint16_t*>(dst->GetBuffer()->RowPointer(y));
        rows.insert(rows.end(), p, p + 4 * dw);
    }
    return rows;
}

TEST(EnlargedRows, AreTheRowsOfTheTwoStageDoubling) {
    // Widths are twice the source or one less; heights also go two less, as in 33 -> 64 and 4 ->
    // 6.
    struct Case {
        int32_t sw, sh, dw, dh;
    } const cases[] = {{9, 7, 18, 14}, {9, 7, 17, 13},   {9, 7, 18, 13},   {4, 3, 7, 6},
                       {2, 2, 4, 4},   {40, 33, 79, 66}, {48, 33, 96, 64}, {5, 4, 9, 6}};
    std::mt19937 random(5);
    // Counts on through all cases and orders, from 101 to 124, so no launch number comes twice.
    int32_t launch = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        KernelImages k;
        qv::filter::xImage* src = k.Level(c.sw, c.sh, [&](int32_t, int32_t) {
            // Casting before the subtraction keeps the results signed: Y runs from -200 to 43799.
            // The braces fix the order of the four draws, so the seed gives the same picture each
            // run.
            return std::array<int32_t, 4>{
                int32_t(random() % 44000) - 200, int32_t(random() % 40000) - 20000,
                int32_t(random() % 40000) - 20000, int32_t(random() % 32768)};
        });
        const std::vector<uint16_t> want = TwoStage(k, src, c.sw, c.sh, c.dw, c.dh);
        // Top to bottom, then bottom to top in a second launch, then every third row.
        for (const int order : {0, 1, 2}) {
            dm::EnlargedRows rows;
            ++launch;
            for (int32_t i = 0; i < c.dh; ++i) {
                // With dh = 14, order 2 reads 0, 3, 6, 9, 12, 1, 4 and so on through all rows;
                // with dh = 6 it reads rows 0 and 3 three times.
                const int32_t y = order == 0 ? i : order == 1 ? c.dh - 1 - i : (3 * i) % c.dh;
                const uint16_t* got = rows.Row(src->GetBuffer(), c.sw, c.sh, c.dw, c.dh, y, launch);
                ASSERT_NE(got, nullptr) << y;
                // The index counts 16-bit values, the length bytes: for dw = 17, row 2 starts at
                // value 136 and spans 136 bytes.
                EXPECT_EQ(std::memcmp(got, &want[size_t(y) * 4 * c.dw], 8 * size_t(c.dw)), 0)
                    << "row " << y << " order " << order;
            }
        }
    }
}

TEST(EnlargedRows, RefusesSizesThatAreNoDoublingAndRowsOutside) {
    KernelImages k;
    qv::filter::xImage* src = k.Level(5, 4, [](int32_t, int32_t) {
        return std::array<int32_t, 4>{1000, 0, 0, 0x7FFF};
    });
    dm::EnlargedRows rows;
    EXPECT_EQ(rows.Row(src->GetBuffer(), 5, 4, 11, 8, 0, 1), nullptr);  // 11 > 2 x 5
    EXPECT_EQ(rows.Row(src->GetBuffer(), 5, 4, 10, 9, 0, 1), nullptr);  // 9 > 2 x 4
    EXPECT_EQ(rows.Row(src->GetBuffer(), 5, 4, 10, 8, 8, 1), nullptr);
    EXPECT_EQ(rows.Row(nullptr, 5, 4, 10, 8, 0, 1), nullptr);
    // Row 7 is the last of 8, and the four refusals before it must leave the object usable.
    EXPECT_NE(rows.Row(src->GetBuffer(), 5, 4, 10, 8, 7, 1), nullptr);
}

}  // namespace
