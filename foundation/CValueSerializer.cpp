#include "foundation/CValueSerializer.h"

#include <optional>
#include <string_view>

#include "foundation/RdfNames.h"
#include "foundation/RdfText.h"

namespace {

// The element name (without prefix) of a key: a tag followed by the signed decimal of the
// key's low 32 bits.
std::u16string KeyName(std::u16string_view tag, int64_t key) {
    std::u16string name(tag);
    AppendNumber(name, static_cast<int32_t>(key));
    return name;
}

std::u16string ItemName(int32_t index) {
    std::u16string name = u"_";
    AppendNumber(name, index);
    return name;
}

// The number becomes max when above it, then min when below it, so min wins when a
// definition has min above max.
int32_t Clamp(int32_t number, const CValue& definition) {
    if (number > definition.max) {
        number = definition.max;
    }
    if (number < definition.min) {
        number = definition.min;
    }
    return number;
}

void AppendOpeningLine(std::u16string& text, std::u16string_view prefix, std::u16string_view name) {
    text += u'<';
    text += prefix;
    text += u':';
    text += name;
    text += u'>';
    text += qv::rdf::kLineEnd;
}

void AppendClosingLine(std::u16string& text, std::u16string_view prefix, std::u16string_view name) {
    WriteXmlCloseTag(text, prefix, name);
    text += qv::rdf::kLineEnd;
}

// Stores one number read from the text at level (and, as every write does, at level -1).
void Store(CValueData& value, const CValue& definition, int64_t level, int32_t number) {
    value.currentLevel = level;
    value.SetValue(Clamp(number, definition));
}

// Source is the text itself or an index of its tags.
template <typename Source>
bool ReadSingleForm(CValueData& value, const CValue& definition, const Source& text) {
    std::u16string content;
    const bool found =
        ReadXmlElement(content, text, qv::rdf::kValuePrefix, KeyName(u"V_", value.key)) ||
        (!definition.valueName.empty() &&
         ReadXmlElement(content, text, qv::rdf::kValuePrefix, definition.valueName));
    if (found) {
        Store(value, definition, -1, ParseRdfNumber(content));
    }
    return found;
}

template <typename Source>
bool ReadListForm(CValueData& value, const CValue& definition, const Source& text) {
    std::u16string list;
    if (!ReadXmlElement(list, text, qv::rdf::kValuePrefix, KeyName(u"VM_", value.key))) {
        return false;
    }
    bool read = false;
    RdfSeqReader items(list);
    for (int32_t index = 1; const std::optional<std::u16string_view> item = items.Item(index);
         ++index) {
        if (const auto pair = items.NumberPair(*item)) {
            Store(value, definition, pair->first, pair->second);
            read = true;
        }
    }
    return read;
}

}  // namespace

bool CValueSerializer::Write(std::u16string& text) {
    if (!value) {
        return false;
    }
    if (value->values.empty()) {
        return true;
    }
    const std::u16string name = KeyName(u"VM_", value->key);
    // The element is built apart and appended in one piece.
    std::u16string element;
    AppendOpeningLine(element, qv::rdf::kValuePrefix, name);
    AppendOpeningLine(element, qv::rdf::kListPrefix, qv::rdf::kSeq);
    int32_t index = 1;
    for (const auto& [level, number] : value->values) {
        std::u16string item;
        AppendNumber(item, static_cast<int32_t>(level));
        item += u',';
        AppendNumber(item, number);
        WriteXmlElement(element, qv::rdf::kListPrefix, ItemName(index++), item, false);
    }
    AppendClosingLine(element, qv::rdf::kListPrefix, qv::rdf::kSeq);
    AppendClosingLine(element, qv::rdf::kValuePrefix, name);
    text += element;
    return true;
}

namespace {

template <typename Source>
bool ReadValue(CValueData* value, const CValue* entry, const Source& text) {
    if (!value || !entry) {
        return false;
    }
    const bool single = ReadSingleForm(*value, *entry, text);
    const bool list = ReadListForm(*value, *entry, text);
    if (!entry->perLevel) {
        std::erase_if(value->values, [](const auto& pair) { return pair.first != -1; });
    }
    value->currentLevel = -1;
    return single || list;
}

}  // namespace

bool CValueSerializer::Read(const std::u16string& text) {
    return ReadValue(value, entry, std::u16string_view(text));
}

bool CValueSerializer::Read(const XmlTagIndex& tags) {
    return ReadValue(value, entry, tags);
}
