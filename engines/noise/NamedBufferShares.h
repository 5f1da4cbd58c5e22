#pragma once
// The noise engine's way into the process-wide named-buffer pool: every image it takes from
// the pool comes with a share of ownership, held until the launches that use it have run, so
// that a release of the registry, another filter object asking for another size or a
// preparation racing a run can drop the registry's entry but never free an image in use.

#include <cstdint>
#include <memory>
#include <string>

#include "compute/ObjectRegistry.h"

namespace qv::filter {
class xImage;
}

namespace qv::filter::processor::dm {

using SharedImage = std::shared_ptr<qv::filter::xImage>;

// The registry's image under name with exactly that size and format (made when missing or
// different, with the temporary flag), as a share; null when it cannot be allocated. One
// made with writtenBeforeRead may start with another image's bytes instead of zeros (for
// images the stage writes before reading, AcquireNamedBuffer).
SharedImage AcquireSharedBuffer(const std::u16string& name, uint64_t width, uint64_t height,
                                int32_t format, bool temporary, bool writtenBeforeRead = false);
// A share of the registry's image under name; null when absent.
SharedImage FindSharedBuffer(const std::u16string& name);

// Under the registry's lock: stores signature for name only while the registry still holds
// `image` under that name, so that buffers dropped during a run are never marked current
// for their successors. False when the entry is gone or replaced.
bool StoreSignatureFor(const std::u16string& name, const qv::filter::xImage* image,
                       ObjectRegistry::ParameterSignature signature);

// Per-level names of the filter stage's buffers: base text plus one unit of value `level`
// (the pyramid scratch is compute's kPyramidScratchName).
std::u16string MakeEnhanceBlurBufferName(int32_t level);
std::u16string MakeEnhanceSharpBufferName(int32_t level);

}  // namespace qv::filter::processor::dm
