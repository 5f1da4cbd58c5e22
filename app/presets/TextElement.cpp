/*
 * Writes and reads one named text element in either of two forms, chosen by the text itself. A
 * text without "&", "<" or ">" is passed on unchanged with the last flag true; any other goes
 * through Escape with the flag false. On reading, the raw content between the tags shows which
 * form it has, and only content without a CDATA start goes through Unescape.
 */
#include "app/presets/TextElement.h"

#include <array>
#include <utility>

#include "foundation/RdfNames.h"
#include "foundation/RdfText.h"

namespace {

constexpr std::u16string_view kCDataStart = u"<![CDATA[";

struct Entity {
    char16_t character;
    std::u16string_view escaped;
};
constexpr std::array<Entity, 3> kEntities = {{{u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}}};

bool NeedsEscaping(std::u16string_view value) {
    return value.find_first_of(u"&<>") != std::u16string_view::npos;
}

// Makes one pass over the input, so the "&" of an inserted entity is not escaped again: "a<b"
// becomes "a&lt;b", and "&lt;" becomes "&amp;lt;".
std::u16string Escape(std::u16string_view value) {
    std::u16string escaped;
    escaped.reserve(value.size() + 16);
    for (char16_t c : value) {
        bool replaced = false;
        for (const Entity& entity : kEntities) {
            if (c == entity.character) {
                escaped += entity.escaped;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            escaped += c;
        }
    }
    return escaped;
}

// An entity is consumed whole and its result is not looked at again: "&amp;lt;" gives "&" and then
// copies "lt;", which restores "&lt;". An unknown entity or a lone "&" is copied as it stands.
std::u16string Unescape(std::u16string_view content) {
    std::u16string value;
    value.reserve(content.size());
    for (size_t i = 0; i < content.size();) {
        bool replaced = false;
        if (content[i] == u'&') {
            for (const Entity& entity : kEntities) {
                // Near the end substr returns fewer characters, so a cut-off "&am" matches
                // nothing.
                if (content.substr(i, entity.escaped.size()) == entity.escaped) {
                    value += entity.character;
                    i += entity.escaped.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) {
            value += content[i++];
        }
    }
    return value;
}

std::u16string Tag(std::u16string_view name, bool closing) {
    std::u16string tag = closing ? u"</" : u"<";
    tag += qv::rdf::kValuePrefix;
    tag += u':';
    tag += name;
    tag += u'>';
    return tag;
}

}  // namespace

void WriteTextElement(std::u16string& text, std::u16string_view name, std::u16string_view value) {
    if (NeedsEscaping(value)) {
        WriteXmlElement(text, qv::rdf::kValuePrefix, name, Escape(value), false);
    } else {
        WriteXmlElement(text, qv::rdf::kValuePrefix, name, value, true);
    }
}

bool ReadTextElement(std::u16string& value, std::u16string_view text, std::u16string_view name) {
    std::u16string content;
    if (!ReadXmlElement(content, text, qv::rdf::kValuePrefix, name)) {
        return false;
    }
    // The same tags ReadXmlElement paired: the raw content tells which form was written.
    const std::u16string start = Tag(name, false);
    const size_t begin = text.find(start) + start.size();
    const size_t end = text.find(Tag(name, true));
    const std::u16string_view raw = text.substr(begin, end - begin);
    // Escape leaves no "<" in its result, so escaped content cannot be mistaken for a CDATA
    // section.
    value = raw.find(kCDataStart) != std::u16string_view::npos ? std::move(content) : Unescape(raw);
    return true;
}
