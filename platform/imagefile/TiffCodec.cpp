#include "platform/imagefile/TiffCodec.h"

#include <sys/types.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imagefile/ImageFileSupport.h"

namespace qv::platform {

namespace {

// The first error the library reported for one file; warnings are dropped.
struct TiffMessages {
    char error[256] = {};
};

int KeepTiffError(TIFF*, void* messages, const char* module, const char* format, va_list args) {
    char* error = static_cast<TiffMessages*>(messages)->error;
    constexpr size_t kSize = sizeof(TiffMessages::error);
    if (error[0] == '\0') {
        const int prefix = module != nullptr ? std::snprintf(error, kSize, "%s: ", module) : 0;
        if (prefix >= 0 && static_cast<size_t>(prefix) < kSize)
            std::vsnprintf(error + prefix, kSize - static_cast<size_t>(prefix), format, args);
    }
    return 1;  // handled: the process-wide handlers, which print to stderr, are skipped
}

int DropTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

FILE* StreamOf(thandle_t handle) {
    return static_cast<FILE*>(handle);
}

tmsize_t ReadTiffStream(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(
        std::fread(buffer, 1, static_cast<size_t>(size), StreamOf(handle)));
}

tmsize_t WriteTiffStream(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(
        std::fwrite(buffer, 1, static_cast<size_t>(size), StreamOf(handle)));
}

toff_t SeekTiffStream(thandle_t handle, toff_t offset, int whence) {
    // Offsets beyond off_t's range turn negative and are refused by fseeko.
    if (::fseeko(StreamOf(handle), static_cast<off_t>(offset), whence) != 0)
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(::ftello(StreamOf(handle)));
}

// The stream stays open: its owner closes it and checks the result.
int CloseTiffStream(thandle_t) {
    return 0;
}

toff_t TiffStreamSize(thandle_t handle) {
    FILE* stream = StreamOf(handle);
    const off_t position = ::ftello(stream);
    if (position < 0 || ::fseeko(stream, 0, SEEK_END) != 0)
        return 0;
    const off_t end = ::ftello(stream);
    ::fseeko(stream, position, SEEK_SET);
    return end < 0 ? 0 : static_cast<toff_t>(end);
}

int MapTiffStream(thandle_t, void**, toff_t*) {
    return 0;  // never mapped
}

void UnmapTiffStream(thandle_t, void*, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenTiff(FILE* file, const char* mode, TiffMessages& messages) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepTiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropTiffWarning, nullptr);
    TIFF* tiff =
        TIFFClientOpenExt("image", mode, file, ReadTiffStream, WriteTiffStream, SeekTiffStream,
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

// Row by row, so that a strip declaring many rows costs only those it really holds.
ImageFileStatus ReadTiffRows(TIFF* tiff, const TiffMessages& messages, DecodedImage& image) {
    for (uint32_t y = 0; y < image.height; ++y) {
        if (!GrowDecodedRows(image, y + 1))
            return Failure("TIFF: ", "not enough memory for the image");
        if (TIFFReadScanline(tiff, DecodedRow(image, y), y, 0) != 1)
            return TiffFailure(messages, "a row of the image cannot be read");
    }
    return {};
}

ImageFileStatus ReadTiff(TIFF* tiff, const TiffMessages& messages, DecodedImage& image) {
    uint32_t width = 0, height = 0;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) == 0 ||
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) == 0)
        return Failure("TIFF: ", "the image size is missing");
    const int channels = SupportedTiffChannels(tiff);
    if (channels == 0) {
        return Failure("TIFF: ",
                       "only 8- and 16-bit grey and RGB images, with or without alpha, stored "
                       "in strips of interleaved samples are supported");
    }
    uint16_t bits = 8;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    ImageFileStatus status = SetDecodedLayout(image, width, height, channels, bits);
    if (!status.ok())
        return Failure("TIFF: ", status.error);
    // The rows are written by the library: their size must be the one allocated.
    if (TIFFScanlineSize64(tiff) != image.rowBytes)
        return Failure("TIFF: ", "unexpected row layout");
    return ReadTiffRows(tiff, messages, image);
}

bool SetTiffTags(TIFF* tiff, const ImageRows& image, TiffCompression compression) {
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
           TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                        compression == TiffCompression::Deflate ? COMPRESSION_ADOBE_DEFLATE
                                                                : COMPRESSION_NONE) != 0 &&
           (!alpha || TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extraSamples) != 0) &&
           TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) != 0;
}

// Writes the rows strip by strip through a packed copy, since the library may change the
// buffer it is given and the caller's rows may be padded.
bool WriteTiffStrips(TIFF* tiff, const ImageRows& image) {
    uint32_t rowsPerStrip = 1;
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, image.height);
    const size_t packedRowBytes = PackedRowBytes(image.width, image.channels, image.bitsPerChannel);
    std::vector<uint8_t> strip(packedRowBytes * rowsPerStrip);
    uint32_t rows = 0;
    for (uint32_t index = 0, y = 0; y < image.height; ++index, y += rows) {
        rows = std::min(rowsPerStrip, image.height - y);
        for (uint32_t row = 0; row < rows; ++row) {
            std::memcpy(strip.data() + packedRowBytes * row,
                        image.pixels + image.rowBytes * size_t{y + row}, packedRowBytes);
        }
        const auto bytes = static_cast<tmsize_t>(packedRowBytes * rows);
        if (TIFFWriteEncodedStrip(tiff, index, strip.data(), bytes) != bytes)
            return false;
    }
    return true;
}

}  // namespace

ImageFileStatus DecodeTiff(FILE* file, DecodedImage& image) {
    TiffMessages messages;
    TiffHandle tiff = OpenTiff(file, "r", messages);
    if (tiff == nullptr)
        return TiffFailure(messages, "the file cannot be opened as TIFF");
    return ReadTiff(tiff.get(), messages, image);
}

ImageFileStatus EncodeTiff(FILE* file, const ImageRows& image, TiffCompression compression) {
    TiffMessages messages;
    TiffHandle tiff = OpenTiff(file, "w", messages);
    if (tiff == nullptr)
        return TiffFailure(messages, "the encoder cannot be started");
    const bool written = SetTiffTags(tiff.get(), image, compression) &&
                         WriteTiffStrips(tiff.get(), image) && TIFFFlush(tiff.get()) != 0;
    // Closing flushes again; anything it reports is in messages too.
    tiff.reset();
    if (!written || messages.error[0] != '\0')
        return TiffFailure(messages, "the image cannot be written");
    return {};
}

}  // namespace qv::platform
