#pragma once
// A list of parameter definitions with their current values: a product's declared
// parameters or its preferences. Look-ups and updates act on the first entry with the key.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CValue.h"
#include "foundation/TValueList.h"

class CValueList : public TValueList<CValue> {
public:
    // What GetValue and GetLevelValue answer for a key that no entry holds.
    static constexpr int32_t kMissingValue = 2147483647;

    // Appends the text form of every entry in order; always true.
    virtual bool Write(std::u16string& text);
    // Fills every entry found in the text in place; entries absent from it keep their
    // values. True when any entry read something.
    virtual bool Read(const std::u16string& text);

    // The entry's value at its own current level.
    int32_t GetValue(int64_t key) const;
    // The entry's value at level (level -1 when level holds none).
    int32_t GetLevelValue(int64_t level, int64_t key) const;
    // Stores value as CValueData::SetValue does when min <= value <= max; otherwise, or
    // without an entry, nothing changes.
    void SetValue(int64_t key, int32_t value);
    // Stores value at level only (level -1 untouched) when min <= value <= max.
    void SetLevelValue(int64_t level, int64_t key, int32_t value);
    // Stores value as CValueData::SetValue does, without a range check.
    void SetRawValue(int64_t key, int32_t value);
    // Replaces every entry by deep copies of other's entries.
    void AssignValues(const CValueList& other);
    // The instance numbers (key bits 32..47, unsigned) of every entry whose key ends in the
    // two characters lowBits (bits 0..15, e.g. 'Sh' of 'vlSh'), in list order. Only the low
    // 16 bits are compared, so the copies of a key under another prefix count too.
    std::vector<int32_t> GetKeyInstances(uint16_t lowBits) const;
};
