#include "engines/grain/GrainBlurKernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/RowPath.h"
#include "compute/YccPixel.h"

namespace qv::filter::processor::kd {

namespace {

using generic::kYccWords;

// The blur amount's argument slots.
enum class BlurSlot : size_t {
    kInput,
    kOutput,
    kWeights,
    kAmount,
    kStyle,
    kWidth,
    kHeight,
    kCount
};
using BlurSlots = KernelSlots<BlurSlot>;
using enum BlurSlot;

// The sum of the weights a pixel's taps use: the centre once, every other weight twice.
int64_t WeightTotal(const int32_t* w, int32_t radius) {
    int64_t total = w[0];
    for (int32_t j = 1; j <= radius; ++j) {
        total += 2 * int64_t{w[j]};
    }
    return total;
}

// Pixels are blurred in tiles of kTile: the tile's decoded input (signed Y, Cr, Cb, one array
// each) and its sums live on the stack, and each tap is one pass over the tile, which the
// compiler can vectorise.
constexpr int kTile = 256;
constexpr int kMaxRadius = kBlurWeightCount - 1;

// Decoded channels of the input a horizontal tile reads: the tile and kMaxRadius on each side.
struct TileInput {
    int32_t y[kTile + 2 * kMaxRadius];
    int32_t cr[kTile + 2 * kMaxRadius];
    int32_t cb[kTile + 2 * kMaxRadius];
};

// A working pixel as two 32-bit little-endian halves: word 0 with word 1 above it (the
// magnitude of Y, its sign in the top bit), and word 2 with word 3 above it (Cr, Cb). Read
// so, the loops take the components apart with shifts, which vectorise better than the
// pixel's four separate words.
struct PixelHalves {
    uint32_t low;
    uint32_t high;
};

inline PixelHalves HalvesOf(const uint16_t* p) {
    PixelHalves h;
    std::memcpy(&h.low, p, sizeof h.low);
    std::memcpy(&h.high, p + 2, sizeof h.high);
    return h;
}
// Signed Y: the magnitude negated when the sign bit (bit 31) is set, as SignedFirst.
inline int32_t FirstOf(uint32_t low) {
    const int32_t negative = static_cast<int32_t>(low) >> 31;
    return (static_cast<int32_t>(low & 0xFFFF) ^ negative) - negative;
}
inline int32_t SecondOf(uint32_t high) {
    return static_cast<int32_t>(high << 16) >> 16;
}
inline int32_t ThirdOf(uint32_t high) {
    return static_cast<int32_t>(high) >> 16;
}

// The sums of a tile's output pixels, formed and added exactly in Sum (32 or 64 bits, see
// SumsFit32Bits), which gives the value the design's double sums of 32-bit products give:
// every product is below 2^31 and every partial sum below 2^53, so each double addition is
// exact too.
template <typename Sum>
struct TileSums {
    Sum y[kTile];
    Sum cr[kTile];
    Sum cb[kTile];

