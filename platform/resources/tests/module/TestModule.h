#pragma once
// A shared library linked with a resource bundle of its own, as a plug-in is.

#include "platform/resources/ResourceModule.h"

// The library's module, as its own code sees it.
const qv::platform::ResourceModule* TestModuleResources();
