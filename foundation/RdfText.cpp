#include "foundation/RdfText.h"

#include <limits>

#include "foundation/RdfNames.h"

namespace {

void AppendQualifiedName(std::u16string& text, std::u16string_view prefix,
                         std::u16string_view name) {
    if (!prefix.empty()) {
        text += prefix;
        text += u':';
    }
    text += name;
}

std::u16string Tag(std::u16string_view opening, std::u16string_view prefix,
                   std::u16string_view name) {
    std::u16string tag(opening);
    AppendQualifiedName(tag, prefix, name);
    tag += u'>';
    return tag;
}

bool IsWhiteSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

}  // namespace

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

void WriteRdfDescriptionEnd(std::u16string& text) {
    WriteXmlCloseTag(text, qv::rdf::kListPrefix, qv::rdf::kDocument);
}

void AppendNumber(std::u16string& text, int32_t n) {
    // Work on the magnitude in 64 bits so that -2147483648 needs no special case.
    int64_t magnitude = n < 0 ? -int64_t{n} : int64_t{n};
    char16_t digits[10];
    int count = 0;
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

bool ReadXmlElement(std::u16string& result, std::u16string_view text, std::u16string_view prefix,
                    std::u16string_view name) {
    const std::u16string opening = Tag(u"<", prefix, name);
    const std::u16string closing = Tag(u"</", prefix, name);
    const size_t open = text.find(opening);
    const size_t close = text.find(closing);
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close <= open) {
        return false;
    }
    const size_t start = open + opening.size();
    if (close < start) {
        // Only a name holding "</" itself can make the closing tag start inside the
        // opening one; there is no content then.
        return false;
    }
    std::u16string_view content = text.substr(start, close - start);
    constexpr std::u16string_view kCDataStart = u"<![CDATA[";
    constexpr std::u16string_view kCDataEnd = u"]]>";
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
    const int64_t number = negative ? -magnitude : magnitude;
    if (number > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (number < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(number);
}
