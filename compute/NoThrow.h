#pragma once
// Running out of memory as a result. Compute, image and engine code answers false or null
// when memory cannot be had and leaves nothing half-made; these helpers turn the standard
// library's allocation exceptions (std::bad_alloc, and std::length_error for sizes no
// container can hold) into such answers where an object or container must be made.

#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace qv::parallel {

// Calls make(); false when it ran out of memory (whatever it had made is unwound).
template <class Make>
bool TryAllocate(Make&& make) noexcept {
    try {
        make();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// A new T, or null when it (or what its constructor allocates) cannot be had.
template <class T, class... Args>
T* NewOrNull(Args&&... args) noexcept {
    T* made = nullptr;
    TryAllocate([&] { made = new T(std::forward<Args>(args)...); });
    return made;
}

template <class T, class... Args>
std::unique_ptr<T> MakeUniqueOrNull(Args&&... args) noexcept {
    return std::unique_ptr<T>(NewOrNull<T>(std::forward<Args>(args)...));
}

}  // namespace qv::parallel
