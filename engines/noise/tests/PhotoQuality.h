#pragma once
// Measuring the noise engine on real photos: test photos as 8-bit R, G, B, Gaussian noise
// from a fixed generator, and the figures a result is judged by against the clean photo -
// PSNR, SSIM of the luma, PSNR of both pictures blurred (the coarse scales, where tone and
// colour drift shows) and the chroma spread of the blurred result beside the clean one's.
// The engine values of the noise product's seven built-in presets are here too, so that
// the quality test and the quality benchmark judge the same settings.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engines/noise/DMParameterTable.h"
#include "platform/imagefile/ImageFile.h"

namespace dmtest {

struct Rgb8 {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // R, G, B
};

// An 8-bit grey, RGB or RGBA photo as R, G, B; false when it cannot be read.
inline bool LoadRgb8(const std::string& path, Rgb8& photo) {
    qv::platform::DecodedImage decoded;
    if (!std::filesystem::exists(path) || !qv::platform::DecodeImageFile(path, decoded).ok() ||
        decoded.bitsPerChannel != 8 || decoded.channels == 2) {
        return false;
    }
    photo.width = decoded.width;
    photo.height = decoded.height;
    photo.pixels.clear();
    for (uint32_t y = 0; y < decoded.height; ++y) {
        for (uint32_t x = 0; x < decoded.width; ++x) {
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t k = decoded.channels >= 3 ? c : 0;
                photo.pixels.push_back(
                    decoded.pixels[y * decoded.rowBytes + x * decoded.channels + k]);
            }
        }
    }
    return true;
}

// Bilinear resampling to width x height (corner samples kept), rounded to 8 bits.
inline Rgb8 Resized(const Rgb8& in, uint32_t width, uint32_t height) {
    Rgb8 out{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
    for (uint32_t y = 0; y < height; ++y) {
        const double sy = double(y) * (in.height - 1) / std::max(height - 1, 1u);
        const uint32_t y0 = uint32_t(sy), y1 = std::min(y0 + 1, in.height - 1);
        const double fy = sy - y0;
        for (uint32_t x = 0; x < width; ++x) {
            const double sx = double(x) * (in.width - 1) / std::max(width - 1, 1u);
            const uint32_t x0 = uint32_t(sx), x1 = std::min(x0 + 1, in.width - 1);
            const double fx = sx - x0;
            for (size_t c = 0; c < 3; ++c) {
                const auto at = [&](uint32_t xx, uint32_t yy) {
                    return double(in.pixels[(size_t(yy) * in.width + xx) * 3 + c]);
                };
                const double v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                                 (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
                out.pixels[(size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(v));
            }
        }
    }
    return out;
}

// Gaussian noise of sigma (8-bit levels) on every sample, rounded and limited to 0 .. 255,
// from a 64-bit linear congruential generator and the Box-Muller transform.
inline Rgb8 Noisy(const Rgb8& clean, double sigma, uint64_t seed) {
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

// One float plane per channel (or one of luma), row after row.
struct Planes {
    uint32_t width = 0, height = 0;
    std::vector<std::vector<double>> channel;
};

inline Planes ToPlanes(const Rgb8& p) {
    Planes out{p.width, p.height, std::vector<std::vector<double>>(3)};
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        out.channel[i % 3].push_back(p.pixels[i]);
    }
    return out;
}

inline std::vector<double> Luma(const Planes& p) {
    std::vector<double> y(p.channel[0].size());
    for (size_t i = 0; i < y.size(); ++i) {
        y[i] = 0.299 * p.channel[0][i] + 0.587 * p.channel[1][i] + 0.114 * p.channel[2][i];
    }
    return y;
}

// Separable Gaussian blur of one plane, edges repeated.
inline std::vector<double> Blur(const std::vector<double>& in, uint32_t w, uint32_t h,
                                double sigma) {
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> taps(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        taps[size_t(k + radius)] = std::exp(-0.5 * k * k / (sigma * sigma));
        total += taps[size_t(k + radius)];
    }
    for (double& t : taps) {
        t /= total;
    }
    std::vector<double> mid(in.size()), out(in.size());
    const auto clampTo = [](int v, uint32_t n) { return size_t(std::clamp(v, 0, int(n) - 1)); };
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -radius; k <= radius; ++k) {
                s += taps[size_t(k + radius)] * in[size_t(y) * w + clampTo(int(x) + k, w)];
            }
            mid[size_t(y) * w + x] = s;
        }
    }
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            double s = 0;
            for (int k = -radius; k <= radius; ++k) {
                s += taps[size_t(k + radius)] * mid[clampTo(int(y) + k, h) * w + x];
            }
            out[size_t(y) * w + x] = s;
        }
    }
    return out;
}

inline Planes Blurred(const Planes& p, double sigma) {
    Planes out = p;
    for (auto& c : out.channel) {
        c = Blur(c, p.width, p.height, sigma);
    }
    return out;
}

inline double PsnrOf(double squaredError, size_t count) {
    return 10 * std::log10(255.0 * 255.0 / std::max(squaredError / double(count), 1e-12));
}

