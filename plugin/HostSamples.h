#pragma once
// The host's sample ranges against the framework's. 8-bit samples are 0..255 on both sides;
// the host's 16-bit samples are 0..32768, the framework's 0..65535. The rules are exact
// integer ones, so a sample read and written back unchanged comes back as it was.

#include <algorithm>
#include <cstdint>

namespace qv::plugin {

// Host 16-bit to framework 16-bit: 32768 and above are white.
constexpr uint16_t HostToFrameworkSixteen(uint16_t v) {
    return v >= 32768 ? uint16_t{65535} : static_cast<uint16_t>(v * 2);
}

// Host 16-bit to 8-bit: v / 128 rounded half up, at most 255.
constexpr uint8_t HostSixteenToEight(uint16_t v) {
    return static_cast<uint8_t>(std::min(255, (v >> 7) + ((v >> 6) & 1)));
}

// Framework 16-bit to host 16-bit, rounding half up: 65535 (white) is the host's 32768, and
// every host value h comes back from HostToFrameworkSixteen(h) as h.
constexpr uint16_t FrameworkToHostSixteen(uint16_t v) {
    return static_cast<uint16_t>((uint32_t{v} + 1) >> 1);
}

// A result sample s laid over the existing sample o through the selection's mask byte m:
// m 255 gives s, m 0 keeps o exactly, between them the rounded mix.
constexpr uint32_t BlendThroughMask(uint32_t s, uint32_t o, uint32_t m) {
    return (s * m + o * (255 - m) + 127) / 255;
}

}  // namespace qv::plugin
