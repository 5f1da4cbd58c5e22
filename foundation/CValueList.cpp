/*
 * Finds definitions by key to read or change the values they carry, and moves whole lists to and
 * from text. Getters answer kMissingValue for an unknown key, while setters silently do nothing.
 * The checked setters go through InRange; Read relies on the serializer's clamping instead, and
 * SetRawValue and AssignValues check nothing.
 */
#include "foundation/CValueList.h"

#include "foundation/CValueSerializer.h"

namespace {

bool InRange(const CValue& entry, int32_t value) {
    return entry.min <= value && value <= entry.max;
}

}  // namespace

bool CValueList::Write(std::u16string& text) {
    CValueSerializer serializer;
    for (CValue& entry : entries) {
        serializer.SetValue(&entry);
        serializer.Write(text);
    }
    return true;
}

bool CValueList::Read(const std::u16string& text) {
    const XmlTagIndex tags(text);
    CValueSerializer serializer;
    bool read = false;
    for (CValue& entry : entries) {
        serializer.SetValue(&entry);
        // The entry is both the record being filled and the definition that limits it, so it is
        // passed twice.
        serializer.SetEntry(&entry);
        // The read stands left of the || so that it still runs after an earlier entry has
        // succeeded.
        read = serializer.Read(tags) || read;
    }
    return read;
}

int32_t CValueList::GetValue(int64_t key) const {
    const CValue* entry = Find(key);
    return entry ? entry->GetValue(entry->currentLevel) : kMissingValue;
}

int32_t CValueList::GetLevelValue(int64_t level, int64_t key) const {
    const CValue* entry = Find(key);
    return entry ? entry->GetValue(level) : kMissingValue;
}

void CValueList::SetValue(int64_t key, int32_t value) {
    CValue* entry = Find(key);
    if (entry && InRange(*entry, value)) {
        entry->SetValue(value);
    }
}

void CValueList::SetLevelValue(int64_t level, int64_t key, int32_t value) {
    CValue* entry = Find(key);
    if (entry && InRange(*entry, value)) {
        // Writes the map directly because CValueData::SetValue would change level -1 as well.
        entry->values[level] = value;
    }
}

void CValueList::SetRawValue(int64_t key, int32_t value) {
    if (CValue* entry = Find(key)) {
        entry->SetValue(value);
    }
}

void CValueList::AssignValues(const CValueList& other) {
    entries = other.entries;
}

std::vector<int32_t> CValueList::GetKeyInstances(uint16_t lowBits) const {
    std::vector<int32_t> instances;
    for (const CValue& entry : entries) {
        // Unsigned, so the shift brings in zeros: key 0x0000000300005368 with lowBits 0x5368 gives
        // instance 3.
        const auto key = static_cast<uint64_t>(entry.key);
        if ((key & 0xFFFF) == lowBits) {
            instances.push_back(static_cast<int32_t>((key >> 32) & 0xFFFF));
        }
    }
    return instances;
}
