#pragma once
// The bare value record of one parameter: its values per level, the level that is current
// and its key. Level -1 is the default level; reads of a level that holds nothing fall back
// to it. Keys are four-character codes (qv::FourCC) or small integer ids, compared as whole
// 64-bit numbers. Value records carry no lock: they live on the UI thread and workers get
// copies.

#include <cstdint>
#include <map>

class CValue;

class CValueData {
public:
    // values {-1 -> 0}, no current level, key 0.
    CValueData();
    // values {-1 -> defaultValue}, no current level.
    CValueData(int64_t key, int32_t defaultValue);

    // The value at level; a level without a value reads level -1, and an absent level -1
    // reads 0.
    int32_t GetValue(int64_t level) const;
    // The value at level -1, or 0 when there is none.
    int32_t GetDefaultValue() const;
    // Stores the value at the current level (when one is selected) and always at level -1.
    // No range check: the lists check ranges.
    void SetValue(int32_t value);
    // Same (level, value) pairs and the same current level; keys are not compared.
    bool IsEqual(const CValueData& other) const;
    // definition.scale * definition.step * value / 100, truncated toward zero, where value is
    // read at the current level when useCurrentLevel is set and at level otherwise. The
    // product is formed wide enough that no factors can overflow before the division; the
    // quotient is then narrowed to 32 bits.
    int32_t GetScaledValue(const CValue& definition, bool useCurrentLevel, int64_t level) const;
    // GetScaledValue, minus 4608 when subtractHueTurn is set, then plus 65535 when the result
    // is negative: a hue stored turned by 18 x 256 comes back on the 0..65535 circle.
    int32_t GetScaledWrappedValue(const CValue& definition, bool subtractHueTurn,
                                  bool useCurrentLevel, int64_t level) const;

    std::map<int64_t, int32_t> values;
    int64_t currentLevel = -1;
    int64_t key = 0;
};
