// The smoothing kernel's eight-lane build against its one-pixel-at-a-time build: random
// levels, direction codes and tables, widths around the lane count and tiny ones, every level
// kind, thresholds from none to beyond what the eight-lane form takes. Every byte of the
// destinations must agree.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "compute/RowPath.h"
#include "compute/YccPixel.h"
#include "engines/noise/DMFilterGlobalData.h"
#include "engines/noise/SmoothEdgesKernel.h"
#include "engines/noise/tests/KernelImages.h"

namespace dm = qv::filter::processor::dm;
using dmtest::KernelImages;
using qv::filter::xImage;

namespace {

// Around multiples of the eight lanes once the five border columns of each side are left
// out, and widths with no inside column at all.
constexpr int32_t kWidths[] = {1, 2, 3, 7, 10, 11, 17, 18, 19, 20, 25, 26, 27, 29, 37, 83};

enum class Values {
    kNoisy,     // flat patches and a step with noise, a few transparent and extreme pixels
    kExtremes,  // every word anywhere in its range, one pixel in four transparent
    kFlat,      // nearly flat: walks run to their ends
};
enum class Codes {
    kRandom,  // 0 .. 8, and codes above 8, which leave a channel as it is
    kOne,     // code 3 everywhere
};

// Entries drawn from 0 .. 3000.
constexpr int32_t kRandomEntries = -1;

struct Case {
    const char* what;
    int32_t entry;  // every table entry, or kRandomEntries
    Values values;
    Codes codes;
    int32_t height;
    int32_t format;
};

constexpr int32_t kYcc = qv::filter::generic::kYccFormat;

const Case kCases[] = {
    {"random thresholds", kRandomEntries, Values::kNoisy, Codes::kRandom, 13, kYcc},
    {"random thresholds, 16-bit RGB", kRandomEntries, Values::kNoisy, Codes::kRandom, 13, 0x909},
    {"zero thresholds", 0, Values::kFlat, Codes::kRandom, 13, kYcc},
    {"small thresholds", 4, Values::kNoisy, Codes::kOne, 13, kYcc},
    {"extreme values", 700, Values::kExtremes, Codes::kRandom, 13, kYcc},
    {"extreme values, 8-bit RGB", 3000, Values::kExtremes, Codes::kRandom, 13, 0x501},
    {"long walks across chunks", 2500, Values::kFlat, Codes::kRandom, 40, kYcc},
    {"largest eight-lane thresholds", 1 << 28, Values::kExtremes, Codes::kRandom, 13, kYcc},
    {"thresholds beyond", (1 << 28) + 1, Values::kFlat, Codes::kOne, 13, kYcc},
    {"largest entries", INT_MAX, Values::kExtremes, Codes::kRandom, 13, kYcc},
    {"negative entries", -9, Values::kFlat, Codes::kRandom, 13, kYcc},
};

struct SmoothPathsFixture : ::testing::Test {
    KernelImages k;
    std::mt19937 random{20261227u};

    int32_t Uniform(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    }

    xImage* Level(int32_t w, int32_t h, Values values) {
        if (values == Values::kNoisy) {
            return k.NoisyLevel(w, h, random);
        }
        const int32_t base = Uniform(0, 43983);
        return k.Level(w, h, [&](int32_t, int32_t) -> std::array<int32_t, 4> {
            if (values == Values::kExtremes) {
                return {Uniform(-65535, 65535), Uniform(-32768, 32767), Uniform(-32768, 32767),
                        Uniform(0, 3) == 0 ? 0 : Uniform(1, 0x7FFF)};
            }
            return {base + Uniform(-3, 3), Uniform(-2, 2), Uniform(-2, 2),
                    Uniform(0, 12) == 0 ? 0 : 0x7FFF};
        });
    }

    xImage* Directions(int32_t w, int32_t h, Codes codes) {
        return k.Bytes4(w, h, [&](int32_t, int32_t, int c) {
            if (codes == Codes::kOne) {
                return 3;
            }
            return c == 3 || Uniform(0, 15) == 0 ? Uniform(9, 255) : Uniform(0, 8);
        });
    }

    std::vector<dm::TableRecord> Table(int32_t entry) {
        std::vector<dm::TableRecord> table(6 * dm::kHalfBins);
        for (dm::TableRecord& r : table) {
            for (int c = 0; c < 3; ++c) {
                r[size_t(c)] = entry == kRandomEntries ? Uniform(0, 3000) : entry;
            }
            r[3] = Uniform(-5, 5);  // not read
        }
        return table;
    }
};

TEST_F(SmoothPathsFixture, BothBuildsGiveTheSameBytes) {
    if (!qv::filter::generic::WidePathAvailable()) {
        GTEST_SKIP() << "the processor has no AVX2";
    }
    for (const Case& c : kCases) {
        for (const int32_t w : kWidths) {
            for (const int32_t level : {0, 1, 2, 5, 6}) {
                SCOPED_TRACE(::testing::Message()
                             << c.what << ", width " << w << ", level " << level);
                xImage* source = Level(w, c.height, c.values);
                xImage* codes = Directions(w, c.height, c.codes);
                const std::vector<dm::TableRecord> table = Table(c.entry);
                xImage* dst[2] = {k.Image(w, c.height, c.format, 0xEE),
                                  k.Image(w, c.height, c.format, 0xEE)};
                for (int wide = 0; wide < 2; ++wide) {
                    qv::filter::generic::EnableWidePath(wide == 1);
                    const dm::Args args = {KernelImages::Buf(source),
                                           KernelImages::Buf(dst[wide]),
                                           KernelImages::ByValue(table),
                                           KernelImages::Buf(codes),
                                           2,
                                           0,
                                           level,
                                           w,
                                           c.height};
                    for (int32_t y = 0; y < c.height; ++y) {
                        dm::SmoothEdges(args, y);
                    }
                }
                qv::filter::generic::EnableWidePath(true);
                const size_t rowBytes = size_t(w) * (dst[0]->GetBitsPerPixel() / 8);
                for (int32_t y = 0; y < c.height; ++y) {
                    ASSERT_EQ(std::memcmp(KernelImages::Px(dst[0], 0, y),
                                          KernelImages::Px(dst[1], 0, y), rowBytes),
                              0)
                        << "row " << y;
                }
            }
        }
    }
}

}  // namespace
