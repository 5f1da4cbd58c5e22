#pragma once

namespace qv::filter {

// Root of every object the engines keep by name (images and auxiliary objects), so that a
// registry can own and delete them without knowing their type.
class xObject {
public:
    xObject() = default;
    xObject(const xObject&) = delete;
    xObject& operator=(const xObject&) = delete;
    virtual ~xObject() = default;
};

}  // namespace qv::filter
