/*
 * Recognises, reads and writes image files, leaving the pixel work to the JPEG, PNG and TIFF
 * codecs. A read opens the path, checks that it is a regular file, picks the decoder by the first
 * bytes and hands over the result only if decoding succeeded. A write picks its format from the
 * options or the extension, checks the image before touching any file, encodes into a temporary
 * file, adds metadata there and commits last. Each step runs only if the status so far is good,
 * and running out of memory becomes a failure status.
 */
#include "platform/imagefile/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/ImageMetadata.h"
#include "platform/imagefile/JpegCodec.h"
#include "platform/imagefile/OutputFile.h"
#include "platform/imagefile/PngCodec.h"
#include "platform/imagefile/TiffCodec.h"

namespace qv::platform {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kSignatureBytes = sizeof(kPngSignature);  // the longest signature tested

// The count is tested before any byte is read, so an empty or very short file matches nothing
// instead of reading past what was loaded.
std::optional<ImageFileFormat> FormatFromSignature(const uint8_t* bytes, size_t count) {
    if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFileFormat::Jpeg;
    if (count >= sizeof(kPngSignature) &&
        std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) == 0)
        return ImageFileFormat::Png;
    // Version 42 (classic) or 43 (BigTIFF), in the byte order the first two letters give.
    const bool little = count >= 4 && bytes[0] == 'I' && bytes[1] == 'I' &&
                        (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0;
    const bool big = count >= 4 && bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 &&
                     (bytes[3] == 42 || bytes[3] == 43);
    if (little || big)
        return ImageFileFormat::Tiff;
    return std::nullopt;
}

// unique_ptr does not call its deleter for a null pointer, so fclose never sees one.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Opens path for reading without waiting on a pipe that has no writer, and refuses anything
// but a regular file (a folder, a pipe, a device), which could block for ever or never end.
ImageFileStatus OpenInput(const std::string& path, FileHandle& file, uint64_t& size,
                          FileIdentity& identity) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Failure("cannot open the file: ", ErrnoText(errno));
    struct stat status;
    // O_NONBLOCK was wanted only for the open; it is cleared here so that later reads behave
    // normally.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // Saved first, because close may overwrite errno. The same holds after fdopen below.
        const int error = errno;
        ::close(fd);
        return Failure("cannot open the file: ", ErrnoText(error));
    }
    // The status was taken from the descriptor, not from the path, so the file checked is the one
    // that will be read even if the path is replaced meanwhile.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Failure("cannot open the file: ", "it is not a regular file");
    }
    // On success the stream owns the descriptor and fclose closes both. On failure the descriptor
    // is still ours, hence the close below.
    file.reset(::fdopen(fd, "rb"));
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return Failure("cannot open the file: ", ErrnoText(error));
    }
    size = static_cast<uint64_t>(status.st_size);
    identity = IdentityOfDescriptor(fd).value_or(FileIdentity{});
    return {};
}

// Leaves the stream just past the bytes it read, so a caller that goes on to decode must rewind.
std::optional<ImageFileFormat> FormatOfStream(FILE* file) {
    uint8_t signature[kSignatureBytes];
    const size_t count = std::fread(signature, 1, sizeof(signature), file);
    return FormatFromSignature(signature, count);
}

ImageFileStatus DecodeStream(FILE* file, uint64_t size, const DecodeOptions& options,
                             DecodedImage& image) {
    const std::optional<ImageFileFormat> format = FormatOfStream(file);
    // Tested before the format, since a failed read also yields no format and would otherwise be
    // reported as an unknown kind of file.
    if (std::ferror(file) != 0)
        return Failure("cannot read the file: ", ErrnoText(errno));
    if (!format)
        return Failure("", "the file is not a JPEG, PNG or TIFF image");
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return Failure("cannot read the file: ", ErrnoText(errno));
    // Set before the decoder runs, because a caller's rows callback is shown this image during the
    // decode.
    image.format = *format;
    switch (*format) {
        case ImageFileFormat::Jpeg:
            return DecodeJpeg(file, size, options, image);
        case ImageFileFormat::Png:
            return DecodePng(file, size, options, image);
        case ImageFileFormat::Tiff:
            return DecodeTiff(file, size, options, image);
    }
    return Failure("", "unknown image format");
}

// Checks, before any file is touched, that format can hold image as given.
ImageFileStatus CheckEncodable(ImageFileFormat format, const ImageRows& image,
                               const EncodeOptions& options) {
    // These checks come before the codec's own, so the encoders can count on a non-empty image of
    // 1 to 4 channels, at 8 or 16 bits, whose rows are long enough for their pixels.
    if (image.pixels == nullptr || image.width == 0 || image.height == 0)
        return Failure("", "the image to write is empty");
    if (image.channels < 1 || image.channels > 4)
        return Failure("", "the image to write must have 1 to 4 channels");
    if (image.bitsPerChannel != 8 && image.bitsPerChannel != 16)
        return Failure("", "the image to write must have 8 or 16 bits per channel");
    if (image.rowBytes < PackedRowBytes(image.width, image.channels, image.bitsPerChannel))
        return Failure("", "the rows of the image to write are shorter than their pixels");
    if (format == ImageFileFormat::Jpeg)
        return CheckJpegEncodable(image, options.jpegQuality);
    return {};
}

