#include "foundation/TextHelpers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "platform/services/ClipboardService.h"

namespace {

TEST(TextHelpers, ConvertsNonAsciiBothWays) {
    // "Grüße, 日本" in UTF-8, byte by byte: ü C3 BC, ß C3 9F, 日 E6 97 A5, 本 E6 9C AC.
    const std::u16string wide = u"Gr\u00fc\u00dfe, \u65e5\u672c";
    const std::string narrow =
        "Gr\xc3\xbc\xc3\x9f"
        "e, \xe6\x97\xa5\xe6\x9c\xac";
    EXPECT_EQ(WideToAnsi(wide), narrow);
    EXPECT_EQ(AnsiToWide(narrow), wide);
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide(""), u"");
}

TEST(TextHelpers, ConversionsEndAtTheFirstNul) {
    EXPECT_EQ(WideToAnsi(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(AnsiToWide(std::string("ab\0cd", 5)), u"ab");
}

TEST(TextHelpers, GuidTextWithAndWithoutDashes) {
    EXPECT_TRUE(std::regex_match(NewGuidText(false),
                                 std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
    EXPECT_TRUE(std::regex_match(NewGuidText(true), std::regex("[0-9a-f]{32}")));
}

TEST(TextHelpers, CentredNumbers) {
    struct Case {
        int32_t value;
        int32_t width;
        std::u16string appended;
    } cases[] = {
        {7, 4, u" 7  "},       // 3 spaces: 1 left, the odd one right
        {12345, 3, u"12345"},  // wider than the field: written whole
        {7, 0, u"7"},          // width 0: the digits alone
        {-5, 5, u" -5  "},     // the sign counts as a character
        {42, 6, u"  42  "},    // even padding splits evenly
    };
    for (const auto& c : cases) {
        std::u16string text = u"x";
        AppendCentredNumber(text, c.value, c.width);
        EXPECT_EQ(text, u"x" + c.appended) << c.value << " in " << c.width;
    }
    std::u16string text;
    EXPECT_THROW(AppendCentredNumber(text, 1, -1), fmt::format_error);
}

// A clipboard in memory.
class MemoryClipboard final : public qv::platform::ClipboardService {
public:
    std::u16string ReadText() override { return text; }
    bool WriteText(std::u16string_view written) override {
        text = written;
        return true;
    }
    std::u16string text;
};

// The clipboard text ends at its first NUL in both directions.
TEST(TextHelpers, ClipboardGoesThroughTheRegisteredServiceUpToTheFirstNul) {
    MemoryClipboard clipboard;
    qv::platform::SetClipboardService(&clipboard);
    ASSERT_TRUE(SetClipboardText(std::u16string(u"ab\0cd", 5)));
    EXPECT_EQ(clipboard.text, u"ab");
    clipboard.text = std::u16string(u"xy\0z", 4);
    EXPECT_EQ(GetClipboardText(), u"xy");
    qv::platform::SetClipboardService(nullptr);
    EXPECT_FALSE(SetClipboardText(u"lost"));
    EXPECT_EQ(GetClipboardText(), u"");
}

}  // namespace
