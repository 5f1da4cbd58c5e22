#include "platform/text/TextConversion.h"

#include <gtest/gtest.h>

namespace {

using qv::platform::Utf16ToUtf8;
using qv::platform::Utf8ToUtf16;

struct ConversionCase {
    std::u16string wide;
    std::string narrow;
};

// Each narrow form is the UTF-8 encoding of the code points of the wide form, written
// out byte by byte from the encoding table (1, 2, 3 and 4 byte forms).
const ConversionCase kCases[] = {
    {u"", ""},
    {u"plain ASCII", "plain ASCII"},
    {u"K\u00e4se", "K\xc3\xa4se"},                         // U+00E4: 2 bytes
    {u"\u20ac 5", "\xe2\x82\xac 5"},                       // U+20AC: 3 bytes
    {u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},         // two CJK characters
    {u"\U0001F4F7", "\xf0\x9f\x93\xb7"},                   // surrogate pair: 4 bytes
    {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},  // NUL kept
};

TEST(TextConversion, ConvertsBothWaysIncludingNonAscii) {
    for (const auto& c : kCases) {
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.narrow);
        EXPECT_EQ(Utf8ToUtf16(c.narrow), c.wide);
    }
}

TEST(TextConversion, MalformedInputBecomesReplacementCharacter) {
    EXPECT_EQ(Utf8ToUtf16("a\xff"
                          "b"),
              u"a\ufffdb");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a?b");
}

}  // namespace
