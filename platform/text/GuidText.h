#pragma once
// Text of a new random UUID (version 4), in the standard form: 36 characters of
// lower-case hexadecimal digits in groups of 8, 4, 4, 4 and 12 separated by dashes, no
// braces. Empty when the system's random source fails.

#include <string>

namespace qv::platform {

std::string NewGuidText();

}  // namespace qv::platform
