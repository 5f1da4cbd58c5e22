/*
 * Keeps one 32-bit integer as decimal text in a settings file whose path is built from the
 * product's code and version. Reader and writer both take that path, and an empty one makes them
 * give up before any file access.
 */
#include "app/shell/StatusFile.h"

#include <string>

#include "app/presets/SettingsFile.h"
#include "app/shell/IntegerPrefix.h"
#include "foundation/FileHelpers.h"
#include "foundation/PathHelpers.h"

namespace {

// "-2147483648" and some white space before it; a longer file is no status.
constexpr int32_t kMaxStatusUnits = 64;

bool IsSpace(char16_t c) {
    // The range covers tab, LF, VT, FF and CR; Unicode spaces such as U+00A0 are not skipped.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

std::filesystem::path GetStatusFilePath(const ProductInfo& product) {
    return MakeSettingsPath(u"Settings", u"status", u"status", u"Qorvane", product.code,
                            product.version);
}

int32_t ParseStatusText(const std::u16string& text) {
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) {
        ++at;
    }
    return ParseIntegerPrefix(std::u16string_view(text).substr(at));
}

std::optional<int32_t> ReadStatusFile(const std::filesystem::path& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const std::u16string text = ReadFileText(path, kMaxStatusUnits);
    // Only a wholly empty text gives no value here; one of blanks alone still reaches the parser,
    // as an empty view.
    if (text.empty()) {
        return std::nullopt;
    }
    return ParseStatusText(text);
}

bool WriteStatusFile(const std::filesystem::path& path, int32_t value) {
    if (path.empty()) {
        return false;
    }
    // to_string gives only ASCII digits and a minus sign, so widening char by char yields valid
    // UTF-16.
    const std::string digits = std::to_string(value);
    return static_cast<bool>(WriteSettingsText(path, std::u16string(digits.begin(), digits.end())));
}
