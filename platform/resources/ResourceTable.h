#pragma once
// The records that carry embedded resources. The build (qv_resources in
// QvResources.cmake) writes one ResourceBundle per bundle of files into the
// "qv_resources" section of the object it generates; the linker gathers the
// bundles of every object that goes into one program or shared library between
// __start_qv_resources and __stop_qv_resources, so each of them sees exactly the
// resources linked into itself. Generated code and ResourceModule.cpp use these
// records, and tests that need a module of their own making; everybody else calls
// ResourceModule.h.

#include <cstddef>
#include <cstdint>

namespace qv::platform {

// One file. Numbered resources have id 1..65535 and an empty name; named ones
// have id 0 and their name. The bytes lie in read-only memory for the life of
// the module.
struct ResourceEntry {
    const char* type;
    std::int32_t id;
    const char* name;
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// The entries of one bundle. The alignment is given so that the compiler never
// pads a record: the section is read as an array of these.
struct alignas(16) ResourceBundle {
    const ResourceEntry* entries;
    std::size_t count;
};
static_assert(sizeof(ResourceBundle) == 16, "bundles are read as a packed array");

// A module's resources: the bundles [first, last).
struct ResourceModule {
    const ResourceBundle* first;
    const ResourceBundle* last;
};

}  // namespace qv::platform
