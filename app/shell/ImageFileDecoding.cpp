#include "app/shell/ImageFileDecoding.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/shell/ImageOrientation.h"
#include "compute/FinishedRows.h"
#include "compute/xImage.h"
#include "compute/xImageBuilder.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ColourProfile.h"
#include "platform/imagefile/ImageMetadata.h"

using qv::platform::DecodedImage;
using qv::platform::ImageFileFormat;
using qv::platform::ImageFileStatus;
using qv::platform::ImageMetadata;

namespace {

constexpr double kDefaultDpi = 96;
constexpr uint16_t kExifSrgb = 1;
constexpr uint32_t kMarkedBand = 32;

// Sample c (0 R, 1 G, 2 B) of a decoded pixel, as 16 bits; grey gives its one sample to every
// colour. Files are decoded with 8-bit colour in B, G, R order, as the engine keeps it.
uint16_t Sample16(const DecodedImage& image, const uint8_t* pixel, int c) {
    const bool colour = image.channels >= 3;
    if (image.bitsPerChannel == 8)
        return static_cast<uint16_t>(pixel[colour ? 2 - c : 0] * 257);
    const int index = colour ? c : 0;
    uint16_t value;
    std::memcpy(&value, pixel + 2 * index, sizeof(value));
    return value;
}

uint8_t Sample8(const DecodedImage& image, const uint8_t* pixel, int c) {
    if (image.bitsPerChannel == 8)
        return pixel[image.channels >= 3 ? 2 - c : 0];
    return static_cast<uint8_t>((uint32_t{Sample16(image, pixel, c)} * 255u + 32767u) / 65535u);
}

// Writes the upright (and for a thumbnail scaled) picture into the image's rows.
void FillRows(const DecodedImage& source, int depth, int32_t orientation, uint64_t width,
              uint64_t height, qv::filter::xImage& image) {
    const uint64_t uprightWidth = SwapsSides(orientation) ? source.height : source.width;
    const uint64_t uprightHeight = SwapsSides(orientation) ? source.width : source.height;
    const uint64_t pixelBytes = (uint64_t(source.bitsPerChannel) / 8) * source.channels;
    uint8_t* rows = image.Data();
    const uint8_t* sourceRows = source.Rows().pixels;
    for (uint64_t y = 0; y < height; ++y) {
        uint8_t* target = rows + image.GetRowBytes() * y;
        // Nearest pixel: the upright pixel whose area holds the target pixel's centre.
        const uint64_t uy = std::min(uprightHeight - 1, (2 * y + 1) * uprightHeight / (2 * height));
        for (uint64_t x = 0; x < width; ++x) {
            const uint64_t ux =
                std::min(uprightWidth - 1, (2 * x + 1) * uprightWidth / (2 * width));
            const PixelPosition stored =
                StoredPosition(orientation, {uy, ux}, source.width, source.height);
            const uint8_t* pixel =
                sourceRows + source.rowBytes * stored.row + pixelBytes * stored.column;
            if (depth == 1) {
                for (int c = 0; c < 3; ++c)
                    target[3 * x + (2 - c)] = Sample8(source, pixel, c);  // B, G, R
            } else {
                for (int c = 0; c < 3; ++c) {
                    const uint16_t value = Sample16(source, pixel, c);
                    std::memcpy(target + 6 * x + 2 * c, &value, sizeof(value));
                }
            }
        }
    }
}

// 8 bits for thumbnails and files of 8-bit RGB colour, 16 for the rest: grey, and palette and
// CMYK files, whose colours were converted, included.
int DepthFor(const DecodedImage& image, uint32_t thumbnailSize) {
    const bool rgb8 = image.bitsPerChannel == 8 && image.channels >= 3 && !image.convertedToRgb;
    return thumbnailSize != 0 || rgb8 ? 1 : 2;
}

// The EXIF orientation of a JPEG file; other formats read as 1.
int32_t OrientationOf(const DecodedImage& image, const ImageMetadata& metadata) {
    if (image.format != ImageFileFormat::Jpeg)
        return 1;
    const qv::platform::MetadataItem* item = metadata.Find("Exif.Image.Orientation");
    constexpr uint32_t kShort = 3;
    if (item == nullptr || item->type != kShort)
        return 1;
    return ValidOrientation(static_cast<int32_t>(item->Number()));
}

// The file's colour context: its embedded profile, else its EXIF colour space.
std::optional<ImageColorContext> ColorContextOf(const DecodedImage& image,
                                                const ImageMetadata& metadata) {
    if (!image.iccProfile.empty())
        return ImageColorContext{image.iccProfile, 0};
    const qv::platform::MetadataItem* space = metadata.Find("Exif.Photo.ColorSpace");
    if (space != nullptr && space->Number() > 0)
        return ImageColorContext{{}, static_cast<uint16_t>(space->Number())};
    return std::nullopt;
}

// The alpha samples of a picture with alpha (grey and alpha, or RGBA), widened to 16 bits.
// Only files shown as stored have one (JPEG files, the only ones turned, hold no alpha).
std::vector<uint16_t> AlphaOf(const DecodedImage& image) {
    std::vector<uint16_t> alpha;
    if (image.channels != 2 && image.channels != 4)
        return alpha;
    alpha.resize(size_t{image.width} * image.height);
    const uint8_t* rows = image.Rows().pixels;
    const size_t sampleBytes = static_cast<size_t>(image.bitsPerChannel / 8);
    const size_t pixelBytes = sampleBytes * static_cast<size_t>(image.channels);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* pixel = rows + image.rowBytes * y + sampleBytes * (image.channels - 1);
        for (uint32_t x = 0; x < image.width; ++x, pixel += pixelBytes) {
            uint16_t value = pixel[0] * 257;
            if (sampleBytes == 2)
                std::memcpy(&value, pixel, 2);
            alpha[size_t{image.width} * y + x] = value;
        }
    }
    return alpha;
}

}  // namespace

