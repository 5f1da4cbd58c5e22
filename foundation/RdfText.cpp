/*
 * Writes and reads RDF/XML by appending and searching strings, without an XML parser. The writers
 * append to the caller's text, so the order of calls is the order of the document. ReadXmlElement
 * finds an element's two tags, either in the text itself or through an XmlTagIndex, and both ways
 * share ReadElementContent for cutting out the value. RdfSeqReader instead records the positions
 * of a list's numbered tags, CDATA markers and commas once, so that Item and NumberPair can use
 * binary searches however many items are read.
 */
#include "foundation/RdfText.h"

#include <algorithm>
#include <limits>

#include "foundation/RdfNames.h"

namespace {

constexpr std::u16string_view kCDataStart = u"<![CDATA[";
constexpr std::u16string_view kCDataEnd = u"]]>";

void AppendQualifiedName(std::u16string& text, std::u16string_view prefix,
                         std::u16string_view name) {
    if (!prefix.empty()) {
        text += prefix;
        text += u':';
    }
    text += name;
}

// The opening is "<" or "</", so "</", "rdf" and "li" give "</rdf:li>"; with an empty prefix the
// colon goes too, giving "</li>". The readers build their search texts here as well, which keeps
// them in step with what WriteXmlElement writes.
std::u16string Tag(std::u16string_view opening, std::u16string_view prefix,
                   std::u16string_view name) {
    std::u16string tag(opening);
    AppendQualifiedName(tag, prefix, name);
    tag += u'>';
    return tag;
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool IsWhiteSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

// Comes before WriteRdfDescriptionStart, because it declares the list prefix that the
// description's own tag and its about attribute use.
void WriteRdfRootStart(std::u16string& text) {
    text += u"<";
    AppendQualifiedName(text, qv::rdf::kListPrefix, qv::rdf::kRoot);
    text += u" xmlns:";
    text += qv::rdf::kListPrefix;
    text += u"=\"";
    text += qv::rdf::kNamespace;
    text += u"\">";
    text += qv::rdf::kLineEnd;
}

void WriteRdfDescriptionStart(std::u16string& text, std::u16string_view prefix,
                              std::u16string_view namespaceUri) {
    text += u"<";
    AppendQualifiedName(text, qv::rdf::kListPrefix, qv::rdf::kDocument);
    text += u" ";
    text += qv::rdf::kListPrefix;
    text += u":about=\"\" xmlns:";
    text += prefix;
    text += u"=\"";
    text += namespaceUri;
    text += u"\">";
    text += qv::rdf::kLineEnd;
}

// The value is copied with no escaping, and ReadElementContent likewise takes it back out without
// unescaping.
void WriteXmlElement(std::u16string& text, std::u16string_view prefix, std::u16string_view name,
                     std::u16string_view value, bool asCData) {
    text += Tag(u"<", prefix, name);
    if (asCData) {
        text += u"<![CDATA[";
    }
    text += value;
    if (asCData) {
        text += u"]]>";
    }
    WriteXmlCloseTag(text, prefix, name);
    text += qv::rdf::kLineEnd;
}

void WriteXmlCloseTag(std::u16string& text, std::u16string_view prefix, std::u16string_view name) {
    text += Tag(u"</", prefix, name);
}

// Adds no line end, unlike the start tags and WriteXmlElement; a caller that wants one appends it.
void WriteRdfDescriptionEnd(std::u16string& text) {
    WriteXmlCloseTag(text, qv::rdf::kListPrefix, qv::rdf::kDocument);
}

void AppendNumber(std::u16string& text, int32_t n) {
    // Work on the magnitude in 64 bits so that -2147483648 needs no special case.
    int64_t magnitude = n < 0 ? -int64_t{n} : int64_t{n};
    // Ten digits are enough for the largest magnitude, 2147483648.
    char16_t digits[10];
    int count = 0;
    // Digits come out lowest first and are appended in reverse below: 120 is stored as 0, 2, 1.
    // The test at the end of the loop lets 0 still produce one digit.
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) {
        text += u'-';
    }
    while (count > 0) {
        text += digits[--count];
    }
}

namespace {

// The element's content between the tags found at open and close (npos where missing).
bool ReadElementContent(std::u16string& result, std::u16string_view text, size_t open, size_t close,
                        size_t openingSize) {
    // On failure the result keeps what it held before. The two tags are searched for
    // independently, so a closing tag that stands before the opening one also ends here.
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close <= open) {
        return false;
    }
    const size_t start = open + openingSize;
    if (close < start) {
        // Only a name holding "</" itself can make the closing tag start inside the
        // opening one; there is no content then.
        return false;
    }
    std::u16string_view content = text.substr(start, close - start);
    // The first of each marker counts. If either is missing, or "]]>" comes first, the content is
    // returned whole, markers included; otherwise text around the CDATA section is dropped, so "
    // <![CDATA[a]]> " gives "a".
    const size_t cdataStart = content.find(kCDataStart);
    const size_t cdataEnd = content.find(kCDataEnd);
    if (cdataStart != std::u16string_view::npos && cdataEnd != std::u16string_view::npos &&
        cdataStart < cdataEnd) {
        const size_t inner = cdataStart + kCDataStart.size();
        content = content.substr(inner, cdataEnd - inner);
    }
    result.assign(content);
    return true;
}

}  // namespace

