#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// A four-character code as a 32-bit number, most significant byte first:
// FourCC("prWw") == 0x70725777.
template <std::size_t N>
constexpr std::uint32_t FourCC(const char (&code)[N]) {
    static_assert(N == 5, "a four-character code has exactly four characters");
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace qv
