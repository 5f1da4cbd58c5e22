#pragma once
// Kernel sets and the devices that carry them. Each engine has its own registry function,
// in the engine's own namespace so that one program can link every engine (the film-grain
// engine's qv::filter::processor::kd::BuildCPU_VLKernels, for one): it writes its kernel set
// into a CPU device's table with RegisterKernels and is handed to CreateFilterDevice, which
// makes the engine's devices.

#include <span>
#include <string_view>

#include "compute/xcpu_device.h"

namespace qv::filter {

// The signature of every table entry; the RowKernel wrappers have it.
using KernelFunctionPointer =
    qv::parallel::KernelRet (*)(const std::vector<qv::parallel::KernelArg>& args, int32_t first,
                                int32_t end, qv::parallel::xcpu_device::KernelInfo info);

struct KernelEntry {
    const char* name;
    KernelFunctionPointer function;
};

// An engine's registry: fills a device's kernel table; false, with the table untouched, for
// a null or non-CPU device.
using KernelRegistrar = bool (*)(qv::parallel::x_device* device);

// Writes every entry in order into the device's table, each replacing an entry of the same
// name. False, writing nothing, when the device is null or not a CPU device; false also
// when memory runs out (the device then holds only part of the set and must not be used).
bool RegisterKernels(qv::parallel::x_device* device, std::span<const KernelEntry> kernels);

}  // namespace qv::filter

// A new CPU device carrying the kernels the registrar writes, owned by the caller (free it
// with DeleteDevice). Null, leaving nothing behind, for an empty name, a missing registrar,
// a device that cannot be made or a registration that fails. The name has no effect beyond
// the empty-name test.
qv::parallel::x_device* CreateFilterDevice(std::u16string_view name,
                                           qv::filter::KernelRegistrar registrar);

// Deletes a device through its virtual destructor; null is ignored.
void DeleteDevice(qv::parallel::x_device* device);
