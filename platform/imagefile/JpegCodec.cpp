#include "platform/imagefile/JpegCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it: JpegCodec.h includes <cstdio>.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/imagefile/ColourProfile.h"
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
    if (level >= 0)
        return;  // trace messages
    // Where the data ends early, at the end of the file or at a marker inside the entropy-coded
    // data, the library goes on with grey rows. Such a file is truncated or corrupt, so those
    // two warnings are fatal here. The others (a bad code, stray bytes between markers, a
    // broken colour profile) are stepped over and reported as damage, apart from the two that
    // only say the file uses a newer or unusual version of a header.
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
        JpegErrorExit(info);
    if (code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM) {
        char text[JMSG_LENGTH_MAX];
        info->err->format_message(info, text);
        TrapOf(info).NoteDamage(text);
    }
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

constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr double kCentimetresPerInch = 2.54;

// The embedded colour profile (APP2 segments) and the JFIF resolution.
void ReadJpegExtras(jpeg_decompress_struct& info, DecodedImage& image) {
    JOCTET* profile = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&info, &profile, &length)) {
        image.iccProfile.assign(profile, profile + length);
        std::free(profile);
    }
    const double perInch = info.density_unit == 1   ? 1.0
                           : info.density_unit == 2 ? kCentimetresPerInch
                                                    : 0.0;
    if (info.saw_JFIF_marker && perInch > 0) {
        image.dpiX = info.X_density * perInch;
        image.dpiY = info.Y_density * perInch;
    }
}

// The smallest scale of eighths the decoder offers that keeps the longer side at least
// minLongerSide (or the whole size). Decoding at an eighth of the size takes a fraction of
// the time, which matters for thumbnails of large photos.
void SelectJpegScale(jpeg_decompress_struct& info, uint32_t minLongerSide) {
    constexpr unsigned kEighths = 8;
    info.scale_denom = kEighths;
    for (unsigned eighths = 1; eighths <= kEighths; ++eighths) {
        info.scale_num = eighths;
        jpeg_calc_output_dimensions(&info);
        if (minLongerSide == 0 || std::max(info.output_width, info.output_height) >= minLongerSide)
            return;
    }
}

// Chooses the output colour space from the stream's own, colour in the order asked for.
void SelectJpegOutput(jpeg_decompress_struct& info, LongJumpTrap& trap, bool bgr) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_RGB:
        case JCS_YCbCr:
            info.out_color_space = bgr ? JCS_EXT_BGR : JCS_RGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;  // converted to RGB row by row
            break;
        default:
            trap.Fail("only grey, colour (YCbCr or RGB) and CMYK JPEG files are supported");
    }
    jpeg_calc_output_dimensions(&info);
}

// Files read in several scans (progressive ones) hold all their coefficients in memory, two
// bytes each, before the first row comes out. A Huffman-coded scan spends at least one bit on
// every block it covers, so a file of n bytes can fill at most 8n blocks of 128 bytes: a
// claim beyond that cannot be honest and fails before the buffer is claimed. (Arithmetic
// coding has no such floor; the same bound is applied to it, since no camera or editor writes
// such files at that density.)
void CheckJpegScanMemory(jpeg_decompress_struct& info, LongJumpTrap& trap, uint64_t fileSize) {
    if (!jpeg_has_multiple_scans(&info))
        return;
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        blocks += uint64_t{component.width_in_blocks} * component.height_in_blocks;
    }
    constexpr uint64_t kBlocksPerByte = 8;
    if (blocks > fileSize * kBlocksPerByte)
        trap.Fail("the file is too short for the image it declares");
}

// A progressive file whose later scans are missing still decodes (to a blurred picture) with
// no warning: every coefficient must have been coded down to its lowest bit.
void CheckJpegScansComplete(jpeg_decompress_struct& info, LongJumpTrap& trap) {
    if (!info.progressive_mode || info.coef_bits == nullptr)
        return;
    for (int c = 0; c < info.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info.coef_bits[c][k] != 0)
                trap.Fail("scans of the image are missing");
        }
    }
}

// An arithmetic coder leaves out the zero bytes a scan would end with, and the decoder supplies
// them again once it meets the marker after the scan's data; so a valid scan may end long
// before its last row of blocks (a flat picture of any size codes into a few bytes). What the
// coder writes as zero bytes are runs of its likeliest decisions, which in a picture are
// blocks that change nothing (the DC values stay, no AC coefficient is set): every row below
// the row of blocks where the decoder met the marker repeats one colour. Rows that still vary
// there come from zeros standing in for data the file lost (a scan cut and followed by the end
// marker), which decode without a warning: the image is incomplete.
// (The Huffman decoder warns of missing data itself. Files read in several scans hand out
// their rows only after the last scan, so this cannot apply to them.) Plain data, since it
// lives across the library's calls, which may jump over destructors.
struct JpegScanEnd {
    static constexpr uint64_t kNotMet = UINT64_MAX;
    bool applies = false;
    uint64_t flatFrom = kNotMet;  // first row that must repeat the colour
    uint8_t colour[4] = {};
    bool colourTaken = false;
};

