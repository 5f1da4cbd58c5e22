/*
 * Keeps the product name in a function-local static and asks the platform for the resource module
 * on every call.
 */
#include "ui/controls/ModuleInstance.h"

namespace {

std::u16string& ProductName() {
    static std::u16string name = u"Qorvane";
    return name;
}

}  // namespace

const qv::platform::ResourceModule* GetModuleInstance() {
    return qv::platform::CurrentResourceModule();
}

void SetProductName(const std::u16string& name) {
    ProductName() = name;
}

const std::u16string& GetProductName() {
    return ProductName();
}
