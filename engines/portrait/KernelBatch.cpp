#include "engines/portrait/KernelBatch.h"

#include "compute/xKernel.h"
#include "compute/x_device.h"
#include "engines/portrait/VLRowKernel.h"

namespace vl {

KernelBatch::KernelBatch(qv::parallel::x_device* device) {
    if (device != nullptr) {
        kernel_.reset(device->CreateKernel(""));
        ready_ = kernel_ != nullptr && kernel_->Prepare();
    }
}

KernelBatch::~KernelBatch() = default;

void KernelBatch::Launch(const char* name, const std::vector<qv::parallel::KernelArg>& arguments,
                         int32_t rows) {
    if (!ready_) {
        return;
    }
    kernel_->SetKernelName(name);
    kernel_->Launch(arguments, rows);
}

bool RunLaunches(qv::parallel::xKernel* kernel, const qv::parallel::CancelByte* cancel) {
    return kernel != nullptr && kernel->RunKernel(cancel, false) && !IsRunStopped(cancel);
}

bool KernelBatch::Run(const qv::parallel::CancelByte* cancel) {
    return ready_ && RunLaunches(kernel_.get(), cancel);
}

}  // namespace vl
