/*
 * Finds a stored network in a module, checks it against its digest and hands out a restored copy.
 */
#include "engines/detection/ModelResource.h"

#include <algorithm>

#include "engines/detection/ModelCoding.h"
#include "platform/resources/ResourceModule.h"

namespace qv::cvmodel {

bool LoadModelResource(const qv::platform::ResourceModule* module, int32_t id,
                       std::string_view type, std::vector<uint8_t>& bytes, size_t decodeLength,
                       uint64_t expectedDigest) {
    if (module == nullptr || type.empty()) {
        return false;
    }
    const std::span<const uint8_t> stored = qv::platform::FindResource(module, type, id);
    // The digest covers the stored form, so it has to be compared before any byte is deciphered.
    // The size test keeps DecodeModelHead from reading past the copy.
    if (stored.empty() || stored.size() < decodeLength || Fnv1a64(stored) != expectedDigest) {
        return false;
    }
    bytes.assign(stored.begin(), stored.end());
    if (decodeLength >= 1) {
        const std::vector<uint8_t> head = DecodeModelHead(bytes.data(), decodeLength);
        // head holds exactly decodeLength bytes; the rest of the resource is used as stored.
        std::copy(head.begin(), head.end(), bytes.begin());
    }
    return true;
}

}  // namespace qv::cvmodel
