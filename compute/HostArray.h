#pragma once
// An array of plain values on the host whose allocations answer false instead of throwing:
// the memory comes from calloc and malloc, so running out of it (also under the address
// sanitizer, whose failed throwing new stops the process) is a result the caller handles.
// An operation that cannot get its memory leaves the array as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qv::parallel {

template <class T>
class HostArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a host array holds plain values");

public:
    HostArray() = default;
    HostArray(HostArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    HostArray& operator=(HostArray&& other) noexcept {
        HostArray moved(std::move(other));
        Swap(moved);
        return *this;
    }
    HostArray(const HostArray&) = delete;
    HostArray& operator=(const HostArray&) = delete;
    ~HostArray() { std::free(data_); }

    // count values, all zero (fresh pages from the system cost no fill). False when the
    // memory cannot be had or count values do not fit in memory at all.
    bool Allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T)) {
            return false;
        }
        T* made = count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)));
        if (count != 0 && made == nullptr) {
            return false;
        }
        Adopt(made, count);
        return true;
    }

    // A copy of the count values at first.
    bool Assign(const T* first, size_t count) {
        if (count > SIZE_MAX / sizeof(T)) {
            return false;
        }
        T* made = count == 0 ? nullptr : static_cast<T*>(std::malloc(count * sizeof(T)));
        if (count != 0 && made == nullptr) {
            return false;
        }
        if (count != 0) {
            std::memcpy(made, first, count * sizeof(T));
        }
        Adopt(made, count);
        return true;
    }

    // Frees the values; the array is empty afterwards.
    void Release() { Adopt(nullptr, 0); }

    void Swap(HostArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    void Adopt(T* made, size_t count) {
        std::free(data_);
        data_ = made;
        size_ = count;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace qv::parallel
