#pragma once
// A parameter's engine value from a list of value records and the list of definitions that
// gives its step and scale.

#include <cstdint>

class CValueDataList;
class CValueList;

// The value of key in data (at its current level when useCurrentLevel is set, else at
// level) times the step and scale of key's definition, divided by 100 with truncation
// (CValueData::GetScaledValue). 0 when either list lacks the key.
int32_t GetScaledParameterValue(int64_t key, const CValueDataList& data,
                                const CValueList& definitions, bool useCurrentLevel, int64_t level);
