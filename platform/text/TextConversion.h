#pragma once
// Conversion between the system's wide text (UTF-16) and its narrow text, which is UTF-8
// on this platform. Both directions keep embedded NULs and never fail: every byte of a
// malformed UTF-8 sequence becomes U+FFFD and a lone surrogate becomes "?", so malformed
// input is replaced rather than dropped or rejected. A byte order mark at the very start of
// the input (U+FEFF, or EF BB BF) is dropped; one anywhere else is kept.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::platform {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Length of the valid UTF-8 sequence at the start of bytes (shortest form, no surrogates, at
// most U+10FFFF), or 0 when bytes is empty or starts with a byte that no valid sequence does.
size_t Utf8SequenceLength(std::string_view bytes);

}  // namespace qv::platform
