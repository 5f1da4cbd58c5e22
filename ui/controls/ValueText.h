#pragma once
// Texts of the value-bound controls: numbers and value captions with their ranges.

#include <cstdint>
#include <string>

// The decimal text of the number, with a leading minus when negative.
std::u16string DecimalText(int64_t number);
// "label (min...max)", or "label (min%...max%)" when percent is set.
std::u16string RangeCaption(const std::u16string& label, int32_t min, int32_t max, bool percent);
// The number at the text's start: an optional sign and the digits that follow (0 when there
// are none), saturated to the 64-bit range so no text can overflow it.
int64_t ParseLeadingNumber(const std::u16string& text);
