// The Velisse 5 filter plug-in: the portrait product run inside the host.

#include "engines/portrait/BuildCPU_VLKernels.h"
#include "engines/portrait/MaskProcessor.h"
#include "platform/pshost/HostRecords.h"
#include "plugin/PluginEntry.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/VelisseProduct.h"

namespace {

const qv::plugin::PluginProduct& Product() {
    static const qv::plugin::PluginProduct product = {
        qv::plugin::PluginProductInfo(velisse::kStandaloneProduct, "VLPS"),
        vl::BuildCPU_VLKernels,
        [](CPhotoApplication* application) { return new velisse::CVLFunction(application); },
        // The recorded preset carries no name; classic values come as enumerations too, and
        // a new layer is recorded in its layered form.
        {.presetName = u"",
         .presetsFromPreviews = false,
         .enumeratedClassicKeys = true,
         .layeredOutputMode = true},
        // Outside the photo editor the result goes into the current layer, with the skin-tone
        // mask as its transparency when asked.
        {.inPlaceOutsidePhotoshop = true, .transparencyImage = MaskProcessor::EdgeMaskName()}};
    return product;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record,
                                                                  intptr_t* data, int16_t* result) {
    qv::plugin::RunPluginMain(Product(), selector, record, data, result);
}
