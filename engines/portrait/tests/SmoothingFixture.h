#pragma once
// Images, tables and devices for the smoothing kernel and stage tests: working-pixel, edge
// and mask images of exact sizes, table buffers, and runs of one batch of launches on a
// device of 1, 2 or 8 workers with the portrait kernels.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "compute/KernelArg.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"
#include "compute/xcpu_device.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/FaceParamTable.h"
#include "engines/portrait/KernelBatch.h"

namespace vl::test {

struct Ycc {
    int32_t y = 0, cr = 0, cb = 0, alpha = 32767;
};

inline std::unique_ptr<qv::parallel::xcpu_device> PortraitDevice(uint32_t workers) {
    std::unique_ptr<qv::parallel::xcpu_device> device(qv::parallel::CreateCpuDevice("t", workers));
    vl::BuildCPU_VLKernels(device.get());
    return device;
}

// A zero-filled image in 32-row chunks with rows of exactly bytesPerPixel x width bytes.
inline std::unique_ptr<qv::filter::xImage> NewImage(qv::parallel::x_device* device, uint64_t w,
                                                    uint64_t h, int32_t format,
                                                    uint64_t bytesPerPixel) {
    auto image = std::make_unique<qv::filter::xImage>(device);
    if (!image->Allocate(w, h, format, w * bytesPerPixel, nullptr, true, true, 32, true, false)) {
        return nullptr;
    }
    return image;
}

inline uint16_t* YccPtr(const qv::filter::xImage* image, int64_t x, int64_t y) {
    return reinterpret_cast<uint16_t*>(image->GetBuffer()->RowPointer(static_cast<int32_t>(y))) +
           4 * x;
}

inline void SetYcc(const qv::filter::xImage* image, int64_t x, int64_t y, Ycc v) {
    uint16_t* p = YccPtr(image, x, y);
    p[0] = static_cast<uint16_t>(v.y < 0 ? -v.y : v.y);
    p[1] = static_cast<uint16_t>((v.alpha & 0x7FFF) | (v.y < 0 ? 0x8000 : 0));
    p[2] = static_cast<uint16_t>(v.cr);
    p[3] = static_cast<uint16_t>(v.cb);
}

inline Ycc GetYcc(const qv::filter::xImage* image, int64_t x, int64_t y) {
    const uint16_t* p = YccPtr(image, x, y);
    const int32_t magnitude = p[0];
    return {(p[1] & 0x8000) != 0 ? -magnitude : magnitude, static_cast<int16_t>(p[2]),
            static_cast<int16_t>(p[3]), p[1] & 0x7FFF};
}

inline bool operator==(const Ycc& a, const Ycc& b) {
    return a.y == b.y && a.cr == b.cr && a.cb == b.cb && a.alpha == b.alpha;
}

inline uint8_t* BytePtr(const qv::filter::xImage* image, int64_t x, int64_t y, int64_t size) {
    return image->GetBuffer()->RowPointer(static_cast<int32_t>(y)) + size * x;
}

inline std::unique_ptr<qv::filter::xImage> YccImage(qv::parallel::x_device* device, uint64_t w,
                                                    uint64_t h, Ycc fill = {}) {
    auto image = NewImage(device, w, h, 0x3811, 8);
    for (uint64_t y = 0; image != nullptr && y < h; ++y) {
        for (uint64_t x = 0; x < w; ++x) {
            SetYcc(image.get(), static_cast<int64_t>(x), static_cast<int64_t>(y), fill);
        }
    }
    return image;
}

// Every row's bytes, for comparing runs.
inline std::vector<uint8_t> Bytes(const qv::filter::xImage* image) {
    std::vector<uint8_t> bytes;
    const uint64_t row = image->GetWidth() * image->GetBitsPerPixel() / 8;
    for (uint64_t y = 0; y < image->GetHeight(); ++y) {
        const uint8_t* p = image->GetBuffer()->RowPointer(static_cast<int32_t>(y));
        bytes.insert(bytes.end(), p, p + row);
    }
    return bytes;
}

// A table of FaceParamTable::kEntries records, every record {v0, v1, v2, 0}.
inline std::vector<ParamRecord> UniformTable(int32_t v0, int32_t v1, int32_t v2) {
    return std::vector<ParamRecord>(FaceParamTable::kEntries, ParamRecord{{v0, v1, v2, 0}});
}

inline std::unique_ptr<qv::parallel::xBuffer> TableBuffer(qv::parallel::xcpu_device* device,
                                                          const std::vector<ParamRecord>& table) {
    return std::unique_ptr<qv::parallel::xBuffer>(
        device->CreateLinearBuffer(table.size() * sizeof(ParamRecord), table.data(), true, false));
}

// Runs one launch of the named kernel over rows [0, rows).
inline bool RunOne(qv::parallel::x_device* device, const char* name,
                   const std::vector<qv::parallel::KernelArg>& args, int32_t rows) {
    vl::KernelBatch batch(device);
    batch.Launch(name, args, rows);
    return batch.Run(nullptr);
}

}  // namespace vl::test
