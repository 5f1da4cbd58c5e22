#include "platform/imagefile/ColourProfile.h"

#include <lcms2.h>

#include <cstring>

namespace qv::platform {

bool TransformBgr8ToSrgb(const std::vector<uint8_t>& profile, uint32_t width, uint32_t height,
                         size_t rowBytes, const uint8_t* source, uint8_t* target) {
    if (profile.empty()) {
        for (uint32_t y = 0; y < height; ++y) {
            if (source != target)
                std::memmove(target + rowBytes * y, source + rowBytes * y, size_t{width} * 3);
        }
        return true;
    }
    cmsHPROFILE input =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    if (input == nullptr)
        return false;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = nullptr;
    if (srgb != nullptr && cmsGetColorSpace(input) == cmsSigRgbData)
        transform = cmsCreateTransform(input, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    if (transform != nullptr) {
        cmsDoTransformLineStride(transform, source, target, width, height,
                                 static_cast<cmsUInt32Number>(rowBytes),
                                 static_cast<cmsUInt32Number>(rowBytes), 0, 0);
        cmsDeleteTransform(transform);
    }
    if (srgb != nullptr)
        cmsCloseProfile(srgb);
    cmsCloseProfile(input);
    return transform != nullptr;
}

std::vector<uint8_t> SrgbProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (profile == nullptr)
        return {};
    cmsUInt32Number size = 0;
    std::vector<uint8_t> bytes;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

}  // namespace qv::platform
