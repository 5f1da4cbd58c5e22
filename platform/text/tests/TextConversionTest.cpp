#include "platform/text/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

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

// Every byte that does not belong to a valid sequence is one U+FFFD: truncated sequences,
// overlong forms, encoded surrogates, code points beyond U+10FFFF, stray continuation bytes
// and bytes that never start a sequence.
TEST(TextConversion, EachByteOfAMalformedSequenceIsReplaced) {
    const std::u16string r(1, u'\ufffd');
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xc3", r},
        {"a\xc3", u"a" + r},
        {"\xc3(", r + u"("},
        {"\xe2\x82(", r + r + u"("},
        {"\xf0\x9f\x93", r + r + r},
        {"\xed\xa0\x80", r + r + r},          // U+D800 encoded
        {"\xc0\xaf", r + r},                  // overlong "/"
        {"\xe0\x80\xaf", r + r + r},          // overlong "/"
        {"\xf4\x90\x80\x80", r + r + r + r},  // U+110000
        {"\x80\x80", r + r},
        {"\xf5\x80", r + r},
    };
    for (const auto& [narrow, wide] : cases)
        EXPECT_EQ(Utf8ToUtf16(narrow), wide) << narrow.size();
}

TEST(TextConversion, SurrogatesArePairedOrReplacedAlone) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "?x");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t(0xD83D)}), "x?");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDCF7)}),
              "?\xf0\x9f\x93\xb7");
}

// A byte order mark is dropped at the start of the input only.
TEST(TextConversion, OnlyALeadingByteOrderMarkIsDropped) {
    EXPECT_EQ(Utf8ToUtf16("\xef\xbb\xbfx"), u"x");
    EXPECT_EQ(Utf8ToUtf16("x\xef\xbb\xbfy"), u"x\ufeffy");
    EXPECT_EQ(Utf8ToUtf16("\xef\xbb\xbf\xef\xbb\xbf"), u"\ufeff");
    EXPECT_EQ(Utf16ToUtf8(u"\ufeffa"), "a");
    EXPECT_EQ(Utf16ToUtf8(u"x\ufeffy"), "x\xef\xbb\xbfy");
}

TEST(TextConversion, SequenceLengths) {
    const std::pair<std::string_view, size_t> cases[] = {
        {"", 0},
        {"a", 1},
        {"\xc3\xa4", 2},
        {"\xe2\x82\xac", 3},
        {"\xf0\x9f\x93\xb7", 4},
        {"\xc3", 0},
        {"\xed\xa0\x80", 0},
        {"\xbf", 0},
    };
    for (const auto& [bytes, length] : cases)
        EXPECT_EQ(qv::platform::Utf8SequenceLength(bytes), length) << bytes.size();
}

}  // namespace
