// The Kelvadi 3 filter plug-in: the film-grain product run inside the host.

#include "engines/grain/BuildCPU_VLKernels.h"
#include "platform/pshost/HostRecords.h"
#include "plugin/PluginEntry.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"

namespace {

const qv::plugin::PluginProduct& Product() {
    // Built on the first call and kept until the plug-in is unloaded, so each selector call gets
    // the same record and the reference returned stays valid between calls.
    static const qv::plugin::PluginProduct product = {
        qv::plugin::PluginProductInfo(kelvadi::kStandaloneProduct, "KDPS"),
        qv::filter::processor::kd::BuildCPU_VLKernels,
        [](CPhotoApplication* application) { return new kelvadi::CVLFunction(application); },
        {.presetName = u"Kelvadi", .presetsFromPreviews = true},
        {}};
    return product;
}

}  // namespace

// The unmangled name and default visibility let a host find this entry point by name, even in a
// build that hides its other symbols.
extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record,
                                                                  intptr_t* data, int16_t* result) {
    qv::plugin::RunPluginMain(Product(), selector, record, data, result);
}
