#pragma once
// How the portrait stages read the run's values. A run's list may lack keys (a list made
// from an older preset, a host that sends only some of them): an absent key reads as the
// value the portrait product declares for it (0 for a key it does not declare), never as
// the list's missing-value marker, which would count as "on" and overflow the products the
// stages form. A value outside the declared range (only raw writes or a damaged list can
// store one) reads as the nearest limit, so every product below stays within 32 bits.
// Range copies of a key (instance number in bits 32..47) share their plain key's
// declaration.

#include <cstdint>

class CValueList;

namespace vl {

// The value at the entry's current level (CValueList::GetValue).
int32_t RunValue(const CValueList& values, int64_t key);
// The value at level, level -1 when level holds none (CValueList::GetLevelValue).
int32_t RunLevelValue(const CValueList& values, int64_t level, int64_t key);
// RunLevelValue x step x scale / 100, truncated toward zero, with the entry's step and
// scale (the declared ones for an absent key; step 1 and scale 100 for an undeclared one).
int32_t RunScaledLevelValue(const CValueList& values, int64_t level, int64_t key);

// Appends the declared definition of every declared key that the list lacks, so that a
// stage's own copy of the values can store what it derives under those keys.
void AddMissingDeclaredValues(CValueList& values);

}  // namespace vl
