// Despeckle against a slow, obvious reading of its rule: every 7 x 7 window around each
// column, its ring examined pixel by pixel, each change a minimum taken in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engines/noise/EdgeKernels.h"
#include "engines/noise/KernelArgs.h"
#include "engines/noise/tests/KernelImages.h"

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;

namespace {

// bytes[(y * w + x) * 4 + c]; returns the destination row y.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& bytes, int w, int h, int level, int y) {
    // The fourth byte of each pixel is skipped here but still copied, since the stride is 4 bytes
    // a pixel with no row padding.
    const auto at = [&](int x, int r, int c) { return bytes[size_t((r * w + x) * 4 + c)]; };
    // The result starts as the source row, so columns and bytes that no window changes are
    // expected to come through as plain copies.
    std::vector<uint8_t> dst(bytes.begin() + y * w * 4, bytes.begin() + (y + 1) * w * 4);
    // The threshold comes from the engine's own function, so this test checks how it is applied,
    // not its value.
    const int t = dm::DespeckleThreshold(level);
    const int channels = level == 0 ? 1 : 3;
    // A window needs three columns on either side, so a picture 6 wide has no centre column and
    // one 7 wide has only x = 3.
    for (int x = 3; x <= w - 4; ++x) {
        // The window slides vertically so that row y stays strictly inside its ring: k = -2 spans
        // y - 1 to y + 5, k = 2 spans y - 5 to y + 1.
        for (int k = -2; k <= 2; ++k) {
            const int top = y - 3 - k, bottom = y + 3 - k;
            // A window that leaves the picture is dropped, not clamped, so rows near the top and
            // bottom are judged by fewer windows.
            if (top < 0 || bottom >= h) {
                continue;
            }
            bool loud[3] = {false, false, false};
            for (int r = top; r <= bottom; ++r) {
                for (int cx = x - 3; cx <= x + 3; ++cx) {
                    if (r != top && r != bottom && cx != x - 3 && cx != x + 3) {
                        continue;
                    }
                    for (int c = 0; c < channels; ++c) {
                        loud[c] = loud[c] || at(cx, r, c) > t;
                    }
                }
            }
            if (level == 0) {
                if (!loud[0]) {
                    for (int px = x - 2; px <= x + 2; ++px) {
                        // Halving reads the source, not dst, so overlapping windows do not add up:
                        // 200 becomes 100 however many quiet rings cover it.
                        dst[size_t(4 * px)] =
                            std::min<uint8_t>(dst[size_t(4 * px)], at(px, y, 0) >> 1);
                    }
                }
                continue;
            }
            // With all three loud every factor would be 4, which changes nothing, so leaving early
            // gives the same result.
            if (loud[0] && loud[1] && loud[2]) {
                continue;
            }
            for (int px = x - 2; px <= x + 2; ++px) {
                for (int c = 0; c < 3; ++c) {
                    // The factor counts quarters: a source value of 100 stays 100 in a loud
                    // channel, and in a quiet one drops to 50 for channel 0 or 25 for the other
                    // two.
                    const int f = loud[c] ? 4 : (c == 0 ? 2 : 1);
                    uint8_t& d = dst[size_t(4 * px + c)];
                    d = uint8_t(std::min<int>(d, (at(px, y, c) * f) >> 2));
                }
            }
        }
    }
    return dst;
}

TEST(DespeckleReference, RandomBuffersOfManyShapes) {
    KernelImages k;
    uint32_t state = 99;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    const int shapes[][2] = {{7, 9}, {8, 12}, {13, 17}, {40, 11}, {33, 40}, {6, 10}};
    for (const auto& shape : shapes) {
        const int w = shape[0], h = shape[1];
        for (int level : {0, 1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " level " << level);
            // Mostly quiet values with loud specks, so that rings of every kind occur.
            std::vector<uint8_t> bytes(size_t(w * h * 4));
            for (uint8_t& b : bytes) {
                const uint32_t r = next();
                b = uint8_t(r < 200 ? r % 40 : r);
            }
            qv::filter::xImage* src = k.Bytes4(w, h, [&](int32_t x, int32_t y, int c) {
                return bytes[size_t((y * w + x) * 4 + c)];
            });
            qv::filter::xImage* dst = k.Image(w, h, 0x412, 0xEE);
            const dm::Args args = {KernelImages::Buf(src),
                                   KernelImages::Buf(dst),
                                   int32_t(level > 0),
                                   level,
                                   64,
                                   w,
                                   h};
            // On rows 0 and h - 1 no window fits, so the loop covers just the rows that a window
            // can reach.
            for (int y = 1; y <= h - 2; ++y) {
                dm::Despeckle(args, y);
                const std::vector<uint8_t> want = Reference(bytes, w, h, level, y);
                const uint8_t* got = KernelImages::Px(dst, 0, y);
                ASSERT_EQ(std::vector<uint8_t>(got, got + 4 * w), want) << "row " << y;
            }
        }
    }
}

}  // namespace
