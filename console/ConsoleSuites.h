#pragma once
// The host suites the console uses, each acquired on first use through the basic suite of the
// latest message and kept until "Shutdown" (the console lives as long as the host runs, and
// its notifier is called between messages). A suite that cannot be had throws
// HostSuiteFailure; the entry point answers 'Parm'. Host thread only.

#include "platform/pshost/ActionSuites.h"
#include "plugin/HostEntry.h"

namespace qv::console {

const pshost::PSActionDescriptorProcs& DescriptorProcs();
const pshost::PSActionControlProcs& ControlProcs();
const pshost::PSActionReferenceProcs& ReferenceProcs();
const pshost::SPPluginsSuite& PluginsProcs();

// Hands every acquired suite back to the basic suite, in the host's order.
void ReleaseConsoleSuites();

}  // namespace qv::console
