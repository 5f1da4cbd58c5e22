// What a run must not change: with no strength and no exposure the result is the source
// byte for byte in every layout and depth (alpha included), and at any setting no channel
// comes out brighter or darker on average than it went in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "compute/PixelFormat.h"
#include "engines/noise/DMParameterTable.h"
#include "engines/noise/tests/DMRunFixture.h"

namespace {

namespace dm = qv::filter::processor::dm;

class FidelityTest : public dmtest::DMRunFixture {
protected:
    // Runs an engine over image with the values given by id (the rest at their defaults).
    void RunWith(qv::filter::xImage* image, const std::vector<std::pair<int32_t, int32_t>>& values,
                 bool twice = false) {
        DMFilterObject* handle = NewEngine(image);
        ASSERT_NE(handle, nullptr);
        for (const auto& [id, value] : values) {
            ASSERT_TRUE(DMFilterSetParameter(handle, id, value));
        }
        ASSERT_TRUE(DMFilterRunSync(handle, {}));
        if (twice) {
            ASSERT_TRUE(DMFilterRunSync(handle, {}));
        }
    }

    // The mean of each channel, R, G, B, in 8-bit levels.
    static std::array<double, 3> Means(const qv::filter::xImage* image) {
        const int32_t format = image->GetFormat();
        const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(format);
        const dmtest::Order order = dmtest::OrderOf(format);
        const int positions[3] = {order.r, order.g, order.b};
        std::array<double, 3> sum{};
        for (int32_t y = 0; y < int32_t(image->GetHeight()); ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(y);
            for (int32_t x = 0; x < int32_t(image->GetWidth()); ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int64_t offset =
                        (int64_t(x) * info.channels + positions[c]) * info.bytesPerChannel;
                    sum[size_t(c)] += info.bytesPerChannel == 2
                                          ? *reinterpret_cast<const uint16_t*>(row + offset) / 257.0
                                          : row[offset];
                }
            }
        }
        for (double& s : sum) {
            s /= double(image->GetWidth() * image->GetHeight());
        }
        return sum;
    }
};

constexpr int32_t kAllLayouts[] = {0x501,  0x502,  0x603,  0x909,  0x90a,  0xa0b,  0x1504, 0x1505,
                                   0x1506, 0x1507, 0x1608, 0x190c, 0x190d, 0x190e, 0x190f, 0x1a10};

// No luma strength, no chroma strength (ids 2, 3 and 9 at 0), everything else at its default.
const std::vector<std::pair<int32_t, int32_t>> kNeutral = {
    {dm::kLuminanceReduction, 0}, {dm::kColorReduction, 0}, {dm::kHighFreqReduction, 0}};

TEST_F(FidelityTest, NeutralRunGivesTheSourceBackInEveryLayout) {
    for (const int32_t format : kAllLayouts) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        // Noise on every channel, so that every 8-bit value and many 16-bit ones occur.
        qv::filter::xImage* image = NewSource(96, 64, format, NoisyPicture(6000, 11));
        const std::vector<uint8_t> before = Bytes(image);
        // Twice: the second run starts from an output the first one wrote.
        RunWith(image, kNeutral, true);
        EXPECT_TRUE(Bytes(image) == before);
    }
}

TEST_F(FidelityTest, NeutralRunAfterAFilteringRunRestoresTheSource) {
    for (const int32_t format : {0x502, 0x90a, 0x190d}) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        qv::filter::xImage* image = NewSource(96, 64, format, NoisyPicture(3000, 5));
        const std::vector<uint8_t> before = Bytes(image);
        DMFilterObject* handle = NewEngine(image);
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(DMFilterRunSync(handle, {}));  // the defaults change pixels
        EXPECT_FALSE(Bytes(image) == before);
        for (const auto& [id, value] : kNeutral) {
            ASSERT_TRUE(DMFilterSetParameter(handle, id, value));
        }
        ASSERT_TRUE(DMFilterRunSync(handle, {}));
        EXPECT_TRUE(Bytes(image) == before);
    }
}

// Red rising to the right, blue falling downwards, green flat: no edges and no noise.
dmtest::Rgb16 SoftGradients(int32_t x, int32_t y) {
    return {20000 + 40 * x, 30000, 50000 - 30 * y};
}

// A noiseless picture of soft gradients keeps every channel's mean: the working-colour
// round trip rounds to nearest, so no channel loses half a level on the way out (8-bit
// channels drifted by 0.3 to 1.0 levels when the conversion truncated).
TEST_F(FidelityTest, NoChannelDriftsAtAnySetting) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> values;
    } const cases[] = {
        {"neutral", kNeutral},
        {"defaults", {}},
        {"half strengths", {{dm::kLuminanceReduction, 64}, {dm::kColorReduction, 64}}},
        {"detail and sharpening", {{dm::kLuminanceDetailProtection, 64}, {dm::kSharpening, 40}}},
        {"contrast", {{dm::kContrast, 40}}},
        {"noise gains", {{dm::kLuminanceAdjustment, 60}, {dm::kColorAdjustment, 60}}},
    };
    for (const int32_t format : {0x502, 0x90a}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << format << " " << c.name);
            qv::filter::xImage* image = NewSource(160, 128, format, SoftGradients);
            const std::array<double, 3> before = Means(image);
            RunWith(image, c.values);
            const std::array<double, 3> after = Means(image);
            for (size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(after[k], before[k], 0.15) << "channel " << k;
            }
        }
    }
}

}  // namespace
