/*
 * Turns value records into text and back through one serializer that is pointed at each record in
 * turn. Writing walks the records and consults the definitions only to filter them. Reading walks
 * the definitions instead, because they supply the starting values and the limits.
 */
#include "foundation/CValueDataList.h"

#include "foundation/CValueList.h"
#include "foundation/CValueSerializer.h"

bool CValueDataList::Write(std::u16string& text, const CValueList* definitions, uint32_t mask) {
    CValueSerializer serializer;
    for (CValueData& entry : entries) {
        const CValue* definition =
            mask != 0 && definitions ? definitions->Find(entry.key) : nullptr;
        if (definition && !IsInCategory(definition->categoryFlags, mask)) {
            continue;
        }
        serializer.SetValue(&entry);
        serializer.Write(text);
    }
    return true;
}

bool CValueDataList::Read(const std::u16string& text, const CValueList* definitions) {
    if (!definitions) {
        return false;
    }
    // The tags are indexed once, since every definition looks for its elements in the same text.
    const XmlTagIndex tags(text);
    CValueSerializer serializer;
    bool found = false;
    for (const CValue& definition : definitions->entries) {
        CValueData value = definition;  // the definition's values, current level and key
        serializer.SetValue(&value);
        serializer.SetEntry(&definition);
        if (serializer.Read(tags)) {
            entries.push_back(value);
            found = true;
        }
    }
    return found;
}
