#pragma once
// The compute kernels' and the engines' name for the build dispatch of row functions, which
// lives below compute and image so that both share one switch.

#include "foundation/RowPath.h"
