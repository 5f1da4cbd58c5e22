/*
 * Keeps one process-wide pointer per service interface; each public getter or setter reaches its
 * slot through the interface type alone. Nothing counts users, so a service must outlive every
 * caller still holding its pointer.
 */
#include <atomic>

#include "platform/services/ClipboardService.h"
#include "platform/services/UiTimerService.h"
#include "platform/services/UserSettingsStore.h"

namespace qv::platform {

namespace {

// The process's one registered implementation of a service, read from any thread.
template <class Service>
std::atomic<Service*>& Registered() {
    // Each Service type instantiates its own static, null until the first Set.
    static std::atomic<Service*> service{nullptr};
    return service;
}

template <class Service>
Service* Get() {
    return Registered<Service>().load(std::memory_order_acquire);
}

template <class Service>
Service* Set(Service* service) {
    // The release half pairs with the acquire load in Get, so a thread that sees the pointer also
    // sees the object's construction.
    return Registered<Service>().exchange(service, std::memory_order_acq_rel);
}

}  // namespace

UiTimerService* GetUiTimerService() {
    return Get<UiTimerService>();
}

UiTimerService* SetUiTimerService(UiTimerService* service) {
    return Set(service);
}

UserSettingsStore* GetUserSettingsStore() {
    return Get<UserSettingsStore>();
}

UserSettingsStore* SetUserSettingsStore(UserSettingsStore* store) {
    return Set(store);
}

ClipboardService* GetClipboardService() {
    return Get<ClipboardService>();
}

ClipboardService* SetClipboardService(ClipboardService* service) {
    return Set(service);
}

}  // namespace qv::platform
