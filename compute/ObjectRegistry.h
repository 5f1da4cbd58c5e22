#pragma once
// The process-wide registry of named engine objects: scratch images that outlive one run
// (their size follows the source, so they are reused from run to run) and named parameter
// records, and the parameter signatures of the images kept between runs (the values each was
// computed from). The registry owns what it holds and deletes it through the object's virtual
// destructor. The product's function object sets the device on which new named images are
// made, and empties the registry when the images of a document are released.
//
// Every access to the maps holds the registry's mutex for its whole duration; objects handed
// out are used without it. Entries own their objects jointly with whoever took a share of
// one (ShareImage): an entry removed or replaced while a share is held - a release of the
// registry during a run, another engine object asking for another size - only drops the
// registry's part, and the object lives until the last share lets go. Plain pointers
// (FindImage) carry no share and must not outlive the entry. Names are whole wide strings:
// length and every character count, a NUL character included.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "compute/xObject.h"
#include "foundation/CValue.h"

namespace qv::parallel {
class x_device;
}

namespace qv::filter {
class xImage;
}

class ObjectRegistry {
public:
    struct Entry {
        std::shared_ptr<qv::filter::xObject> object;  // may be null
        bool temporary = false;                       // recorded when the entry was filled
    };
    using ObjectMap = std::map<std::u16string, Entry>;
    using ValueMap = std::map<std::u16string, CValue>;
    // Parameter key -> value, compared pair by pair in key order.
    using ParameterSignature = std::map<int64_t, int32_t>;
    using SignatureMap = std::map<std::u16string, ParameterSignature>;

    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;
    // Deletes every object still held.
    ~ObjectRegistry() = default;

    // Held while reading or changing the maps.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }
    // The maps themselves, for callers that hold Lock().
    ObjectMap& GetObjects() { return objects_; }
    ValueMap& GetValues() { return values_; }
    SignatureMap& GetSignatures() { return signatures_; }

    // Under the lock: the image registered under the name, or null when the name is absent
    // or holds another kind of object. The registry keeps ownership.
    qv::filter::xImage* FindImage(const std::u16string& name);
    // Under the lock: a share of the image registered under the name, null when the name is
    // absent or holds another kind of object.
    std::shared_ptr<qv::filter::xImage> ShareImage(const std::u16string& name);
    // Under the lock: deletes every object and empties every map. The device stays.
    void ReleaseAll();

    // The device for new named images. Set by the product before the engines run; it is
    // read under the lock by the stages, so it is kept atomic rather than locked.
    void SetDevice(qv::parallel::x_device* device) { device_.store(device); }
    qv::parallel::x_device* GetDevice() const { return device_.load(); }

private:
    std::mutex mutex_;
    ObjectMap objects_;
    ValueMap values_;
    SignatureMap signatures_;
    std::atomic<qv::parallel::x_device*> device_{nullptr};
};

// The single registry, made by the first call (safe when several threads make it at once)
// and destroyed at process exit.
ObjectRegistry& GetObjectRegistry();
