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
#include "engines/noise/tests/PhotoQuality.h"
#include "platform/imagefile/ImageFile.h"

namespace {

#ifndef QV_TESTDATA_DIR
#define QV_TESTDATA_DIR "../shared/testdata"
#endif

using dmtest::Rgb8;

bool LoadPhoto(Rgb8& photo) {
    return dmtest::LoadRgb8(std::string(QV_TESTDATA_DIR) + "/astronaut.png", photo);
}

using dmtest::Noisy;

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

class DenoiseQualityTest : public dmtest::DMRunFixture {
protected:
    qv::filter::xImage* NewPhotoSource(const Rgb8& photo) {
        return NewSource(int32_t(photo.width), int32_t(photo.height), 0x502,
                         [&](int32_t x, int32_t y) {
                             const uint8_t* q = &photo.pixels[(size_t(y) * photo.width + x) * 3];
                             return dmtest::Rgb16{q[0] << 8, q[1] << 8, q[2] << 8};
                         });
    }
    static Rgb8 ReadBack(const qv::filter::xImage* image, const Rgb8& like) {
        Rgb8 result = like;
        for (uint32_t y = 0; y < like.height; ++y) {
            const uint8_t* row = image->GetBuffer()->RowPointer(int32_t(y));
            std::copy(row, row + like.width * 3,
                      result.pixels.begin() + size_t(y) * like.width * 3);
        }
        return result;
    }
};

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
    } const cases[] = {{10, 3.0, 0xbe568b4a6a7acb75ull}, {20, 5.0, 0x2565555feaf4d127ull}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sigma);
        const Rgb8 noisy = Noisy(clean, c.sigma, 77);
        qv::filter::xImage* image = NewPhotoSource(noisy);
        DMFilterObject* handle = NewEngine(image);
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(DMFilterRunSync(handle, {}));
        const Rgb8 result = ReadBack(image, noisy);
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
        // Measured: sigma 10 28.6 -> 32.6 dB, sigma 20 22.7 -> 30.2 dB; edge gradient 86 % and
        // 82 % of the clean photo's.
        EXPECT_GT(after, before + c.minGain);
        EXPECT_GT(edgesAfter, 0.75 * edgesClean);
        EXPECT_EQ(Hash(result), c.golden);
    }
}

// The noise product's presets at sigma 10: the chroma keeps its spread and the coarse scales
// their tone wherever a preset asks for no tone change (exposure brightens, contrast lifts
// local contrast at the coarse levels); "Default" beats the noisy input in PSNR and SSIM.
// Each result's bytes are pinned too: between them the presets take the sharpening,
// local contrast, exposure and tone curve paths of every level.
TEST_F(DenoiseQualityTest, PresetsKeepColourAndToneAtCoarseScales) {
    namespace dm = qv::filter::processor::dm;
    Rgb8 clean;
    if (!LoadPhoto(clean)) {
        GTEST_SKIP() << "no test photo";
    }
    const Rgb8 noisy = Noisy(clean, 10, 77);
    const dmtest::Quality in = dmtest::Measure(clean, noisy);
    // FNV-1a of each preset's result, in the order of the presets.
    constexpr uint64_t kGolden[dmtest::kPresets.size()] = {
        0x778bc0fb12eb31b0ull, 0xfd15df270f542b9cull, 0x690f0676ca963138ull, 0x9dcfb11bb3b450b9ull,
        0xd17e568cac8e5036ull, 0x5ebc5777ee499d85ull, 0x4731468ac73d1a98ull};
    for (size_t i = 0; i < dmtest::kPresets.size(); ++i) {
        const dmtest::Preset& preset = dmtest::kPresets[i];
        SCOPED_TRACE(preset.name);
        qv::filter::xImage* image = NewPhotoSource(noisy);
        DMFilterObject* handle = NewEngine(image);
        ASSERT_NE(handle, nullptr);
        for (int32_t id = 0; id < dm::kDMParameterCount; ++id) {
            ASSERT_TRUE(DMFilterSetParameter(handle, id, preset.values[size_t(id)]));
        }
        ASSERT_TRUE(DMFilterRunSync(handle, {}));
        const Rgb8 result = ReadBack(image, noisy);
        const dmtest::Quality out = dmtest::Measure(clean, result);
        const bool toneChange =
            preset.values[dm::kExposure] > 0 || preset.values[dm::kContrast] > 0;
        if (preset.values[dm::kExposure] == 0) {
            EXPECT_GE(out.chromaSpread, 0.97);
        }
        if (!toneChange) {
            EXPECT_GE(out.lowPassPsnr, 42.0);
        }
        if (std::string(preset.name) == "Default") {
            EXPECT_GT(out.psnr, in.psnr + 3);
            EXPECT_GT(out.ssim, in.ssim + 0.05);
        }
        EXPECT_EQ(Hash(result), kGolden[i]) << std::hex << Hash(result);
    }
}

}  // namespace
