#pragma once
// How the detection networks are stored as program resources, and how they are restored.
// The model packer (tools/modelpacker) applies the storing half at build time; the
// program applies the restoring half when it loads a model, so both sides share these
// functions and constants.
//
// - Face detector and face-features model: the first kModelHeadLength bytes are
//   enciphered with a fixed key stream (the same step deciphers them).
// - Person detector: two pairs of blocks are exchanged and the last six bytes replaced.
// - Every stored resource carries a 64-bit FNV-1a digest, known to the program, so a
//   damaged resource is refused before the network reader sees it.
// Nothing here throws; bad input gives false or an empty result.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::cvmodel {

// Enciphered bytes at the start of the face detector and the face-features model.
inline constexpr size_t kModelHeadLength = 8192;

// The 64-bit FNV-1a hash (standard offset basis and prime) of the bytes in order.
uint64_t Fnv1a64(std::span<const uint8_t> bytes);

// Enciphers or deciphers (the step is its own inverse) the first length bytes at data into
// a new buffer of length bytes; empty for null data or length 0.
std::vector<uint8_t> DecodeModelHead(const uint8_t* data, size_t length);

// Exchange of two blocks of length bytes at two offsets.
struct BlockExchange {
    uint32_t length;
    uint32_t first;
    uint32_t second;
};

inline constexpr std::array<BlockExchange, 2> kPersonBlockTable = {{
    {4096, 4096, 262144},
    {16384, 65536, 393216},
}};

// The last six bytes of the shipped person network, which the stored resource replaces.
inline constexpr std::array<uint8_t, 6> kPersonTrailer = {'h', 'e', '-', '2', '.', '0'};

// Restores the person network in place: exchanges the table's blocks in order, then writes
// the trailer over the last six bytes. False for null bytes, a length of 0, an empty table,
// a block of length 0 or reaching past the end (earlier blocks stay exchanged), or data
// shorter than the trailer.
bool UnscramblePersonModel(uint8_t* bytes, size_t length, std::span<const BlockExchange> table,
                           std::span<const uint8_t, 6> trailer);

// The packer's half: stores the restored network so that UnscramblePersonModel with the same
// table and trailer gives it back. False when the network does not end in the trailer (the
// program could not restore it) or a block does not fit.
bool ScramblePersonModel(std::vector<uint8_t>& bytes, std::span<const BlockExchange> table,
                         std::span<const uint8_t, 6> trailer);

}  // namespace qv::cvmodel