qv::filter::xImage* CreateXImageFromDecoded(const DecodedImage& source, int depth, int channels,
                                            qv::parallel::x_device* device, uint32_t thumbnailSize,
                                            int32_t orientation) {
    if (device == nullptr || source.Rows().pixels == nullptr || source.width == 0 ||
        (depth != 1 && depth != 2) || channels != 3)
        return nullptr;
    uint64_t width = SwapsSides(orientation) ? source.height : source.width;
    uint64_t height = SwapsSides(orientation) ? source.width : source.height;
    if (thumbnailSize != 0) {
        // From the picture's size in the file (the decoder may have given it scaled down), in
        // single precision, each side truncated toward zero, as thumbnails were always sized.
        const uint64_t fileWidth = source.fileWidth != 0 ? source.fileWidth : source.width;
        const uint64_t fileHeight = source.fileHeight != 0 ? source.fileHeight : source.height;
        const float w = static_cast<float>(SwapsSides(orientation) ? fileHeight : fileWidth);
        const float h = static_cast<float>(SwapsSides(orientation) ? fileWidth : fileHeight);
        const float scale = static_cast<float>(thumbnailSize) / std::max(w, h);
        width = static_cast<uint64_t>(w * scale);
        height = static_cast<uint64_t>(h * scale);
        if (width == 0 || height == 0)
            return nullptr;
    }
    qv::filter::xImageBuilder builder;
    builder.SetDevice(device)
        .SetWidth(width)
        .SetHeight(height)
        .SetRowBytes(0)
        .SetFormat(depth == 1 ? kImageFormatBgr8 : kImageFormatRgb16)
        .SetChunked(true)
        .SetContiguous(true)
        .SetRowsPerChunk(thumbnailSize != 0 ? static_cast<int32_t>(height) : 0);
    std::unique_ptr<qv::filter::xImage> image(builder.Build());
    if (image == nullptr || image->Data() == nullptr)
        return nullptr;
    FillRows(source, depth, orientation, width, height, *image);
    return image.release();
}

namespace {

// A full decode of a picture shown as stored and already in an engine format (three 8- or
// 16-bit channels) goes straight into the engine image's rows: the builder's image is made
// once the decoder knows the layout, and handed back here.
struct DirectRows {
    qv::parallel::x_device* device = nullptr;
    std::unique_ptr<qv::filter::xImage> image;
    bool failed = false;  // the image could not be made

