#pragma once
// Small helpers that compose and search the RDF/XML value text. Each writer appends to
// text; none escapes characters. A qualified name is prefix ":" name, or the name alone
// when the prefix is empty.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// <rdf:RDF xmlns:rdf="..."> and a line end.
void WriteRdfRootStart(std::u16string& text);
// <rdf:Document rdf:about="" xmlns:prefix="namespaceUri"> and a line end.
void WriteRdfDescriptionStart(std::u16string& text, std::u16string_view prefix,
                              std::u16string_view namespaceUri);
// <name>value</name> (optionally with the value in a CDATA section) and a line end.
void WriteXmlElement(std::u16string& text, std::u16string_view prefix, std::u16string_view name,
                     std::u16string_view value, bool asCData);
// </name>, without a line end.
void WriteXmlCloseTag(std::u16string& text, std::u16string_view prefix, std::u16string_view name);
// </rdf:Document>, without a line end.
void WriteRdfDescriptionEnd(std::u16string& text);
// The decimal text of n: a minus sign for negative numbers, no plus sign, no leading zeros.
void AppendNumber(std::u16string& text, int32_t n);

// The content of the element: the first opening tag paired with the first closing tag in
// the whole text, unwrapped from a CDATA section when it holds one. False, leaving result
// as it was, when either tag is missing or the closing tag does not follow the opening one.
bool ReadXmlElement(std::u16string& result, std::u16string_view text, std::u16string_view prefix,
                    std::u16string_view name);

// Where each tag of a text first occurs, found in one pass, so that reading the elements of
// n values costs time in proportion to the text rather than 2n searches of all of it. A tag
// is the text from a "<" to the first ">" after it. The index keeps a view of text, which
// must outlive it.
class XmlTagIndex {
public:
    explicit XmlTagIndex(std::u16string_view text);

    std::u16string_view Text() const { return text_; }
    // Where text.find(tag) is, for a tag that starts with "<" and holds its only ">" at its
    // end; other tags are searched for in the text.
    size_t Find(std::u16string_view tag) const;

private:
    // Longer tags are not indexed (a text of nested "<" would make the index quadratic); no
    // tag of a value is near as long.
    static constexpr size_t kLongestIndexedTag = 256;

    std::u16string_view text_;
    std::unordered_map<std::u16string_view, size_t> first_;
};

// ReadXmlElement on the indexed text, with the same result.
bool ReadXmlElement(std::u16string& result, const XmlTagIndex& tags, std::u16string_view prefix,
                    std::u16string_view name);

// Leading white space, an optional sign, then decimal digits up to the first other
// character; no digits give 0, and numbers beyond 32 bits give the nearest limit.
int32_t ParseRdfNumber(std::u16string_view text);

// The items "<rdf:_1>", "<rdf:_2>" ... of one rdf:Seq content, indexed in one pass over it so
// that reading all n items costs time in proportion to the text rather than n searches from
// its start. Each answer equals the one the element helpers above give for the same list,
// whatever the text holds (items out of order, nested or overlapping, repeated tags, CDATA).
// The reader keeps a view of list, which must outlive it.
class RdfSeqReader {
public:
    explicit RdfSeqReader(std::u16string_view list);

    // The content ReadXmlElement(result, list, "rdf", "_" index) would store; nothing where it
    // would fail.
    std::optional<std::u16string_view> Item(int32_t index) const;
    // ParseRdfNumber of the text before the first comma of content and of the text after it;
    // nothing when content, a view given by Item, holds no comma.
    std::optional<std::pair<int32_t, int32_t>> NumberPair(std::u16string_view content);

private:
    // One "<rdf:_n>" or "</rdf:_n>" tag, ordered by number, kind and place.
    struct Tag {
        uint32_t number;
        bool closing;
        size_t at;
        auto operator<=>(const Tag&) const = default;
    };
    // Where a marker occurs in the list, in ascending order, with the number parsed from the
    // text that follows each occurrence once it has been needed. Several items can share the
    // same comma or CDATA section; parsing each place once keeps the reading linear.
    struct Occurrences {
        std::vector<size_t> at;
        std::vector<std::optional<int32_t>> numberAfter;
    };

    std::vector<Tag> FindTags() const;
    Occurrences Find(std::u16string_view marker) const;
    // The first occurrence at or after from whose marker of the given length ends by end, or
    // none.
    static std::optional<size_t> FirstWithin(const Occurrences& occurrences, size_t from,
                                             size_t length, size_t end);
    size_t FirstTag(uint32_t number, bool closing) const;
    int32_t NumberAfter(Occurrences& occurrences, size_t index, size_t length);

    std::u16string_view list_;
    std::vector<Tag> tags_;
    Occurrences cdataStarts_;
    Occurrences cdataEnds_;
    Occurrences commas_;
};
