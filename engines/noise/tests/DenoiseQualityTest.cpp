// The engine on a real photo with added Gaussian noise: the result is closer to the clean
// photo than the noisy input, and edges keep their strength. With QV_NOISE_DUMP set to a
// folder the clean, noisy and denoised pictures are written there as PNG files to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/noise/tests/DMRunFixture.h"
#include "platform/imagefile/ImageFile.h"

namespace {

#ifndef QV_TESTDATA_DIR
#define QV_TESTDATA_DIR "../shared/testdata"
#endif

struct Rgb8 {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // R, G, B
};

bool LoadPhoto(Rgb8& photo) {
    qv::platform::DecodedImage decoded;
    const std::string path = std::string(QV_TESTDATA_DIR) + "/astronaut.png";
    if (!std::filesystem::exists(path) || !qv::platform::DecodeImageFile(path, decoded).ok() ||
        decoded.bitsPerChannel != 8 || decoded.channels < 3) {
        return false;
    }
    photo.width = decoded.width;
    photo.height = decoded.height;
    for (uint32_t y = 0; y < decoded.height; ++y) {
        for (uint32_t x = 0; x < decoded.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                photo.pixels.push_back(
                    decoded.pixels[y * decoded.rowBytes + x * decoded.channels + c]);
            }
        }
    }
    return true;
}

Rgb8 Noisy(const Rgb8& clean, double sigma, uint64_t seed) {
    Rgb8 out = clean;
    uint64_t state = seed;
    const auto uniform = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double((state >> 11) & ((1ull << 53) - 1)) + 0.5) / double(1ull << 53);
    };
    for (uint8_t& v : out.pixels) {
        const double g =
            std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        v = uint8_t(std::clamp(std::lround(v + sigma * g), 0l, 255l));
    }
    return out;
}

double Psnr(const Rgb8& a, const Rgb8& b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - b.pixels[i];
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / a.pixels.size()));
}

// Luma gradient magnitude (central differences) at x, y.
double Gradient(const Rgb8& p, uint32_t x, uint32_t y) {
    const auto luma = [&](uint32_t xx, uint32_t yy) {
        const uint8_t* q = &p.pixels[(size_t(yy) * p.width + xx) * 3];
        return 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
    };
    const double gx = luma(x + 1, y) - luma(x - 1, y);
    const double gy = luma(x, y + 1) - luma(x, y - 1);
    return std::sqrt(gx * gx + gy * gy);
}

// The mean gradient of `p` over the pixels where the clean photo has a strong edge.
double EdgeEnergy(const Rgb8& clean, const Rgb8& p) {
    double sum = 0;
    int n = 0;
    for (uint32_t y = 1; y + 1 < clean.height; ++y) {
        for (uint32_t x = 1; x + 1 < clean.width; ++x) {
            if (Gradient(clean, x, y) > 60) {
                sum += Gradient(p, x, y);
                ++n;
            }
        }
    }
    return sum / std::max(n, 1);
}

uint64_t Hash(const Rgb8& p) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t v : p.pixels) {
        h = (h ^ v) * 1099511628211ull;
    }
    return h;
}

void Dump(const Rgb8& p, const std::string& name) {
    const char* folder = std::getenv("QV_NOISE_DUMP");
    if (folder == nullptr) {
        return;
    }
    qv::platform::ImageRows rows;
    rows.width = p.width;
    rows.height = p.height;
    rows.channels = 3;
    rows.bitsPerChannel = 8;
    rows.rowBytes = p.width * 3;
    rows.pixels = p.pixels.data();
    qv::platform::EncodeImageFile(std::string(folder) + "/" + name + ".png", rows);
}

class DenoiseQualityTest : public dmtest::DMRunFixture {};

TEST_F(DenoiseQualityTest, NoisyPhotoComesOutCleanerWithEdgesKept) {
    Rgb8 clean;
    if (!LoadPhoto(clean)) {
        GTEST_SKIP() << "no test photo";
    }
    Dump(clean, "clean");
    struct Case {
        double sigma;
        double minGain;   // dB of PSNR gained at least
        uint64_t golden;  // FNV-1a of the result, pinned after the pictures were looked at
    } const cases[] = {{10, 3.0, 0x7817d5b1bc3656f6ull}, {20, 5.0, 0xb3da292f3b5d08d2ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sigma);
        const Rgb8 noisy = Noisy(clean, c.sigma, 77);
        qv::filter::xImage* image = NewSource(
            int32_t(noisy.width), int32_t(noisy.height), 0x502, [&](int32_t x, int32_t y) {
                const uint8_t* q = &noisy.pixels[(size_t(y) * noisy.width + x) * 3];
                return dmtest::Rgb16{q[0] << 8, q[1] << 8, q[2] << 8};
            });
        DMFilterObject* handle = NewEngine(image);
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(DMFilterRunSync(handle, {}));
        Rgb8 result = noisy;
        for (uint32_t y = 0; y < noisy.height; ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(int32_t(y));
            std::copy(row, row + noisy.width * 3,
                      result.pixels.begin() + size_t(y) * noisy.width * 3);
        }
        const std::string tag = std::to_string(int(c.sigma));
        Dump(noisy, "noisy" + tag);
        Dump(result, "denoised" + tag);
        const double before = Psnr(clean, noisy);
        const double after = Psnr(clean, result);
        const double edgesClean = EdgeEnergy(clean, clean);
        const double edgesAfter = EdgeEnergy(clean, result);
        RecordProperty("psnr_in_" + tag, std::to_string(before));
        RecordProperty("psnr_out_" + tag, std::to_string(after));
        std::printf("sigma %g: PSNR %.2f -> %.2f dB, edge gradient %.1f (clean %.1f, noisy %.1f)\n",
                    c.sigma, before, after, edgesAfter, edgesClean, EdgeEnergy(clean, noisy));
        // Measured: sigma 10 28.6 -> 32.7 dB, sigma 20 22.7 -> 30.3 dB; edge gradient 86 % and
        // 82 % of the clean photo's.
        EXPECT_GT(after, before + c.minGain);
        EXPECT_GT(edgesAfter, 0.75 * edgesClean);
        EXPECT_EQ(Hash(result), c.golden);
    }
}

}  // namespace
