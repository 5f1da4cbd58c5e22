/*
 * Converts between 64-bit numbers and UTF-16 decimal text without locale or shared state;
 * RangeCaption builds its two limits with DecimalText.
 */
#include "ui/controls/ValueText.h"

#include <limits>

std::u16string DecimalText(int64_t number) {
    const bool negative = number < 0;
    // Built on the unsigned magnitude so the most negative number has one too.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(number) : number;
    std::u16string digits;
    // The body runs at least once, so 0 gives "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits.insert(digits.begin(), u'-');
    return digits;
}

std::u16string RangeCaption(const std::u16string& label, int32_t min, int32_t max, bool percent) {
    const std::u16string unit = percent ? u"%" : u"";
    return label + u" (" + DecimalText(min) + unit + u"..." + DecimalText(max) + unit + u")";
}

int64_t ParseLeadingNumber(const std::u16string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i] - u'0';
        // The test runs before the multiplication, so the product cannot overflow. Once the limit
        // is reached, further digits leave it there.
        magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
    }
    // A saturated negative is -kLimit, one above the smallest int64_t, so the negation cannot
    // overflow.
    return negative ? -magnitude : magnitude;
}
