#pragma once
// The Kelvadi 3 standalone program as its start runs it: the product, its engine's kernels,
// its function object, the single-instance name and the filter window.

#include "app/shell/StandaloneStartup.h"

namespace kelvadi {

StandaloneProduct Kelvadi3Product();

}  // namespace kelvadi
