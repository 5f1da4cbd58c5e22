#pragma once
// A kernel object records launches of named kernel functions over row ranges and then runs
// them (xCPUKernel). Calling order of every engine stage: CreateKernel on the device,
// Prepare, then per step SetKernelName, Launch (arguments, rows); finally RunKernel once and
// delete the object. A kernel object is single-use: a second RunKernel repeats every launch.
//
// Each launch keeps its own copy of the kernel name and arguments, so the caller may set the
// next name and build the next arguments as soon as Launch returns. Buffers the arguments
// refer to must stay alive until RunKernel returns. One thread (the engine's job thread)
// calls every operation.

#include <cstdint>
#include <string>
#include <vector>

#include "compute/CancelByte.h"
#include "compute/KernelArg.h"

namespace qv::parallel {

class x_device;

class xKernel {
public:
    // Rows of one chunk of a launch.
    static constexpr int32_t kChunkRows = 32;

    xKernel(x_device* device, std::string name, int32_t rows, int32_t firstExtent,
            int32_t secondExtent);
    xKernel(const xKernel&) = delete;
    xKernel& operator=(const xKernel&) = delete;
    // Frees the launches, arguments and name; not the device.
    virtual ~xKernel() = default;

    // Makes the kernel ready to launch; true when it is.
    virtual bool Prepare() = 0;
    // Adds a launch of the current kernel name and arguments over rows [0, rows) and empties
    // the arguments. Refused (arguments kept) on a device that cannot run kernels.
    virtual bool Dispatch() = 0;
    // Binds the current kernel name and arguments into the chunks of the latest launch: it
    // runs on each chunk right after the jobs already there, by the same thread, on the row
    // range the previous job returned.
    virtual bool Bind() { return false; }
    // Runs every launch in order; true unless the cancel byte reads 1 at the end. The second
    // flag is not used by the CPU kernel.
    virtual bool RunKernel(const CancelByte* cancel, bool secondFlag) = 0;

    // Appends arguments to the current ones, sets the row count and dispatches.
    void Launch(const std::vector<KernelArg>& arguments, int32_t rows);

    void SetKernelName(std::string name) { name_ = std::move(name); }
    const std::string& GetKernelName() const { return name_; }
    // The arguments of the next launch or bind.
    std::vector<KernelArg>& GetArguments() { return arguments_; }
    int32_t GetRows() const { return rows_; }
    void SetRows(int32_t rows) { rows_ = rows; }
    int32_t GetFirstExtent() const { return firstExtent_; }
    int32_t GetSecondExtent() const { return secondExtent_; }
    x_device* GetDevice() const { return device_; }

protected:
    int32_t rows_ = 0;
    int32_t firstExtent_ = 0;
    int32_t secondExtent_ = 0;
    int32_t chunkRows_ = kChunkRows;
    x_device* device_ = nullptr;
    std::string name_;
    std::vector<KernelArg> arguments_;
};

}  // namespace qv::parallel
