#pragma once
// The argument vector every noise row kernel receives.

#include <vector>

#include "compute/KernelArg.h"

namespace qv::filter::processor::dm {

using Args = std::vector<qv::parallel::KernelArg>;

}  // namespace qv::filter::processor::dm
