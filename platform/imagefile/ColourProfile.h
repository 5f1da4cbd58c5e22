#pragma once
// Colour conversions between embedded profiles and sRGB, through lcms2.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::platform {

// Converts 8-bit B, G, R rows (rowBytes apart) described by the ICC profile to sRGB into
// target, which has the same layout (and may be source). An empty profile means sRGB: the
// rows are copied. False when the profile cannot be read or does not describe RGB pixels.
bool TransformBgr8ToSrgb(const std::vector<uint8_t>& profile, uint32_t width, uint32_t height,
                         size_t rowBytes, const uint8_t* source, uint8_t* target);

// An sRGB profile, as embedded in files whose pixels were converted to sRGB: the same bytes
// at every call, so that saving the same pixels twice gives the same file.
std::vector<uint8_t> SrgbProfile();

// Converts rows of 8- or 16-bit C, M, Y, K samples to R, G, B (or B, G, R) of the same depth,
// 16-bit samples in the machine's byte order: through the file's CMYK profile to sRGB where it
// has one, else by the plain formula R = (1 - C)(1 - K) and so on. Stored inverted (0 full
// ink), as Adobe's JPEG files do, when told so.
class CmykToRgb {
public:
    CmykToRgb(const std::vector<uint8_t>& profile, bool inverted, bool bgr, int bits);
    ~CmykToRgb();
    CmykToRgb(const CmykToRgb&) = delete;
    CmykToRgb& operator=(const CmykToRgb&) = delete;

    void Convert(const uint8_t* cmyk, uint8_t* rgb, uint32_t width) const;
    // True when the conversion goes through the profile, so the pixels are sRGB.
    bool UsesProfile() const { return transform_ != nullptr; }

private:
    void* transform_ = nullptr;
    bool inverted_;
    bool bgr_;
    bool wide_;  // 16-bit samples
};

}  // namespace qv::platform
