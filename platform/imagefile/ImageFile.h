#pragma once
// Reading and writing JPEG, PNG and TIFF image files as interleaved rows of pixels.
//
// Rules every function here shares:
// - Pixels are interleaved: 1 channel grey, 2 grey and alpha, 3 R G B, 4 R G B A. Samples are
//   8 or 16 bits; 16-bit samples are in the machine's native byte order.
// - Failures are reported by the returned status with a text saying what went wrong; nothing
//   here throws, prints or exits, whatever the file holds.
// - Every call is independent: different threads may read and write different files at once.
// - The embedded colour profile and the resolution travel with the pixels; the other metadata
//   (EXIF, XMP, IPTC, comments) is read and written by ImageMetadata.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/safesave/FileIdentity.h"

namespace qv::platform {

enum class ImageFileFormat { Jpeg, Png, Tiff };

// Decoding refuses images with more pixels than this (16384 x 16384), so that a corrupt or
// hostile header cannot make the decoder claim more memory than any photo needs.
inline constexpr uint64_t kMaxImageFilePixels = uint64_t{1} << 28;

// Success, or the reason for a failure. A decode that succeeded may still report damage: the
// decoder met corrupt data it could step over (a bad code in the compressed data, stray bytes
// between parts of the file, a broken checksum of optional data, tag data it could not read)
// and the pixels may be wrong in places. Such a file must not be written over as if it had
// been read whole.
struct ImageFileStatus {
    std::string error;   // empty on success
    std::string damage;  // on success: the decoder's first report of corrupt data, or empty

    bool ok() const { return error.empty(); }
    bool damaged() const { return !damage.empty(); }
};

// Size and pixel layout of an image's rows.
struct ImageLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;        // 1 to 4, as above
    int bitsPerChannel = 0;  // 8 or 16
    size_t rowBytes = 0;     // distance from one row to the next; at least the row's pixels
};

// Rows held by the caller, to be encoded.
struct ImageRows : ImageLayout {
    const uint8_t* pixels = nullptr;
};

// An image read from a file. Its rows are packed: rowBytes is exactly width x channels x
// bytes per sample, and pixels holds rowBytes x height bytes; or they are in memory the caller
// gave, rowBytes apart (givenRows).
struct DecodedImage : ImageLayout {
    ImageFileFormat format = ImageFileFormat::Jpeg;  // the file's format, from its content
    uint32_t pages = 1;  // images the file holds (TIFF pages); the first one is decoded
    // The file stores palette indices or CMYK inks, which were converted to these RGB pixels.
    bool convertedToRgb = false;
    // The picture's size in the file; larger than width and height when the decoder scaled it
    // down (DecodeOptions::minLongerSide).
    uint32_t fileWidth = 0;
    uint32_t fileHeight = 0;
    std::vector<uint8_t> pixels;
    // The rows, when the caller gave the memory for them (DecodeOptions::rows); pixels is
    // empty then. Null otherwise.
    uint8_t* givenRows = nullptr;
    std::vector<uint8_t> iccProfile;  // the embedded colour profile, empty when there is none
    double dpiX = 0;                  // resolution in dots per inch; 0 when the file gives none
    double dpiY = 0;
    FileIdentity identity;  // of the file read, as it was opened

    ImageRows Rows() const;
};

// How a decode delivers its rows.
struct DecodeOptions {
    // 8-bit colour pixels in B, G, R (and A) order instead of R, G, B, as the engine's 8-bit
    // images hold them; 16-bit ones stay R, G, B.
    bool bgr8 = false;
    // Non-zero: the picture is wanted with its longer side at least this long, and decoders
    // that can scale while decoding (JPEG, by eighths) may give it that much smaller.
    uint32_t minLongerSide = 0;
    // Memory for all rows, asked for once the layout is known and the file is large enough to
    // hold the image it declares: returns the first row and sets rowBytes (the distance between
    // rows, at least the layout's), or null to decline. Without it, when it declines, or where
    // the file's format sets no bound on what it can hold, the rows grow in
    // DecodedImage::pixels as they are decoded (givenRows stays null). The image it is shown
    // has its layout, format, convertedToRgb, file size, identity and resolution set, and the
    // colour profile the finished decode reports unless the colours are converted (CMYK
    // files); pages is known only at the end.
    std::function<uint8_t*(const DecodedImage& image, size_t& rowBytes)> rows;
    // For a reader that takes the rows while the decode goes on (an engine starting on the
    // image as it arrives): with rows given (above), called on the decoding thread each time
    // more leading rows of the given memory hold their final pixels, with their count, which
    // only grows; the decoder writes those rows no more. Rows are told as they come out of the
    // decoder (JPEG scanlines, TIFF strips, PNG rows), or all at once at the end where the
    // layout puts every row together only then (interlaced PNG). One that succeeds has told
    // the height by the time it returns; a decode may still fail, or report damage, after
    // telling rows (even all of them): the returned status says so as ever, and the rows told
    // stay as they are. Rows that grow in DecodedImage::pixels are never told (they may move).
    std::function<void(uint32_t rows)> rowsFinal;
};

