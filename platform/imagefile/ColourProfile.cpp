/*
 * Turns pixel rows described by an ICC profile into sRGB with lcms2, and supplies the sRGB profile
 * bytes to embed beside converted pixels. B, G, R rows are converted in one call, while CMYK goes
 * through an object that builds its transform once and then converts row after row. A CMYK profile
 * that cannot be used is no error: the transform stays null and the plain ink formula takes over.
 * Profile handles are closed by the function that opened them, so only the CMYK transform outlives
 * its creation.
 */
#include "platform/imagefile/ColourProfile.h"

#include <lcms2.h>

#include <cstring>

namespace qv::platform {

bool TransformBgr8ToSrgb(const std::vector<uint8_t>& profile, uint32_t width, uint32_t height,
                         size_t rowBytes, const uint8_t* source, uint8_t* target) {
    if (profile.empty()) {
        for (uint32_t y = 0; y < height; ++y) {
            // An in-place call has nothing to copy. Otherwise only three bytes a pixel are moved,
            // so padding at the end of the target's rows keeps its content.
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
    // TYPE_BGR_8 hands over three samples a pixel, so a grey or CMYK profile must not reach the
    // transform; it leaves transform null and target unwritten.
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

namespace {

// The profile header's creation date: year, month, day, hours, minutes, seconds, each a
// big-endian 16-bit number at byte 24. The library stamps the moment the profile was made,
// which would make two saves of the same pixels differ in those bytes; the profile carries
// the date sRGB was published (1999-10-18) instead.
constexpr size_t kCreationDateOffset = 24;
constexpr uint16_t kCreationDate[6] = {1999, 10, 18, 0, 0, 0};

// The high byte goes first: 1999 is 0x07CF, so byte 24 becomes 0x07 and byte 25 becomes 0xCF.
// Fewer than 36 bytes cannot hold the whole date and are left alone, which also lets the empty
// result of a failed save through.
void StampCreationDate(std::vector<uint8_t>& profile) {
    if (profile.size() < kCreationDateOffset + sizeof(kCreationDate))
        return;
    for (size_t i = 0; i < 6; ++i) {
        profile[kCreationDateOffset + 2 * i] = static_cast<uint8_t>(kCreationDate[i] >> 8);
        profile[kCreationDateOffset + 2 * i + 1] = static_cast<uint8_t>(kCreationDate[i] & 0xFF);
    }
}

}  // namespace

std::vector<uint8_t> SrgbProfile() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (profile == nullptr)
        return {};
    cmsUInt32Number size = 0;
    std::vector<uint8_t> bytes;
    // The first call has no buffer and only asks for the size; the second fills the buffer. If
    // either fails, the result is empty.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    StampCreationDate(bytes);
    return bytes;
}

CmykToRgb::CmykToRgb(const std::vector<uint8_t>& profile, bool inverted, bool bgr, int bits)
    : inverted_(inverted), bgr_(bgr), wide_(bits == 16) {
    if (profile.empty())
        return;
    cmsHPROFILE input =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    if (input == nullptr)
        return;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (srgb != nullptr && cmsGetColorSpace(input) == cmsSigCmykData) {
        // The _REV layouts read 0 as full ink, so lcms2 undoes the inversion and Convert can pass
        // the stored samples on unchanged.
        const cmsUInt32Number inks = wide_ ? (inverted ? TYPE_CMYK_16_REV : TYPE_CMYK_16)
                                           : (inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
        const cmsUInt32Number colours =
            wide_ ? (bgr ? TYPE_BGR_16 : TYPE_RGB_16) : (bgr ? TYPE_BGR_8 : TYPE_RGB_8);
        transform_ = cmsCreateTransform(input, inks, srgb, colours, INTENT_PERCEPTUAL, 0);
    }
    // A transform keeps working after its profiles are closed, so only transform_ has to live as
    // long as the object.
    if (srgb != nullptr)
        cmsCloseProfile(srgb);
    cmsCloseProfile(input);
}

CmykToRgb::~CmykToRgb() {
    if (transform_ != nullptr)
        cmsDeleteTransform(transform_);
}

namespace {

// What is left of each colour of width pixels after its ink and the black, rounded, in samples
// of one type whose largest value is full.
template <typename Sample>
void PlainCmykToRgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t width, bool inverted, bool bgr) {
    constexpr uint64_t kFull = Sample(~Sample{0});
    for (size_t x = 0; x < width; ++x) {
        Sample ink[4];
        // Copied out because a row of bytes need not be aligned for 16-bit samples.
        std::memcpy(ink, cmyk + sizeof(ink) * x, sizeof(ink));
        const uint64_t k = inverted ? ink[3] : kFull - ink[3];
        for (int c = 0; c < 3; ++c) {
            // Worked in 8 bits, not inverted: cyan 55 leaves 200 and black 155 leaves 100, so red
            // is (200 * 100 + 127) / 255 = 78. Adding half of kFull makes the division round to
            // nearest.
            const uint64_t left = inverted ? ink[c] : kFull - ink[c];
            const auto value = static_cast<Sample>((left * k + kFull / 2) / kFull);
            std::memcpy(rgb + sizeof(Sample) * (3 * x + (bgr ? 2 - c : c)), &value, sizeof(value));
        }
    }
}

}  // namespace

void CmykToRgb::Convert(const uint8_t* cmyk, uint8_t* rgb, uint32_t width) const {
    if (transform_ != nullptr)
        cmsDoTransform(transform_, cmyk, rgb, width);
    else if (wide_)
        PlainCmykToRgb<uint16_t>(cmyk, rgb, width, inverted_, bgr_);
    else
        PlainCmykToRgb<uint8_t>(cmyk, rgb, width, inverted_, bgr_);
}

}  // namespace qv::platform
