/*
 * Draws 16 random bytes from the kernel, stamps the version and variant bits over them and spells
 * the result out as dashed hexadecimal text.
 */
#include "platform/text/GuidText.h"

#include <sys/random.h>

#include <array>
#include <cstdint>

namespace qv::platform {

std::string NewGuidText() {
    std::array<uint8_t, 16> bytes{};
    // A short read counts as failure too, so a partly filled array never becomes text.
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return {};
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace qv::platform
