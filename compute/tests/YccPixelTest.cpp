/*
 * Feeds four-word packed pixels to UnpackPackedPixel and compares luma, chroma and alpha, with one
 * table entry for each sign or wrap case.
 */
#include "compute/YccPixel.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qv::filter::generic {
namespace {

TEST(UnpackPackedPixel, SignedLumaSignExtendedChromaAndTwiceTheAlpha) {
    struct Case {
        uint16_t words[4];
        UnpackedPixel expected;
        const char* how;
    };
    // Word 1 carries both the luma sign and alpha: 0xFFFF negates luma 1000 through bit 15, and
    // doubled it is 0x1FFFE, of which 16 bits keep 0xFFFE. Words 2 and 3 are signed, so 0xFFEC
    // reads as -20.
    const Case cases[] = {
        {{1000, 0x7FFF, 20, 0xFFEC}, {1000, 20, -20, 0xFFFE}, "opaque: alpha 32767 x 2"},
        {{1000, 0xFFFF, 0x8000, 0x7FFF},
         {-1000, -32768, 32767, 0xFFFE},
         "sign bit set: luma negated; bit 15 drops out of the doubled alpha"},
        {{0xFFFF, 0x0001, 0, 0}, {65535, 0, 0, 2}, "word 0 read unsigned"},
        {{0, 0x8000, 1, 0xFFFF}, {0, 1, -1, 0}, "zero luma with the sign bit stays 0"},
        {{5, 0x4000, 0, 0}, {5, 0, 0, 0x8000}, "alpha 16384 doubles to 32768"},
    };
    for (const Case& c : cases) {
        const UnpackedPixel p = UnpackPackedPixel(c.words);
        EXPECT_EQ(p.y, c.expected.y) << c.how;
        EXPECT_EQ(p.cr, c.expected.cr) << c.how;
        EXPECT_EQ(p.cb, c.expected.cb) << c.how;
        EXPECT_EQ(p.alpha, c.expected.alpha) << c.how;
    }
}

}  // namespace
}  // namespace qv::filter::generic
