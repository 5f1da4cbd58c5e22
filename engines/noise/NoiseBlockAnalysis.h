#pragma once
// Noise measured on flat 8 x 8 blocks of one analysis level of a tile. A block is trusted
// when the differences between its sample points and their neighbours are equally strong
// all over it and its local brightness hardly changes; when too few blocks pass, the limits
// are relaxed in up to two more passes, each taking at most one more block per channel.
// The accepted values are condensed per brightness bin into the level's 99 result slots
// (weighted median sums, weights, saturating counts). Allocates nothing.

#include <cstdint>

#include "engines/noise/NoisePlanes.h"

namespace qv::filter::dm {

// Analyses level `level` (0 .. 5) of the planes into slots (kSlotsPerLevel int32, added to).
// A level narrower or lower than 8 pixels leaves the slots unchanged.
void AnalyzeNoiseBlocks(const NoisePlaneLevel& planes, NoiseBlockLevel& blocks, int level,
                        int32_t* slots);

}  // namespace qv::filter::dm
