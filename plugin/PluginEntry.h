#pragma once
// The filter entry point every filter plug-in exports: one call per host selector. About
// shows the product's About box; Prepare asks the host for no buffer memory; Start runs the
// whole filter session (window, previews, final run, write-back) inside the call on the
// host's thread; Continue tells the host that no further stripes are wanted; Parameters and
// Finish do nothing.
//
// Nothing leaves the entry but its result: a missing record is answered with a parameter
// error, a host suite that cannot be had ends the selector with its code, and any other
// failure thrown inside (memory included) is caught here and answered with an error code.
// The acquired suites are released at the end of every call.

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/shell/ProductInfo.h"
#include "compute/KernelRegistry.h"
#include "plugin/CPSPluginApplication.h"
#include "plugin/ScriptingDescriptor.h"

class CPhotoApplication;
class CVLApplicationMeta;

namespace qv::plugin {

struct PluginProduct {
    ProductInfo info;
    qv::filter::KernelRegistrar kernels;
    std::function<CVLApplicationMeta*(CPhotoApplication*)> makeFunction;
    ScriptingStyle scripting;
    OutputRules output;
};

// A product's constants as its filter plug-ins use them: the standalone program's, logging
// under the plug-in's tag with host "PS".
ProductInfo PluginProductInfo(ProductInfo standalone, std::string_view logTag);

// The entry point's work for one product.
void RunPluginMain(const PluginProduct& product, int16_t selector, void* record, intptr_t* data,
                   int16_t* result) noexcept;

// A suite's or the host's 32-bit code as the host's 16-bit result: codes that do not fit
// become a parameter error rather than a truncated, possibly positive, number.
int16_t HostResultCode(int32_t code);

}  // namespace qv::plugin
