#pragma once
// The film-grain engine's kernel set: the generic kernels followed by the four film-grain
// kernels (film look, horizontal and vertical blur, grain), each a row wrapper around its
// row body. The engine's devices are made with this registry (CreateFilterDevice). It lives
// in the engine's own namespace, so that one program can link every engine.

namespace qv::parallel {
class x_device;
}

namespace qv::filter::processor::kd {

// Writes the 18 kernels into the device's table, each replacing an entry of the same name;
// false, with the table untouched, for a null or non-CPU device.
bool BuildCPU_VLKernels(qv::parallel::x_device* device);

}  // namespace qv::filter::processor::kd
