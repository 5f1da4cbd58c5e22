#pragma once
// Colour conversions between embedded profiles and sRGB, through lcms2.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::platform {

// Converts 8-bit B, G, R rows (rowBytes apart) described by the ICC profile to sRGB into
// target, which has the same layout (and may be source). An empty profile means sRGB: the
// rows are copied. False when the profile cannot be read or does not describe RGB pixels.
bool TransformBgr8ToSrgb(const std::vector<uint8_t>& profile, uint32_t width, uint32_t height,
                         size_t rowBytes, const uint8_t* source, uint8_t* target);

// An sRGB profile, as embedded in files whose pixels were converted to sRGB.
std::vector<uint8_t> SrgbProfile();

}  // namespace qv::platform
