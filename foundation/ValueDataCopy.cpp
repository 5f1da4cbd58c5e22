/*
 * Copies value records between lists, either replacing the whole target or updating matching
 * definitions in place.
 */
#include "foundation/ValueDataCopy.h"

#include "foundation/TValueList.h"

void CopyValueDataFromValues(std::vector<CValueData>& target, const std::vector<CValue>& source) {
    target.assign(source.begin(), source.end());
}

void CopyValueData(std::vector<CValueData>& target, const std::vector<CValueData>& source) {
    target = source;
}

void ApplyValueData(std::vector<CValue>& target, const std::vector<CValueData>& source) {
    for (CValue& definition : target) {
        if (const CValueData* data = FindByKey(source, definition.key)) {
            // Assigning through the base reference overwrites just the CValueData part of the
            // definition.
            static_cast<CValueData&>(definition) = *data;
        }
    }
}
