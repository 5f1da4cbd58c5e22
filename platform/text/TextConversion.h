#pragma once
// Conversion between the system's wide text (UTF-16) and its narrow text, which is UTF-8
// on this platform. Both directions keep embedded NULs and never fail: a stray UTF-8 byte
// becomes U+FFFD and a lone surrogate becomes "?", so malformed input is replaced rather
// than dropped or rejected.

#include <string>
#include <string_view>

namespace qv::platform {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace qv::platform
