#include "compute/NamedBuffers.h"

#include <memory>

#include "compute/NoThrow.h"
#include "compute/PixelFormat.h"
#include "compute/xImage.h"

using qv::filter::xImage;

namespace {

// Every format code the images accept counts channels and bytes as the image does; any
// other code counts 0 channels, so its request asks for 0 row bytes.
uint64_t RequestedRowBytes(int32_t format, uint64_t width) {
    const qv::filter::PixelFormatInfo info = qv::filter::GetPixelFormatInfo(format);
    return info.channels * info.bytesPerChannel * width;
}

// Planar images store the row bytes of one plane, so they never match a request and are
// made anew each time.
bool Matches(const xImage& image, uint64_t width, uint64_t height, int32_t format,
             uint64_t rowBytes) {
    return image.GetFormat() == format && image.GetWidth() == width &&
           image.GetHeight() == height && image.GetRowBytes() == rowBytes;
}

std::u16string LevelName(const char16_t* base, int32_t level) {
    return std::u16string(base) + static_cast<char16_t>(level);
}

}  // namespace

xImage* AcquireNamedBuffer(ObjectRegistry* registry, const std::u16string& name, uint64_t width,
                           uint64_t height, int32_t format, bool temporary,
                           bool writtenBeforeRead) {
    if (!registry)
        return nullptr;
    const auto lock = registry->Lock();
    const uint64_t rowBytes = RequestedRowBytes(format, width);
    ObjectRegistry::ObjectMap& objects = registry->GetObjects();

    xImage* image = nullptr;
    const bool made = qv::parallel::TryAllocate([&] {
        ObjectRegistry::Entry& entry = objects[name];
        image = dynamic_cast<xImage*>(entry.object.get());
        if (image && Matches(*image, width, height, format, rowBytes))
            return;
        image = nullptr;
        entry.object = std::make_unique<xImage>(registry->GetDevice());
        entry.temporary = temporary;
        auto* fresh = static_cast<xImage*>(entry.object.get());
        fresh->SetWrittenBeforeRead(writtenBeforeRead);
        if (fresh->Allocate(width, height, format, rowBytes, nullptr, true, false, 32, true, false))
            image = fresh;
    });
    if (!made || !image) {
        objects.erase(name);  // nothing under the name rather than an image without pixels
        return nullptr;
    }
    return image;
}

xImage* FindNamedBuffer(ObjectRegistry* registry, const std::u16string& name) {
    return registry ? registry->FindImage(name) : nullptr;
}

bool IsNamedBufferCurrent(ObjectRegistry* registry, const std::u16string& name,
                          const ObjectRegistry::ParameterSignature& signature) {
    if (!registry)
        return false;
    const auto lock = registry->Lock();
    bool current = false;
    // std::map compares size first, then the pairs in key order. Without room for the empty
    // signature the answer is false, which only makes the caller recompute.
    qv::parallel::TryAllocate([&] { current = registry->GetSignatures()[name] == signature; });
    return current;
}

void SetNamedBufferSignature(ObjectRegistry* registry, const std::u16string& name,
                             ObjectRegistry::ParameterSignature signature) {
    if (!registry)
        return;
    const auto lock = registry->Lock();
    if (!qv::parallel::TryAllocate(
            [&] { registry->GetSignatures()[name] = std::move(signature); })) {
        registry->GetSignatures().erase(name);
    }
}

void ReleaseTemporaryBuffers(ObjectRegistry* registry) {
    if (!registry)
        return;
    const auto lock = registry->Lock();
    ObjectRegistry::ObjectMap& objects = registry->GetObjects();
    for (auto it = objects.begin(); it != objects.end();) {
        if (it->second.temporary) {
            registry->GetSignatures().erase(it->first);
            it = objects.erase(it);
        } else {
            ++it;
        }
    }
}

std::u16string MakeEdgeBufferName(int32_t level) {
    return LevelName(u"edge", level);
}

std::u16string MakeEdge2BufferName(int32_t level) {
    return LevelName(u"edge_2", level);
}

std::u16string MakeGradBufferName(int32_t level) {
    return LevelName(u"grad", level);
}

std::u16string MakeGradTmpBufferName(int32_t level) {
    return LevelName(u"gradtmp", level);
}