// Only a tag without attributes or inner spaces matches, since the search text runs up to the ">".
bool ReadXmlElement(std::u16string& result, std::u16string_view text, std::u16string_view prefix,
                    std::u16string_view name) {
    const std::u16string opening = Tag(u"<", prefix, name);
    const std::u16string closing = Tag(u"</", prefix, name);
    return ReadElementContent(result, text, text.find(opening), text.find(closing), opening.size());
}

XmlTagIndex::XmlTagIndex(std::u16string_view text) : text_(text) {
    size_t end = text.find(u'>');  // the first ">" at or after the current "<"
    for (size_t at = text.find(u'<'); at != std::u16string_view::npos;
         at = text.find(u'<', at + 1)) {
        // The end moves on only when "<" has passed it, so the text is not searched again for
        // every "<". In "<a<b>" both starts share the same ">", giving the entries "<a<b>" and
        // "<b>".
        if (end < at) {
            end = text.find(u'>', at);
        }
        if (end == std::u16string_view::npos) {
            break;
        }
        // Bounds the key's length to kLongestIndexedTag, counting the ">". try_emplace keeps the
        // earliest position of a repeated tag, which is what a plain find would return.
        if (end - at < kLongestIndexedTag) {
            first_.try_emplace(text.substr(at, end - at + 1), at);
        }
    }
}

size_t XmlTagIndex::Find(std::u16string_view tag) const {
    // The index holds only pieces that start with "<", end at their first ">" and are not too
    // long. Any other text could occur without being indexed, so it is searched for directly. The
    // empty test has to precede front().
    if (tag.size() > kLongestIndexedTag || tag.empty() || tag.front() != u'<' ||
        tag.find(u'>') != tag.size() - 1) {
        return text_.find(tag);
    }
    const auto found = first_.find(tag);
    return found == first_.end() ? std::u16string_view::npos : found->second;
}

// Gives the same result as the overload above; one index can serve many names without a new search
// of the text for each indexed tag.
bool ReadXmlElement(std::u16string& result, const XmlTagIndex& tags, std::u16string_view prefix,
                    std::u16string_view name) {
    const std::u16string opening = Tag(u"<", prefix, name);
    const std::u16string closing = Tag(u"</", prefix, name);
    return ReadElementContent(result, tags.Text(), tags.Find(opening), tags.Find(closing),
                              opening.size());
}

