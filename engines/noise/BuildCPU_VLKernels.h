#pragma once
// The noise engine's kernel registry: the fourteen generic kernels, then the engine's seven
// row kernels, each a row wrapper that stops early when its job is cancelled.

namespace qv::parallel {
class x_device;
}

namespace qv::filter::processor::dm {

// False, registering nothing, for a null device or one that is not the CPU device.
bool BuildCPU_VLKernels(qv::parallel::x_device* device);

}  // namespace qv::filter::processor::dm
