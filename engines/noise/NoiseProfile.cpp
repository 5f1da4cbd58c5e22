/*
 * Stamps bin count and index into all ten level slots, optionally clearing their data.
 */
#include "engines/noise/NoiseProfile.h"

namespace qv::filter::dm {

void NoiseProfile::InitLevels(bool keepData) {
    SetLevelCount(kProfileLevelSlots);
    for (int level = 0; level < kProfileLevelSlots; ++level) {
        SetInt(LevelOffset(level), kNoiseBins);
        SetInt(LevelOffset(level) + 4, level);
        if (!keepData) {
            // One clear spans noise and counts: 66 ints, 264 bytes.
            std::memset(bytes_.data() + DataOffset(level, 0, 0), 0,
                        sizeof(int32_t) * 2 * kNoiseBins * kNoiseChannels);
        }
    }
    SetLevelCount(kProfileLevels);
}

}  // namespace qv::filter::dm