// Reads leading white space, one optional sign and then digits, and ignores what follows: " -5x"
// gives -5. Without digits the result is 0.
int32_t ParseRdfNumber(std::u16string_view text) {
    size_t at = 0;
    while (at < text.size() && IsWhiteSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // The magnitude stops growing once it passes the largest one that can be returned, so
    // any number of digits fits.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[at] - u'0');
        }
    }
    // Values out of range are clamped, not wrapped: 99999999999 stops growing at 9999999999 and
    // returns 2147483647. The limit above is one more than that because the lowest int32_t has the
    // larger magnitude.
    const int64_t number = negative ? -magnitude : magnitude;
    if (number > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (number < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(number);
}

namespace {

// "<rdf:_" and "</rdf:_", the start of every item tag.
std::u16string ItemTagStart(std::u16string_view opening) {
    std::u16string start(opening);
    AppendQualifiedName(start, qv::rdf::kListPrefix, u"_");
    return start;
}

// The item number written at the start of text as AppendNumber writes a positive number (no
// sign, no leading zero) and followed by ">", or nothing.
std::optional<uint32_t> TagNumber(std::u16string_view text) {
    uint64_t number = 0;
    size_t at = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        number = number * 10 + static_cast<uint64_t>(text[at] - u'0');
        // Leaving at once keeps the 64-bit number from overflowing on a long run of digits.
        if (number > uint64_t{std::numeric_limits<int32_t>::max()}) {
            return std::nullopt;
        }
    }
    // Rejects "07>", "0>" and a number not followed directly by ">". Were "07" accepted, it would
    // pass for item 7, and the tag length that Item computes from the number would be wrong.
    if (at == 0 || text[0] == u'0' || at == text.size() || text[at] != u'>') {
        return std::nullopt;
    }
    return static_cast<uint32_t>(number);
}

// Item uses this to step over an opening tag: "<rdf:_12>" is 6 characters, 2 digits and the ">", 9
// in all.
size_t DecimalDigits(uint32_t number) {
    size_t digits = 1;
    for (; number >= 10; number /= 10) {
        ++digits;
    }
    return digits;
}

}  // namespace

// The other members are filled by searching list_, and members are initialized in the order of
// their declaration, so list_ has to be declared before them.
RdfSeqReader::RdfSeqReader(std::u16string_view list)
    : list_(list),
      tags_(FindTags()),
      cdataStarts_(Find(kCDataStart)),
      cdataEnds_(Find(kCDataEnd)),
      commas_(Find(u",")) {}

std::vector<RdfSeqReader::Tag> RdfSeqReader::FindTags() const {
    const std::u16string opening = ItemTagStart(u"<");
    const std::u16string closing = ItemTagStart(u"</");
    std::vector<Tag> tags;
    for (size_t at = list_.find(u'<'); at != std::u16string_view::npos;
         at = list_.find(u'<', at + 1)) {
        const std::u16string_view rest = list_.substr(at);
        const bool isClosing = rest.starts_with(closing);
        if (!isClosing && !rest.starts_with(opening)) {
            continue;
        }
        const std::optional<uint32_t> number =
            TagNumber(rest.substr(isClosing ? closing.size() : opening.size()));
        if (number) {
            tags.push_back({*number, isClosing, at});
        }
    }
    // FirstTag's binary search depends on this order: by number, then opening before closing, then
    // position.
    std::sort(tags.begin(), tags.end());
    return tags;
}

RdfSeqReader::Occurrences RdfSeqReader::Find(std::u16string_view marker) const {
    Occurrences occurrences;
    for (size_t at = list_.find(marker); at != std::u16string_view::npos;
         at = list_.find(marker, at + 1)) {
        occurrences.at.push_back(at);
    }
    // Gives each occurrence an empty slot at the same index, which NumberAfter fills on first use.
    occurrences.numberAfter.resize(occurrences.at.size());
    return occurrences;
}

