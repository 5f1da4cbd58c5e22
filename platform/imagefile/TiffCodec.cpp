#include "platform/imagefile/TiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/DeflateStripCheck.h"
#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/TiffStream.h"

namespace qv::platform {

namespace {

// What the library reported for one file: its first error, and its first warning of damaged
// data that it stepped over.
struct TiffMessages {
    char error[256] = {};
    char damage[256] = {};
};

void KeepFirst(char (&text)[256], const char* module, const char* format, va_list args) {
    if (text[0] != '\0')
        return;
    const int prefix = module != nullptr ? std::snprintf(text, sizeof(text), "%s: ", module) : 0;
    if (prefix >= 0 && static_cast<size_t>(prefix) < sizeof(text))
        std::vsnprintf(text + prefix, sizeof(text) - static_cast<size_t>(prefix), format, args);
}

int KeepTiffError(TIFF*, void* messages, const char* module, const char* format, va_list args) {
    KeepFirst(static_cast<TiffMessages*>(messages)->error, module, format, args);
    return 1;  // handled: the process-wide handlers, which print to stderr, are skipped
}

// Warnings that tag data could not be read (the file is cut short, an offset points past its
// end), that a value is out of its bounds or that compressed data is corrupt are damage.
// Others are about tags the library does not know or minor slips of writers (unsorted tags,
// text without its terminator) and say nothing about the pixels.
bool IsDamageWarning(std::string_view text) {
    constexpr std::string_view kDamage[] = {
        "IO error",   "ncorrect count", "ncorrect value", "Sanity check",
        "orrupt",     "truncat",        "Premature",      "Read error",
        "Seek error", "Out of memory",  "Wrong length",   "Not enough data",
    };
    for (std::string_view part : kDamage) {
        if (text.find(part) != std::string_view::npos)
            return true;
    }
    return false;
}

int KeepTiffWarning(TIFF*, void* messages, const char* module, const char* format, va_list args) {
    char text[256] = {};
    KeepFirst(text, module, format, args);
    char* damage = static_cast<TiffMessages*>(messages)->damage;
    if (damage[0] == '\0' && IsDamageWarning(text))
        std::memcpy(damage, text, sizeof(text));
    return 1;
}

TiffStream& StreamOf(thandle_t handle) {
    return *static_cast<TiffStream*>(handle);
}

tmsize_t ReadTiffStream(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(StreamOf(handle).Read(buffer, size));
}

tmsize_t WriteTiffStream(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(StreamOf(handle).Write(buffer, size));
}

// Offsets beyond int64_t's range turn negative and are refused.
toff_t SeekTiffStream(thandle_t handle, toff_t offset, int whence) {
    return static_cast<toff_t>(StreamOf(handle).Seek(static_cast<int64_t>(offset), whence));
}

// Sends what is gathered; the file stays open, its owner closes it and checks the result.
int CloseTiffStream(thandle_t handle) {
    return StreamOf(handle).Flush() ? 0 : -1;
}

toff_t TiffStreamSize(thandle_t handle) {
    return static_cast<toff_t>(StreamOf(handle).Size());
}

int MapTiffStream(thandle_t, void**, toff_t*) {
    return 0;  // never mapped
}

void UnmapTiffStream(thandle_t, void*, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenTiff(TiffStream& stream, const char* mode, TiffMessages& messages) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepTiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, KeepTiffWarning, &messages);
    TIFF* tiff =
        TIFFClientOpenExt("image", mode, &stream, ReadTiffStream, WriteTiffStream, SeekTiffStream,
                          CloseTiffStream, TiffStreamSize, MapTiffStream, UnmapTiffStream, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(tiff);
}

ImageFileStatus TiffFailure(const TiffMessages& messages, const char* fallback) {
    return Failure("TIFF: ", messages.error[0] != '\0' ? messages.error : fallback);
}

// Channel count of a supported layout, or 0.
int SupportedTiffChannels(TIFF* tiff) {
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    uint16_t photometric = 0;
    // Writers that leave the tag out mean grey for one or two samples, else RGB.
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 0)
        photometric = samples < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    const int colours = photometric == PHOTOMETRIC_MINISBLACK ? 1
                        : photometric == PHOTOMETRIC_RGB      ? 3
                                                              : 0;
    const bool supported =
        colours != 0 && (bits == 8 || bits == 16) && format == SAMPLEFORMAT_UINT &&
        (samples == colours || samples == colours + 1) &&
        (planar == PLANARCONFIG_CONTIG || samples == 1) && TIFFIsTiled(tiff) == 0;
    return supported ? samples : 0;
}

// An 8- or 16-bit CMYK image of interleaved samples in strips, which decodes to RGB.
bool IsCmykTiff(TIFF* tiff) {
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t photometric = 0, inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    return TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 0 &&
           photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK &&
           (bits == 8 || bits == 16) && samples == 4 && planar == PLANARCONFIG_CONTIG &&
           format == SAMPLEFORMAT_UINT && TIFFIsTiled(tiff) == 0;
}

// How many bytes of pixels one stored byte can give at most under a compression: packed bits
// repeat a byte up to 128 times for 2 bytes, an LZW code of at least 9 bits gives at most 4096
// bytes, a deflate stream codes 258 bytes in at least 2 bits. 0 for compressions with no
// useful bound (such as LZMA and Zstandard): their rows are claimed only as they decode.
uint64_t MaxExpansion(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;
        case COMPRESSION_LZW:
            return 4096 * 8 / 9 + 1;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;
        default:
            return 0;
    }
}

