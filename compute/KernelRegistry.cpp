/*
 * Makes CPU devices that carry a kernel set: CreateFilterDevice creates the device and hands it to
 * the registrar, which can fill its table through RegisterKernels.
 */
#include "compute/KernelRegistry.h"

#include <string>

#include "compute/NoThrow.h"
#include "platform/text/TextConversion.h"

namespace qv::filter {

bool RegisterKernels(qv::parallel::x_device* device, std::span<const KernelEntry> kernels) {
    if (device == nullptr || device->GetDeviceType() != qv::parallel::x_device::kCpuDeviceType) {
        return false;
    }
    // The type code alone does not prove the class, and RegisterKernel is called on xcpu_device,
    // so the cast is checked before the first entry is written.
    auto* cpu = dynamic_cast<qv::parallel::xcpu_device*>(device);
    if (cpu == nullptr) {
        return false;
    }
    for (const KernelEntry& entry : kernels) {
        if (!cpu->RegisterKernel(entry.name, entry.function)) {
            return false;
        }
    }
    return true;
}

}  // namespace qv::filter

qv::parallel::x_device* CreateFilterDevice(std::u16string_view name,
                                           qv::filter::KernelRegistrar registrar) {
    if (name.empty() || registrar == nullptr) {
        return nullptr;
    }
    std::string narrow;
    if (!qv::parallel::TryAllocate([&] { narrow = qv::platform::Utf16ToUtf8(name); })) {
        return nullptr;
    }
    qv::parallel::x_device* device = qv::parallel::CreateCpuDevice(narrow);
    if (device == nullptr) {
        return nullptr;
    }
    if (!registrar(device)) {
        // The caller gets only null and could not free the device, so a partly filled one is
        // deleted here.
        DeleteDevice(device);
        return nullptr;
    }
    return device;
}

void DeleteDevice(qv::parallel::x_device* device) {
    delete device;
}
