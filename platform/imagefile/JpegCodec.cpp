#include "platform/imagefile/JpegCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it: JpegCodec.h includes <cstdio>.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/LongJumpTrap.h"

namespace qv::platform {

namespace {

LongJumpTrap& TrapOf(j_common_ptr info) {
    return *static_cast<LongJumpTrap*>(info->client_data);
}

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    TrapOf(info).Fail(text);
}

void JpegEmitMessage(j_common_ptr info, int level) {
    // Where the data ends early, at the end of the file or at a marker inside the entropy-coded
    // data, the library goes on with grey rows. Such a file is truncated or corrupt, so those
    // two warnings are fatal here; other warnings (stray bytes between markers and the like)
    // are common in camera files and harmless.
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        JpegErrorExit(info);
}

void JpegOutputMessage(j_common_ptr) {}

// One compression or decompression: the library's state, with every message routed to the
// trap and none to stderr, destroyed with the session.
template <typename Info>
struct JpegSession {
    Info info;
    jpeg_error_mgr errors;
    LongJumpTrap trap;

    JpegSession() {
        // Zeroed, destroying the state is safe however early its creation failed.
        std::memset(&info, 0, sizeof(info));
        info.err = jpeg_std_error(&errors);
        errors.error_exit = JpegErrorExit;
        errors.emit_message = JpegEmitMessage;
        errors.output_message = JpegOutputMessage;
        info.client_data = &trap;
    }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
    ~JpegSession() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&info)); }
};

// Chooses the output colour space from the stream's own.
void SelectJpegOutput(jpeg_decompress_struct& info, LongJumpTrap& trap) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_RGB:
        case JCS_YCbCr:
            info.out_color_space = JCS_RGB;
            break;
        default:
            trap.Fail("only grey and colour (YCbCr or RGB) JPEG files are supported");
    }
    jpeg_calc_output_dimensions(&info);
}

void ReadJpegRows(jpeg_decompress_struct& info, LongJumpTrap& trap, DecodedImage& image) {
    jpeg_start_decompress(&info);
    while (info.output_scanline < image.height) {
        const uint32_t y = info.output_scanline;
        if (!GrowDecodedRows(image, y + 1))
            trap.Fail("not enough memory for the image");
        JSAMPROW row = DecodedRow(image, y);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
}

// Rounds count 16-bit samples to 8 bits (v x 255 / 65535, to nearest).
void RoundTo8Bits(const uint8_t* source, size_t count, uint8_t* target) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t value;
        std::memcpy(&value, source + 2 * i, sizeof(value));
        target[i] = static_cast<uint8_t>((uint32_t{value} * 255u + 32767u) / 65535u);
    }
}

int LibraryQuality(float quality) {
    return std::clamp(static_cast<int>(std::lround(quality * 100.0f)), 1, 100);
}

void WriteJpegRows(jpeg_compress_struct& info, const ImageRows& image, std::vector<uint8_t>& row8) {
    jpeg_start_compress(&info, TRUE);
    const size_t samples = size_t{image.width} * static_cast<size_t>(image.channels);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* source = image.pixels + image.rowBytes * size_t{y};
        JSAMPROW row = row8.data();
        if (image.bitsPerChannel == 16)
            RoundTo8Bits(source, samples, row8.data());
        else
            row = const_cast<uint8_t*>(source);  // the library only reads input rows
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

}  // namespace

ImageFileStatus DecodeJpeg(FILE* file, DecodedImage& image) {
    JpegSession<jpeg_decompress_struct> session;
    jpeg_decompress_struct& info = session.info;
    LongJumpTrap& trap = session.trap;
    const bool headerRead = trap.Run([&] {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        SelectJpegOutput(info, trap);
    });
    if (!headerRead)
        return Failure("JPEG: ", trap.Message());
    ImageFileStatus status =
        SetDecodedLayout(image, info.output_width, info.output_height, info.output_components, 8);
    if (status.ok() && !trap.Run([&] { ReadJpegRows(info, trap, image); }))
        status = Failure("JPEG: ", trap.Message());
    return status;
}

ImageFileStatus CheckJpegEncodable(const ImageRows& image, float quality) {
    if (image.channels != 1 && image.channels != 3)
        return Failure("JPEG: ", "JPEG files hold grey or RGB pixels, without alpha");
    if (image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION) {
        return Failure("JPEG: ", "JPEG files hold at most " + std::to_string(JPEG_MAX_DIMENSION) +
                                     " pixels on a side");
    }
    if (!(quality >= 0.0f && quality <= 1.0f))
        return Failure("JPEG: ", "the quality must lie between 0 and 1");
    return {};
}

ImageFileStatus EncodeJpeg(FILE* file, const ImageRows& image, float quality) {
    std::vector<uint8_t> row8(image.bitsPerChannel == 16 ? size_t{image.width} * image.channels
                                                         : 0);
    JpegSession<jpeg_compress_struct> session;
    jpeg_compress_struct& info = session.info;
    const bool written = session.trap.Run([&] {
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = image.width;
        info.image_height = image.height;
        info.input_components = image.channels;
        info.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, LibraryQuality(quality), TRUE);
        WriteJpegRows(info, image, row8);
    });
    return written ? ImageFileStatus{} : Failure("JPEG: ", session.trap.Message());
}

}  // namespace qv::platform