// Every strip must lie inside the file and, under its compression, be able to hold the rows it
// stands for; this is checked before any row is claimed, so that a file of a few hundred bytes
// declaring rows of gigabytes fails at once.
ImageFileStatus CheckTiffStrips(TIFF* tiff, uint64_t fileSize, const DecodedImage& image,
                                uint64_t storedRowBytes) {
    uint32_t rowsPerStrip = image.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, image.height);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const uint64_t expansion = MaxExpansion(compression);
    const uint32_t strips = TIFFNumberOfStrips(tiff);
    if (uint64_t{strips} * rowsPerStrip < image.height)
        return Failure("TIFF: ", "strips of the image are missing");
    for (uint32_t strip = 0; strip < strips; ++strip) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, strip, &error);
        const uint64_t bytes = error == 0 ? TIFFGetStrileByteCountWithErr(tiff, strip, &error) : 0;
        const uint64_t firstRow = uint64_t{strip} * rowsPerStrip;
        if (firstRow >= image.height)
            break;
        if (error != 0 || bytes == 0 || offset > fileSize || bytes > fileSize - offset)
            return Failure("TIFF: ", "the data of strip " + std::to_string(strip) +
                                         " is missing or lies past the end of the file");
        const uint64_t rows = std::min<uint64_t>(rowsPerStrip, image.height - firstRow);
        if (expansion != 0 && rows * storedRowBytes > bytes * expansion)
            return Failure("TIFF: ", "the file is too short for the image it declares");
    }
    return {};
}

constexpr double kCentimetresPerInch = 2.54;

// The embedded colour profile and the resolution, when given per inch or per centimetre.
void ReadTiffExtras(TIFF* tiff, DecodedImage& image) {
    uint32_t length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile) != 0 && profile != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(profile);
        image.iccProfile.assign(bytes, bytes + length);
    }
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    const double perInch = unit == RESUNIT_INCH         ? 1.0
                           : unit == RESUNIT_CENTIMETER ? kCentimetresPerInch
                                                        : 0.0;
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) != 0 &&
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) != 0 && perInch > 0 && x > 0 && y > 0) {
        image.dpiX = x * perInch;
        image.dpiY = y * perInch;
    }
}

// Uncompressed strips hold their rows as they are stored in memory when the file's byte and
// bit order are the machine's; those that follow one another in the file are read together.
constexpr uint64_t kReadTogetherBytes = uint64_t{16} << 20;

bool StripsAreRows(TIFF* tiff, const DecodedImage& image) {
    uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_FILLORDER, &fillOrder);
    return compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB &&
           (image.bitsPerChannel == 8 || TIFFIsByteSwapped(tiff) == 0);
}

