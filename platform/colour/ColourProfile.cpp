/*
 * Wraps lcms2 handles in owning objects. FromFile reads the whole file and goes on to FromMemory;
 * FromMemory and Srgb hand their lcms2 handle to Wrap, which turns a null handle into a null
 * pointer. ColourTransform::Create joins two such profiles into a transform, and TransformRows
 * runs it row by row.
 */
#include "platform/colour/ColourProfile.h"

#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace qv::platform {

// Owns the handle: deleting the Impl closes the lcms2 profile.
struct ColourProfile::Impl {
    cmsHPROFILE handle = nullptr;
    ~Impl() {
        if (handle != nullptr)
            cmsCloseProfile(handle);
    }
};

namespace {

std::unique_ptr<ColourProfile> Wrap(cmsHPROFILE handle) {
    if (handle == nullptr)
        return nullptr;
    auto impl = std::make_unique<ColourProfile::Impl>();
    impl->handle = handle;
    return std::make_unique<ColourProfile>(std::move(impl));
}

}  // namespace

ColourProfile::ColourProfile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete: unique_ptr needs that to delete it.
ColourProfile::~ColourProfile() = default;

std::unique_ptr<ColourProfile> ColourProfile::FromMemory(std::span<const uint8_t> bytes) {
    // lcms2 takes a 32-bit size, so the cast below would cut a larger one short.
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return nullptr;
    return Wrap(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

std::unique_ptr<ColourProfile> ColourProfile::FromFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // bytes may go out of scope afterwards, since lcms2 copies the block when it opens a profile
    // for reading. An empty file gives null here.
    return FromMemory(bytes);
}

std::unique_ptr<ColourProfile> ColourProfile::Srgb() {
    return Wrap(cmsCreate_sRGBProfile());
}

std::unique_ptr<ColourTransform> ColourTransform::Create(const ColourProfile& from,
                                                         const ColourProfile& to,
                                                         RenderingIntent intent, PixelOrder order) {
    const cmsUInt32Number format = order == PixelOrder::kRgb ? TYPE_RGB_8 : TYPE_BGR_8;
    const cmsUInt32Number lcmsIntent =
        intent == RenderingIntent::kPerceptual ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC;
    cmsHTRANSFORM handle = cmsCreateTransform(from.impl().handle, format, to.impl().handle, format,
                                              lcmsIntent, cmsFLAGS_BLACKPOINTCOMPENSATION);
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<ColourTransform>(new ColourTransform(handle));
}

ColourTransform::~ColourTransform() {
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

void ColourTransform::TransformRows(const uint8_t* source, int64_t sourceStride, uint8_t* target,
                                    int64_t targetStride, int width, int height) const {
    if (source == nullptr || target == nullptr || width <= 0 || height <= 0)
        return;
    // Goes row by row because rows may have padding between them: 5 pixels use 15 bytes of a
    // 16-byte stride. The offsets are 64-bit, as the strides are.
    for (int y = 0; y < height; ++y)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), source + y * sourceStride,
                       target + y * targetStride, static_cast<cmsUInt32Number>(width));
}

}  // namespace qv::platform
