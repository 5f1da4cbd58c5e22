#pragma once
// The grain of a film-grain run: three tileable planes of 1024 x 1024 signed 32-bit values
// (luma, red difference, blue difference) built from seeded noise layers, and the grain
// amounts and tonal response that scale them in the grain kernel.
//
// Common rules: all arithmetic is signed 32-bit with arithmetic shifts and divisions that
// truncate toward zero; for the parameter ranges of the parameter block no step overflows.
// The noise comes from GrainRandom, seeded from the layer's size and indexes only, so the
// same inputs give the same planes on every run and machine. Everything runs on the
// calling thread; a builder is used by one thread at a time. Operations that meet the
// cancel byte at 1 return false at once and leave the planes incomplete.
//
// Each work plane is four blocks Q0 .. Q3 of 1024 x 1024 values (rows of 1024); Q0 holds
// the result. Memory that cannot be had fails the operation that needs it (nothing is
// thrown), and the blocks a failed build leaves are rebuilt by the next.

#include <array>
#include <cstdint>

#include "compute/CancelByte.h"
#include "compute/HostArray.h"
#include "engines/grain/GrainRandom.h"
#include "engines/grain/KDFilterGlobalData.h"

namespace qv::filter::processor::kd {

// Everything the planes are made from: the grain amounts' parameters, the style, density and
// resolution, the balances and the kind of source. Equal inputs give equal planes, so planes
// kept from an earlier build serve every run whose inputs are equal (GrainPlaneCache.h).
struct GrainPlaneInputs {
    int32_t lumaGrain = 0;
    int32_t colorGrain = 0;
    std::array<int32_t, 3> grainSizes{};
    int32_t grainStyle = 0;
    int32_t grainDensity = 0;
    int32_t resolution = 0;
    int32_t convertToBw = 0;
    int32_t darkLightPlus = 0;
    int32_t darkLightMinus = 0;
    int32_t greenRedPlus = 0;
    int32_t greenRedMinus = 0;
    int32_t blueYellowPlus = 0;
    int32_t blueYellowMinus = 0;
    uint8_t monochromeSource = 0;

    bool operator==(const GrainPlaneInputs&) const = default;
};

GrainPlaneInputs GrainPlaneInputsOf(const KDFilterGlobalData& block);

// Grain amounts of the sizes fine, medium and large (f the size's grainSizes entry):
// luma (f x lumaGrain) >> 7, both chroma amounts (f x colorGrain) >> 7.
std::array<GrainAmount, 3> GrainAmountsOf(const KDFilterParams& params);

// Grain strength at 11 tone points from the shadows, midtones and highlights amounts, each
// at most 128; the luma and both chroma tables get the same values.
GrainResponse GrainResponseOf(const KDFilterParams& params);

class GrainPlaneBuilder {
public:
    static constexpr int kSide = kGrainPlaneSide;
    static constexpr int kBlocks = 4;
    static constexpr int kPlanes = 3;  // luma, red difference, blue difference

    // The same block (Q0 .. Q3) of the three planes; null chroma pointers for a monochrome
    // source, whose chroma planes stay zero.
    struct BlockSet {
        std::array<int32_t*, kPlanes> plane;
    };

    // Holds no planes yet: each block of 4 MiB is allocated, zeroed, when a build first uses
    // it. Film grain uses Q0 and Q1, digital noise all four; a monochrome source only the
    // luma plane's.
    GrainPlaneBuilder() = default;

    // The working block: the block's grain inputs, with the grain amounts and responses
    // filled from its parameters.
    void Prepare(const KDFilterGlobalData& block);
    // The inputs of the next build, with the grain amounts they give (the responses are not
    // part of the planes and stay as they are).
    void SetInputs(const GrainPlaneInputs& inputs);
    const GrainPlaneInputs& GetInputs() const { return inputs_; }

    // Builds the planes of the prepared inputs into Q0. False when cancelled or when the
    // blocks it uses cannot all be had (it makes them before it writes any). Blocks a build
    // adds into are cleared first unless they are known to be zero; blocks it overwrites
    // whole are not.
    bool BuildPlanes(const qv::parallel::CancelByte* cancel);

    // Adds one noise layer of grain size `size` (0 fine, 1 medium, 2 large) with indexes b and
    // c to the n x n values (rows of n) of the target blocks. False when cancelled or
    // without memory for the row's bookkeeping.
    bool AddNoiseLayer(int n, int size, int b, int c, const BlockSet& target);

    // Bilinear resampling of n x n blocks by num / den (num <= den), wrapping the last row
    // and column to the first so that a magnified plane stays tileable. Only the luma block
    // for a monochrome source. False when cancelled or without memory for the taps.
    bool Resample(int n, int num, int den, const BlockSet& source, const BlockSet& target);

    // Block q (0 .. 3) of the planes the inputs use, to be written (allocated when missing;
    // null pointers for blocks that cannot be had).
    BlockSet Blocks(int q);
    // Block q of a plane as it stands: all zero when the plane's block was never made (the
    // chroma planes of a monochrome source).
    const int32_t* Block(int plane, int q) const;
    // Whether block q of a plane has been made.
    bool HasBlock(int plane, int q) const { return !blocks_[plane][q].empty(); }

    // Writes Q0 of the three planes into the block's grainPlanes and the working grain
    // amounts and responses into its fields. False, with the block as it was, when the
    // copies' memory cannot be had.
    bool CopyResult(KDFilterGlobalData& block) const;

    const std::array<GrainAmount, 3>& GetGrainAmounts() const { return grainAmounts_; }
    const std::array<GrainResponse, 3>& GetGrainResponses() const { return grainResponses_; }
    void SetCancel(const qv::parallel::CancelByte* cancel) { cancel_ = cancel; }

    // The amplitudes, shifts and balances of one noise layer, copied out of the inputs so
    // that the loops keep them in registers while they write the blocks.
    struct LayerNoise {
        int32_t lumaAmplitude;
        int32_t redAmplitude;
        int32_t blueAmplitude;
        int lumaShift;
        int chromaShift;
        int32_t greenRedMinus, greenRedPlus;
        int32_t blueYellowPlus, blueYellowMinus;
        int32_t darkLightMinus, darkLightPlus;
    };

private:
    template <bool Colour>
    bool AddLayerRows(LayerNoise noise, GrainRandom random, int n, const BlockSet& target);
    int PlaneCount() const { return inputs_.monochromeSource != 0 ? 1 : kPlanes; }
    bool Cancelled() const { return qv::parallel::IsCancelled(cancel_); }
    bool AddLayerSet(int size, const BlockSet& target);
    // Blocks(q) with every block zero, for a build to add into.
    BlockSet Cleared(int q);
    // Makes the blocks the inputs' build uses that are still missing; false when one
    // cannot be had.
    bool MakeBlocks();
    bool AddBlocks();
    bool BlendLumaSeam();
    bool Soften();
    void Copy(int from, int to);

    GrainPlaneInputs inputs_{};
    std::array<GrainAmount, 3> grainAmounts_{};
    std::array<GrainResponse, 3> grainResponses_{};
    // blocks_[plane][q], empty until used; zero_ says a block holds only zeros.
    std::array<std::array<qv::parallel::HostArray<int32_t>, kBlocks>, kPlanes> blocks_;
    std::array<std::array<bool, kBlocks>, kPlanes> zero_{};
    const qv::parallel::CancelByte* cancel_ = nullptr;
    qv::parallel::HostArray<GrainRandom::Jump>
        jumps_;  // from a row's first state to each position's
};

}  // namespace qv::filter::processor::kd