// Returns an index into the occurrences, not a position, so that it also selects the slot in
// numberAfter. The marker must lie wholly before end; if the first one from the start point does
// not, no later one can, as positions ascend.
std::optional<size_t> RdfSeqReader::FirstWithin(const Occurrences& occurrences, size_t from,
                                                size_t length, size_t end) {
    const auto first = std::lower_bound(occurrences.at.begin(), occurrences.at.end(), from);
    if (first == occurrences.at.end() || *first + length > end) {
        return std::nullopt;
    }
    return static_cast<size_t>(first - occurrences.at.begin());
}

size_t RdfSeqReader::FirstTag(uint32_t number, bool closing) const {
    // Position 0 is the lowest possible, so the search lands on the earliest tag of this number
    // and kind, or on a different tag when there is none.
    const auto first = std::lower_bound(tags_.begin(), tags_.end(), Tag{number, closing, 0});
    if (first == tags_.end() || first->number != number || first->closing != closing) {
        return std::u16string_view::npos;
    }
    return first->at;
}

// Item numbers start at 1. The result is a view into the list's text, not a copy, and NumberPair
// relies on that.
std::optional<std::u16string_view> RdfSeqReader::Item(int32_t index) const {
    if (index <= 0) {
        return std::nullopt;
    }
    const auto number = static_cast<uint32_t>(index);
    const size_t open = FirstTag(number, false);
    const size_t close = FirstTag(number, true);
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close <= open) {
        return std::nullopt;
    }
    // "<rdf:_" number ">": the closing tag cannot start inside it, as it holds one "<" only.
    const size_t start = open + ItemTagStart(u"<").size() + DecimalDigits(number) + 1;
    // Both searches stop at the closing tag, so a CDATA section of a later item is not taken for
    // this one's.
    const std::optional<size_t> cdataStart =
        FirstWithin(cdataStarts_, start, kCDataStart.size(), close);
    const std::optional<size_t> cdataEnd = FirstWithin(cdataEnds_, start, kCDataEnd.size(), close);
    if (cdataStart && cdataEnd && cdataStarts_.at[*cdataStart] < cdataEnds_.at[*cdataEnd]) {
        const size_t inner = cdataStarts_.at[*cdataStart] + kCDataStart.size();
        return list_.substr(inner, cdataEnds_.at[*cdataEnd] - inner);
    }
    return list_.substr(start, close - start);
}

// Parses once per occurrence and keeps the number, so items whose contents overlap and share a
// comma do not read the same digits again.
int32_t RdfSeqReader::NumberAfter(Occurrences& occurrences, size_t index, size_t length) {
    std::optional<int32_t>& number = occurrences.numberAfter[index];
    if (!number) {
        // The number ends at the first character that is no white space, sign or digit; an
        // item's content always ends at such a character ("<" or "]"), so the number read here
        // is the one its content alone gives.
        number = ParseRdfNumber(list_.substr(occurrences.at[index] + length));
    }
    return *number;
}

// The content must be a view that Item of this reader returned, because its place is found by
// subtracting data pointers. "3,-7" gives 3 and -7, a missing number counts as 0, and content
// without a comma gives nothing.
std::optional<std::pair<int32_t, int32_t>> RdfSeqReader::NumberPair(std::u16string_view content) {
    const auto start = static_cast<size_t>(content.data() - list_.data());
    const size_t end = start + content.size();
    const std::optional<size_t> comma = FirstWithin(commas_, start, 1, end);
    if (!comma) {
        return std::nullopt;
    }
    // Contents starting right after a CDATA start may share it; any other content starts right
    // after its own opening tag.
    const std::optional<size_t> cdata =
        start >= kCDataStart.size()
            ? FirstWithin(cdataStarts_, start - kCDataStart.size(), kCDataStart.size(), start)
            : std::nullopt;
    // Reading on from the CDATA start is not cut at the comma, but a comma ends the number anyway,
    // so both branches agree.
    const int32_t level = cdata ? NumberAfter(cdataStarts_, *cdata, kCDataStart.size())
                                : ParseRdfNumber(list_.substr(start, commas_.at[*comma] - start));
    return std::pair{level, NumberAfter(commas_, *comma, 1)};
}
