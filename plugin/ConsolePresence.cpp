#include "plugin/ConsolePresence.h"

#include <dlfcn.h>

namespace qv::plugin {

bool IsConsoleLoaded() {
    // RTLD_NOLOAD answers a loaded library (taking a reference, given back at once) and null
    // for any other.
    void* handle = dlopen(kConsoleLibraryName, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    dlclose(handle);
    return true;
}

}  // namespace qv::plugin
