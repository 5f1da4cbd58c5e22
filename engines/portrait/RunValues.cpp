/*
 * Reads a run's values so that a gap or a wild number in the list cannot reach the stages. An
 * entry found in the list is clamped to its key's declared range, and an absent one reads as the
 * declared default; the scaled reader starts from the level reader's result.
 */
#include "engines/portrait/RunValues.h"

#include <algorithm>

#include "engines/portrait/VLParameterTable.h"
#include "foundation/CValueList.h"

namespace vl {

namespace {

// A key without a declaration has no range, so its value passes through unchanged.
int32_t Limited(int32_t value, int64_t key) {
    const ParameterDecl* decl = FindParameter(key);
    return decl != nullptr ? std::clamp(value, decl->min, decl->max) : value;
}

int32_t DeclaredDefault(int64_t key) {
    const ParameterDecl* decl = FindParameter(key);
    return decl != nullptr ? decl->defaultValue : 0;
}

}  // namespace

int32_t RunValue(const CValueList& values, int64_t key) {
    const CValue* entry = values.Find(key);
    return entry != nullptr ? Limited(entry->GetValue(entry->currentLevel), key)
                            : DeclaredDefault(key);
}

int32_t RunLevelValue(const CValueList& values, int64_t level, int64_t key) {
    const CValue* entry = values.Find(key);
    return entry != nullptr ? Limited(entry->GetValue(level), key) : DeclaredDefault(key);
}

int32_t RunScaledLevelValue(const CValueList& values, int64_t level, int64_t key) {
    const CValue* entry = values.Find(key);
    const ParameterDecl* decl = FindParameter(key);
    // Step 1 and scale 100 survive only for a key neither listed nor declared.
    CValue scaling(key, 0, 0, RunLevelValue(values, level, key), 1, 100);
    if (entry != nullptr) {
        scaling.step = entry->step;
        scaling.scale = entry->scale;
    } else if (decl != nullptr) {
        scaling.step = decl->step;
        scaling.scale = decl->scale;
    }
    return scaling.GetScaledValue(scaling, false, -1);
}

void AddMissingDeclaredValues(CValueList& values) {
    for (const ParameterDecl& decl : ParameterTable()) {
        // Entries already in the list keep their values.
        if (values.Find(decl.key) == nullptr) {
            values.entries.push_back(MakeDeclaredValue(decl));
        }
    }
}

}  // namespace vl
