/*
 * Turns a preset into RDF/XML text and back, around the value list's own Write and Read. Writing
 * settles the id first, from the selection value if the list holds one. Reading takes the values
 * first, then the texts and the id, and falls back to the file name when the id is 0.
 */
#include "app/presets/CPreset.h"

#include <algorithm>

#include "app/presets/TextElement.h"
#include "foundation/CValueList.h"
#include "foundation/GenerateId.h"
#include "foundation/RdfNames.h"
#include "foundation/RdfText.h"

namespace {

// Folds A to Z only, so the extension test does not depend on the locale.
char16_t LowerAsciiLetter(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

bool CPreset::WritePreset(std::u16string& text, const CValueList* parameters, uint32_t mask) {
    if (GetPresetOwner()) {
        if (const CValueData* selection = Find(GetPresetOwner()->GetSelectionKey())) {
            id = selection->GetValue(selection->currentLevel);
        }
    }
    WriteRdfRootStart(text);
    WriteRdfDescriptionStart(text, qv::rdf::kValuePrefix, kNamespace);
    std::u16string number;
    AppendNumber(number, static_cast<int32_t>(id));
    WriteXmlElement(text, qv::rdf::kValuePrefix, u"ID", number, false);
    WriteTextElement(text, u"Name", name);
    WriteTextElement(text, u"Group", group);
    WriteTextElement(text, u"Description", description);
    const bool written = Write(text, parameters, mask);
    WriteRdfDescriptionEnd(text);
    WriteXmlCloseTag(text, qv::rdf::kListPrefix, qv::rdf::kRoot);
    return written;
}

bool CPreset::ReadPreset(const std::u16string& text, const CValueList* parameters) {
    // Runs first, so that a text without matching values leaves the id and the texts untouched.
    if (!Read(text, parameters)) {
        return false;
    }
    std::u16string idText;
    ReadXmlElement(idText, text, qv::rdf::kValuePrefix, u"ID");
    ReadTextElement(name, text, u"Name");
    ReadTextElement(group, text, u"Group");
    ReadTextElement(description, text, u"Description");
    id = ParseRdfNumber(idText);
    if (id == 0) {
        // Uses filePath, which therefore has to be set before the text is read.
        id = PresetIdFromFileName();
    }
    return !name.empty();
}

int64_t CPreset::PresetIdFromFileName() const {
    constexpr std::u16string_view kLegacyExtension = u".dms";
    const size_t length = filePath.size();
    // Also keeps the unsigned subtraction below from wrapping round.
    if (length < kLegacyExtension.size()) {
        return GenerateId();
    }
    const size_t extensionAt = length - kLegacyExtension.size();
    for (size_t i = 0; i < kLegacyExtension.size(); ++i) {
        if (LowerAsciiLetter(filePath[extensionAt + i]) != kLegacyExtension[i]) {
            return GenerateId();
        }
    }
    // Walks back over the digits. In "Warm 42.dms" the extension starts at 7 and first stops at 5,
    // giving 42; a name without digits there leaves first at 7's counterpart, the extension
    // itself.
    size_t first = extensionAt;
    while (first > 0 && filePath[first - 1] >= u'0' && filePath[first - 1] <= u'9') {
        --first;
    }
    if (first == extensionAt) {
        return GenerateId();
    }
    int64_t number = 0;
    for (size_t i = first; i < extensionAt; ++i) {
        // Clamping at each digit keeps the product small, so a long run of digits cannot overflow.
        number = std::min<int64_t>(number * 10 + (filePath[i] - u'0'), 2147483647);
    }
    return number;
}
