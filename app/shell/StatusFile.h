#pragma once
// The status file of a product ("status.status" in its settings folder): how the last run
// with a window ended. "100" while a run is in progress (found at the next start, that run
// did not reach its end), "1" after the user confirmed, "0" after a cancel.
//
// The text is the decimal form of a signed 32-bit integer in UTF-16 little-endian code units,
// without byte-order mark, terminator or line end. It is written through a temporary file
// and a rename, so a reader sees the old or the new text, never a part.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/ProductInfo.h"

// The status file of the product (its folders made when missing); empty when there is no
// settings folder.
std::filesystem::path GetStatusFilePath(const ProductInfo& product);

// The file's value: nothing when it is missing, unreadable or empty (a file of an odd number
// of bytes counts as empty); leading white space is skipped, and text that does not parse
// as a decimal integer gives 0.
std::optional<int32_t> ReadStatusFile(const std::filesystem::path& path);
// Replaces the file with the value's text; false when it cannot be written.
bool WriteStatusFile(const std::filesystem::path& path, int32_t value);

// Parses the status text as above (the empty text included: 0).
int32_t ParseStatusText(const std::u16string& text);