// How many strips from strip on hold exactly their rows and lie one after another in the file,
// together at most kReadTogetherBytes (at least one when the first holds exactly its rows); 0
// when the first does not.
uint32_t StripsReadTogether(TIFF* tiff, uint32_t strip, uint32_t y, uint32_t rowsPerStrip,
                            const DecodedImage& image, uint64_t& offset) {
    uint32_t count = 0;
    uint64_t bytes = 0;
    for (uint32_t row = y; row < image.height; row += rowsPerStrip, ++count) {
        const uint64_t rows = std::min<uint64_t>(rowsPerStrip, image.height - row);
        const uint64_t stripBytes = rows * image.rowBytes;
        int error = 0;
        const uint64_t at = TIFFGetStrileOffsetWithErr(tiff, strip + count, &error);
        const uint64_t stored = TIFFGetStrileByteCountWithErr(tiff, strip + count, &error);
        if (error != 0 || stored != stripBytes || (count > 0 && at != offset + bytes) ||
            (count > 0 && bytes + stripBytes > kReadTogetherBytes))
            break;
        if (count == 0)
            offset = at;
        bytes += stripBytes;
    }
    return count;
}

// Row by row, so that a strip declaring many rows costs only those it really holds; or, where
// the strips were found able to hold their rows (wholeStrips) and the rows lie packed, a strip
// at a time straight into the rows, and uncompressed strips that follow one another in the
// file many at a time.
ImageFileStatus ReadTiffRows(TIFF* tiff, const TiffMessages& messages, const DecodeOptions& options,
                             bool wholeStrips, DeflateStripCheck& check, DecodedImage& image) {
    uint32_t rowsPerStrip = image.height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, image.height);
    const bool byStrip =
        wholeStrips && TIFFScanlineSize64(tiff) == static_cast<uint64_t>(image.rowBytes);
    const bool asStored = byStrip && StripsAreRows(tiff, image);
    TiffStream& stream = *static_cast<TiffStream*>(TIFFClientdata(tiff));
    for (uint32_t strip = 0, y = 0; y < image.height;) {
        uint64_t offset = 0;
        const uint32_t together =
            asStored ? StripsReadTogether(tiff, strip, y, rowsPerStrip, image, offset) : 0;
        const uint32_t rows = together > 0
                                  ? std::min<uint32_t>(together * rowsPerStrip, image.height - y)
                              : byStrip ? std::min(rowsPerStrip, image.height - y)
                                        : 1;
        if (!GrowDecodedRows(image, y + rows))
            return Failure("TIFF: ", "not enough memory for the image");
        const auto bytes = static_cast<tmsize_t>(image.rowBytes * rows);
        bool read = false;
        if (together > 0)
            read = stream.Seek(static_cast<int64_t>(offset), SEEK_SET) >= 0 &&
                   stream.Read(DecodedRow(image, y), bytes) == bytes;
        else if (byStrip)
            read = TIFFReadEncodedStrip(tiff, strip, DecodedRow(image, y), bytes) == bytes;
        else
            read = TIFFReadScanline(tiff, DecodedRow(image, y), y, 0) == 1;
        if (!read)
            return TiffFailure(messages, "a row of the image cannot be read");
        check.Decoded(y, rows, DecodedRow(image, y), image.rowBytes,
                      PackedRowBytes(image.width, image.channels, image.bitsPerChannel));
        for (uint32_t row = y; row < y + rows; ++row)
            FinishDecodedRow(image, options, row);
        strip += together > 0 ? together : 1;
        y += rows;
        PublishDecodedRows(image, options, y);
    }
    return {};
}

// CMYK rows, one at a time through cmykRow, converted into the image's RGB rows.
ImageFileStatus ReadTiffCmykRows(TIFF* tiff, const TiffMessages& messages, const CmykToRgb& convert,
                                 DeflateStripCheck& check, const DecodeOptions& options,
                                 DecodedImage& image) {
    std::vector<uint8_t> cmykRow(PackedRowBytes(image.width, 4, image.bitsPerChannel));
    for (uint32_t y = 0; y < image.height; ++y) {
        if (!GrowDecodedRows(image, y + 1))
            return Failure("TIFF: ", "not enough memory for the image");
        if (TIFFReadScanline(tiff, cmykRow.data(), y, 0) != 1)
            return TiffFailure(messages, "a row of the image cannot be read");
        check.Decoded(y, 1, cmykRow.data(), cmykRow.size(), cmykRow.size());
        convert.Convert(cmykRow.data(), DecodedRow(image, y), image.width);
        PublishDecodedRows(image, options, y + 1);
    }
    return {};
}

