#pragma once
// The image format codes of the portrait engine (channels x bytes per channel).

#include <cstdint>

namespace vl::format {

inline constexpr int32_t kBgr8 = 0x501;           // 3 x 8-bit interleaved: blue, green, red
inline constexpr int32_t kRgb8Planar = 0x603;     // 3 x 8-bit planar, plane 0 red
inline constexpr int32_t kRgba8Planar = 0x1608;   // 4 x 8-bit planar with alpha
inline constexpr int32_t kRgb16 = 0x90A;          // 3 x 16-bit interleaved: red, green, blue
inline constexpr int32_t kRgb16Planar = 0xA0B;    // 3 x 16-bit planar
inline constexpr int32_t kRgba16Planar = 0x1A10;  // 4 x 16-bit planar with alpha
// The four-channel interleaved formats of the RGB kernels (the run's target may have them).
inline constexpr int32_t kBgra8 = 0x1507;   // 4 x 8-bit interleaved: blue, green, red, alpha
inline constexpr int32_t kRgba16 = 0x190D;  // 4 x 16-bit interleaved: red, green, blue, alpha
// Working YCC: |Y|; alpha in bits 0 to 14 with the sign of Y in bit 15; Cr; Cb.
inline constexpr int32_t kYcc = 0x3811;
inline constexpr int32_t kEdge = 0x412;     // 4 x 8-bit: edge and gradient images
inline constexpr int32_t kMask8 = 0x413;    // 1 x 8-bit mask
inline constexpr int32_t kMask16 = 0x814;   // 1 x 16-bit mask
inline constexpr int32_t kSharp16 = 0x818;  // 1 x 16-bit: the enhancement's sharp image
inline constexpr int32_t kGrid = 0x4015;    // 4 x 32-bit float: bilateral grids
inline constexpr int32_t kFloat4 = 0x4016;  // 4 x 32-bit float: "tempBc" and other scratch
inline constexpr int32_t kFloat1 = 0x4017;  // 1 x 32-bit float: the enhancement's blur

constexpr bool IsRgb8(int32_t format) {
    return format == kBgr8 || format == kRgb8Planar || format == kRgba8Planar;
}
constexpr bool IsRgb16(int32_t format) {
    return format == kRgb16 || format == kRgb16Planar || format == kRgba16Planar;
}
// The eight RGB formats of the luma and enhancement kernels, by depth.
constexpr bool IsRgbKernel8(int32_t format) {
    return IsRgb8(format) || format == kBgra8;
}
constexpr bool IsRgbKernel16(int32_t format) {
    return IsRgb16(format) || format == kRgba16;
}
constexpr bool IsPlanar(int32_t format) {
    return format == kRgb8Planar || format == kRgba8Planar || format == kRgb16Planar ||
           format == kRgba16Planar;
}

}  // namespace vl::format
