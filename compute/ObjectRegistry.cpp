/*
 * Looks up images by name and empties the maps, each under mutex_. That mutex is not recursive, so
 * a thread already holding Lock() must not call FindImage, ShareImage or ReleaseAll.
 */
#include "compute/ObjectRegistry.h"

#include "compute/xImage.h"

qv::filter::xImage* ObjectRegistry::FindImage(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(name);
    if (found == objects_.end()) {
        return nullptr;
    }
    return dynamic_cast<qv::filter::xImage*>(found->second.object.get());
}

std::shared_ptr<qv::filter::xImage> ObjectRegistry::ShareImage(const std::u16string& name) {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(name);
    if (found == objects_.end()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<qv::filter::xImage>(found->second.object);
}

void ObjectRegistry::ReleaseAll() {
    std::lock_guard lock(mutex_);
    // Objects without another share are destroyed here with the lock held, so their destructors
    // must not call back into these methods.
    objects_.clear();
    values_.clear();
    signatures_.clear();
}

ObjectRegistry& GetObjectRegistry() {
    static ObjectRegistry registry;
    return registry;
}
