#pragma once
// Sampled skin colours by face key (-1: the whole image).

#include <cstdint>
#include <map>

#include "engines/detection/MaskHsll.h"

using MaskColorMap = std::map<int64_t, MASK_HSLL>;
