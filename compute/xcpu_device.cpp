/*
 * Makes buffers and kernel objects that work in host memory and on host threads, and keeps the
 * table of kernel functions by name. The buffer operations check their arguments, then pass one
 * allocation or wrapping step to a shared helper that yields a finished buffer or null.
 * RegisterKernel fills the table and FindKernel answers from it. CreateCpuDevice has to set the
 * worker count first, since with 0 workers no buffer is made.
 */
#include "compute/xcpu_device.h"

#include <memory>
#include <thread>

#include "compute/NoThrow.h"
#include "compute/xCPUBuffer.h"
#include "compute/xCPUKernel.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/text/TextConversion.h"

namespace qv::parallel {

namespace {

// The same chunk size as a kernel launch uses, so a chunk of a wrapped buffer covers the same rows
// as a chunk of a stage.
constexpr int32_t kWrapRowsPerChunk = 32;

// Runs one allocation on a fresh buffer; a refused allocation deletes the buffer again.
template <typename Allocation>
xBuffer* MakeBuffer(x_device* device, Allocation allocate) {
    std::unique_ptr<xCPUBuffer> buffer = MakeUniqueOrNull<xCPUBuffer>(device);
    if (buffer == nullptr || !allocate(*buffer)) {
        return nullptr;
    }
    return buffer.release();
}

}  // namespace

xBuffer* xcpu_device::CreateBuffer(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                   const void* content, bool access, bool zeroFill,
                                   int32_t rowsPerChunk, bool contiguous, bool secondFlag) {
    if (rows == 0 || rowBytes == 0 || workerCount_ == 0) {
        return nullptr;
    }
    return MakeBuffer(this, [&](xCPUBuffer& buffer) {
        // The zero-fill request reaches only the per-chunk path, and the second flag only the
        // contiguous one.
        if (contiguous) {
            return buffer.AllocateContiguous(rows, width, rowBytes, content, access, secondFlag,
                                             rowsPerChunk);
        }
        return buffer.AllocateChunked(rows, width, rowBytes, content, access, zeroFill,
                                      rowsPerChunk);
    });
}

xBuffer* xcpu_device::CreateBufferLike(const xBuffer* source) {
    // The test for an empty chunk list must come before back() and front() below, which are
    // undefined on one.
    if (source == nullptr || workerCount_ == 0 || source->GetChunks().empty()) {
        return nullptr;
    }
    const auto& chunks = source->GetChunks();
    // The last chunk ends the buffer: with chunks of 32, 32 and 6 rows it starts at row 64, so the
    // total is 70.
    const uint64_t rows = chunks.back().firstRow + chunks.back().rows;
    return MakeBuffer(this, [&](xCPUBuffer& buffer) {
        return buffer.AllocateLike(rows, chunks.front().rowBytes, chunks);
    });
}

xBuffer* xcpu_device::CreateLinearBuffer(uint64_t size, const void* content, bool access,
                                         bool zeroFill) {
    if (size == 0 || workerCount_ == 0) {
        return nullptr;
    }
    return MakeBuffer(this, [&](xCPUBuffer& buffer) {
        return buffer.AllocateLinear(size, content, access, zeroFill);
    });
}

xBuffer* xcpu_device::CreateBufferFromHost(uint64_t rows, uint64_t rowBytes, void* memory) {
    if (memory == nullptr || rows == 0 || workerCount_ == 0) {
        return nullptr;
    }
    return MakeBuffer(
        this, [&](xCPUBuffer& buffer) { return buffer.WrapHost(rows, rowBytes, memory, false); });
}

xBuffer* xcpu_device::CreateSubBuffer(const xBuffer* source) {
    if (source == nullptr || source->GetMemoryLocation() != xBuffer::kHostMemory ||
        workerCount_ == 0) {
        return nullptr;
    }
    return MakeBuffer(this, [&](xCPUBuffer& buffer) { return buffer.AliasOf(source); });
}

xBuffer* xcpu_device::CreateChunkedBuffer(uint64_t rows, uint64_t width, uint64_t rowBytes,
                                          void* memory, bool access) {
    if (rows == 0 || rowBytes == 0 || memory == nullptr || workerCount_ == 0) {
        return nullptr;
    }
    return MakeBuffer(this, [&](xCPUBuffer& buffer) {
        return buffer.WrapChunked(rows, width, rowBytes, memory, access, kWrapRowsPerChunk);
    });
}

xKernel* xcpu_device::CreateKernel(const std::string& name, int32_t firstExtent,
                                   int32_t secondExtent) {
    return NewOrNull<xCPUKernel>(this, name, 0, firstExtent, secondExtent);
}

xKernel* xcpu_device::CreateKernel(const std::string& name, int32_t rows) {
    return NewOrNull<xCPUKernel>(this, name, rows, 0, 0);
}

xKernel* xcpu_device::CreateKernel(const std::string& name) {
    return NewOrNull<xCPUKernel>(this, name, 0, 0, 0);
}

// Registering a name again replaces its function, also behind a pointer FindKernel gave out
// earlier. No lock is taken, so registering must not overlap a run that looks names up. False
// means memory ran out.
bool xcpu_device::RegisterKernel(const std::string& name, KernelFunction function) {
    return TryAllocate([&] { kernels_.insert_or_assign(name, std::move(function)); });
}

const xcpu_device::KernelFunction* xcpu_device::FindKernel(const std::string& name) const {
    auto found = kernels_.find(name);
    // The pointer leads into the table itself, so it must not be used after the device is gone.
    return found == kernels_.end() ? nullptr : &found->second;
}

xcpu_device* CreateCpuDevice(std::string_view name) {
    // The standard library may answer 0 when the thread count is unknown; the overload below turns
    // that into 2.
    return CreateCpuDevice(name, std::thread::hardware_concurrency());
}

xcpu_device* CreateCpuDevice(std::string_view /*name*/, uint32_t hardwareThreads) {
    std::unique_ptr<xcpu_device> device = MakeUniqueOrNull<xcpu_device>();
    // Building the texts can run out of memory; the half-made device is then deleted and the
    // answer is null.
    if (device == nullptr || !TryAllocate([&] {
            device->name_ = qv::platform::Utf8ToUtf16(qv::platform::GetProcessorName());
            device->description_ = xcpu_device::kDescription;
        })) {
        return nullptr;
    }
    device->workerCount_ = hardwareThreads;
    device->deviceType_ = x_device::kCpuDeviceType;
    device->totalMemory_ = qv::platform::GetMemoryStatus().totalPhysical;
    // A count of 0 would make every buffer request fail; a count of 1 is kept as it is.
    if (device->workerCount_ == 0) {
        device->workerCount_ = 2;
    }
    return device.release();
}

}  // namespace qv::parallel
