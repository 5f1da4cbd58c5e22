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

CmykToRgb::CmykToRgb(const std::vector<uint8_t>& profile, bool inverted, bool bgr)
    : inverted_(inverted), bgr_(bgr) {
    if (profile.empty())
        return;
    cmsHPROFILE input =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    if (input == nullptr)
        return;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (srgb != nullptr && cmsGetColorSpace(input) == cmsSigCmykData) {
        transform_ = cmsCreateTransform(input, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb,
                                        bgr ? TYPE_BGR_8 : TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    }
    if (srgb != nullptr)
        cmsCloseProfile(srgb);
    cmsCloseProfile(input);
}

CmykToRgb::~CmykToRgb() {
    if (transform_ != nullptr)
        cmsDeleteTransform(transform_);
}

void CmykToRgb::Convert(const uint8_t* cmyk, uint8_t* rgb, uint32_t width) const {
    if (transform_ != nullptr) {
        cmsDoTransform(transform_, cmyk, rgb, width);
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* ink = cmyk + 4 * size_t{x};
        // What is left of each colour after its ink and the black, rounded.
        const uint32_t k = inverted_ ? ink[3] : 255u - ink[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t left = inverted_ ? ink[c] : 255u - ink[c];
            rgb[3 * size_t{x} + (bgr_ ? 2 - c : c)] = static_cast<uint8_t>((left * k + 127) / 255);
        }
    }
}

}  // namespace qv::platform
