/*
 * Queues kernel launches by name and runs them as one batch, either for KernelBatch, which owns
 * its kernel object, or for a stage that passes its own. Both paths run through RunLaunches, so
 * the kernel's result and the cancel byte are judged alike. A stage phase then swaps the kernel
 * object and renews the finished images.
 */
#include "engines/portrait/KernelBatch.h"

#include "compute/xImage.h"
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

bool RunStagePhase(qv::parallel::xKernel*& kernel, uint8_t& owned, qv::parallel::x_device* device,
                   const qv::parallel::CancelByte* cancel,
                   std::initializer_list<qv::filter::xImage*> finished) {
    if (owned != 1) {
        return true;
    }
    // This run must come before the delete and the renewal below, which discard the queue and the
    // pixels its launches use.
    if (!RunLaunches(kernel, cancel)) {
        return false;
    }
    delete kernel;
    kernel = device != nullptr ? device->CreateKernel("") : nullptr;
    if (kernel == nullptr || !kernel->Prepare()) {
        // An object that exists but did not prepare stays owned, so the caller still has to delete
        // it.
        owned = kernel != nullptr ? 1 : 0;
        return false;
    }
    return RenewPixels(finished);
}

bool RenewPixels(std::initializer_list<qv::filter::xImage*> images) {
    constexpr int32_t kRowsPerChunk = 32;
    for (qv::filter::xImage* image : images) {
        // Geometry is read back from the image itself. Images ahead of one that fails stay
        // renewed.
        if (image != nullptr &&
            !image->Allocate(image->GetWidth(), image->GetHeight(), image->GetFormat(),
                             image->GetRowBytes(), nullptr, true, true, kRowsPerChunk,
                             image->IsChunked(), false)) {
            return false;
        }
    }
    return true;
}

bool KernelBatch::Run(const qv::parallel::CancelByte* cancel) {
    return ready_ && RunLaunches(kernel_.get(), cancel);
}

}  // namespace vl
