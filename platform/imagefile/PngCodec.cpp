#include "platform/imagefile/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <string_view>
#include <vector>

#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/LongJumpTrap.h"
#include "platform/imagefile/PngPixels.h"

namespace qv::platform {

namespace {

// Deflate codes a run of 258 bytes in at least 2 bits, so no stream inflates more than 1032
// times its own size.
constexpr uint64_t kMaxInflateRatio = 1032;

// PNG colour type by channel count 1 to 4.
constexpr int kPngColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                   PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The library's own default for the memory one chunk may claim.
constexpr uint64_t kMaxChunkBytes = 8000000;

// Chunks the decoder has no use for are skipped unread, so that none can claim memory: text,
// suggested palettes, histograms, background, timestamps, physical and calibration data, EXIF.
// The palette, transparency, colour profile and resolution chunks are read.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iTXt\0oFFs\0pCAL\0"
    "sBIT\0sCAL\0sPLT\0tEXt\0tIME\0zTXt";

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    static_cast<LongJumpTrap*>(png_get_error_ptr(png))->Fail(message);
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The library goes on after a chunk that is larger than its limits (having claimed memory for
// it first) and after broken optional data; the first stop here, the others are damage. Notes
// about colour chunks (a profile the library knows to be slightly wrong, a gamma it ignores)
// say nothing about the pixels.
void PngWarning(png_structp png, png_const_charp message) {
    const std::string_view text = message;
    if (Contains(text, "too large") || Contains(text, "exceeds ") || Contains(text, "memory") ||
        Contains(text, "Memory"))
        PngError(png, message);
    const bool colourNote = (text.starts_with("iCCP") || text.starts_with("sRGB") ||
                             text.starts_with("cHRM") || text.starts_with("gAMA")) &&
                            !Contains(text, "CRC");
    if (!colourNote)
        static_cast<LongJumpTrap*>(png_get_error_ptr(png))->NoteDamage(message);
}

struct PngHeader {
    PngStoredLayout layout;
    uint32_t height = 0;
    bool interlaced = false;
    uint64_t storedRowBytes = 0;  // bytes of one row as the file stores it, unfiltered
};

PngHeader ReadPngHeader(png_structp png, png_infop info, FILE* file, uint64_t fileSize) {
    png_init_io(png, file);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof(kSkippedChunks) / 5));
    // No chunk can hold more than the file, or inflate to more than its best ratio allows.
    png_set_chunk_malloc_max(png,
                             std::clamp<uint64_t>(fileSize * kMaxInflateRatio, 1, kMaxChunkBytes));
    png_read_info(png, info);
    PngHeader header;
    PngStoredLayout& layout = header.layout;
    layout.width = png_get_image_width(png, info);
    layout.colourType = png_get_color_type(png, info);
    layout.bitDepth = png_get_bit_depth(png, info);
    header.height = png_get_image_height(png, info);
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const uint64_t rowBits = uint64_t{layout.width} * png_get_channels(png, info) *
                             static_cast<uint64_t>(layout.bitDepth);
    header.storedRowBytes = (rowBits + 7) / 8;

    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_PLTE(png, info, &palette, &colours) != 0) {
        for (int i = 0; i < std::min(colours, 256); ++i) {
            layout.palette[3 * i] = palette[i].red;
            layout.palette[3 * i + 1] = palette[i].green;
            layout.palette[3 * i + 2] = palette[i].blue;
        }
    }
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alpha, &alphas, &colour) != 0) {
        layout.transparency = true;
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE && alpha != nullptr) {
            for (int i = 0; i < std::min(alphas, 256); ++i)
                layout.paletteAlpha[i] = alpha[i];
        } else if (colour != nullptr) {
            // Only the low bits of the depth count, as the library compares them.
            const auto mask = static_cast<uint16_t>((1u << layout.bitDepth) - 1);
            layout.transparentColour = {
                static_cast<uint16_t>(
                    (layout.colourType == PNG_COLOR_TYPE_GRAY ? colour->gray : colour->red) & mask),
                static_cast<uint16_t>(colour->green & mask),
                static_cast<uint16_t>(colour->blue & mask)};
        }
    }
    if (header.interlaced)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return header;
}

constexpr double kMetresPerInch = 0.0254;

// The embedded colour profile and the physical resolution, when the file gives them in metres.
void ReadPngExtras(png_structp png, png_infop info, DecodedImage& image) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0 && profile != nullptr)
        image.iccProfile.assign(profile, profile + length);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        image.dpiX = x * kMetresPerInch;
        image.dpiY = y * kMetresPerInch;
    }
}

