/*
 * Answers with the library's own module, because the call is compiled into it.
 */
#include "platform/resources/tests/module/TestModule.h"

const qv::platform::ResourceModule* TestModuleResources() {
    return qv::platform::CurrentResourceModule();
}