JpegScanEnd StartJpegScanEnd(jpeg_decompress_struct& info) {
    JpegScanEnd end;
    end.applies = info.arith_code && !jpeg_has_multiple_scans(&info);
    return end;
}

// After rows [y0, y1) of image were read.
void CheckJpegScanEnd(jpeg_decompress_struct& info, LongJumpTrap& trap, JpegScanEnd& end,
                      DecodedImage& image, uint32_t y0, uint32_t y1) {
    if (!end.applies)
        return;
    const int marker = info.unread_marker;
    const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7;
    if (end.flatFrom == JpegScanEnd::kNotMet && marker != 0 && !restart) {
        // The decoder may have met the marker anywhere in the rows of blocks it has read,
        // which still hold data. Where colour is stored at half the height, the row of blocks
        // after them takes its first rows' colours from the last one read as well.
        const uint64_t rowsPerBlockRow = uint64_t{static_cast<unsigned>(info.max_v_samp_factor)} *
                                         static_cast<unsigned>(info.min_DCT_scaled_size);
        const uint64_t blending = info.max_v_samp_factor > 1 ? 1 : 0;
        end.flatFrom = (uint64_t{info.input_iMCU_row} + blending) * rowsPerBlockRow;
    }
    const auto pixel = static_cast<size_t>(image.channels);
    for (uint64_t y = std::max<uint64_t>(y0, end.flatFrom); y < y1; ++y) {
        const uint8_t* row = DecodedRow(image, static_cast<uint32_t>(y));
        if (!end.colourTaken) {
            std::memcpy(end.colour, row, pixel);
            end.colourTaken = true;
        }
        for (size_t at = 0; at < size_t{image.width} * pixel; at += pixel) {
            if (std::memcmp(row + at, end.colour, pixel) != 0)
                trap.Fail("the image data ends before the image is complete");
        }
    }
}

// CMYK rows are read one at a time into cmykRow and converted into the image's RGB rows.
void ReadJpegCmykRows(jpeg_decompress_struct& info, LongJumpTrap& trap, const CmykToRgb& convert,
                      uint8_t* cmykRow, JpegScanEnd& end, const DecodeOptions& options,
                      DecodedImage& image) {
    while (info.output_scanline < image.height) {
        const uint32_t y = info.output_scanline;
        if (!GrowDecodedRows(image, y + 1))
            trap.Fail("not enough memory for the image");
        JSAMPROW row = cmykRow;
        jpeg_read_scanlines(&info, &row, 1);
        convert.Convert(cmykRow, DecodedRow(image, y), image.width);
        CheckJpegScanEnd(info, trap, end, image, y, y + 1);
        PublishDecodedRows(image, options, y + 1);
    }
}

