/*
 * Feeds RTF text to ReadRtf and compares the paragraphs of formatted runs that come back. The
 * cases cover the splitting of runs at format changes, escapes and skipped groups, the limits of
 * numeric parameters, and damaged input, which must still give at least one paragraph.
 */
#include "platform/ui/RtfReader.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qv::platform {
namespace {

// Views the characters as bytes without copying them. The length goes along, so the text needs no
// terminating zero.
std::vector<RichTextParagraph> Read(std::string_view text) {
    return ReadRtf({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(RtfReaderTest, BoldItalicAndTwoParagraphsBecomeRunsWithTheirFormats) {
    const auto paragraphs = Read(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl ;\\red0\\green0\\blue0;}"
        "\\pard\\fs20 Licence \\b Agreement\\b0  for \\i you\\i0 .\\par\n"
        "{\\b\\fs24 Second} paragraph.\\par}");
    // The font and colour tables add no text, and the last \par, with only the closing brace after
    // it, opens no third paragraph.
    ASSERT_EQ(paragraphs.size(), 2u);
    // \fs counts half points, so \fs20 gives 10. One space after a control word belongs to the
    // word: of the two spaces after \b0 only the second is text, which makes the run " for ".
    EXPECT_EQ(paragraphs[0], (RichTextParagraph{{u"Licence ", false, false, 10},
                                                {u"Agreement", true, false, 10},
                                                {u" for ", false, false, 10},
                                                {u"you", false, true, 10},
                                                {u".", false, false, 10}}));
    // Bold and the 12 points end with their group's brace, and the rest falls back to the 10
    // points set before the group.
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
        // Joins the runs, since these cases fix the text and not where it is split.
        std::u16string text;
        for (const RichTextRun& run : paragraphs[0])
            text += run.text;
        EXPECT_EQ(text, c.text) << c.rtf;
    }
}

// Parameters are signed 16-bit numbers: ten digits after \fs were cast to int after halving,
// giving point sizes of -2072745074 and 705032703. Sizes stay within what the view draws.
TEST(RtfReaderTest, ParametersAreSixteenBitAndFontSizesStayDrawable) {
    struct Case {
        const char* rtf;
        int pointSize;
        std::u16string text;
    } cases[] = {
        {"{\\rtf1 {\\fs4444444444 x}}", kMaxRichTextPointSize, u"x"},
        {"{\\rtf1 {\\fs9999999999 y}}", kMaxRichTextPointSize, u"y"},
        {"{\\rtf1 {\\fs123456789012345 z}}", kMaxRichTextPointSize, u"z"},  // digits all read
        {"{\\rtf1 {\\fs32767 w}}", kMaxRichTextPointSize, u"w"},
        {"{\\rtf1 {\\fs3277 v}}", kMaxRichTextPointSize, u"v"},  // 1638.5 points
        {"{\\rtf1 {\\fs3275 u}}", 1637, u"u"},
        {"{\\rtf1 {\\fs21 t}}", 10, u"t"},
        {"{\\rtf1 {\\fs-4444444444 s}}", 0, u"s"},
        {"{\\rtf1 {\\fs0 r}}", 0, u"r"},
        // \u takes its unit signed or unsigned; beyond 16 bits it is no character.
        {"{\\rtf1 \\u-3980?}", 0, u"\uf074"},
        {"{\\rtf1 \\u61556?}", 0, u"\uf074"},
        {"{\\rtf1 \\u99999999?}", 0, u"\ufffd"},
        {"{\\rtf1 \\uc99999999\\u8364 q}", 0, u"\u20ac"},  // skips the rest, as 32767 would
    };
    for (const Case& c : cases) {
        const auto paragraphs = Read(c.rtf);
        ASSERT_EQ(paragraphs.size(), 1u) << c.rtf;
        ASSERT_EQ(paragraphs[0].size(), 1u) << c.rtf;
        EXPECT_EQ(paragraphs[0][0].pointSize, c.pointSize) << c.rtf;
        EXPECT_EQ(paragraphs[0][0].text, c.text) << c.rtf;
    }
}

TEST(RtfReaderTest, DamagedInputGivesWhatCouldBeRead) {
    // The inputs stop inside a group, an escape or a hex pair, or close groups that were never
    // opened. Even the empty one must return a paragraph.
    for (std::string_view damaged :
         {"", "{", "}}}}", "{\\rtf1 half\\", "{\\rtf1 \\'4", "\\", "{\\rtf1 {{{{{{{{ deep"}) {
        const auto paragraphs = Read(damaged);
        EXPECT_GE(paragraphs.size(), 1u);
    }
    // A thousand groups are opened and none is closed; the text in the innermost one must still
    // arrive as the last run.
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
