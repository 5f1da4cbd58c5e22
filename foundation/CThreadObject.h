#pragma once
// A job of a thread controller. Jobs are grouped by owner: the object on whose behalf they
// run, as a pointer-sized key (0 means no owner; the queries read 0 as "any owner").

#include <cstdint>

namespace qv::util {

using OwnerKey = uintptr_t;

class CThreadObject {
public:
    virtual OwnerKey GetOwner() const = 0;
    // Whether `other` is the same job as this one (queueing an equal job is refused).
    virtual bool IsSame(const CThreadObject* other) const = 0;

protected:
    // Jobs belong to whoever queued them and are never destroyed through this interface.
    ~CThreadObject() = default;
};

}  // namespace qv::util