// Rows are final as they come out of the library: a file of several scans (progressive) is
// read whole by jpeg_start_decompress and its rows then made from the complete coefficients.
void ReadJpegRows(jpeg_decompress_struct& info, LongJumpTrap& trap, const CmykToRgb* cmyk,
                  uint8_t* cmykRow, JpegScanEnd& end, const DecodeOptions& options,
                  DecodedImage& image) {
    jpeg_start_decompress(&info);
    CheckJpegScansComplete(info, trap);
    end = StartJpegScanEnd(info);
    if (cmyk != nullptr) {
        ReadJpegCmykRows(info, trap, *cmyk, cmykRow, end, options, image);
        jpeg_finish_decompress(&info);
        return;
    }
    // Several rows per call: the library hands out up to a row of blocks at a time.
    constexpr uint32_t kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    while (info.output_scanline < image.height) {
        const uint32_t y = info.output_scanline;
        const uint32_t count = std::min(kRowsPerCall, image.height - y);
        if (!GrowDecodedRows(image, y + count))
            trap.Fail("not enough memory for the image");
        for (uint32_t i = 0; i < count; ++i)
            rows[i] = DecodedRow(image, y + i);
        const uint32_t read = jpeg_read_scanlines(&info, rows, count);
        CheckJpegScanEnd(info, trap, end, image, y, y + read);
        PublishDecodedRows(image, options, y + read);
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

// Stops short, leaving the stream unfinished, when the gate refuses a row.
void WriteJpegRows(jpeg_compress_struct& info, const ImageRows& image, std::vector<uint8_t>& row8,
                   RowGate& gate) {
    const size_t samples = size_t{image.width} * static_cast<size_t>(image.channels);
    for (uint32_t y = 0; y < image.height; ++y) {
        if (!gate.Reach(y + 1))
            return;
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

ImageFileStatus DecodeJpeg(FILE* file, uint64_t fileSize, const DecodeOptions& options,
                           DecodedImage& image) {
    JpegSession<jpeg_decompress_struct> session;
    jpeg_decompress_struct& info = session.info;
    LongJumpTrap& trap = session.trap;
    const bool headerRead = trap.Run([&] {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_save_markers(&info, kIccMarker, 0xFFFF);
        jpeg_read_header(&info, TRUE);
        if (options.minLongerSide != 0)
            SelectJpegScale(info, options.minLongerSide);
        SelectJpegOutput(info, trap, options.bgr8);
        CheckJpegScanMemory(info, trap, fileSize);
        ReadJpegExtras(info, image);
    });
    if (!headerRead)
        return Failure("JPEG: ", trap.Message());
    const bool cmyk = info.out_color_space == JCS_CMYK;
    ImageFileStatus status = SetDecodedLayout(image, info.output_width, info.output_height,
                                              cmyk ? 3 : info.output_components, 8);
    image.fileWidth = info.image_width;
    image.fileHeight = info.image_height;
    if (!status.ok())
        image.iccProfile.clear();
    // A Huffman-coded block of 64 pixels takes at least 2 bits (its DC and end-of-block codes),
    // so a file of n bytes holds at most 256n pixels; the memory for all rows is claimed only
    // within that.
    constexpr uint64_t kPixelsPerByte = 256;
    image.convertedToRgb = cmyk;
    if (status.ok()) {
        const bool canHold =
            uint64_t{image.width} * image.height <= fileSize * kPixelsPerByte ||
            jpeg_has_multiple_scans(&info);  // checked against its coefficients already
        status = ClaimDecodedRows(image, options, canHold);
        if (!status.ok())
            status.error = "JPEG: " + status.error;
    }
    // CMYK pixels become RGB; through the file's profile they are sRGB, and the sRGB profile
    // then describes them. Made here: the trap jumps over destructors inside it.
    std::optional<CmykToRgb> convert;
    std::vector<uint8_t> cmykRow;
    JpegScanEnd scanEnd;
    if (status.ok() && cmyk) {
        convert.emplace(image.iccProfile, info.saw_Adobe_marker != 0, options.bgr8, 8);
        image.iccProfile = convert->UsesProfile() ? SrgbProfile() : std::vector<uint8_t>{};
        cmykRow.resize(size_t{image.width} * 4);
    }
    if (status.ok() && !trap.Run([&] {
            ReadJpegRows(info, trap, convert ? &*convert : nullptr, cmykRow.data(), scanEnd,
                         options, image);
        }))
        status = Failure("JPEG: ", trap.Message());
    if (status.ok())
        status.damage = trap.Damage();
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

ImageFileStatus EncodeJpeg(FILE* file, const ImageRows& image, const EncodeOptions& options) {
    std::vector<uint8_t> row8(image.bitsPerChannel == 16 ? size_t{image.width} * image.channels
                                                         : 0);
    JpegSession<jpeg_compress_struct> session;
    jpeg_compress_struct& info = session.info;
    RowGate gate(options, image.height);
    const bool written = session.trap.Run([&] {
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = image.width;
        info.image_height = image.height;
        info.input_components = image.channels;
        info.in_color_space = image.channels == 1                         ? JCS_GRAYSCALE
                              : options.bgr8 && image.bitsPerChannel == 8 ? JCS_EXT_BGR
                                                                          : JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, LibraryQuality(options.jpegQuality), TRUE);
        if (options.dpiX > 0 && options.dpiY > 0) {
            info.density_unit = 1;
            info.X_density = static_cast<UINT16>(std::clamp(std::lround(options.dpiX), 1L, 65535L));
            info.Y_density = static_cast<UINT16>(std::clamp(std::lround(options.dpiY), 1L, 65535L));
        }
        jpeg_start_compress(&info, TRUE);
        if (!options.iccProfile.empty()) {
            jpeg_write_icc_profile(&info, options.iccProfile.data(),
                                   static_cast<unsigned int>(options.iccProfile.size()));
        }
        WriteJpegRows(info, image, row8, gate);
    });
    if (gate.Refused())
        return Failure("JPEG: ", RowGate::kRefusal);
    return written ? ImageFileStatus{} : Failure("JPEG: ", session.trap.Message());
}

}  // namespace qv::platform
