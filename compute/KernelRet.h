#pragma once

#include <cstdint>

namespace qv::parallel {

// The row range a kernel function hands on to the next kernel bound into the same chunk;
// kernels that do not change the range return the one they were given.
struct KernelRet {
    int32_t first = 0;
    int32_t end = 0;  // exclusive
};

}  // namespace qv::parallel
