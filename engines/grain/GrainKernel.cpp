#include "engines/grain/GrainKernel.h"

#include <algorithm>
#include <cstring>

#include "compute/KernelRows.h"
#include "compute/KernelSlots.h"
#include "compute/RowPath.h"
#include "compute/YccPixel.h"
#include "engines/grain/GrainTargetLayout.h"
#include "engines/grain/KDFilterGlobalData.h"

namespace qv::filter::processor::kd {

namespace {

using generic::kYccWords;
using generic::SignedFirst;

enum class GrainSlot : size_t {
    kLook,
    kTarget,
    kLevel1,
    kLumaPlane,
    kRedPlane,
    kBluePlane,
    kSide,
    kLumaAmount,
    kRedAmount,
    kBlueAmount,
    kMonochrome,
    kResponse,
    kWidth,
    kHeight,
    kCount,
};

constexpr int32_t kPlaneMask = kGrainPlaneSide - 1;
constexpr int kPlaneShift = 10;  // log2 of the plane side
static_assert(kGrainPlaneSide == 1 << kPlaneShift);

// Pixels are computed in tiles: first every pixel's red, green, blue and alpha into arrays
// on the stack (the same steps for every layout, which the compiler can vectorise), then the
// tile is written in the target's layout. A tile starts at a multiple of kTile, which
// divides the plane side, so its grain indexes run without a wrap.
constexpr int kTile = 256;
static_assert(kGrainPlaneSide % kTile == 0);

struct GrainTile {
    int32_t r[kTile], g[kTile], b[kTile], a[kTile];
};

void GrainTilePixels(const GrainRowSettings& s, const uint16_t* look, const uint16_t* level1,
                     const std::array<const int32_t*, 3>& grain, int64_t x0, int n,
                     GrainTile& tile) {
    // The strength of level-1 pixel (x0 + t) >> 1 for every pixel t (x0 is even, so the
    // pixels 2u and 2u + 1 share level-1 pixel u).
    int32_t strength[kTile];
    const int64_t h0 = x0 >> 1;
    for (int u = 0; 2 * u < n; ++u) {
        const int32_t v = GrainResponseAt(s.response, SignedFirst(level1 + (h0 + u) * kYccWords));
        strength[2 * u] = v;
        strength[2 * u + 1] = v;
    }
    // The film-look pixels as signed Y, Cr and Cb (the alpha goes straight into the tile).
    int32_t y[kTile], cr[kTile], cb[kTile];
    for (int t = 0; t < n; ++t) {
        const uint16_t* p = look + (x0 + t) * kYccWords;
        y[t] = SignedFirst(p);
        cr[t] = static_cast<int16_t>(p[2]);
        cb[t] = static_cast<int16_t>(p[3]);
        tile.a[t] = p[1] & 0x7FFF;
    }
    const int64_t i0 = x0 & kPlaneMask;
    const int32_t* g1 = grain[0] + i0;
    const int32_t* g2 = grain[1] + i0;
    const int32_t* g3 = grain[2] + i0;
    for (int t = 0; t < n; ++t) {
        const GrainRgb c = GrainPixel(s, y[t], cr[t], cb[t], g1[t], g2[t], g3[t], strength[t]);
        tile.r[t] = c.r;
        tile.g[t] = c.g;
        tile.b[t] = c.b;
    }
}

template <class Target>
void GrainPixels(const GrainRowSettings& s, const uint16_t* look, const uint16_t* level1,
                 const std::array<const int32_t*, 3>& grain, int32_t width, const Target& out) {
    GrainTile tile;
    for (int64_t x0 = 0; x0 < width; x0 += kTile) {
        const int n = static_cast<int>(std::min<int64_t>(kTile, width - x0));
        GrainTilePixels(s, look, level1, grain, x0, n, tile);
        for (int t = 0; t < n; ++t) {
            out.Put(x0 + t, tile.r[t], tile.g[t], tile.b[t], tile.a[t]);
        }
    }
}

// The row loop of every layout, built once for the baseline processor and once for AVX2.
bool GrainRowLoop(const GrainRowSettings* settings, const uint16_t* look, const uint16_t* level1,
                  const std::array<const int32_t*, 3>* grain, int32_t format, uint8_t* target,
                  int64_t planeBytes, int32_t width) {
    return VisitGrainTargetLayout(format, target, planeBytes, [&](const auto& out) {
        GrainPixels(*settings, look, level1, *grain, width, out);
    });
}

}  // namespace

GrainRowSettings GrainRowSettingsOf(int32_t lumaAmount, bool monochrome,
                                    const std::array<int32_t, 11>& response) {
    return {GrainHighlightBand(lumaAmount), GrainHighlightShift(lumaAmount), monochrome, response};
}

bool GrainRow(const GrainRowSettings& settings, const uint16_t* look, const uint16_t* level1,
              const std::array<const int32_t*, 3>& grain, int32_t format, uint8_t* target,
              int64_t planeBytes, int32_t width) {
    return generic::RunRow<GrainRowLoop>(&settings, look, level1, &grain, format, target,
                                         planeBytes, width);
}

int64_t GrainTargetPixelBytes(int32_t format) {
    uint8_t row[1];
    int64_t bytes = 0;
    VisitGrainTargetLayout(format, row, 0, [&](const auto& out) { bytes = out.kBytesPerPixel; });
    return bytes;
}

bool IsGrainTargetFormat(int32_t format) {
    return GrainTargetPixelBytes(format) > 0;
}

void apply_KD_grain(const std::vector<qv::parallel::KernelArg>& args, int32_t y) {
    using enum GrainSlot;
    const KernelSlots<GrainSlot> a(args);
    if (!a || y < 0 || y >= a.Int(kHeight) || a.Int(kWidth) <= 0) {
        return;
    }
    const int32_t width = a.Int(kWidth);
    constexpr uint64_t kPlaneBytes = kGrainPlaneEntries * sizeof(int32_t);
    const auto* response =
        static_cast<const int32_t*>(generic::RecordOf(a[kResponse], sizeof(GrainResponse::luma)));
    const auto* look = reinterpret_cast<const uint16_t*>(a.Row(kLook, y));
    const auto* level1 = reinterpret_cast<const uint16_t*>(a.Row(kLevel1, y >> 1));
    uint8_t* target = a.Row(kTarget, y);
    constexpr std::array<GrainSlot, 3> kPlanes{kLumaPlane, kRedPlane, kBluePlane};
    std::array<const int32_t*, 3> grain{};
    const int64_t rowOffset = int64_t{y & kPlaneMask} << kPlaneShift;
    for (size_t k = 0; k < grain.size(); ++k) {
        const void* plane = generic::RecordOf(a[kPlanes[k]], kPlaneBytes);
        if (plane == nullptr) {
            return;
        }
        grain[k] = static_cast<const int32_t*>(plane) + rowOffset;
    }
    if (response == nullptr || look == nullptr || level1 == nullptr || target == nullptr) {
        return;
    }
    std::array<int32_t, 11> curve;
    std::memcpy(curve.data(), response, sizeof curve);
    const GrainRowSettings settings =
        GrainRowSettingsOf(a.Int(kLumaAmount), a.Int(kMonochrome) == 1, curve);
    const qv::parallel::ChunkInfo info = a[kTarget].GetChunkInfo(y);
    // Rows too short for the pixels are left alone.
    const int64_t pixelBytes = GrainTargetPixelBytes(info.format);
    if (pixelBytes > 0 && static_cast<uint64_t>(width * pixelBytes) <= info.rowBytes) {
        GrainRow(settings, look, level1, grain, info.format, target,
                 static_cast<int64_t>(info.rows * info.rowBytes), width);
    }
}

}  // namespace qv::filter::processor::kd
