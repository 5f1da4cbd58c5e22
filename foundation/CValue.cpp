/*
 * Builds and moves setting-like values: a key with a numeric range, a default, texts and a list of
 * item texts. Every text passes through one copying helper, so a value owns its strings and the
 * caller's pointers need not outlive the call. A separate function tests category bits and uses no
 * value object.
 */
#include "foundation/CValue.h"

#include <utility>

namespace {

// A null pointer becomes an empty string, since constructing a std::u16string from null is
// undefined.
std::u16string CopyText(const char16_t* text) {
    return text ? std::u16string(text) : u"";
}

}  // namespace

CValue::CValue() = default;

CValue::CValue(int64_t key, const char16_t* label, const char16_t* shortLabel,
               const char16_t* longLabel, int32_t min, int32_t max, int32_t defaultValue,
               int32_t step, int32_t scale, int32_t kind, int32_t scope, int64_t groupKey,
               int64_t subGroupKey, const char16_t* valueName, bool perLevel)
    : CValueData(key, defaultValue),
      min(min),
      max(max),
      step(step),
      scale(scale),
      defaultValue(defaultValue),
      kind(kind),
      label(CopyText(label)),
      valueName(CopyText(valueName)),
      shortLabel(CopyText(shortLabel)),
      longLabel(CopyText(longLabel)),
      scope(scope),
      groupKey(groupKey),
      subGroupKey(subGroupKey),
      perLevel(perLevel) {}

CValue::CValue(int64_t key, int32_t min, int32_t max, int32_t defaultValue, int32_t step,
               int32_t scale)
    : CValueData(key, defaultValue),
      min(min),
      max(max),
      step(step),
      scale(scale),
      defaultValue(defaultValue) {}

// Relies wholly on the assignment below, so a member left out there would keep its default here
// too.
CValue::CValue(CValue&& other) noexcept : CValue() {
    *this = std::move(other);
}

CValue& CValue::operator=(CValue&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // The standard containers do not promise an empty source after a move, and callers rely
    // on it, so the source is emptied explicitly.
    values = std::exchange(other.values, {});
    // Plain numbers are copied, so the source keeps its key, range and level although its values,
    // texts and items are gone.
    currentLevel = other.currentLevel;
    key = other.key;
    min = other.min;
    max = other.max;
    step = other.step;
    scale = other.scale;
    defaultValue = other.defaultValue;
    kind = other.kind;
    label = std::exchange(other.label, {});
    valueName = std::exchange(other.valueName, {});
    shortLabel = std::exchange(other.shortLabel, {});
    longLabel = std::exchange(other.longLabel, {});
    scope = other.scope;
    groupKey = other.groupKey;
    subGroupKey = other.subGroupKey;
    categoryFlags = other.categoryFlags;
    perLevel = other.perLevel;
    items = std::exchange(other.items, {});
    return *this;
}

void CValue::AddItem(const char16_t* text) {
    items.push_back(CopyText(text));
}

bool IsInCategory(uint32_t flags, uint32_t mask) {
    if ((flags & mask) != 0) {
        return true;
    }
    if (static_cast<int32_t>(mask) >= 0x10000) {
        return false;
    }
    // With no low bit set, the high half lists exclusions: flags 0x20000 match mask 1 but not mask
    // 2, and flags 0 match both.
    if ((flags & 0xFFFFu) != 0) {
        return false;
    }
    return (flags & (mask << 16)) == 0;
}
