/*
 * Pins the arithmetic between the host's 16-bit samples, where white is 32768, the framework's,
 * where it is 65535, and 8-bit ones, together with the blend through a selection mask.
 */
#include "plugin/HostSamples.h"

#include <gtest/gtest.h>

namespace qv::plugin {
namespace {

struct SampleCase {
    uint16_t host;
    uint16_t framework;  // HostToFrameworkSixteen
    uint8_t eight;       // HostSixteenToEight
};

TEST(HostSamples, HostSixteenBitSamplesReadExactly) {
    // The framework value is twice the host's, held at 65535. The 8-bit value is a 128th, halves
    // rounded up and held at 255: 191 gives 1, 192 gives 2.
    const SampleCase cases[] = {
        {0, 0, 0},           {1, 2, 0},           {63, 126, 0},        {64, 128, 1},
        {127, 254, 1},       {128, 256, 1},       {191, 382, 1},       {192, 384, 2},
        {16384, 32768, 128}, {32704, 65408, 255}, {32767, 65534, 255}, {32768, 65535, 255},
        {40000, 65535, 255},
    };
    for (const SampleCase& c : cases) {
        EXPECT_EQ(HostToFrameworkSixteen(c.host), c.framework) << c.host;
        EXPECT_EQ(HostSixteenToEight(c.host), c.eight) << c.host;
    }
}

TEST(HostSamples, FrameworkWhiteIsHostWhiteAndEveryHostValueComesBack) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 2}, {32768, 16384}, {65534, 32767}, {65535, 32768}};
    for (const auto& [framework, host] : cases) {
        EXPECT_EQ(FrameworkToHostSixteen(framework), host) << framework;
    }
    // Includes 32768, where doubling is cut to 65535 and only rounding up on the way back restores
    // white.
    for (uint32_t host = 0; host <= 32768; ++host) {
        ASSERT_EQ(FrameworkToHostSixteen(HostToFrameworkSixteen(static_cast<uint16_t>(host))),
                  host);
    }
}

TEST(HostSamples, MaskBlendKeepsUnselectedPixelsAndTakesSelectedResults) {
    struct BlendCase {
        uint32_t s, o, m, expected;
    };
    // The expected values are (s x m + o x (255 - m) + 127) / 255, rounded down: 32768 over 0 at
    // 128 gives 4194431 / 255 = 16448.
    const BlendCase cases[] = {
        {200, 10, 0, 10},       {200, 255, 0, 255},     {0, 255, 0, 255},     {200, 10, 255, 200},
        {255, 0, 255, 255},     {1, 0, 255, 1},         {255, 255, 128, 255}, {0, 255, 128, 127},
        {32768, 0, 255, 32768}, {32768, 0, 128, 16448}, {0, 32768, 0, 32768},
    };
    for (const BlendCase& c : cases) {
        EXPECT_EQ(BlendThroughMask(c.s, c.o, c.m), c.expected) << c.s << " " << c.o << " " << c.m;
    }
    for (uint32_t o = 0; o <= 32768; o += 97) {
        ASSERT_EQ(BlendThroughMask(12345, o, 0), o);
    }
}

}  // namespace
}  // namespace qv::plugin
