#pragma once
// Images on a CPU device with a chosen worker count, and runs of the generic kernels over
// them, for tests that go through the whole launch path.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compute/GenericKernels.h"
#include "compute/KernelRegistry.h"
#include "compute/xBuffer.h"
#include "compute/xCPUKernel.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"

namespace qv::filter::generic::test {

struct Launch {
    std::string name;
    std::vector<qv::parallel::KernelArg> args;
    int32_t rows;
};

class Workbench {
public:
    explicit Workbench(uint32_t workers) : device_(qv::parallel::CreateCpuDevice("test", workers)) {
        RegisterKernels(device_.get(), GenericKernels());
    }

    qv::parallel::xcpu_device* device() const { return device_.get(); }

    // A chunked image of 32-row chunks, every byte set to 0xEE so that untouched bytes show.
    xImage* Image(uint64_t width, uint64_t height, int32_t format, uint64_t rowBytes = 0) {
        auto image = std::make_unique<xImage>(device_.get());
        if (!image->Allocate(width, height, format, rowBytes, nullptr, true, false, 32, true,
                             false)) {
            return nullptr;
        }
        for (const qv::parallel::ChunkRecord& chunk : image->GetBuffer()->GetChunks()) {
            std::memset(chunk.data, 0xEE, chunk.bytes);
        }
        images_.push_back(std::move(image));
        return images_.back().get();
    }

    // Runs the launches in order as one kernel run; the run's answer.
    bool Run(const std::vector<Launch>& launches,
             const qv::parallel::CancelByte* cancel = nullptr) {
        std::unique_ptr<qv::parallel::xKernel> kernel(device_->CreateKernel(""));
        if (!kernel->Prepare()) {
            return false;
        }
        for (const Launch& launch : launches) {
            kernel->SetKernelName(launch.name);
            kernel->Launch(launch.args, launch.rows);
        }
        return kernel->RunKernel(cancel, true);
    }

private:
    std::unique_ptr<qv::parallel::xcpu_device> device_;
    std::vector<std::unique_ptr<xImage>> images_;
};

template <typename T>
T* RowOf(const xImage* image, int32_t y) {
    return reinterpret_cast<T*>(image->GetBuffer()->RowPointer(y));
}

// The bytes of every row (every plane of planar formats), rowBytes bytes each: what a
// comparison of two results looks at.
inline std::vector<uint8_t> BytesOf(const xImage* image, uint64_t rowBytes) {
    std::vector<uint8_t> bytes;
    const qv::parallel::xBuffer* buffer = image->GetBuffer();
    const uint64_t planes = image->GetFormat() & 0x200 ? image->GetChannels() : 1;
    for (int32_t y = 0; y < static_cast<int32_t>(image->GetHeight()); ++y) {
        const qv::parallel::ChunkInfo info = buffer->GetChunkInfo(y);
        for (uint64_t k = 0; k < planes; ++k) {
            const uint8_t* row = buffer->RowPointer(y) + k * info.rows * info.rowBytes;
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
    }
    return bytes;
}

}  // namespace qv::filter::generic::test