ImageFileStatus EncodeStream(FILE* file, ImageFileFormat format, const ImageRows& image,
                             const EncodeOptions& options) {
    // Cleared so that a value left by some earlier call is not reported below as the cause of a
    // failed write.
    errno = 0;
    // Stays the answer if format holds a value outside the enumeration.
    ImageFileStatus status = Failure("", "unknown image format");
    switch (format) {
        case ImageFileFormat::Jpeg:
            status = EncodeJpeg(file, image, options);
            break;
        case ImageFileFormat::Png:
            status = EncodePng(file, image, options);
            break;
        case ImageFileFormat::Tiff:
            status = EncodeTiff(file, image, options);
            break;
    }
    // The JPEG and PNG libraries only say that a write failed; the stream knows why.
    if (!status.ok() && format != ImageFileFormat::Tiff && std::ferror(file) != 0 && errno != 0) {
        // Replaces the codec's text only when the stream itself reports an error; a failure for
        // another reason, such as a refused image, keeps its own message.
        status = Failure(format == ImageFileFormat::Jpeg ? "JPEG: cannot write the file: "
                                                         : "PNG: cannot write the file: ",
                         ErrnoText(errno));
    }
    return status;
}

ImageFileStatus OutOfMemory() {
    return Failure("", "not enough memory");
}

}  // namespace

ImageRows DecodedImage::Rows() const {
    ImageRows rows;
    // Copies just the layout part of the decoded image. The pointer set next is borrowed: it is
    // valid only while this image's pixels, or the memory the caller gave, stay in place.
    static_cast<ImageLayout&>(rows) = *this;
    rows.pixels = givenRows != nullptr ? givenRows : pixels.data();
    return rows;
}

// access checks with the real user and group, not the effective ones, and a missing file gives
// false.
bool IsWritableFile(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

std::optional<ImageFileFormat> ImageFileFormatFromPath(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/scans.png/page" has no extension. A name
    // such as "a.tiff.JPG" is judged by its last dot and gives JPEG.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    // Only ASCII letters are lowered, so the result does not depend on the locale.
    for (char& c : extension)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif")
        return ImageFileFormat::Jpeg;
    if (extension == "png")
        return ImageFileFormat::Png;
    if (extension == "tif" || extension == "tiff")
        return ImageFileFormat::Tiff;
    return std::nullopt;
}

std::optional<ImageFileFormat> ImageFileFormatOfContent(const std::string& path) {
    FileHandle file;
    uint64_t size = 0;
    FileIdentity identity;
    if (!OpenInput(path, file, size, identity).ok())
        return std::nullopt;
    return FormatOfStream(file.get());
}

ImageFileStatus DecodeImageFile(const std::string& path, DecodedImage& image,
                                const DecodeOptions& options) {
    // Cleared at once, so that no failure leaves an earlier picture behind in it.
    image = DecodedImage{};
    try {
        FileHandle file;
        uint64_t size = 0;
        // Decoding fills a local image, and the caller's is assigned only on success. A
        // half-decoded picture therefore never shows up in image.
        DecodedImage decoded;
        ImageFileStatus status = OpenInput(path, file, size, decoded.identity);
        if (!status.ok())
            return status;
        status = DecodeStream(file.get(), size, options, decoded);
        if (status.ok())
            image = std::move(decoded);
        return status;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

ImageFileStatus EncodeImageFile(const std::string& path, const ImageRows& image,
                                const EncodeOptions& options) {
    // An explicit format wins over the name, so a path without a known extension can still be
    // written.
    const std::optional<ImageFileFormat> format =
        options.format ? options.format : ImageFileFormatFromPath(path);
    if (!format)
        return Failure("", "the file name does not end in a JPEG, PNG or TIFF extension");
    ImageFileStatus status = CheckEncodable(*format, image, options);
    if (!status.ok())
        return status;
    try {
        OutputFile file;
        // The expected identity is handed over at the opening, before any pixel is encoded.
        status = file.Open(path, options.expectedIdentity);
        if (status.ok())
            status = EncodeStream(file.Stream(), *format, image, options);
        if (status.ok() && options.metadata != nullptr && !options.metadata->empty()) {
            // The metadata writer works on the temporary file by its path, so the stream must be
            // closed first for the buffered bytes to be in the file. A failed close skips the
            // metadata and the commit.
            status = file.Close();
            MetadataWriteOptions metadata;
            metadata.width = image.width;
            metadata.height = image.height;
            metadata.software = options.software;
            // Only for TIFF is the profile passed along with the metadata; for the other formats
            // this field keeps its default.
            if (*format == ImageFileFormat::Tiff)
                metadata.iccProfile = options.iccProfile;
            if (status.ok())
                status = WriteImageMetadata(file.TemporaryPath(), *options.metadata, metadata);
        }
        // Reached with a good status only if encoding and any metadata succeeded. On every other
        // path Commit is not called.
        if (status.ok())
            status = file.Commit();
        return status;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

}  // namespace qv::platform
