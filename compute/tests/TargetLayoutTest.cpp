/*
 * Runs VisitTargetLayout with probe writers that report their template arguments and pointers
 * instead of writing pixels, so a table can state which writer each format code gets. The callback
 * stores what Describe answers in a Shape, and the test compares it field by field. A second test
 * covers codes that get no writer.
 */
#include "compute/TargetLayout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qv::filter::generic {
namespace {

// What writer a format code got: its sample size, channel offsets and where it writes.
struct Shape {
    int sampleBytes = 0;
    int channels = 0;  // per interleaved pixel; 0 for planar layouts and the container
    // -9 marks an offset the writer does not have at all; -1 is left free for interleaved writers
    // without a fourth channel.
    int r = -9, g = -9, b = -9, x = -9;
    bool planar = false;
    bool four = false;
    bool ycc = false;
    const void* first = nullptr;   // row start (interleaved, container) or red plane
    const void* fourth = nullptr;  // planar: the fourth plane
};

// Takes the place of the pixel writers as the template argument of VisitTargetLayout, so the
// nested names and their template parameters must match what that function instantiates.
struct ProbeWriters {
    template <typename T, int N, int R, int G, int B, int X>
    struct Interleaved {
        T* p;
        Shape Describe() const {
            // The values follow the field order of Shape; a field added in the middle there shifts
            // every Describe here.
            return {sizeof(T), N, R, G, B, X, false, false, false, p, nullptr};
        }
    };
    template <typename T, bool Four>
    struct Planar {
        T* r;
        T* g;
        T* b;
        T* z;
        Shape Describe() const {
            // Compared in bytes, because T may be uint16_t: planes 100 bytes apart are only 50
            // elements apart. The test passes 100 as row bytes, so each plane lies one row length
            // after the one before.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(g) - reinterpret_cast<const uint8_t*>(r),
                      100);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(b) - reinterpret_cast<const uint8_t*>(r),
                      200);
            return {sizeof(T), 0, -9, -9, -9, -9, true, Four, false, r, z};
        }
    };
    struct Ycc {
        uint16_t* p;
        Shape Describe() const { return {2, 0, -9, -9, -9, -9, false, false, true, p, nullptr}; }
    };
};

TEST(VisitTargetLayout, EachCodeBuildsItsWriterOverTheRow) {
    // Room for four planes of 100 bytes, aligned so that it can also be viewed as 16-bit samples.
    alignas(8) uint8_t row[400] = {};
    struct Case {
        int32_t format;
        int sampleBytes, channels, r, g, b, x;
        bool planar, four, ycc;
    };
    // Planar codes carry bit 0x200 and four-channel codes bit 0x1000, apart from kYccFormat, which
    // is listed by name. The four column is true for planar writers only; interleaved ones show it
    // as channels 4. Example: 0x1504 has x at offset 0 and r, g, b at 1, 2, 3.
    const Case cases[] = {
        {0x501, 1, 3, 2, 1, 0, -1, false, false, false},
        {0x502, 1, 3, 0, 1, 2, -1, false, false, false},
        {0x603, 1, 0, -9, -9, -9, -9, true, false, false},
        {0x909, 2, 3, 2, 1, 0, -1, false, false, false},
        {0x90a, 2, 3, 0, 1, 2, -1, false, false, false},
        {0xa0b, 2, 0, -9, -9, -9, -9, true, false, false},
        {0x1504, 1, 4, 1, 2, 3, 0, false, false, false},
        {0x1505, 1, 4, 0, 1, 2, 3, false, false, false},
        {0x1506, 1, 4, 3, 2, 1, 0, false, false, false},
        {0x1507, 1, 4, 2, 1, 0, 3, false, false, false},
        {0x1608, 1, 0, -9, -9, -9, -9, true, true, false},
        {0x190c, 2, 4, 1, 2, 3, 0, false, false, false},
        {0x190d, 2, 4, 0, 1, 2, 3, false, false, false},
        {0x190e, 2, 4, 3, 2, 1, 0, false, false, false},
        {0x190f, 2, 4, 2, 1, 0, 3, false, false, false},
        {0x1a10, 2, 0, -9, -9, -9, -9, true, true, false},
        {kYccFormat, 2, 0, -9, -9, -9, -9, false, false, true},
    };
    for (const Case& c : cases) {
        Shape got;
        int calls = 0;
        EXPECT_TRUE(VisitTargetLayout<ProbeWriters>(c.format, row, 100,
                                                    [&](const auto& w) {
                                                        got = w.Describe();
                                                        ++calls;
                                                    }))
            << std::hex << c.format;
        // Without the count, a callback that ran twice would go unnoticed.
        EXPECT_EQ(calls, 1) << std::hex << c.format;
        EXPECT_EQ(got.sampleBytes, c.sampleBytes) << std::hex << c.format;
        EXPECT_EQ(got.channels, c.channels) << std::hex << c.format;
        EXPECT_EQ(got.r, c.r) << std::hex << c.format;
        EXPECT_EQ(got.g, c.g) << std::hex << c.format;
        EXPECT_EQ(got.b, c.b) << std::hex << c.format;
        EXPECT_EQ(got.x, c.x) << std::hex << c.format;
        EXPECT_EQ(got.planar, c.planar) << std::hex << c.format;
        EXPECT_EQ(got.four, c.four) << std::hex << c.format;
        EXPECT_EQ(got.ycc, c.ycc) << std::hex << c.format;
        EXPECT_EQ(got.first, row) << std::hex << c.format;
        // The fourth plane starts at 3 x 100 bytes; a three-plane writer must get null there.
        EXPECT_EQ(got.fourth, c.four ? row + 300 : nullptr) << std::hex << c.format;
    }
}

TEST(VisitTargetLayout, GreyAndUnknownCodesCallNothing) {
    uint8_t row[16] = {};
    // -1 is also the format a buffer reports until SetRowLayout is called.
    for (const int32_t format : {0x413, 0x814, 0x818, 0, 0x1234, -1}) {
        int calls = 0;
        EXPECT_FALSE(VisitTargetLayout<ProbeWriters>(format, row, 4, [&](const auto&) { ++calls; }))
            << std::hex << format;
        EXPECT_EQ(calls, 0) << std::hex << format;
    }
}

}  // namespace
}  // namespace qv::filter::generic