ImageFileStatus ReadTiff(TIFF* tiff, const TiffMessages& messages, uint64_t fileSize,
                         const DecodeOptions& options, DecodedImage& image) {
    uint32_t width = 0, height = 0;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 0 ||
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 0)
        return Failure("TIFF: ", "the image size is missing");
    const bool cmyk = IsCmykTiff(tiff);
    const int channels = cmyk ? 3 : SupportedTiffChannels(tiff);
    if (channels == 0) {
        return Failure("TIFF: ",
                       "only 8- and 16-bit grey and RGB images, with or without alpha, and CMYK "
                       "images, stored in strips of interleaved samples are supported");
    }
    uint16_t bits = 8;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    ImageFileStatus status = SetDecodedLayout(image, width, height, channels, bits);
    if (!status.ok())
        return Failure("TIFF: ", status.error);
    // The library writes the stored rows: their size must be the one expected.
    const uint64_t storedRowBytes = cmyk ? PackedRowBytes(width, 4, bits) : image.rowBytes;
    if (TIFFScanlineSize64(tiff) != storedRowBytes)
        return Failure("TIFF: ", "unexpected row layout");
    ReadTiffExtras(tiff, image);
    status = CheckTiffStrips(tiff, fileSize, image, storedRowBytes);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // The strips were found able to hold their rows, where the compression sets a bound.
    const bool bounded = MaxExpansion(compression) != 0;
    image.convertedToRgb = cmyk;
    if (status.ok())
        status = ClaimDecodedRows(image, options, bounded);
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    DeflateStripCheck check(tiff, *static_cast<TiffStream*>(TIFFClientdata(tiff)),
                            std::clamp<uint32_t>(rowsPerStrip, 1, height), height);
    if (status.ok() && cmyk) {
        // Through the file's profile the pixels are sRGB, which the sRGB profile then says.
        const CmykToRgb convert(image.iccProfile, false, options.bgr8 && bits == 8, bits);
        status = ReadTiffCmykRows(tiff, messages, convert, check, options, image);
        image.iccProfile = convert.UsesProfile() ? SrgbProfile() : std::vector<uint8_t>{};
    } else if (status.ok()) {
        status = ReadTiffRows(tiff, messages, options, bounded, check, image);
    }
    if (status.ok())
        image.pages = TIFFNumberOfDirectories(tiff);
    if (status.ok())
        status.damage = messages.damage[0] != '\0' ? messages.damage : check.Damage();
    return status;
}

// The colour profile and the resolution of the options, where given.
bool SetTiffExtras(TIFF* tiff, const EncodeOptions& options) {
    const bool profile =
        options.iccProfile.empty() ||
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(options.iccProfile.size()),
                     options.iccProfile.data()) != 0;
    const bool resolution =
        options.dpiX <= 0 || options.dpiY <= 0 ||
        (TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(options.dpiX)) != 0 &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(options.dpiY)) != 0 &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) != 0);
    return profile && resolution;
}

uint16_t CompressionTag(TiffCompression compression) {
    switch (compression) {
        case TiffCompression::Deflate:
            return COMPRESSION_ADOBE_DEFLATE;
        case TiffCompression::Lzw:
            return COMPRESSION_LZW;
        case TiffCompression::PackBits:
            return COMPRESSION_PACKBITS;
        case TiffCompression::None:
            break;
    }
    return COMPRESSION_NONE;
}

bool SetTiffTags(TIFF* tiff, const ImageRows& image, const EncodeOptions& options) {
    const TiffCompression compression = options.tiffCompression;
    const bool predictor = options.tiffPredictor && (compression == TiffCompression::Lzw ||
                                                     compression == TiffCompression::Deflate);
    const bool colour = image.channels >= 3;
    const bool alpha = image.channels == 2 || image.channels == 4;
    const uint16_t extraSamples[] = {EXTRASAMPLE_UNASSALPHA};
    return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width) != 0 &&
           TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height) != 0 &&
           TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, image.bitsPerChannel) != 0 &&
           TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, image.channels) != 0 &&
           TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                        colour ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK) != 0 &&
           TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) != 0 &&
           TIFFSetField(tiff, TIFFTAG_COMPRESSION, CompressionTag(compression)) != 0 &&
           (!predictor || TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) != 0) &&
           (!alpha || TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extraSamples) != 0) &&
           TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) != 0;
}

