#include "platform/ui/RtfReader.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qv::platform {
namespace {

std::vector<RichTextParagraph> Read(std::string_view text) {
    return ReadRtf({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(RtfReaderTest, BoldItalicAndTwoParagraphsBecomeRunsWithTheirFormats) {
    const auto paragraphs = Read(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl ;\\red0\\green0\\blue0;}"
        "\\pard\\fs20 Licence \\b Agreement\\b0  for \\i you\\i0 .\\par\n"
        "{\\b\\fs24 Second} paragraph.\\par}");
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0], (RichTextParagraph{{u"Licence ", false, false, 10},
                                                {u"Agreement", true, false, 10},
                                                {u" for ", false, false, 10},
                                                {u"you", false, true, 10},
                                                {u".", false, false, 10}}));
    EXPECT_EQ(paragraphs[1], (RichTextParagraph{{u"Second", true, false, 12},
                                                {u" paragraph.", false, false, 10}}));
}

TEST(RtfReaderTest, EscapesLineBreaksAndSkippedDestinations) {
    struct Case {
        const char* rtf;
        std::u16string text;
    } cases[] = {
        {"{\\rtf1 a\\\\b\\{c\\}}", u"a\\b{c}"},
        {"{\\rtf1 caf\\'e9 \\'93q\\'94}", u"caf\u00e9 \u201cq\u201d"},
        {"{\\rtf1 one\\line two}", u"one\u2028two"},
        {"{\\rtf1 x\\tab y}", u"x\ty"},
        {"{\\rtf1 \\u8364?100}", u"\u20ac100"},
        {"{\\rtf1 \\uc2\\u8364??z}", u"\u20acz"},
        {"{\\rtf1 {\\*\\generator Writer;}seen}", u"seen"},
        {"{\\rtf1 {\\info{\\title T}}body}", u"body"},
        {"{\\rtf1 \\unknownword7 kept}", u"kept"},
    };
    for (const Case& c : cases) {
        const auto paragraphs = Read(c.rtf);
        ASSERT_EQ(paragraphs.size(), 1u) << c.rtf;
        std::u16string text;
        for (const RichTextRun& run : paragraphs[0])
            text += run.text;
        EXPECT_EQ(text, c.text) << c.rtf;
    }
}

TEST(RtfReaderTest, DamagedInputGivesWhatCouldBeRead) {
    for (std::string_view damaged :
         {"", "{", "}}}}", "{\\rtf1 half\\", "{\\rtf1 \\'4", "\\", "{\\rtf1 {{{{{{{{ deep"}) {
        const auto paragraphs = Read(damaged);
        EXPECT_GE(paragraphs.size(), 1u);
    }
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 1000; ++i)
        deep += "{\\b ";
    deep += "x";
    const auto paragraphs = Read(deep);
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0].back().text, u"x");
}

}  // namespace
}  // namespace qv::platform
