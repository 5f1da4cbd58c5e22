#pragma once
// The module (program or plug-in) whose resources every dialog, cursor, icon and skin image
// of the library comes from, and the product name that captions the library's own message
// boxes (each product sets its own at start-up).

#include <string>

#include "platform/resources/ResourceModule.h"

const qv::platform::ResourceModule* GetModuleInstance();

void SetProductName(const std::u16string& name);
const std::u16string& GetProductName();
