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

bool KernelBatch::Run(const qv::parallel::CancelByte* cancel) {
    if (!ready_) {
        return false;
    }
    const bool ran = kernel_->RunKernel(cancel, false);
    return ran && !IsRunStopped(cancel);
}

}  // namespace vl
