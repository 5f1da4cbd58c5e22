#pragma once
// Writes and reads the RDF/XML element of one value. The element is named "dms:VM_" and
// the signed decimal of the low 32 bits of the key; it holds an rdf:Seq with one item per
// level, "level,value", in ascending level order, each line ending in CR LF. The reader
// also accepts the single forms "dms:V_<key>" and "dms:<valueName>" of earlier files.
// A serializer lives for one list operation and owns nothing.

#include <string>

#include "foundation/CValue.h"
#include "foundation/CValueData.h"
#include "foundation/RdfText.h"

class CValueSerializer {
public:
    CValueSerializer() = default;
    virtual ~CValueSerializer() = default;

    virtual CValueData* GetValue() { return value; }
    virtual void SetValue(CValueData* newValue) { value = newValue; }
    virtual const CValue* GetEntry() { return entry; }
    virtual void SetEntry(const CValue* newEntry) { entry = newEntry; }
    // Appends the element of value to text (nothing for an empty level map). False only
    // when no value is set.
    virtual bool Write(std::u16string& text);
    // Fills value from the elements of text, clamping every number into the entry's
    // min..max. Every item is also stored at level -1, so level -1 ends with the last item
    // read; without the entry's perLevel only level -1 is kept. The current level is -1
    // afterwards. True when at least one number was taken from the text.
    virtual bool Read(const std::u16string& text);
    // The same read from the tag index of a text that holds many values' elements.
    bool Read(const XmlTagIndex& tags);

    CValueData* value = nullptr;
    const CValue* entry = nullptr;  // the definition: its limits, valueName and perLevel
};
