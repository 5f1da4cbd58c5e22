/*
 * Accumulates digits in 64 bits up to the first non-digit, and applies the sign last.
 */
#include "app/shell/IntegerPrefix.h"

#include <limits>

int32_t ParseIntegerPrefix(std::u16string_view text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        // 2147483648 passes, since negated it is the 32-bit minimum; leaving here also keeps value
        // from overflowing.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return 0;  // out of range: no number
        }
    }
    value = negative ? -value : value;
    // Without a minus, 2147483648 gets this far and gives 0.
    return value > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(value);
}
