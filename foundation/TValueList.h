#pragma once
// The common base of the value lists: a vector of entries in insertion order. Entries are
// found by a linear search from the front; the first entry with a key wins, and keys need
// not be unique. The lists carry no lock and are used on the UI thread; engine jobs get
// their own copies.

#include <cstdint>
#include <vector>

// The first entry of entries with the key, or null.
template <typename T>
T* FindByKey(std::vector<T>& entries, int64_t key) {
    for (T& entry : entries) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

template <typename T>
const T* FindByKey(const std::vector<T>& entries, int64_t key) {
    return FindByKey(const_cast<std::vector<T>&>(entries), key);
}

template <typename T>
class TValueList {
public:
    // Lists are handled through derived types (preferences, presets), so the destructor is
    // virtual.
    virtual ~TValueList() = default;
    TValueList() = default;
    TValueList(const TValueList&) = default;
    TValueList(TValueList&&) noexcept = default;
    TValueList& operator=(const TValueList&) = default;
    TValueList& operator=(TValueList&&) noexcept = default;

    T* Find(int64_t key) { return FindByKey(entries, key); }
    const T* Find(int64_t key) const { return FindByKey(entries, key); }

    std::vector<T> entries;
};
