/*
 * Joins a value record and its definition by key and leaves the arithmetic to
 * CValueData::GetScaledValue.
 */
#include "foundation/GetScaledParameterValue.h"

#include "foundation/CValueDataList.h"
#include "foundation/CValueList.h"

int32_t GetScaledParameterValue(int64_t key, const CValueDataList& data,
                                const CValueList& definitions, bool useCurrentLevel,
                                int64_t level) {
    const CValueData* value = data.Find(key);
    const CValue* definition = definitions.Find(key);
    if (value == nullptr || definition == nullptr) {
        return 0;
    }
    // A stored 50 with scale 200 and step 3 gives 200 * 3 * 50 / 100 = 300.
    return value->GetScaledValue(*definition, useCurrentLevel, level);
}
