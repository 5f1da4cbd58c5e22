// The Dusmere 6 filter plug-in: the noise-reduction product run inside the host.

#include "engines/noise/BuildCPU_VLKernels.h"
#include "platform/pshost/HostRecords.h"
#include "plugin/PluginEntry.h"
#include "products/noise/CVLFunction.h"
#include "products/noise/DusmereProduct.h"

namespace {

const qv::plugin::PluginProduct& Product() {
    static const qv::plugin::PluginProduct product = {
        qv::plugin::PluginProductInfo(dusmere::kStandaloneProduct, "DQPS"),
        qv::filter::processor::dm::BuildCPU_VLKernels,
        [](CPhotoApplication* application) { return new dusmere::CVLFunction(application); },
        // The noise product's recorded preset carries no name.
        {},
        {}};
    return product;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record,
                                                                  intptr_t* data, int16_t* result) {
    qv::plugin::RunPluginMain(Product(), selector, record, data, result);
}
