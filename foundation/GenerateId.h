#pragma once

#include <cstdint>

// The next id of the process-wide counter, which the first call seeds with the present UTC
// time in whole seconds since 1970-01-01, truncated to 32 bits. Consecutive calls return
// consecutive numbers. Saved settings take their ids from it. UI thread only.
int64_t GenerateId();
