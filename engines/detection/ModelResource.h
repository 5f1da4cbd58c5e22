#pragma once
// Reading a stored network out of a module's "MODEL" resources.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::platform {
struct ResourceModule;
}

namespace qv::cvmodel {

// Replaces bytes with a copy of the module's resource (type, id) and, when decodeLength is 1
// or more, deciphers its first decodeLength bytes (DecodeModelHead). False, bytes untouched,
// for a null module, an empty type, a missing or empty resource, a resource shorter than
// decodeLength, or one whose FNV-1a digest as stored is not expectedDigest.
bool LoadModelResource(const qv::platform::ResourceModule* module, int32_t id,
                       std::string_view type, std::vector<uint8_t>& bytes, size_t decodeLength,
                       uint64_t expectedDigest);

}  // namespace qv::cvmodel
