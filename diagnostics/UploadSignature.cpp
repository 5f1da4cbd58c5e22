/*
 * Reduces a log text to a short hexadecimal signature. The text is hashed to 64 bits, the hash is
 * printed as digits, and those characters, not the raw hash bytes, are enciphered block by block.
 * Bytes and words are converted by shifts, so the result does not depend on the machine's byte
 * order.
 */
#include "diagnostics/UploadSignature.h"

#include <fmt/format.h>

#include <vector>

namespace diagnostics {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

uint32_t LoadLittleEndian(const uint8_t* bytes) {
    // Each byte is widened before its shift; as a promoted int, a high fourth byte would be
    // shifted into the sign bit. Bytes 01 02 03 04 give 0x04030201.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void StoreLittleEndian(uint32_t word, uint8_t* bytes) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

SignatureKey DefaultSignatureKey() {
    // The result is dereferenced unchecked, so the literal must stay 32 hexadecimal digits.
    return *ParseSignatureKey("6A1F3C8E52D047B9A3E6195C0D7B28F4");
}

std::optional<SignatureKey> ParseSignatureKey(std::string_view hex) {
    // This exact length keeps index 2 * i + 1 within the text, at most 31.
    if (hex.size() != 32)
        return std::nullopt;
    uint8_t bytes[16];
    for (size_t i = 0; i < 16; ++i) {
        int high = HexValue(hex[2 * i]);
        int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    SignatureKey key;
    for (size_t word = 0; word < 4; ++word)
        key[word] = LoadLittleEndian(bytes + 4 * word);
    return key;
}

uint64_t Fnv1aDigest(std::string_view bytes) {
    uint64_t digest = 0xCBF29CE484222325ull;
    for (char c : bytes) {
        // Where char is signed, a byte from 0x80 up would otherwise be sign-extended and flip the
        // digest's upper bits too.
        digest ^= static_cast<uint8_t>(c);
        digest *= 0x100000001B3ull;
    }
    return digest;
}

std::array<uint32_t, 2> XteaEncipherBlock(std::array<uint32_t, 2> block, const SignatureKey& key) {
    constexpr uint32_t kDelta = 0x9E3779B9u;
    uint32_t v0 = block[0];
    uint32_t v1 = block[1];
    uint32_t sum = 0;
    for (int cycle = 0; cycle < 32; ++cycle) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += kDelta;
        // Uses the v0 and sum just changed, so these three steps cannot be reordered. In the first
        // cycle v0 takes key[0], then sum is 0x9E3779B9 and v1 takes key[3].
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    return {v0, v1};
}

std::string BytesToHex(const uint8_t* bytes, size_t count) {
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    return text;
}

std::string EncipherToHex(std::string_view text, const SignatureKey& key) {
    // Rounds up to whole blocks: 9 characters take 16 bytes, 16 stay 16, and none take 0.
    std::vector<uint8_t> buffer((text.size() + 7) / 8 * 8, 0);
    std::copy(text.begin(), text.end(), buffer.begin());
    for (size_t at = 0; at < buffer.size(); at += 8) {
        std::array<uint32_t, 2> block = XteaEncipherBlock(
            {LoadLittleEndian(&buffer[at]), LoadLittleEndian(&buffer[at + 4])}, key);
        StoreLittleEndian(block[0], &buffer[at]);
        StoreLittleEndian(block[1], &buffer[at + 4]);
    }
    return BytesToHex(buffer.data(), buffer.size());
}

std::string UploadSignature(std::string_view logText, const SignatureKey& key) {
    // The leading zeros keep the digest at two full blocks; a small digest printed without them
    // could shrink to one.
    return EncipherToHex(fmt::format("{:016X}", Fnv1aDigest(logText)), key);
}

}  // namespace diagnostics
