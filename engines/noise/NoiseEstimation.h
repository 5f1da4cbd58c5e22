#pragma once
// The automatic noise profile of a tiled source: block analysis of every tile and level,
// merged across tiles, gaps between measured brightness bins filled, the full-resolution
// luma curve straightened, all curves smoothed and the better-supported bins raised.
// Deterministic: the same image always gives the same record, however many threads analyse
// its tiles (tiles are independent and their integer sums add in any order).

#include <cstdint>

#include "engines/noise/NoisePlanes.h"
#include "engines/noise/NoiseProfile.h"
#include "engines/noise/TiledWorkingImage.h"

namespace qv::filter::dm {

// Conversion, half levels and block analysis of one tile into its kSlotsPerTile slots; the
// level count comes from record.
void AnalyzeTileNoise(int32_t* tileSlots, const NoiseTileRecord& tile, const NoiseProfile& record,
                      NoisePlaneSet& planes, NoiseBlockSet& blocks);

// Sums the slots of all tiles into record (levels 0 .. 5): noise = (sum / weight) >> 4, or
// sum >> 4 without weight; then fills unmeasured bins from their nearest measured
// neighbours, fits the level-0 luma curve and raises every zero noise and count to 1.
void MergeNoiseProfile(const int32_t* slots, int32_t tileCount, NoiseProfile& record, uint8_t mode);

// Smooths every curve of the levels in use `passes` times, each value at most 21906.
void SmoothNoiseCurves(NoiseProfile& record, int passes);

// Raises the noise of bins whose counts exceed the average support, at most doubling it.
void AdjustNoiseByCounts(NoiseProfile& record);

// The whole estimation into record (reinitialised). False, with record unchanged, when the
// image has no tiles or the working sets cannot be allocated.
bool EstimateNoiseProfile(const TiledWorkingImage& image, NoiseProfile& record);

}  // namespace qv::filter::dm