inline double Psnr(const Planes& a, const Planes& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t c = 0; c < 3; ++c) {
        for (size_t i = 0; i < a.channel[c].size(); ++i) {
            const double d = a.channel[c][i] - b.channel[c][i];
            sum += d * d;
        }
        n += a.channel[c].size();
    }
    return PsnrOf(sum, n);
}

// Mean SSIM of the luma planes: Gaussian window of sigma 1.5, C1 = (0.01 x 255)^2,
// C2 = (0.03 x 255)^2.
inline double Ssim(const Planes& a, const Planes& b) {
    const std::vector<double> x = Luma(a), y = Luma(b);
    std::vector<double> xx(x.size()), yy(x.size()), xy(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const uint32_t w = a.width, h = a.height;
    const std::vector<double> mx = Blur(x, w, h, 1.5), my = Blur(y, w, h, 1.5);
    const std::vector<double> sxx = Blur(xx, w, h, 1.5), syy = Blur(yy, w, h, 1.5),
                              sxy = Blur(xy, w, h, 1.5);
    const double c1 = 6.5025, c2 = 58.5225;
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double vx = sxx[i] - mx[i] * mx[i], vy = syy[i] - my[i] * my[i];
        const double cxy = sxy[i] - mx[i] * my[i];
        sum += ((2 * mx[i] * my[i] + c1) * (2 * cxy + c2)) /
               ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
    }
    return sum / double(x.size());
}

// The standard deviation of the chroma (the two colour-difference components of the
// luma above) over the picture.
inline double ChromaDeviation(const Planes& p) {
    const std::vector<double> y = Luma(p);
    double sum[2] = {0, 0}, squares[2] = {0, 0};
    for (size_t i = 0; i < y.size(); ++i) {
        const double c[2] = {p.channel[2][i] - y[i], p.channel[0][i] - y[i]};
        for (int k = 0; k < 2; ++k) {
            sum[k] += c[k];
            squares[k] += c[k] * c[k];
        }
    }
    const double n = double(y.size());
    double variance = 0;
    for (int k = 0; k < 2; ++k) {
        variance += squares[k] / n - (sum[k] / n) * (sum[k] / n);
    }
    return std::sqrt(variance);
}

inline std::array<double, 3> MeanShift(const Planes& result, const Planes& clean) {
    std::array<double, 3> shift{};
    for (size_t c = 0; c < 3; ++c) {
        double s = 0;
        for (size_t i = 0; i < clean.channel[c].size(); ++i) {
            s += result.channel[c][i] - clean.channel[c][i];
        }
        shift[c] = s / double(clean.channel[c].size());
    }
    return shift;
}

// How far off the coarse scales are: both pictures blurred with a Gaussian of this sigma.
inline constexpr double kLowPassSigma = 4.0;

struct Quality {
    double psnr = 0, ssim = 0;
    double lowPassPsnr = 0;             // PSNR of the blurred pictures
    double chromaSpread = 0;            // chroma deviation of the blurred picture / the clean one's
    double fullChromaSpread = 0;        // the same without the blur
    std::array<double, 3> meanShift{};  // mean R, G, B minus the clean photo's, 8-bit levels
};

inline Quality Measure(const Rgb8& clean, const Rgb8& picture) {
    const Planes c = ToPlanes(clean), p = ToPlanes(picture);
    const Planes cb = Blurred(c, kLowPassSigma), pb = Blurred(p, kLowPassSigma);
    Quality q;
    q.psnr = Psnr(c, p);
    q.ssim = Ssim(c, p);
    q.lowPassPsnr = Psnr(cb, pb);
    q.chromaSpread = ChromaDeviation(pb) / std::max(ChromaDeviation(cb), 1e-12);
    q.fullChromaSpread = ChromaDeviation(p) / std::max(ChromaDeviation(c), 1e-12);
    q.meanShift = MeanShift(p, c);
    return q;
}

// The noise product's built-in presets as the engine receives them: each slider value
// times the key's scale / 100, truncated (ids 0 and 1 have scale 100, the others 128).
struct Preset {
    const char* name;
    std::array<int32_t, qv::filter::processor::dm::kDMParameterCount> values;  // by engine id
};

// clang-format off
//                          id:  0   1    2    3   4   5   6   7   8    9
inline const std::array<Preset, 7> kPresets = {{
    {"Default",              {{ 0,  0,  96, 102, 25, 38, 25,  0,  0,  96}}},
    {"One Stop",             {{ 0,  0,  64,  76, 25, 38, 25,  0,  0,  32}}},
    {"Two Stops",            {{ 0,  0,  96, 102, 38, 38, 25,  0,  0,  64}}},
    {"Three Stops",          {{ 0,  0, 108, 121, 64, 51, 25,  0,  0,  96}}},
    {"Full noise reduction", {{ 0,  0, 128, 128, 25, 38, 25,  0,  0, 128}}},
    {"Extreme Noise",        {{20, 10, 108, 128, 96, 64, 38, 51,  0,  96}}},
    {"Low Light",            {{ 0, 20, 108, 128, 25, 38, 25,  0, 64,  64}}},
}};
// clang-format on

}  // namespace dmtest
