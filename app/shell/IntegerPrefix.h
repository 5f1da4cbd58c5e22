#pragma once
// The leading decimal integer of a text, as the command line's and the status file's numbers
// are read.

#include <cstdint>
#include <string_view>

// The leading decimal integer of the text (an optional sign, then digits); 0 without one, and
// 0 when it lies outside the signed 32-bit range.
int32_t ParseIntegerPrefix(std::u16string_view text);