// Writes the rows strip by strip. Uncompressed packed rows in the file's order go to the file
// as they are; others through a packed copy, since the library may change the buffer it is
// given and the caller's rows may be padded.
// Stops at the first strip whose rows the gate refuses.
bool WriteTiffStrips(TIFF* tiff, const ImageRows& image, TiffCompression compression, bool bgr,
                     RowGate& gate) {
    uint32_t rowsPerStrip = 1;
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, image.height);
    const size_t packedRowBytes = PackedRowBytes(image.width, image.channels, image.bitsPerChannel);
    // A strip of one row is packed whatever the distance between rows.
    const bool asTheyAre = compression == TiffCompression::None && !bgr &&
                           (image.rowBytes == packedRowBytes || rowsPerStrip == 1) &&
                           TIFFIsByteSwapped(tiff) == 0;
    std::vector<uint8_t> strip(asTheyAre ? 0 : packedRowBytes * rowsPerStrip);
    uint32_t rows = 0;
    for (uint32_t index = 0, y = 0; y < image.height; ++index, y += rows) {
        rows = std::min(rowsPerStrip, image.height - y);
        if (!gate.Reach(y + rows))
            return false;
        const auto bytes = static_cast<tmsize_t>(packedRowBytes * rows);
        if (asTheyAre) {
            // The library only reads the rows it is given to write as they are.
            void* data = const_cast<uint8_t*>(image.pixels + image.rowBytes * size_t{y});
            if (TIFFWriteRawStrip(tiff, index, data, bytes) != bytes)
                return false;
            continue;
        }
        for (uint32_t row = 0; row < rows; ++row) {
            uint8_t* packed = strip.data() + packedRowBytes * row;
            std::memcpy(packed, image.pixels + image.rowBytes * size_t{y + row}, packedRowBytes);
            if (bgr && image.channels >= 3)
                SwapRedAndBlue(packed, image.width, image.channels, image.bitsPerChannel);
        }
        if (TIFFWriteEncodedStrip(tiff, index, strip.data(), bytes) != bytes)
            return false;
    }
    return true;
}

}  // namespace

ImageFileStatus DecodeTiff(FILE* file, uint64_t fileSize, const DecodeOptions& options,
                           DecodedImage& image) {
    TiffMessages messages;
    TiffStream stream{file};
    TiffHandle tiff = OpenTiff(stream, "r", messages);
    if (tiff == nullptr)
        return TiffFailure(messages, "the file cannot be opened as TIFF");
    return ReadTiff(tiff.get(), messages, fileSize, options, image);
}

ImageFileStatus EncodeTiff(FILE* file, const ImageRows& image, const EncodeOptions& options) {
    TiffMessages messages;
    TiffStream stream{file};
    // The rows stay as they are until the stream has sent them: rows written as they are go
    // to the file from there.
    stream.SetStableMemory(image.pixels,
                           image.rowBytes * (size_t{image.height} - 1) +
                               PackedRowBytes(image.width, image.channels, image.bitsPerChannel));
    TiffHandle tiff = OpenTiff(stream, "w", messages);
    if (tiff == nullptr)
        return TiffFailure(messages, "the encoder cannot be started");
    RowGate gate(options, image.height);
    const bool written = SetTiffTags(tiff.get(), image, options) &&
                         SetTiffExtras(tiff.get(), options) &&
                         WriteTiffStrips(tiff.get(), image, options.tiffCompression,
                                         options.bgr8 && image.bitsPerChannel == 8, gate) &&
                         TIFFFlush(tiff.get()) != 0;
    // Closing flushes again; anything it reports is in messages too.
    tiff.reset();
    if (gate.Refused())
        return Failure("TIFF: ", RowGate::kRefusal);
    if (!stream.Flush() || stream.Error() != 0)
        return Failure("TIFF: cannot write the file: ", ErrnoText(stream.Error()));
    if (!written || messages.error[0] != '\0')
        return TiffFailure(messages, "the image cannot be written");
    return {};
}

}  // namespace qv::platform
