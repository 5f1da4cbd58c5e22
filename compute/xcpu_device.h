#pragma once
// The CPU device: buffers in host memory, kernels run on the device's own worker threads
// (xCPUKernel, platform::StageWorkerPool), which start with the first stage that wants them
// and are joined when the device is deleted. It holds the table of named kernel functions that
// kernel objects run; the engine's kernel registry fills it right after the device is made,
// and it must not change while a run is in progress (worker threads only look names up).
// Kernel objects of one device may run from several threads at once.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compute/CancelByte.h"
#include "compute/KernelArg.h"
#include "compute/KernelRet.h"
#include "compute/x_device.h"
#include "platform/sync/StageWorkerPool.h"

namespace qv::parallel {

class xcpu_device : public x_device {
public:
    // Passed by value to every kernel function call.
    struct KernelInfo {
        int32_t chunkIndex = 0;   // position of the chunk within its launch, from 0
        int32_t threadIndex = 0;  // 0 .. threads - 1 within the running stage
        const CancelByte* cancel = nullptr;
    };

    // Processes rows [first, end) of its chunk and returns the range the next kernel bound
    // into the same chunk receives. Kernel functions must not throw.
    using KernelFunction = std::function<KernelRet(const std::vector<KernelArg>& args,
                                                   int32_t first, int32_t end, KernelInfo info)>;

    static constexpr char16_t kDescription[] = u"Software Accelerated device";

    xBuffer* CreateBuffer(uint64_t rows, uint64_t width, uint64_t rowBytes, const void* content,
                          bool access, bool zeroFill, int32_t rowsPerChunk, bool contiguous,
                          bool secondFlag) override;
    xBuffer* CreateBufferLike(const xBuffer* source) override;
    xBuffer* CreateLinearBuffer(uint64_t size, const void* content, bool access,
                                bool zeroFill) override;
    xBuffer* CreateBufferFromHost(uint64_t rows, uint64_t rowBytes, void* memory) override;
    xBuffer* CreateSubBuffer(const xBuffer* source) override;
    xBuffer* CreateChunkedBuffer(uint64_t rows, uint64_t width, uint64_t rowBytes, void* memory,
                                 bool access) override;
    xKernel* CreateKernel(const std::string& name, int32_t firstExtent,
                          int32_t secondExtent) override;
    xKernel* CreateKernel(const std::string& name, int32_t rows) override;
    xKernel* CreateKernel(const std::string& name) override;

    // Insert or replace: registering a name twice keeps the last function. False when the
    // entry cannot be had.
    bool RegisterKernel(const std::string& name, KernelFunction function);
    // The function registered under exactly this name (case-sensitive), or null.
    const KernelFunction* FindKernel(const std::string& name) const;
    size_t GetKernelCount() const { return kernels_.size(); }

    // The threads this device's stages run on; running a stage changes nothing a caller
    // of the device sees, so a const device hands it out.
    platform::StageWorkerPool& GetWorkerPool() const { return workers_; }

private:
    friend xcpu_device* CreateCpuDevice(std::string_view name, uint32_t hardwareThreads);

    std::unordered_map<std::string, KernelFunction> kernels_;
    // Last, so that its threads are joined before anything they might use goes.
    mutable platform::StageWorkerPool workers_;
};

// A new CPU device owned by the caller, planning for the machine's hardware threads. The
// name the engine asks for is accepted and not used.
xcpu_device* CreateCpuDevice(std::string_view name);
// The same for a machine that reports hardwareThreads (0: it cannot tell, which plans for
// 2 workers).
xcpu_device* CreateCpuDevice(std::string_view name, uint32_t hardwareThreads);

}  // namespace qv::parallel
