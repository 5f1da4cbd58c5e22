#pragma once
// Named scratch images in the object registry, for stages whose scratch follows the size of
// the current source: the image registered under a name is reused while it has the wanted
// size and format, and replaced by a freshly allocated one otherwise. The registry keeps
// ownership; callers must not delete what they get.
//
// Every call holds the registry's mutex, so stages on different threads may acquire names
// at once. The image itself is not locked: two users of one name share it, and a later
// request for another size or format replaces (deletes) it.

#include <cstdint>
#include <string>

class ObjectRegistry;

namespace qv::filter {
class xImage;
}

// The image under name with width x height pixels of the format code and row bytes
// channels x bytes per channel x width, made on the registry's device when the registered
// one differs in any of these or is no image (the entry then records temporary). Null for a
// null registry or when the new image cannot be allocated; the name is then unregistered,
// so no later lookup finds an image without pixels.
qv::filter::xImage* AcquireNamedBuffer(ObjectRegistry* registry, const std::u16string& name,
                                       uint64_t width, uint64_t height, int32_t format,
                                       bool temporary);