enum class TiffCompression { None, Deflate, Lzw, PackBits };

struct EncodeOptions {
    // Format to write; empty: chosen by the path's extension (ImageFileFormatFromPath).
    std::optional<ImageFileFormat> format;
    // JPEG quality from 0 (smallest file) to 1 (best picture).
    float jpegQuality = 0.95f;
    TiffCompression tiffCompression = TiffCompression::None;
    // LZW or deflated TIFF rows are stored as differences from the pixel before (horizontal
    // differencing), which compresses photos better.
    bool tiffPredictor = false;
    // A colour profile to embed; empty for none. It must describe the pixels written.
    std::vector<uint8_t> iccProfile;
    // Resolution in dots per inch to record; 0 records none (the format's default).
    double dpiX = 0;
    double dpiY = 0;
    // Metadata written into the new file before it replaces the target (ImageMetadata.h);
    // null for none.
    const struct ImageMetadata* metadata = nullptr;
    // With metadata: the creator stamp written as the Software tag and over an existing XMP
    // creator tool; empty for none.
    std::string software;
    // The rows' 8-bit colour pixels are in B, G, R (and A) order instead of R, G, B; 16-bit
    // ones are R, G, B.
    bool bgr8 = false;
    // The file the target must still be (as read): when the path names another file by then,
    // or none, nothing is written there.
    std::optional<FileIdentity> expectedIdentity;
    // Rows still being made while the file is written (an engine finishing them from the top
    // down): before the writer reads a row past the rows granted so far it asks for the rows
    // down to it, and the call blocks until at least that many leading rows are final and
    // answers how many are (the grant). An answer below the count asked refuses: nothing more
    // is written, the temporary file is removed and the target stays as it was. Every row is
    // granted before the file is completed. Empty: every row is final.
    std::function<uint32_t(uint32_t rows)> waitForRows;
};

// True when this process may write the file at path (it exists and its permissions let it).
bool IsWritableFile(const std::string& path);

// The format a file name's extension names, compared without regard to case: ".jpg", ".jpeg",
// ".jpe" and ".jfif" are JPEG, ".png" is PNG, ".tif" and ".tiff" are TIFF; anything else none.
std::optional<ImageFileFormat> ImageFileFormatFromPath(const std::string& path);

// The format of the file at path by its first bytes, whatever its name; none when it cannot be
// read or is none of the three.
std::optional<ImageFileFormat> ImageFileFormatOfContent(const std::string& path);

// Reads the first image of the file at path (UTF-8), its format recognised from the file's
// first bytes, whatever its name. Fills image on success and leaves it empty on failure.
// JPEG files give 8-bit grey or RGB (CMYK files converted to RGB: through their CMYK profile to
// sRGB, with the sRGB profile then reported as theirs, or without a profile by the plain
// formula); PNG and TIFF files give their own depth and channels,
// palette and low-depth grey PNG files widened to 8 bits, 8- and 16-bit CMYK TIFF files
// converted to RGB of their depth as CMYK JPEG files are. Only regular files are read: a pipe
// or a device is refused at once. Files whose image data is missing in part (cut short, a scan
// or strip that is not there) fail; memory is claimed only as far as the file can hold the
// pixels it declares, so a short file declaring a huge image fails without claiming much.
ImageFileStatus DecodeImageFile(const std::string& path, DecodedImage& image,
                                const DecodeOptions& options = {});

// Writes image to the file at path (UTF-8), replacing what it held. JPEG files hold no alpha
// and 8 bits only: 16-bit samples are rounded to 8 bits, and images with alpha are refused.
// The file is written beside the target under a temporary name, flushed to the disk and
// renamed over the target only once complete, so the target holds its old content or the
// whole new one at every moment, even when the process is killed; a failure leaves it as it
// was. The replaced file's mode, owner and group are kept. Success means every byte reached
// the disk. Bad arguments fail before anything is written. Only a regular file (or a new one)
// is written: a pipe or a device is refused at once. A failed write names its cause ("No
// space left on device"). The folder must be writable. With options.expectedIdentity, a
// target that is no longer that file is left as it is and the save fails saying so.
ImageFileStatus EncodeImageFile(const std::string& path, const ImageRows& image,
                                const EncodeOptions& options = {});

}  // namespace qv::platform
