#pragma once
// The noise profile: a flat little-endian record of 2732 bytes telling, per scale (level),
// brightness bin and channel (Y, Cr, Cb), how strong the source's noise is and how many
// measurements support it. Runs copy it byte for byte, so its layout is a stored format:
//   0   int32 record size (2732)      4  int32 levels in use (6)
//   8   uint8 merge mode, 3 zero bytes
//   12 + 272 L  level record L (0 .. 9):
//       0 int32 bins (11), 4 int32 level index,
//       8 + 12 b + 4 c   int32 noise of bin b, channel c
//       140 + 12 b + 4 c int32 sample count
// Noise values are in their plane's units / 16.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "compute/NoiseProfileBase.h"

namespace qv::filter::dm {

static_assert(std::endian::native == std::endian::little, "the record is stored little-endian");

inline constexpr int32_t kNoiseProfileBytes = 2732;
inline constexpr int kProfileLevelSlots = 10;
inline constexpr int kProfileLevels = 6;
inline constexpr int kNoiseBins = 11;
inline constexpr int kNoiseChannels = 3;
inline constexpr int kLevelRecordBytes = 272;

class NoiseProfile : public qv::filter::processor::NoiseProfileBase {
public:
    // A fresh, zero-filled record whose size field holds 2732.
    NoiseProfile() { SetInt(0, kNoiseProfileBytes); }

    int32_t Size() const { return GetInt(0); }
    int32_t LevelCount() const { return GetInt(4); }
    void SetLevelCount(int32_t n) { SetInt(4, n); }
    uint8_t MergeMode() const { return bytes_[8]; }
    void SetMergeMode(uint8_t mode) { bytes_[8] = mode; }
    int32_t BinCount(int level) const { return GetInt(LevelOffset(level)); }
    int32_t LevelIndex(int level) const { return GetInt(LevelOffset(level) + 4); }

    int32_t Noise(int level, int bin, int channel) const {
        return GetInt(DataOffset(level, bin, channel));
    }
    void SetNoise(int level, int bin, int channel, int32_t v) {
        SetInt(DataOffset(level, bin, channel), v);
    }
    int32_t Count(int level, int bin, int channel) const {
        return GetInt(DataOffset(level, bin, channel) + 132);
    }
    void SetCount(int level, int bin, int channel, int32_t v) {
        SetInt(DataOffset(level, bin, channel) + 132, v);
    }

    const uint8_t* Bytes() const { return bytes_.data(); }
    uint8_t* Bytes() { return bytes_.data(); }

    // Level count 10, bins 11 and index L in each level record, then level count 6. With
    // keepData false the 66 data fields of every level are zeroed as well.
    void InitLevels(bool keepData);

private:
    static constexpr int LevelOffset(int level) { return 12 + kLevelRecordBytes * level; }
    static constexpr int DataOffset(int level, int bin, int channel) {
        return LevelOffset(level) + 8 + 12 * bin + 4 * channel;
    }
    int32_t GetInt(int offset) const {
        int32_t v;
        std::memcpy(&v, bytes_.data() + offset, sizeof v);
        return v;
    }
    void SetInt(int offset, int32_t v) { std::memcpy(bytes_.data() + offset, &v, sizeof v); }

    std::array<uint8_t, kNoiseProfileBytes> bytes_{};
};

// The estimation's initialisation: all data zero, levels in use 6.
inline void InitNoiseProfileLevels(NoiseProfile& record) {
    record.InitLevels(false);
}

}  // namespace qv::filter::dm
