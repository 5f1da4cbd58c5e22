#pragma once
// One parameter definition with its values: the value record, then its limits, factors,
// captions, classification and the item labels of an enumeration. Copies are deep.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CValueData.h"

class CValue : public CValueData {
public:
    // Every number 0, every text empty, scope and both group keys -1.
    CValue();
    // The full declaration, in the argument order every product table uses. Null texts are
    // taken as empty.
    CValue(int64_t key, const char16_t* label, const char16_t* shortLabel,
           const char16_t* longLabel, int32_t min, int32_t max, int32_t defaultValue, int32_t step,
           int32_t scale, int32_t kind, int32_t scope, int64_t groupKey, int64_t subGroupKey,
           const char16_t* valueName, bool perLevel);
    // The short declaration of the engines' parameter tables: no texts, scope and group keys
    // -1.
    CValue(int64_t key, int32_t min, int32_t max, int32_t defaultValue, int32_t step,
           int32_t scale);

    CValue(const CValue& other) = default;
    CValue& operator=(const CValue& other) = default;
    // Moves take over the level map, the four texts and the items, and leave the source
    // with none of them.
    CValue(CValue&& other) noexcept;
    CValue& operator=(CValue&& other) noexcept;
    ~CValue() = default;

    // Appends an enumeration item label (display order).
    void AddItem(const char16_t* text);

    int32_t min = 0;
    int32_t max = 0;
    int32_t step = 0;   // display multiplier, also a factor of GetScaledValue
    int32_t scale = 0;  // engine factor in hundredths
    int32_t defaultValue = 0;
    int32_t kind = 0;  // display kind: 4 enumeration, 1 and 3 percentages
    std::u16string label;
    std::u16string valueName;  // name in the earlier single-element text form
    std::u16string shortLabel;
    std::u16string longLabel;
    int32_t scope = -1;  // 0 application setting, 1 interface state, 2 filter parameter
    int64_t groupKey = -1;
    int64_t subGroupKey = -1;
    uint32_t categoryFlags = 0;  // see IsInCategory
    bool perLevel = false;       // false: the text reader keeps level -1 only
    std::vector<std::u16string> items;
};

// Whether a value with these category flags belongs to the category (or categories) in
// mask. Bit n of the low half makes the value a member of category 1 << n; bit n + 16
// excludes it from that category. A value with no member bits belongs to every category
// that does not exclude it; masks of 0x10000 and above only match member bits.
bool IsInCategory(uint32_t flags, uint32_t mask);
