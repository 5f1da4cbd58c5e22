#pragma once
// The pixel layouts a tile can hold, and the format codes of a tiled image. A layout is a
// type without data used only as a template argument of tiles and processors; it fixes the
// channels and bytes of one interleaved pixel.

#include <cstdint>

namespace ui::image {

// Format codes of a tiled image (CImage::formatCode). 4 and 5 are not assigned.
enum : int32_t {
    kFormat8Bit = 1,     // 8 bits per colour channel
    kFormat16Bit = 2,    // 16 bits per colour channel
    kFormatMerged8 = 3,  // merged 8-bit colour
    kFormatYcc = 6,      // YCC working space
    kFormatHsl = 7,      // HSL
    kFormatMask8 = 8,    // 8-bit single channel
    kFormatMask16 = 9,   // 16-bit single channel
    kFormatNone = 10,    // a new image's format
};

// The format code of a tiled image for an engine image's pixel format code (whose bits are
// 0x400 8-bit channels, 0x800 16-bit, 0x100 / 0x200 the RGB families, 0x2000 the YCC working
// space); 0 for a code that has no tiled form.
constexpr int32_t FormatCodeOfEngineFormat(int32_t engineFormat) {
    const bool rgb = (engineFormat & 0x300) != 0;
    if ((engineFormat & 0x400) != 0 && rgb)
        return kFormat8Bit;
    if ((engineFormat & 0x800) != 0 && rgb)
        return kFormat16Bit;
    if ((engineFormat & 0x2000) != 0)
        return kFormatYcc;
    if (engineFormat == 0x413)
        return kFormatMask8;
    if (engineFormat == 0x814)
        return kFormatMask16;
    return 0;
}

template <int32_t Channels, int32_t BytesPerPixel>
struct PixelLayout {
    static constexpr int32_t kChannels = Channels;
    static constexpr int32_t kBytesPerPixel = BytesPerPixel;
};

}  // namespace ui::image

struct M8_Info : ui::image::PixelLayout<1, 1> {};          // 8-bit mask
struct M16_Info : ui::image::PixelLayout<1, 2> {};         // 16-bit mask
struct Y_16Info : ui::image::PixelLayout<1, 2> {};         // luminance of the YCC working space
struct RRGGBB8Info : ui::image::PixelLayout<3, 3> {};      // 8-bit RGB
struct MERGEDRGB8Info : ui::image::PixelLayout<3, 3> {};   // merged 8-bit colour
struct RRGGBBAA8Info : ui::image::PixelLayout<4, 4> {};    // 8-bit RGB and a fourth channel
struct MERGEDRGBA8Info : ui::image::PixelLayout<4, 4> {};  // merged 8-bit colour and a fourth
struct RRGGBB16Info : ui::image::PixelLayout<3, 6> {};     // 16-bit RGB
struct RRGGBBAA16Info : ui::image::PixelLayout<4, 8> {};   // 16-bit RGB and a fourth channel
struct YCC16Info : ui::image::PixelLayout<3, 12> {};       // YCC working space
struct HSL16Info : ui::image::PixelLayout<3, 12> {};       // HSL
struct YCCT16Info : ui::image::PixelLayout<4, 16> {};      // YCC working space and a fourth
