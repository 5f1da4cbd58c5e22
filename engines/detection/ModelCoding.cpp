/*
 * Hashes, deciphers and reorders the bytes of stored networks. Deciphering XORs the data with a
 * key stream that restarts on every call, so the same call also enciphers. The two person-model
 * functions mirror each other: one exchanges blocks in table order and then writes the trailer,
 * the other clears the trailer and then exchanges them in reverse.
 */
#include "engines/detection/ModelCoding.h"

#include <algorithm>
#include <cstring>

namespace qv::cvmodel {

namespace {

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// xorshift64* seeded with the text "QVMODEL1": a fixed key stream, not a secret; it only
// keeps the stored networks from reading as plain model files.
constexpr uint64_t kKeySeed = 0x51564D4F44454C31ull;

// The two blocks must not overlap, as std::swap_ranges requires. Repeating the exchange undoes it.
void ExchangeBlock(uint8_t* bytes, const BlockExchange& block) {
    std::swap_ranges(bytes + block.first, bytes + block.first + block.length, bytes + block.second);
}

bool BlockFits(size_t length, const BlockExchange& block) {
    // Widened to 64 bits before adding, because a 32-bit sum could wrap: first 0xFFFFFFFF with
    // length 2 would give 1 and seem to fit.
    return block.length != 0 && uint64_t{block.first} + block.length <= length &&
           uint64_t{block.second} + block.length <= length;
}

}  // namespace

uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
    uint64_t hash = kFnvOffsetBasis;
    for (uint8_t byte : bytes) {
        // The product is meant to wrap modulo 2^64. Empty input returns the offset basis.
        hash = (hash ^ byte) * kFnvPrime;
    }
    return hash;
}

std::vector<uint8_t> DecodeModelHead(const uint8_t* data, size_t length) {
    if (data == nullptr || length == 0) {
        return {};
    }
    std::vector<uint8_t> out(data, data + length);
    // The stream starts afresh here, so data must point at the very byte where enciphering began.
    uint64_t state = kKeySeed;
    for (size_t i = 0; i < length; i += 8) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t key = state * 0x2545F4914F6CDD1Dull;
        // Key bytes are taken lowest first by shifting, so the result does not depend on the
        // machine's byte order. The last round may be short: with length 10 it uses two of its
        // eight key bytes.
        for (size_t b = 0; b < 8 && i + b < length; ++b) {
            out[i + b] ^= static_cast<uint8_t>(key >> (8 * b));
        }
    }
    return out;
}

bool UnscramblePersonModel(uint8_t* bytes, size_t length, std::span<const BlockExchange> table,
                           std::span<const uint8_t, 6> trailer) {
    if (bytes == nullptr || length == 0 || table.empty()) {
        return false;
    }
    for (const BlockExchange& block : table) {
        if (!BlockFits(length, block)) {
            return false;
        }
        ExchangeBlock(bytes, block);
    }
    if (length < trailer.size()) {
        return false;
    }
    // Comes after the exchanges, so the trailer ends up in place even if a block reaches into the
    // last six bytes.
    std::memcpy(bytes + length - trailer.size(), trailer.data(), trailer.size());
    return true;
}

bool ScramblePersonModel(std::vector<uint8_t>& bytes, std::span<const BlockExchange> table,
                         std::span<const uint8_t, 6> trailer) {
    if (table.empty() || bytes.size() < trailer.size() ||
        !std::equal(trailer.begin(), trailer.end(), bytes.end() - trailer.size())) {
        return false;
    }
    // All blocks are checked before the first write, so a refused table leaves bytes unchanged.
    for (const BlockExchange& block : table) {
        if (!BlockFits(bytes.size(), block)) {
            return false;
        }
    }
    // Whatever the stored trailer holds is overwritten on restoring; zeros keep the end
    // of the stored file from reading as the network's own.
    std::fill(bytes.end() - trailer.size(), bytes.end(), uint8_t{0});
    // Reverse order matters as soon as two entries touch the same bytes: the last exchange has to
    // be undone first.
    for (auto block = table.rbegin(); block != table.rend(); ++block) {
        ExchangeBlock(bytes.data(), *block);
    }
    return true;
}

}  // namespace qv::cvmodel