// An interlaced image is put together at its stored depth in stored, since every pass adds
// pixels to every row, then widened row by row; other images are widened as each row arrives
// in stored, which holds one row then.
void ReadPngRows(png_structp png, LongJumpTrap& trap, const PngHeader& header,
                 const DecodeOptions& options, std::vector<uint8_t>& stored, DecodedImage& image) {
    const int passes = header.interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < image.height; ++y) {
            uint8_t* row = stored.data() + (header.interlaced ? header.storedRowBytes * y : 0);
            png_read_row(png, row, nullptr);
            if (header.interlaced)
                continue;
            if (!GrowDecodedRows(image, y + 1))
                trap.Fail("not enough memory for the image");
            WidenPngRow(header.layout, row, DecodedRow(image, y));
            FinishDecodedRow(image, options, y);
            PublishDecodedRows(image, options, y + 1);
        }
    }
    png_read_end(png, nullptr);
    for (uint32_t y = 0; header.interlaced && y < image.height; ++y) {
        if (!GrowDecodedRows(image, y + 1))
            trap.Fail("not enough memory for the image");
        WidenPngRow(header.layout, stored.data() + header.storedRowBytes * y, DecodedRow(image, y));
        FinishDecodedRow(image, options, y);
    }
    if (header.interlaced)
        PublishDecodedRows(image, options, image.height);
}

ImageFileStatus ReadPng(png_structp png, png_infop info, LongJumpTrap& trap, FILE* file,
                        uint64_t fileSize, const DecodeOptions& options, DecodedImage& image) {
    PngHeader header;
    if (!trap.Run([&] { header = ReadPngHeader(png, info, file, fileSize); }))
        return Failure("PNG: ", trap.Message());
    const PngStoredLayout& layout = header.layout;
    ImageFileStatus status = SetDecodedLayout(image, layout.width, header.height,
                                              layout.DecodedChannels(), layout.DecodedBits());
    if (!status.ok())
        return status;
    image.convertedToRgb = layout.colourType == PNG_COLOR_TYPE_PALETTE;
    // Interlaced rows are all claimed before any is decoded, so the file must at least be
    // large enough to inflate to the stored image it declares.
    if (header.interlaced && fileSize * kMaxInflateRatio < header.storedRowBytes * header.height)
        return Failure("PNG: ", "the file is too short for the image it declares");
    // The library writes the stored rows: their size must be the one claimed.
    if (png_get_rowbytes(png, info) != header.storedRowBytes)
        return Failure("PNG: ", "unexpected stored row layout");
    // Allocated here, since a library error jumps over the destructors inside the trap.
    std::vector<uint8_t> stored;
    try {
        stored.resize(header.storedRowBytes * (header.interlaced ? header.height : 1));
    } catch (const std::bad_alloc&) {
        return Failure("PNG: ", "not enough memory for the image");
    }
    // The profile and the resolution come before the image data.
    ReadPngExtras(png, info, image);
    status = ClaimDecodedRows(image, options,
                              header.storedRowBytes * header.height <= fileSize * kMaxInflateRatio);
    if (!status.ok())
        return Failure("PNG: ", status.error);
    if (!trap.Run([&] { ReadPngRows(png, trap, header, options, stored, image); }))
        return Failure("PNG: ", trap.Message());
    status.damage = trap.Damage();
    return status;
}

}  // namespace

ImageFileStatus DecodePng(FILE* file, uint64_t fileSize, const DecodeOptions& options,
                          DecodedImage& image) {
    LongJumpTrap trap;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &trap, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    ImageFileStatus status = info != nullptr
                                 ? ReadPng(png, info, trap, file, fileSize, options, image)
                                 : Failure("PNG: ", "not enough memory to start the decoder");
    png_destroy_read_struct(&png, &info, nullptr);
    return status;
}

ImageFileStatus EncodePng(FILE* file, const ImageRows& image, const EncodeOptions& options) {
    LongJumpTrap trap;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trap, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return Failure("PNG: ", "not enough memory to start the encoder");
    }
    RowGate gate(options, image.height);
    const bool written = trap.Run([&] {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, image.bitsPerChannel,
                     kPngColourTypes[image.channels - 1], PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!options.iccProfile.empty()) {
            png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                         options.iccProfile.data(),
                         static_cast<png_uint_32>(options.iccProfile.size()));
        }
        if (options.dpiX > 0 && options.dpiY > 0) {
            png_set_pHYs(png, info,
                         static_cast<png_uint_32>(std::lround(options.dpiX / kMetresPerInch)),
                         static_cast<png_uint_32>(std::lround(options.dpiY / kMetresPerInch)),
                         PNG_RESOLUTION_METER);
        }
        png_write_info(png, info);
        if (image.bitsPerChannel == 16 && kLittleEndian)
            png_set_swap(png);
        if (options.bgr8 && image.bitsPerChannel == 8 && image.channels >= 3)
            png_set_bgr(png);
        for (uint32_t y = 0; y < image.height; ++y) {
            if (!gate.Reach(y + 1))
                return;
            png_write_row(png, image.pixels + image.rowBytes * size_t{y});
        }
        png_write_end(png, info);
    });
    png_destroy_write_struct(&png, &info);
    if (gate.Refused())
        return Failure("PNG: ", RowGate::kRefusal);
    return written ? ImageFileStatus{} : Failure("PNG: ", trap.Message());
}

}  // namespace qv::platform
