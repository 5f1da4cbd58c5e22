#include "foundation/CValueData.h"

#include "foundation/CValue.h"

CValueData::CValueData() : CValueData(0, 0) {}

CValueData::CValueData(int64_t key, int32_t defaultValue) : values{{-1, defaultValue}}, key(key) {}

int32_t CValueData::GetValue(int64_t level) const {
    auto found = values.find(level);
    if (found != values.end()) {
        return found->second;
    }
    return level == -1 ? 0 : GetValue(-1);
}

int32_t CValueData::GetDefaultValue() const {
    return GetValue(-1);
}

void CValueData::SetValue(int32_t value) {
    if (currentLevel != -1) {
        values[currentLevel] = value;
    }
    values[-1] = value;
}

bool CValueData::IsEqual(const CValueData& other) const {
    return values == other.values && currentLevel == other.currentLevel;
}

int32_t CValueData::GetScaledValue(const CValue& definition, bool useCurrentLevel,
                                   int64_t level) const {
    // Three 32-bit factors need up to 93 bits, so the product is exact in 128 bits; only
    // the quotient is narrowed (modulo 2^32, as a 32-bit multiplication would wrap).
    const __int128 product = static_cast<__int128>(int64_t{definition.scale} * definition.step) *
                             GetValue(useCurrentLevel ? currentLevel : level);
    return static_cast<int32_t>(product / 100);
}

int32_t CValueData::GetScaledWrappedValue(const CValue& definition, bool subtractHueTurn,
                                          bool useCurrentLevel, int64_t level) const {
    // Widened so that a scaled value near the 32-bit limits cannot overflow on the way.
    int64_t value = GetScaledValue(definition, useCurrentLevel, level);
    if (subtractHueTurn) {
        value -= 4608;
    }
    if (value < 0) {
        value += 65535;
    }
    return static_cast<int32_t>(value);
}
