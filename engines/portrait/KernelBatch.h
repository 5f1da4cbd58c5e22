#pragma once
// One batch of portrait kernel launches: a kernel object made on the device with an empty
// name, launches queued by kernel name, one run, and the kernel object deleted with the
// batch. Launches run in the order queued, each finished before the next starts, so a
// later launch may read what an earlier one wrote. Every buffer an argument names must
// stay alive until Run has returned. One thread (the run's) uses a batch.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "compute/CancelByte.h"
#include "compute/KernelArg.h"

namespace qv::parallel {
class x_device;
class xKernel;
}  // namespace qv::parallel

namespace qv::filter {
class xImage;
}

namespace vl {

// Runs every launch queued on the kernel object; true unless the run failed (a launch of an
// unregistered name, which then runs nothing) or the cancel byte holds anything but 0 at
// the end: the row wrappers stop on every non-zero byte, so such a run is reported as
// cancelled. A null kernel object fails.
bool RunLaunches(qv::parallel::xKernel* kernel, const qv::parallel::CancelByte* cancel);

// One phase of a stage that queues on a kernel object of its own (owned 1): runs every
// launch queued so far (RunLaunches), replaces the object with a fresh one made on the
// device, since a kernel object serves one run, so that later launches run after these, and
// gives the finished images fresh pixels (RenewPixels). With a caller's kernel object
// (owned 0) the launches stay queued, nothing is renewed, and the answer is true. False for
// a failed or cancelled run, when no new object can be made (kernel is then null and owned
// 0) or when an image cannot be renewed.
bool RunStagePhase(qv::parallel::xKernel*& kernel, uint8_t& owned, qv::parallel::x_device* device,
                   const qv::parallel::CancelByte* cancel,
                   std::initializer_list<qv::filter::xImage*> finished);

// Gives each image fresh pixel memory in place of what a finished step wrote: same size,
// format and layout, reading as zeros and holding no memory until written again. For
// scratch images whose next reader writes them first. Null images are skipped; false when
// one cannot be remade.
bool RenewPixels(std::initializer_list<qv::filter::xImage*> images);

class KernelBatch {
public:
    // Not ready without a device or when the device cannot make a ready kernel object.
    explicit KernelBatch(qv::parallel::x_device* device);
    KernelBatch(const KernelBatch&) = delete;
    KernelBatch& operator=(const KernelBatch&) = delete;
    ~KernelBatch();

    bool IsReady() const { return ready_; }
    // The kernel object, for launch helpers that queue on a kernel object.
    qv::parallel::xKernel* GetKernel() const { return ready_ ? kernel_.get() : nullptr; }
    // Queues the named kernel over rows [0, rows) in 32-row chunks; nothing runs yet.
    // Ignored by a batch that is not ready.
    void Launch(const char* name, const std::vector<qv::parallel::KernelArg>& arguments,
                int32_t rows);
    // Runs every launch (RunLaunches); false for a batch that is not ready.
    bool Run(const qv::parallel::CancelByte* cancel);

private:
    std::unique_ptr<qv::parallel::xKernel> kernel_;
    bool ready_ = false;
};

}  // namespace vl
