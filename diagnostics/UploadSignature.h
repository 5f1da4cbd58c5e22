#pragma once
// The signature of an uploaded log text, which the diagnostics service recomputes to tie
// the upload to its text: the text's 64-bit FNV-1a digest, as 16 upper-case hexadecimal
// digits, enciphered in 8-byte blocks with XTEA under the signature key and written as
// upper-case hexadecimal text. Pure computation: no state, no failure.
//
// The service knows the key, and so does every copy of the program: the signature lets the
// service tell uploads of this program from stray requests, but it authenticates nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace diagnostics {

// Four 32-bit key words, read little-endian from the key's 16 bytes.
using SignatureKey = std::array<uint32_t, 4>;

// The key the diagnostics service checks against; the setting's default.
SignatureKey DefaultSignatureKey();
// The key from its 32 hexadecimal digits (bytes 0 to 15 in order, either case); nothing for
// any other text.
std::optional<SignatureKey> ParseSignatureKey(std::string_view hex);

// 64-bit FNV-1a: offset basis 0xCBF29CE484222325, prime 0x100000001B3, exclusive-or first.
uint64_t Fnv1aDigest(std::string_view bytes);

// One XTEA encipherment, 32 cycles with delta 0x9E3779B9; block[0] is the first half.
std::array<uint32_t, 2> XteaEncipherBlock(std::array<uint32_t, 2> block, const SignatureKey& key);

// Two characters of "0123456789ABCDEF" per byte, the high four bits first.
std::string BytesToHex(const uint8_t* bytes, size_t count);

// The text followed by zero bytes up to a multiple of 8, each 8-byte block enciphered
// independently (words little-endian), as hexadecimal text: 16 characters per block,
// empty for an empty text.
std::string EncipherToHex(std::string_view text, const SignatureKey& key);

// The "ds" value of an upload: EncipherToHex of the digest's 16 digits ("{:016X}"), always
// 32 characters.
std::string UploadSignature(std::string_view logText, const SignatureKey& key);

}  // namespace diagnostics
