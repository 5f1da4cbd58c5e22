#include "platform/imagefile/PngCodec.h"

#include <png.h>

#include <bit>

#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/LongJumpTrap.h"

namespace qv::platform {

namespace {

// Deflate codes a run of 258 bytes in at least 2 bits, so no stream inflates more than 1032
// times its own size.
constexpr uint64_t kMaxInflateRatio = 1032;

// PNG colour type by channel count 1 to 4.
constexpr int kPngColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                   PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    static_cast<LongJumpTrap*>(png_get_error_ptr(png))->Fail(message);
}

void PngWarning(png_structp, png_const_charp) {}

struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    bool interlaced = false;
    uint64_t storedBytes = 0;  // bytes of the pixels as the file stores them, unfiltered
};

PngHeader ReadPngHeader(png_structp png, png_infop info, FILE* file) {
    png_init_io(png, file);
    png_read_info(png, info);
    PngHeader header;
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const uint64_t rowBits =
        uint64_t{header.width} * png_get_channels(png, info) * png_get_bit_depth(png, info);
    header.storedBytes = (rowBits + 7) / 8 * header.height;
    return header;
}

// Widens what the file stores to 8- or 16-bit grey, grey and alpha, RGB or RGBA, with the
// rows of an interlaced file put together by the library.
void SelectPngOutput(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int bits = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bits < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_tRNS_to_alpha(png);
    if (bits == 16 && kLittleEndian)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

void ReadPngRows(png_structp png, LongJumpTrap& trap, DecodedImage& image, bool interlaced) {
    // Every pass of an interlaced file adds pixels to every row, so all rows are needed at
    // once; otherwise rows are added as they arrive.
    const int passes = interlaced ? 7 : 1;
    if (interlaced && !GrowDecodedRows(image, image.height))
        trap.Fail("not enough memory for the image");
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < image.height; ++y) {
            if (!GrowDecodedRows(image, y + 1))
                trap.Fail("not enough memory for the image");
            png_read_row(png, DecodedRow(image, y), nullptr);
        }
    }
    png_read_end(png, nullptr);
}

ImageFileStatus ReadPng(png_structp png, png_infop info, LongJumpTrap& trap, FILE* file,
                        uint64_t fileSize, DecodedImage& image) {
    PngHeader header;
    if (!trap.Run([&] { header = ReadPngHeader(png, info, file); }))
        return Failure("PNG: ", trap.Message());
    ImageFileStatus status = CheckDecodedSize(header.width, header.height);
    if (!status.ok())
        return status;
    // Interlaced rows are allocated before any is decoded, so the file must at least be
    // large enough to inflate to the image it declares.
    if (header.interlaced && fileSize * kMaxInflateRatio < header.storedBytes)
        return Failure("PNG: ", "the file is too short for the image it declares");
    if (!trap.Run([&] { SelectPngOutput(png, info); }))
        return Failure("PNG: ", trap.Message());
    // The size passed its check above, so this cannot fail.
    SetDecodedLayout(image, header.width, header.height, png_get_channels(png, info),
                     png_get_bit_depth(png, info));
    // The rows are written by the library: their size must be the one allocated.
    if (png_get_rowbytes(png, info) != image.rowBytes)
        return Failure("PNG: ", "unexpected row layout after widening the pixels");
    if (!trap.Run([&] { ReadPngRows(png, trap, image, header.interlaced); }))
        return Failure("PNG: ", trap.Message());
    return {};
}

}  // namespace

ImageFileStatus DecodePng(FILE* file, uint64_t fileSize, DecodedImage& image) {
    LongJumpTrap trap;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &trap, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    ImageFileStatus status = info != nullptr
                                 ? ReadPng(png, info, trap, file, fileSize, image)
                                 : Failure("PNG: ", "not enough memory to start the decoder");
    png_destroy_read_struct(&png, &info, nullptr);
    return status;
}

ImageFileStatus EncodePng(FILE* file, const ImageRows& image) {
    LongJumpTrap trap;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trap, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return Failure("PNG: ", "not enough memory to start the encoder");
    }
    const bool written = trap.Run([&] {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, image.bitsPerChannel,
                     kPngColourTypes[image.channels - 1], PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        if (image.bitsPerChannel == 16 && kLittleEndian)
            png_set_swap(png);
        for (uint32_t y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels + image.rowBytes * size_t{y});
        png_write_end(png, info);
    });
    png_destroy_write_struct(&png, &info);
    return written ? ImageFileStatus{} : Failure("PNG: ", trap.Message());
}

}  // namespace qv::platform