    uint8_t* Rows(const qv::platform::ImageLayout& layout, size_t& rowBytes) {
        if (layout.channels != 3)
            return nullptr;  // declined: converted after decoding
        qv::filter::xImageBuilder builder;
        builder.SetDevice(device)
            .SetWidth(layout.width)
            .SetHeight(layout.height)
            .SetRowBytes(0)
            .SetFormat(layout.bitsPerChannel == 8 ? kImageFormatBgr8 : kImageFormatRgb16)
            .SetChunked(true)
            .SetContiguous(true);
        image.reset(builder.Build());
        if (image == nullptr || image->Data() == nullptr) {
            failed = true;
            image.reset();
            return nullptr;
        }
        rowBytes = image->GetRowBytes();
        return image->Data();
    }
};

int32_t FormatOfDepth(int depth) {
    return depth == 1 ? kImageFormatBgr8 : kImageFormatRgb16;
}

// What a full decode tells of the file and its pixels, but why the file must be kept.
void DescribeFile(ImageFileInfo& info, const std::string& file, const DecodedImage& decoded,
                  const ImageMetadata& metadata) {
    info.decodedPath = file;
    info.fileFormat = decoded.format;
    info.fileIdentity = decoded.identity;
    info.metadata = BuildMetadataTree(metadata, decoded.format == ImageFileFormat::Tiff);
    info.pixelFormat = FormatOfDepth(DepthFor(decoded, 0));
    info.sourceColorContext = ColorContextOf(decoded, metadata);
    if (info.sourceColorContext)
        info.displayColorContext = ImageColorContext{{}, kExifSrgb};
    info.storedChannels = decoded.channels >= 3 ? 3 : 1;
    info.storedBitsPerChannel = decoded.bitsPerChannel;
    info.alpha = AlphaOf(decoded);
}

// The orientation and resolution, which thumbnails are given too.
void DescribePicture(ImageFileInfo& info, const DecodedImage& decoded,
                     const ImageMetadata& metadata) {
    info.orientation = OrientationOf(decoded, metadata);
    const bool resolution = decoded.dpiX > 0 && decoded.dpiY > 0;
    info.resolutionFromFile = resolution;
    info.dpiX = resolution ? decoded.dpiX : kDefaultDpi;
    info.dpiY = resolution ? decoded.dpiY : kDefaultDpi;
}

// Why a file that decoded must not be saved over; empty when it may be.
std::string KeepReason(const ImageFileStatus& decode, const ImageFileStatus& read,
                       const DecodedImage& decoded) {
    if (decode.damaged() || read.damaged())
        return decode.damaged() ? decode.damage : read.damage;
    if (decoded.pages > 1)
        return "the file holds " + std::to_string(decoded.pages) +
               " pages, of which only the first is read";
    return {};
}

// A full decode; with arriving, its picture handed over as it is made where it can be.
qv::filter::xImage* Decode(const std::u16string& path, ImageFileInfo& info,
                           qv::parallel::x_device* device, uint32_t thumbnailSize,
                           ArrivingRows* arriving) {
    if (path.empty() || device == nullptr)
        return nullptr;
    // The path is used as given: a backslash is part of a file name here.
    const std::string file = WideToAnsi(path);
    const bool full = thumbnailSize == 0;
    if (full)
        info.Reset();
    info.lastError.clear();
    // The program saves every picture over its file: one it may not write is not opened (a
    // read-only file is the user's way to keep it).
    if (!qv::platform::IsWritableFile(file)) {
        info.lastError = "the file cannot be written (it is read-only or missing)";
        return nullptr;
    }
    // The metadata and the pixels are read apart: both must come from the same file.
    const std::optional<qv::platform::FileIdentity> identity = qv::platform::IdentityOfFile(file);
    ImageMetadata metadata;
    const ImageFileStatus read = qv::platform::ReadImageMetadata(file, metadata);
    if (!read.ok()) {
        info.lastError = read.error;
        return nullptr;
    }
    // Only JPEG files are turned by their orientation tag; the format is known after decoding,
    // so a stored orientation other than 1 is read only for them.
    const qv::platform::MetadataItem* tag = metadata.Find("Exif.Image.Orientation");
    const bool mayTurn = tag != nullptr && tag->Number() != 1;
    DirectRows direct{device, nullptr};
    uint32_t decodedHeight = 0;
    qv::platform::DecodeOptions options;
    options.bgr8 = true;
    options.minLongerSide = thumbnailSize;
    if (full && !mayTurn)
        options.rows = [&](const DecodedImage& image, size_t& rowBytes) {
            uint8_t* rows = direct.Rows(image, rowBytes);
            // Rows decoded into an image of another depth are widened afterwards.
            if (rows != nullptr && arriving != nullptr && !read.damaged() &&
                identity == image.identity &&
                direct.image->GetFormat() == FormatOfDepth(DepthFor(image, 0))) {
                DescribeFile(info, file, image, metadata);
                DescribePicture(info, image, metadata);
                arriving->rows->Reset(image.height);
                decodedHeight = image.height;
                arriving->handedOver = arriving->handOver(*direct.image);
                if (!arriving->handedOver)
                    arriving->rows->Conclude(false);  // declined: nothing may wait for them
            }
            return rows;
        };
    // The rows are marked in bands of a 64th of the picture (at least kMarkedBand rows): each
    // mark wakes every waiting filter thread, which then contend with the decoder for the rows'
    // lock.
    uint32_t marked = 0;
    if (arriving != nullptr)
        options.rowsFinal = [&](uint32_t rows) {
            const uint32_t height = decodedHeight;
            if (arriving->handedOver &&
                (rows == height || rows - marked >= std::max(kMarkedBand, height / 64))) {
                arriving->rows->MarkRows(marked, rows);
                marked = rows;
            }
        };
    DecodedImage decoded;
    const ImageFileStatus status = qv::platform::DecodeImageFile(file, decoded, options);
    if (arriving != nullptr && arriving->handedOver) {
        // The caller owns the picture and a save may read info: the verdict goes to arriving.
        qv::filter::xImage* image = direct.image.release();
        arriving->error = status.error;
        arriving->keepOriginalReason = status.ok() ? KeepReason(status, read, decoded) : "";
        arriving->rows->Conclude(status.ok() && arriving->keepOriginalReason.empty());
        return status.ok() ? image : nullptr;
    }
    if (!status.ok() || direct.failed) {
        info.lastError = direct.failed ? "not enough memory for the image" : status.error;
        return nullptr;
    }
    if (identity != decoded.identity) {
        info.lastError = "the file was replaced or changed while it was read";
        return nullptr;
    }
    if (full) {
        DescribeFile(info, file, decoded, metadata);
        info.keepOriginalReason = KeepReason(status, read, decoded);
    }
    DescribePicture(info, decoded, metadata);
    // Rows decoded straight into an engine image of another depth (converted colours) are
    // widened from there.
    if (decoded.givenRows != nullptr && direct.image->GetFormat() == info.pixelFormat)
        return direct.image.release();
    qv::filter::xImage* image = CreateXImageFromDecoded(decoded, DepthFor(decoded, thumbnailSize),
                                                        3, device, thumbnailSize, info.orientation);
    if (image == nullptr)
        info.lastError = "not enough memory for the image";
    return image;
}

}  // namespace

qv::filter::xImage* DecodeImageFile(const std::u16string& path, ImageFileInfo& info,
                                    qv::parallel::x_device* device, uint32_t thumbnailSize) {
    return Decode(path, info, device, thumbnailSize, nullptr);
}

qv::filter::xImage* DecodeArrivingImageFile(const std::u16string& path, ImageFileInfo& info,
                                            qv::parallel::x_device* device,
                                            ArrivingRows& arriving) {
    arriving.handedOver = false;
    arriving.error.clear();
    arriving.keepOriginalReason.clear();
    return Decode(path, info, device, 0, &arriving);
}

bool TransformToSrgb(int32_t width, int32_t height, int32_t rowBytes, const uint8_t* source,
                     uint8_t* target, const ImageFileInfo& info) {
    if (source == nullptr || target == nullptr || width <= 0 || height <= 0 || rowBytes <= 0 ||
        !info.sourceColorContext || !info.displayColorContext)
        return false;
    return qv::platform::TransformBgr8ToSrgb(
        info.sourceColorContext->iccProfile, static_cast<uint32_t>(width),
        static_cast<uint32_t>(height), static_cast<size_t>(rowBytes), source, target);
}
