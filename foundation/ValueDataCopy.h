#pragma once
// Copies between lists of definitions (CValue) and lists of bare value records
// (CValueData). Only the value record part travels: level map, current level and key.

#include <vector>

#include "foundation/CValue.h"
#include "foundation/CValueData.h"

// Replaces target's entries by the value records of source's definitions, in order.
void CopyValueDataFromValues(std::vector<CValueData>& target, const std::vector<CValue>& source);
// Replaces target's entries by copies of source's entries.
void CopyValueData(std::vector<CValueData>& target, const std::vector<CValueData>& source);
// Gives every definition of target the level map, key and current level of the first
// source entry with its key; definitions without one, and source entries that match no
// definition, are left alone. Limits, texts and other fields stay.
void ApplyValueData(std::vector<CValue>& target, const std::vector<CValueData>& source);
