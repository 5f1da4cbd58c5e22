/*
 * Fills a value list from the constant declarations and reads scaled values back by id; a
 * declaration's position is its id, so kDMParameters must keep the order of DMParameterId.
 */
#include "engines/noise/DMParameterTable.h"

#include "foundation/CValueList.h"

namespace qv::filter::processor::dm {

void BuildDMParameterTable(CValueList& values) {
    // Starting from an empty list keeps a repeated call from adding the ids twice.
    values = CValueList();
    for (int32_t id = 0; id < kDMParameterCount; ++id) {
        const DMParameterDecl& d = kDMParameters[static_cast<size_t>(id)];
        values.entries.emplace_back(id, d.min, d.max, d.defaultValue, 1, 100);
    }
}

int32_t ScaledParameter(const CValueList& values, int32_t id) {
    const CValue* value = values.Find(id);
    return value != nullptr ? value->GetScaledValue(*value, false, -1) : 0;
}

}  // namespace qv::filter::processor::dm
