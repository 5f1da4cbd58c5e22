#include "products/portrait/HslColor.h"

#include <gtest/gtest.h>

namespace {

TEST(HslColor, WordsBecomeRedGreenBlue) {
    struct Case {
        int32_t h, s, l;
        ColorWord colour;
    };
    const Case cases[] = {
        // 'vlSh' 100, 'vlSs' 50, 'vlSt' 70 as words: red 200, green 137, blue 113.
        {3072, 28672, 40140, 0x7189C8},
        {60927, 28672, 40140, 0x9671C8},  // 'vlSh' 0: (200, 113, 150)
        {10752, 28672, 40140, 0x71C6C8},  // 'vlSh' 200: (200, 198, 113)
        // No saturation: the grey of the lightness whatever the hue.
        {20000, 0, 40140, 0x9C9C9C},
        {0, 0, 0, 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HslToColorWord(c.h, c.s, c.l), c.colour) << std::hex << c.colour;
}

}  // namespace
