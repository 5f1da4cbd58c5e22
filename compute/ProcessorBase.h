#pragma once
// One stage of a filter run (parameters, pyramid, grain, filter ...): it takes an input
// record and an output record of its own types and answers whether it succeeded. A stage
// launches its kernels on the kernel object it was given, or, given only a device, on one
// it makes itself and deletes with the stage (none when the device cannot make one: such a
// stage has no kernel object and refuses to run).

#include <cstdint>

#include "compute/xKernel.h"
#include "compute/x_device.h"

namespace qv::filter::processor {

template <typename Input, typename Output>
class ProcessorBase {
public:
    ProcessorBase(qv::parallel::x_device* device, qv::parallel::xKernel* kernel)
        : kernel_(kernel), device_(device) {
        if (kernel_ == nullptr && device_ != nullptr) {
            kernel_ = device_->CreateKernel("");
            if (kernel_ != nullptr) {
                owned_ = 1;
                kernel_->Prepare();
            }
        }
    }
    ProcessorBase(const ProcessorBase&) = delete;
    ProcessorBase& operator=(const ProcessorBase&) = delete;
    virtual ~ProcessorBase() {
        if (owned_ == 1) {
            delete kernel_;
            kernel_ = nullptr;
        }
    }

    // Runs the stage; implementations remember the records in input_ and output_.
    virtual bool Process(Input* input, Output* output) = 0;

    qv::parallel::xKernel* GetKernel() const { return kernel_; }
    qv::parallel::x_device* GetDevice() const { return device_; }
    bool OwnsKernel() const { return owned_ == 1; }

protected:
    qv::parallel::xKernel* kernel_;
    qv::parallel::x_device* device_;
    uint8_t owned_ = 0;
    Input* input_ = nullptr;    // of the last Process call
    Output* output_ = nullptr;  // of the last Process call
};

}  // namespace qv::filter::processor
