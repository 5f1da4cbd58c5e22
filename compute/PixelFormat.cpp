/*
 * Maps a pixel format code to its channel count, sample size, bits per pixel and planar flag by a
 * linear search of a constant table.
 */
#include "compute/PixelFormat.h"

namespace qv::filter {

namespace {

// Codes first to last, both included, share one layout; ranges must not overlap, since the first
// match wins.
struct FormatRange {
    int32_t first;
    int32_t last;
    uint64_t channels;
    uint64_t bytesPerChannel;
    bool planar;
};

constexpr FormatRange kFormats[] = {
    {0x412, 0x412, 4, 1, false},   {0x413, 0x413, 1, 1, false},   {0x501, 0x502, 3, 1, false},
    {0x603, 0x603, 3, 1, true},    {0x814, 0x814, 1, 2, false},   {0x818, 0x818, 1, 2, false},
    {0x909, 0x90A, 3, 2, false},   {0xA0B, 0xA0B, 3, 2, true},    {0x1504, 0x1507, 4, 1, false},
    {0x1608, 0x1608, 4, 1, true},  {0x190C, 0x190F, 4, 2, false}, {0x1A10, 0x1A10, 4, 2, true},
    {0x3811, 0x3811, 4, 2, false}, {0x4015, 0x4016, 4, 4, false}, {0x4017, 0x4017, 1, 4, false},
};

}  // namespace

PixelFormatInfo GetPixelFormatInfo(int32_t format) {
    for (const FormatRange& range : kFormats) {
        if (format >= range.first && format <= range.last) {
            // Code 0x190D falls in 0x190C to 0x190F, so 4 channels of 2 bytes give 4 x 2 x 8 = 64
            // bits.
            return {range.channels, range.bytesPerChannel,
                    range.channels * range.bytesPerChannel * 8, range.planar};
        }
    }
    return {};
}

}  // namespace qv::filter
