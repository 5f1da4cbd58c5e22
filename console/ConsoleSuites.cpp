/*
 * Keeps a function-local holder for the control, reference and plug-ins suites, built the first
 * time it is asked for. The Procs accessors call Require() on a holder and cast the untyped
 * pointer to the struct of that suite, so name, version and cast type have to change together.
 */
#include "console/ConsoleSuites.h"

namespace qv::console {

namespace {

using qv::plugin::HostSuite;

HostSuite& ControlSuite() {
    static HostSuite suite(pshost::kPSActionControlSuite, pshost::kPSActionControlSuiteVersion);
    return suite;
}

HostSuite& ReferenceSuite() {
    static HostSuite suite(pshost::kPSActionReferenceSuite, pshost::kPSActionReferenceSuiteVersion);
    return suite;
}

HostSuite& PluginsSuite() {
    static HostSuite suite(pshost::kSPPluginsSuite, pshost::kSPPluginsSuiteVersion);
    return suite;
}

}  // namespace

const pshost::PSActionDescriptorProcs& DescriptorProcs() {
    return *static_cast<const pshost::PSActionDescriptorProcs*>(
        qv::plugin::ActionDescriptorSuite().Require());
}

const pshost::PSActionControlProcs& ControlProcs() {
    return *static_cast<const pshost::PSActionControlProcs*>(ControlSuite().Require());
}

const pshost::PSActionReferenceProcs& ReferenceProcs() {
    return *static_cast<const pshost::PSActionReferenceProcs*>(ReferenceSuite().Require());
}

const pshost::SPPluginsSuite& PluginsProcs() {
    return *static_cast<const pshost::SPPluginsSuite*>(PluginsSuite().Require());
}

// The descriptor and access suites belong to holders in qv::plugin, yet they are handed back here
// too.
void ReleaseConsoleSuites() {
    qv::plugin::ActionDescriptorSuite().Release();
    ControlSuite().Release();
    ReferenceSuite().Release();
    PluginsSuite().Release();
    qv::plugin::AccessSuite().Release();
}

}  // namespace qv::console
