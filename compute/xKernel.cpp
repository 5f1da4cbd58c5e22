/*
 * Holds the launch state common to kernel objects and the row arithmetic for jobs that follow an
 * image. Launch gathers arguments and row count, then leaves the recording to the subclass's
 * Dispatch.
 */
#include "compute/xKernel.h"

#include <algorithm>
#include <limits>

namespace qv::parallel {

uint32_t RowsNeeded::For(int32_t end) const {
    if (denominator <= 0) {
        return std::numeric_limits<uint32_t>::max();
    }
    // The 64-bit product cannot overflow; with 1/2 and extra 3, end 33 gives 16 + 3 = 19.
    const int64_t rows = int64_t{end} * numerator / denominator + extra;
    return static_cast<uint32_t>(
        std::clamp<int64_t>(rows, 0, std::numeric_limits<uint32_t>::max()));
}

xKernel::xKernel(x_device* device, std::string name, int32_t rows, int32_t firstExtent,
                 int32_t secondExtent)
    : rows_(rows),
      firstExtent_(firstExtent),
      secondExtent_(secondExtent),
      device_(device),
      name_(std::move(name)) {}

void xKernel::SetKernelName(std::string_view name) {
    Record([&] { name_.assign(name); });
}

void xKernel::Launch(const std::vector<KernelArg>& arguments, int32_t rows) {
    if (!Record([&] { arguments_.insert(arguments_.end(), arguments.begin(), arguments.end()); })) {
        // Dropped so that a later launch does not pick them up; the object is already marked
        // failed.
        arguments_.clear();
        return;
    }
    rows_ = rows;
    chunkRows_ = kChunkRows;
    Dispatch();
}

}  // namespace qv::parallel