    void Start(const int32_t* y0, const int32_t* cr0, const int32_t* cb0, int n, int32_t w) {
        for (int t = 0; t < n; ++t) {
            y[t] = Sum{y0[t]} * w;
            cr[t] = Sum{cr0[t]} * w;
            cb[t] = Sum{cb0[t]} * w;
        }
    }
    // Adds the tap pair a[t], b[t] with weight w to every pixel t of the tile.
    void AddPairs(const int32_t* ya, const int32_t* yb, const int32_t* cra, const int32_t* crb,
                  const int32_t* cba, const int32_t* cbb, int n, int32_t w) {
        for (int t = 0; t < n; ++t) {
            y[t] += Sum{ya[t] + yb[t]} * w;
            cr[t] += Sum{cra[t] + crb[t]} * w;
            cb[t] += Sum{cba[t] + cbb[t]} * w;
        }
    }
    // The same straight from working pixels, read as two 32-bit halves each (HalvesOf).
    void StartFrom(const uint16_t* p, int n, int32_t w) {
        for (int t = 0; t < n; ++t) {
            const PixelHalves h = HalvesOf(p + t * kYccWords);
            y[t] = Sum{FirstOf(h.low)} * w;
            cr[t] = Sum{SecondOf(h.high)} * w;
            cb[t] = Sum{ThirdOf(h.high)} * w;
        }
    }
    void AddPairsFrom(const uint16_t* a, const uint16_t* b, int n, int32_t w) {
        for (int t = 0; t < n; ++t) {
            const PixelHalves p = HalvesOf(a + t * kYccWords);
            const PixelHalves q = HalvesOf(b + t * kYccWords);
            y[t] += Sum{FirstOf(p.low) + FirstOf(q.low)} * w;
            cr[t] += Sum{SecondOf(p.high) + SecondOf(q.high)} * w;
            cb[t] += Sum{ThirdOf(p.high) + ThirdOf(q.high)} * w;
        }
    }
    // The averages, divided as doubles and truncated toward zero, with the alpha of the
    // centre pixels (`centre`, working pixels) into `out`.
    void Store(double total, const uint16_t* centre, int n, uint16_t* out) const {
        for (int t = 0; t < n; ++t) {
            generic::StoreYcc(out + t * kYccWords,
                              static_cast<int32_t>(static_cast<double>(y[t]) / total),
                              static_cast<int32_t>(static_cast<double>(cr[t]) / total),
                              static_cast<int32_t>(static_cast<double>(cb[t]) / total),
                              centre[t * kYccWords + 1]);
        }
    }
};

// Whether every sum of a pixel fits 32 bits: |Y| <= 65535, so the sums stay within
// 65535 x (|w0| + 2 sum |wj|). True for every amount the filter stage blurs with (the most,
// at amount 1, is 65535 x 31833).
bool SumsFit32Bits(const int32_t* w, int32_t radius) {
    int64_t bound = std::abs(int64_t{w[0]});
    for (int32_t j = 1; j <= radius; ++j) {
        bound += 2 * std::abs(int64_t{w[j]});
    }
    return bound * 65535 <= std::numeric_limits<int32_t>::max();
}

// Signed Y, Cr and Cb of n working pixels into three arrays.
void Decode(const uint16_t* p, int n, int32_t* y, int32_t* cr, int32_t* cb) {
    for (int t = 0; t < n; ++t) {
        const PixelHalves h = HalvesOf(p + t * kYccWords);
        y[t] = FirstOf(h.low);
        cr[t] = SecondOf(h.high);
        cb[t] = ThirdOf(h.high);
    }
}

template <typename Sum>
void HorizontalBlurLoop(const uint16_t* in, int32_t width, const int32_t* w, int32_t radius,
                        double total, uint16_t* out) {
    const int64_t lastX = int64_t{width} - 1;
    TileInput src;
    TileSums<Sum> sums;
    for (int64_t x0 = 0; x0 < width; x0 += kTile) {
        const int n = static_cast<int>(std::min<int64_t>(kTile, width - x0));
        // Input x0 - radius .. x0 + n - 1 + radius, the row's ends repeated: the part within
        // the row in one pass, the columns beyond its ends one by one.
        const int64_t first = x0 - radius;
        const int64_t end = x0 + n + radius;
        const int64_t inFirst = std::max<int64_t>(first, 0);
        const int64_t inEnd = std::min<int64_t>(end, width);
        const auto decode = [&](int64_t x, int64_t from, int64_t count) {
            const auto i = static_cast<int>(x - first);
            Decode(in + from * kYccWords, static_cast<int>(count), src.y + i, src.cr + i,
                   src.cb + i);
        };
        for (int64_t x = first; x < inFirst; ++x) {
            decode(x, 0, 1);
        }
        decode(inFirst, inFirst, inEnd - inFirst);
        for (int64_t x = inEnd; x < end; ++x) {
            decode(x, lastX, 1);
        }
        sums.Start(src.y + radius, src.cr + radius, src.cb + radius, n, w[0]);
        for (int j = 1; j <= radius; ++j) {
            if (w[j] == 0) {
                continue;  // adds nothing
            }
            sums.AddPairs(src.y + radius - j, src.y + radius + j, src.cr + radius - j,
                          src.cr + radius + j, src.cb + radius - j, src.cb + radius + j, n, w[j]);
        }
        sums.Store(total, in + x0 * kYccWords, n, out + x0 * kYccWords);
    }
}

template <typename Sum>
void VerticalBlurLoop(const uint16_t* const* rows, int32_t width, const int32_t* w, int32_t radius,
                      double total, uint16_t* out) {
    TileSums<Sum> sums;
    for (int64_t x0 = 0; x0 < width; x0 += kTile) {
        const int n = static_cast<int>(std::min<int64_t>(kTile, width - x0));
        const int64_t offset = x0 * kYccWords;
        sums.StartFrom(rows[radius] + offset, n, w[0]);
        for (int j = 1; j <= radius; ++j) {
            if (w[j] == 0) {
                continue;
            }
            sums.AddPairsFrom(rows[radius - j] + offset, rows[radius + j] + offset, n, w[j]);
        }
        sums.Store(total, rows[radius] + offset, n, out + offset);
    }
}

// The farthest tap with a non-zero weight (0 when only the centre weighs): the taps beyond it
// add nothing to the sums or to the total, so the loops stop there. The Gaussian weights end
// in zeros: at amount 77, 9 taps a side of which the last three weigh 0.
int32_t UsedRadius(const int32_t* w, int32_t radius) {
    while (radius > 0 && w[radius] == 0) {
        --radius;
    }
    return radius;
}

// The input of the taps up to `used` of `radius`: a row as it is; the rows of the vertical
// pass from `radius - used` further on, so that rows[used] is still the centre row.
const uint16_t* TapInput(const uint16_t* row, int32_t /*radius*/, int32_t /*used*/) {
    return row;
}
const uint16_t* const* TapInput(const uint16_t* const* rows, int32_t radius, int32_t used) {
    return rows + (radius - used);
}

// Runs one of a row function's two loops (32-bit or 64-bit sums) over `input` with the taps
// up to the last non-zero weight; nothing for weights that sum to 0 or less or a radius
// beyond the weights.
template <auto Loop32, auto Loop64, class Input>
void BlurRow(Input input, int32_t width, const int32_t* w, int32_t radius, uint16_t* out) {
    const int64_t total = WeightTotal(w, radius);
    if (total <= 0 || radius > kMaxRadius) {
        return;
    }
    const auto t = static_cast<double>(total);
    const int32_t used = UsedRadius(w, radius);
    const auto taps = TapInput(input, radius, used);
    if (SumsFit32Bits(w, used)) {
        generic::RunRow<Loop32>(taps, width, w, used, t, out);
    } else {
        generic::RunRow<Loop64>(taps, width, w, used, t, out);
    }
}

// The weights and radius of a launch, or null weights when the row is not to be blurred.
struct BlurSetup {
    const int32_t* weights = nullptr;
    int32_t radius = 0;
    int32_t width = 0;
};

BlurSetup SetupOf(const BlurSlots& a, int32_t y) {
    if (!a || y >= a.Int(kHeight) || a.Int(kWidth) <= 0) {
        return {};
    }
    const int32_t amount = a.Int(kAmount);
    if (amount <= 0 || a.Int(kStyle) != 0) {
        return {};
    }
    const int32_t radius = BlurRadius(amount);
    if (radius >= kBlurWeightCount) {
        return {};
    }
    const auto* weights = static_cast<const int32_t*>(
        generic::RecordOf(a[kWeights], uint64_t(radius + 1) * sizeof(int32_t)));
    return {weights, radius, a.Int(kWidth)};
}

}  // namespace

bool ComputeBlurWeights(float x, std::vector<int32_t>& weights) {
    if (!(x > 0.0f)) {
        return false;
    }
    weights.assign(kBlurWeightCount, 0);
    const float s = x / std::sqrt(x);
    const double sd = s;
    const double twoS2 = (sd + sd) * sd;
    const double norm = 1.0 / (sd * 6.283 * sd);
    // trunc(x) + 4, kept within the weights (amounts in range give at most 24).
    const int last = x < kBlurWeightCount ? std::min(static_cast<int>(x) + 4, kBlurWeightCount - 1)
                                          : kBlurWeightCount - 1;
    for (int j = 0; j <= last; ++j) {
        weights[j] = static_cast<int32_t>(std::pow(2.7183, -(j * j) / twoS2) * norm * 10000.0);
    }
    return true;
}

int32_t BlurRadius(int32_t amount) {
    return static_cast<int32_t>(static_cast<float>(amount) / 20.0f + 1.0f) + 5;
}

void HorizontalBlurRow(const uint16_t* in, int32_t width, const int32_t* w, int32_t radius,
                       uint16_t* out) {
    BlurRow<HorizontalBlurLoop<int32_t>, HorizontalBlurLoop<int64_t>>(in, width, w, radius, out);
}

void VerticalBlurRow(const uint16_t* const* rows, int32_t width, const int32_t* w, int32_t radius,
                     uint16_t* out) {
    BlurRow<VerticalBlurLoop<int32_t>, VerticalBlurLoop<int64_t>>(rows, width, w, radius, out);
}

void apply_KD_horizontal_blur(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const BlurSlots a(args);
    const BlurSetup setup = SetupOf(a, y);
    if (setup.weights == nullptr) {
        return;
    }
    const auto* in = reinterpret_cast<const uint16_t*>(a.Row(kInput, y));
    auto* out =
        generic::WritableRow<uint16_t>(a.Buffer(kOutput), y, int64_t{setup.width} * kYccWords * 2);
    if (in != nullptr && out != nullptr) {
        HorizontalBlurRow(in, setup.width, setup.weights, setup.radius, out);
    }
}

void apply_KD_vertical_blur(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    const BlurSlots a(args);
    const BlurSetup setup = SetupOf(a, y);
    if (setup.weights == nullptr) {
        return;
    }
    auto* out =
        generic::WritableRow<uint16_t>(a.Buffer(kOutput), y, int64_t{setup.width} * kYccWords * 2);
    if (out == nullptr) {
        return;
    }
    const int32_t lastY = a.Int(kHeight) - 1;
    std::array<const uint16_t*, 2 * kBlurWeightCount - 1> rows;
    for (int32_t k = 0; k <= 2 * setup.radius; ++k) {
        const int32_t row = std::clamp(y - setup.radius + k, 0, lastY);
        rows[k] = reinterpret_cast<const uint16_t*>(a.Row(kInput, row));
        if (rows[k] == nullptr) {
            return;
        }
    }
    VerticalBlurRow(rows.data(), setup.width, setup.weights, setup.radius, out);
}

qv::parallel::KernelRet follow_horizontal_blur(const std::vector<qv::parallel::KernelArg>& args,
                                               int32_t first, int32_t end,
                                               qv::parallel::xcpu_device::KernelInfo info) {
    const qv::parallel::KernelRet none{first, first};
    if (args.size() != 3 || args[1].intValue <= 0 || args[2].intValue <= 0) {
        return none;
    }
    const int32_t chunkRows = args[1].intValue;
    const int32_t height = args[2].intValue;
    const int32_t chunks = (height - 1) / chunkRows + 1;
    const int32_t chunk = info.chunkIndex;
    // The flags are the one thing a kernel writes in its arguments: atomically, each chunk its
    // own.
    auto* flags = static_cast<uint8_t*>(
        const_cast<void*>(generic::RecordOf(args[0], static_cast<uint64_t>(chunks))));
    if (flags == nullptr || chunk < 0 || chunk >= chunks) {
        return none;
    }
    std::atomic_ref<uint8_t>(flags[chunk]).store(1, std::memory_order_release);
    const bool last = chunk == chunks - 1;
    if (chunk == 0 && !last) {
        return none;
    }
    for (int32_t k = std::max(0, chunk - 2); k < chunk; ++k) {
        while (std::atomic_ref<uint8_t>(flags[k]).load(std::memory_order_acquire) == 0) {
            if (qv::parallel::IsCancelled(info.cancel)) {
                return none;
            }
            std::this_thread::yield();
        }
    }
    return {std::max(0, first - chunkRows), last ? end : first};
}

}  // namespace qv::filter::processor::kd
