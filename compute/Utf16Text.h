#pragma once
// Conversions between the narrow UTF-8 text of the platform and the wide UTF-16 text the
// devices store. Malformed input becomes U+FFFD; nothing fails.

#include <string>
#include <string_view>

namespace qv::parallel {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qv::parallel
