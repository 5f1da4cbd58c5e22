/*
 * Fixes the exact RDF text the writers append and the rules by which elements and numbers are read
 * back. The writers add to the end of a string the caller owns, so a document grows call by call.
 * ReadXmlElement works on a plain text or on an XmlTagIndex built from it, and both ways must
 * agree. The index is therefore compared with an ordinary text search, on chosen texts and on
 * generated ones.
 */
#include "foundation/RdfText.h"

#include <gtest/gtest.h>

#include "foundation/RdfNames.h"

namespace {

// The expected texts are written out again here, so a change to a constant, which would change the
// written documents, fails the test.
TEST(RdfText, ConstantTexts) {
    EXPECT_EQ(qv::rdf::kDocument, u"Document");
    EXPECT_EQ(qv::rdf::kListPrefix, u"rdf");
    EXPECT_EQ(qv::rdf::kSeq, u"Seq");
    EXPECT_EQ(qv::rdf::kItem, u"li");
    EXPECT_EQ(qv::rdf::kRoot, u"RDF");
    EXPECT_EQ(qv::rdf::kValuePrefix, u"dms");
    EXPECT_EQ(qv::rdf::kNamespace, u"http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    EXPECT_EQ(qv::rdf::kLineEnd, u"\r\n");
}

TEST(RdfText, FrameWriters) {
    // Starts with a character in place to show that the writer appends and does not replace.
    std::u16string text = u"x";
    WriteRdfRootStart(text);
    EXPECT_EQ(text, u"x<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n");

    text.clear();
    WriteRdfDescriptionStart(text, u"dms", u"http://example.org/ns/");
    EXPECT_EQ(text, u"<rdf:Document rdf:about=\"\" xmlns:dms=\"http://example.org/ns/\">\r\n");

    text.clear();
    // Adds no line end, unlike the two start writers.
    WriteRdfDescriptionEnd(text);
    EXPECT_EQ(text, u"</rdf:Document>");

    text.clear();
    WriteXmlCloseTag(text, u"dms", u"Name");
    // An empty prefix drops the colon too, giving </Bare> and not </:Bare>.
    WriteXmlCloseTag(text, u"", u"Bare");
    EXPECT_EQ(text, u"</dms:Name></Bare>");
}

TEST(RdfText, WriteXmlElementDoesNotEscape) {
    std::u16string text;
    // The content goes in as it is, so markup characters are up to the caller: this output is not
    // well-formed XML. The last argument, true in the next call, wraps the content in CDATA
    // instead.
    WriteXmlElement(text, u"dms", u"Name", u"a<b&c", false);
    WriteXmlElement(text, u"", u"Note", u"x]]y", true);
    EXPECT_EQ(text, u"<dms:Name>a<b&c</dms:Name>\r\n<Note><![CDATA[x]]y]]></Note>\r\n");
}

TEST(RdfText, AppendNumber) {
    struct Case {
        int32_t n;
        const char16_t* text;
    };
    // The lowest value is the hard case, as its positive counterpart does not fit into 32 bits. It
    // is written as a subtraction because 2147483648 is no int literal either.
    const Case cases[] = {{0, u"0"},
                          {-1, u"-1"},
                          {7, u"7"},
                          {1886541687, u"1886541687"},
                          {2147483647, u"2147483647"},
                          {-2147483647 - 1, u"-2147483648"}};
    for (const Case& c : cases) {
        std::u16string text = u"=";
        AppendNumber(text, c.n);
        EXPECT_EQ(text, std::u16string(u"=") + c.text) << c.n;
    }
}

// Takes the first opening and the first closing tag in the text, without matching nested ones. If
// the closing tag comes first the read fails, even when a complete pair follows. Content with a
// CDATA start and a later end is cut down to what lies between them; otherwise it is returned
// whole.
TEST(RdfText, ReadXmlElementPairsTheFirstTags) {
    struct Case {
        const char16_t* text;
        bool found;
        const char16_t* content;
    };
    const Case cases[] = {
        {u"<a:b>12</a:b>", true, u"12"},
        {u"xx<a:b></a:b>", true, u""},
        {u"<a:b>1</a:b><a:b>2</a:b>", true, u"1"},
        {u"<a:b>1<a:b>2</a:b>", true, u"1<a:b>2"},  // first opening with first closing
        {u"</a:b><a:b>1</a:b>", false, u""},        // closing tag before the opening tag
        {u"<a:b>1", false, u""},
        {u"1</a:b>", false, u""},
        {u"<a:B>1</a:B>", false, u""},          // letter case counts
        {u"<a:b x=\"1\">1</a:b>", false, u""},  // no attributes
        {u"<a:b><![CDATA[in]]></a:b>", true, u"in"},
        {u"<a:b>pre<![CDATA[in]]>post</a:b>", true, u"in"},
        {u"<a:b>]]><![CDATA[in</a:b>", true, u"]]><![CDATA[in"},  // end before start
        {u"<a:b><![CDATA[in</a:b>", true, u"<![CDATA[in"},
        // A "<" before the tag that no ">" closes first, and tags within other tags.
        {u"<<a:b>1</a:b>", true, u"1"},
        {u"<x <a:b>1<</a:b>>", true, u"1<"},
        {u"<a:b<a:b>1</a:b>", true, u"1"},
        {u"<![CDATA[<a:b>]]>1</a:b>", true, u"]]>1"},
    };
    // Read from the text and from its tag index alike.
    for (const Case& c : cases) {
        const std::u16string_view view(c.text);
        // Narrows each unit to a char for the failure message, which is enough because the cases
        // are plain ASCII.
        const std::string shown(view.begin(), view.end());
        // A marker that shows whether a failed read leaves the caller's string alone.
        std::u16string result = u"unchanged";
        EXPECT_EQ(ReadXmlElement(result, c.text, u"a", u"b"), c.found) << shown;
        EXPECT_EQ(result, c.found ? std::u16string(c.content) : u"unchanged");
        std::u16string indexed = u"unchanged";
        EXPECT_EQ(ReadXmlElement(indexed, XmlTagIndex(c.text), u"a", u"b"), c.found) << shown;
        EXPECT_EQ(indexed, result) << shown;
    }
    std::u16string bare;
    EXPECT_TRUE(ReadXmlElement(bare, u"<b>3</b>", u"", u"b"));
    EXPECT_EQ(bare, u"3");
    bare.clear();
    EXPECT_TRUE(ReadXmlElement(bare, XmlTagIndex(u"<b>3</b>"), u"", u"b"));
    EXPECT_EQ(bare, u"3");
}

// The index finds every tag where a search of the text does: the first place, also for tags
// that hold a ">" or a "<" of their own, that are too long to be indexed or that are missing.
TEST(RdfText, TagIndexFindsWhatTheTextSearchFinds) {
    // With its brackets the tag has 302 characters, so it takes the path for tags too long to be
    // indexed.
    const std::u16string longName(300, u'n');
    const std::u16string longTag = u"<" + longName + u">";
    // Tags overlap on purpose. "<a>" is first found at 1, inside "<<a>" at 0, and both "<b>" and
    // "<b>>" start at 8.
    const std::u16string text = u"<<a>x<a><b>></b><a>" + longTag + u"<c<d>" + longTag + u"</a><e>>";
    const XmlTagIndex index(text);
    for (const std::u16string& tag :
         {std::u16string(u"<a>"), std::u16string(u"</a>"), std::u16string(u"<b>"),
          std::u16string(u"<b>>"), std::u16string(u"<c<d>"), std::u16string(u"<d>"),
          std::u16string(u"<e>>"), std::u16string(u"<f>"), std::u16string(u"a>"), longTag,
          std::u16string(u"<<a>"), std::u16string(u"<")}) {
        // Find must give the same position as the search, and also the same npos for "<f>", which
        // does not occur.
        EXPECT_EQ(index.Find(tag), text.find(tag)) << std::string(tag.begin(), tag.end());
    }
    // Every tag of short texts over the letters tags are made of.
    const std::u16string letters = u"<>/a";
    // A fixed start value makes the same texts on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::u16string random;
        for (int i = 0; i < 12; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on.
            seed = seed * 1664525u + 1013904223u;
            // Uses the upper half of the number: with four letters the remainder of the full value
            // would be its two lowest bits, and those repeat after at most four steps.
            random += letters[(seed >> 16) % letters.size()];
        }
        const XmlTagIndex randomIndex(random);
        // Includes empty names and tags with a slash or a second "<" inside, since such runs are
        // frequent in texts of only four letters.
        for (const std::u16string_view tag : {u"<a>", u"</a>", u"<>", u"</>", u"<a/a>", u"<<a>"}) {
            EXPECT_EQ(randomIndex.Find(tag), random.find(tag))
                << std::string(random.begin(), random.end());
        }
    }
}

// Skips leading white space, takes at most one sign and then needs a digit at once, so "+-3" and
// "- 3" give 0. Reading stops at the first other character. Values beyond the range stick to the
// nearest limit and do not wrap: 2147483648 gives 2147483647. A result of 0 therefore does not
// tell a real zero from a text without a number.
TEST(RdfText, ParseNumberSaturates) {
    struct Case {
        const char16_t* text;
        int32_t expected;
    };
    const Case cases[] = {
        {u"1400", 1400},
        {u" 1400xyz", 1400},
        {u"\t\r\n -12", -12},
        {u"+5", 5},
        {u"", 0},
        {u"xyz", 0},
        {u"-", 0},
        {u"+-3", 0},
        {u"- 3", 0},
        {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},
        {u"99999999999999999999999", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"-2147483649", -2147483647 - 1},
        {u"-99999999999999999999999", -2147483647 - 1},
        {u"007", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRdfNumber(c.text), c.expected);
    }
}

}  // namespace
