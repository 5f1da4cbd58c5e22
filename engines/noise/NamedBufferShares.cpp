#include "engines/noise/NamedBufferShares.h"

#include "compute/NamedBuffers.h"
#include "compute/PixelFormat.h"
#include "compute/xImage.h"

namespace qv::filter::processor::dm {

namespace {

bool Fits(const qv::filter::xImage& image, uint64_t width, uint64_t height, int32_t format) {
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(format);
    return image.GetBuffer() != nullptr && image.GetFormat() == format &&
           image.GetWidth() == width && image.GetHeight() == height &&
           image.GetRowBytes() == info.channels * info.bytesPerChannel * width;
}

std::u16string LevelName(const char16_t* base, int32_t level) {
    return std::u16string(base) + static_cast<char16_t>(level);
}

}  // namespace

SharedImage AcquireSharedBuffer(const std::u16string& name, uint64_t width, uint64_t height,
                                int32_t format, bool temporary, bool writtenBeforeRead) {
    ObjectRegistry& registry = GetObjectRegistry();
    // The pool answers a plain pointer; the share is taken by name right after. Another
    // thread may replace the entry in between, so the shared image is checked (through the
    // share, which keeps it alive) and the request repeated when it no longer fits.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (AcquireNamedBuffer(&registry, name, width, height, format, temporary,
                               writtenBeforeRead) == nullptr) {
            return nullptr;
        }
        SharedImage share = registry.ShareImage(name);
        if (share != nullptr && Fits(*share, width, height, format)) {
            return share;
        }
    }
    return nullptr;
}

SharedImage FindSharedBuffer(const std::u16string& name) {
    return GetObjectRegistry().ShareImage(name);
}

bool StoreSignatureFor(const std::u16string& name, const qv::filter::xImage* image,
                       ObjectRegistry::ParameterSignature signature) {
    ObjectRegistry& registry = GetObjectRegistry();
    const auto lock = registry.Lock();
    const auto found = registry.GetObjects().find(name);
    if (found == registry.GetObjects().end() || found->second.object.get() != image) {
        return false;
    }
    registry.GetSignatures()[name] = std::move(signature);
    return true;
}

std::u16string MakeEnhanceBlurBufferName(int32_t level) {
    return LevelName(u"tmpEnhBlur", level);
}
std::u16string MakeEnhanceSharpBufferName(int32_t level) {
    return LevelName(u"tmpEnhSharpImg", level);
}

}  // namespace qv::filter::processor::dm
