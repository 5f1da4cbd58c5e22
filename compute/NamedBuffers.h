#pragma once
// The named-buffer pool of the engines: scratch images in the object registry, kept from run
// to run under fixed names because their size follows the current source. A stage asks for
// an image by name, size and format and gets the registered one while it still fits, else a
// freshly allocated one. Images the stages keep between runs carry a parameter signature:
// the values they were computed from, so that a run with the same values reuses them.
//
// Common rules: every operation holds the registry's mutex for its whole duration, so stages
// on different threads may use the pool at once; what it hands out stays owned by the
// registry and is used without the lock (two users of one name share the image, and a later
// request for another size or format replaces and deletes it). A null registry answers
// null or false and changes nothing.

#include <cstdint>
#include <string>

#include "compute/ObjectRegistry.h"

namespace qv::filter {
class xImage;
}

// The image under name with width x height pixels of the format code and row bytes
// channels x bytes per channel x width, made on the registry's device when the registered
// one differs in any of these or is no image (the entry then records temporary). Null for a
// null registry or when the new image cannot be allocated; the name is then unregistered,
// so no later lookup finds an image without pixels. A new image is made written before read
// (xImage::SetWrittenBeforeRead) when asked: its users write every byte they read first.
qv::filter::xImage* AcquireNamedBuffer(ObjectRegistry* registry, const std::u16string& name,
                                       uint64_t width, uint64_t height, int32_t format,
                                       bool temporary, bool writtenBeforeRead = false);

// The image registered under name; null when the name is absent or holds another object.
qv::filter::xImage* FindNamedBuffer(ObjectRegistry* registry, const std::u16string& name);

// True when the signature stored for name has exactly the pairs of signature (same count,
// same keys with the same values). A name without a stored signature gets an empty one, so
// only an empty signature is current for it.
bool IsNamedBufferCurrent(ObjectRegistry* registry, const std::u16string& name,
                          const ObjectRegistry::ParameterSignature& signature);

// Stores signature under name, replacing the one stored before. When memory runs out the
// name keeps no signature, so the next check finds it out of date.
void SetNamedBufferSignature(ObjectRegistry* registry, const std::u16string& name,
                             ObjectRegistry::ParameterSignature signature);

// Deletes every object whose entry is temporary, with the signature stored under its name.
// Entries without the flag stay.
void ReleaseTemporaryBuffers(ObjectRegistry* registry);

// Per-level names: the base text followed by one code unit whose value is the level number
// (the unit 2 for level 2, not the digit).
std::u16string MakeEdgeBufferName(int32_t level);     // "edge" + level
std::u16string MakeEdge2BufferName(int32_t level);    // "edge_2" + level
std::u16string MakeGradBufferName(int32_t level);     // "grad" + level
std::u16string MakeGradTmpBufferName(int32_t level);  // "gradtmp" + level
