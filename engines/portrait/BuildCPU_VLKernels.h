#pragma once
// The portrait engine's kernel set and the devices that carry it. Every kernel is written
// into a device's table under its name from VLKernelNames.h, from one table: row kernels
// as the portrait row wrapper (VLRowKernel.h) around their row body with their range rule,
// range kernels as themselves. A name that is not in the table is not registered, and a
// launch under it makes the kernel run fail without calling anything (KernelBatch).

#include <span>
#include <string_view>

#include "compute/KernelRegistry.h"

namespace qv::parallel {
class x_device;
class xcpu_device;
}  // namespace qv::parallel

namespace vl {

// The registered kernels in registration order, each name once.
std::span<const qv::filter::KernelEntry> VLKernels();

// Writes every kernel of VLKernels() into the device's table, each replacing an entry of the
// same name, so a second call leaves the same entries. False, registering nothing, for a
// null device or one that is not a CPU device.
bool BuildCPU_VLKernels(qv::parallel::x_device* device);

// A new CPU device with the portrait kernels registered, owned by the caller (free it with
// DeleteDevice). Null, leaving nothing behind, for an empty name or a device that cannot be
// made. The program asks for "VLLR", the engine object for "VL_iOS"; the name has no effect
// beyond the empty-name test.
qv::parallel::xcpu_device* CreateFilterDevice(std::u16string_view name);

}  // namespace vl
