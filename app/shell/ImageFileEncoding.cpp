#include "app/shell/ImageFileEncoding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageOrientation.h"
#include "compute/xImage.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"

using qv::platform::EncodeOptions;
using qv::platform::ImageFileFormat;
using qv::platform::ImageRows;

namespace {

constexpr char16_t kMaker[] = u"Qorvane";
constexpr uint16_t kTiffDeflate = 8;

std::optional<ImageFileFormat> ContainerOf(const std::u16string& path) {
    if (path.empty())
        return std::nullopt;
    const std::optional<ImageFileFormat> format =
        qv::platform::ImageFileFormatFromPath(WideToAnsi(path));
    if (format == ImageFileFormat::Png)
        return std::nullopt;  // opened, never saved
    return format;
}

// An embedded profile goes back into the file only when it describes RGB pixels, which are
// what is written: a grey file's profile would misdescribe them.
bool DescribesRgb(const std::vector<uint8_t>& profile) {
    constexpr size_t kColourSpaceAt = 16;
    return profile.size() >= kColourSpaceAt + 4 &&
           std::memcmp(profile.data() + kColourSpaceAt, "RGB ", 4) == 0;
}

// The pixels of the engine image back in the orientation the file stores them in, as packed
// R, G, B rows of the image's depth.
struct StoredPixels {
    ImageRows rows;
    std::vector<uint8_t> bytes;
};

bool StorePixels(const qv::filter::xImage& image, int32_t orientation, StoredPixels& stored) {
    const uint8_t* data = image.Data();
    if (data == nullptr)
        return false;
    const uint64_t width = image.GetWidth(), height = image.GetHeight();
    const bool bgr8 = image.GetFormat() == kImageFormatBgr8;
    const uint64_t sampleBytes = bgr8 ? 1 : 2;
    const uint64_t storedWidth = SwapsSides(orientation) ? height : width;
    const uint64_t storedHeight = SwapsSides(orientation) ? width : height;
    ImageRows& rows = stored.rows;
    rows.width = static_cast<uint32_t>(storedWidth);
    rows.height = static_cast<uint32_t>(storedHeight);
    rows.channels = 3;
    rows.bitsPerChannel = bgr8 ? 8 : 16;
    rows.rowBytes = storedWidth * 3 * sampleBytes;
    try {
        stored.bytes.resize(rows.rowBytes * storedHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* source = data + image.GetRowBytes() * y;
        for (uint64_t x = 0; x < width; ++x) {
            const PixelPosition at = StoredPosition(orientation, {y, x}, storedWidth, storedHeight);
            uint8_t* target =
                stored.bytes.data() + rows.rowBytes * at.row + 3 * sampleBytes * at.column;
            const uint8_t* pixel = source + 3 * sampleBytes * x;
            if (bgr8) {
                target[0] = pixel[2];
                target[1] = pixel[1];
                target[2] = pixel[0];
            } else {
                std::memcpy(target, pixel, 6);
            }
        }
    }
    rows.pixels = stored.bytes.data();
    return true;
}

// The TIFF rows of a picture with alpha: the engine image's colour (shown as stored) and the
// alpha kept from the file, as R, G, B, A at the engine image's depth.
bool StorePixelsWithAlpha(const qv::filter::xImage& image, const std::vector<uint16_t>& alpha,
                          StoredPixels& stored) {
    const uint8_t* data = image.Data();
    const uint64_t width = image.GetWidth(), height = image.GetHeight();
    if (data == nullptr || alpha.size() != width * height)
        return false;
    const bool bgr8 = image.GetFormat() == kImageFormatBgr8;
    const uint64_t sampleBytes = bgr8 ? 1 : 2;
    ImageRows& rows = stored.rows;
    rows.width = static_cast<uint32_t>(width);
    rows.height = static_cast<uint32_t>(height);
    rows.channels = 4;
    rows.bitsPerChannel = bgr8 ? 8 : 16;
    rows.rowBytes = width * 4 * sampleBytes;
    try {
        stored.bytes.resize(rows.rowBytes * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* source = data + image.GetRowBytes() * y;
        uint8_t* target = stored.bytes.data() + rows.rowBytes * y;
        for (uint64_t x = 0; x < width; ++x) {
            const uint16_t a = alpha[width * y + x];
            if (bgr8) {
                const uint8_t* pixel = source + 3 * x;
                uint8_t* out = target + 4 * x;
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
                out[3] = static_cast<uint8_t>((uint32_t{a} * 255u + 32767u) / 65535u);
            } else {
                std::memcpy(target + 8 * x, source + 6 * x, 6);
                std::memcpy(target + 8 * x + 6, &a, 2);
            }
        }
    }
    rows.pixels = stored.bytes.data();
    return true;
}

// Step 3 of a save: the compression the TIFF is written with, stored back into info when it
// came from the file.
bool ChooseDeflate(ImageFileInfo& info) {
    if (info.tiffCompression != 0)
        return info.tiffCompression == kTiffDeflate;
    const bool deflate = GetTiffCompressionTag(info.metadata) == kTiffDeflate;
    info.tiffCompression = deflate ? kTiffDeflate : 1;
    return deflate;
}

}  // namespace

bool IsJpegFileName(const std::u16string& path) {
    return ContainerOf(path) == ImageFileFormat::Jpeg;
}

bool IsTiffFileName(const std::u16string& path) {
    return ContainerOf(path) == ImageFileFormat::Tiff;
}

std::u16string BuildCreatorStamp(const ProductInfo& product) {
    std::u16string stamp = kMaker;
    stamp += u" ";
    stamp += product.name;
    stamp += u" (build ";
    stamp += AnsiToWide(std::to_string(product.versionDigits));
    stamp += u")";
    return stamp;
}

std::string BuildCreatorStampA(const ProductInfo& product) {
    return WideToAnsi(BuildCreatorStamp(product));
}

void CopyImageMetadata(EncodeOptions& frame, qv::platform::ImageMetadata& writer,
                       ImageFileInfo& info, bool stamp, bool isTiff, const ProductInfo& product) {
    if (info.metadata.empty())
        return;
    frame.dpiX = info.dpiX;
    frame.dpiY = info.dpiY;
    if (isTiff)
        SetTiffCompressionTag(info.metadata, static_cast<uint16_t>(info.tiffCompression));
    writer = FlattenMetadataTree(info.metadata);
    frame.metadata = &writer;
    if (stamp)
        frame.software = BuildCreatorStampA(product);
}

bool EncodeImageFile(const std::u16string& path, ImageFileInfo& info,
                     const qv::filter::xImage* image, const ProductInfo& product) {
    const std::optional<ImageFileFormat> container = ContainerOf(path);
    info.lastError.clear();
    if (!container)
        info.lastError = "only JPEG and TIFF files are saved";
    else if (!info.keepOriginalReason.empty())
        info.lastError = "the file is kept as it is: " + info.keepOriginalReason;
    else if (image == nullptr || image->GetFormat() != info.pixelFormat ||
             (info.pixelFormat != kImageFormatBgr8 && info.pixelFormat != kImageFormatRgb16))
        info.lastError = "the image to save is not the one the file was opened as";
    if (!info.lastError.empty())
        return false;
    EncodeOptions options;
    options.format = container;
    options.jpegQuality = std::clamp(info.jpegQuality, 0.0f, 1.0f);
    const bool deflate = ChooseDeflate(info);
    options.tiffCompression =
        deflate ? qv::platform::TiffCompression::Deflate : qv::platform::TiffCompression::None;
    qv::platform::ImageMetadata metadata;
    CopyImageMetadata(options, metadata, info, true, *container == ImageFileFormat::Tiff, product);
    if (info.sourceColorContext && info.displayColorContext &&
        DescribesRgb(info.sourceColorContext->iccProfile))
        options.iccProfile = info.sourceColorContext->iccProfile;
    // Shown as stored, the engine image's rows are written as they are; otherwise they are
    // turned back first.
    StoredPixels stored;
    const bool withAlpha = *container == ImageFileFormat::Tiff && !info.alpha.empty();
    if (withAlpha) {
        // A TIFF file holds alpha: the file's goes back beside the new colour.
        if (!StorePixelsWithAlpha(*image, info.alpha, stored))
            stored.rows.pixels = nullptr;
    } else if (ValidOrientation(info.orientation) == 1) {
        stored.rows.width = static_cast<uint32_t>(image->GetWidth());
        stored.rows.height = static_cast<uint32_t>(image->GetHeight());
        stored.rows.channels = 3;
        stored.rows.bitsPerChannel = image->GetFormat() == kImageFormatBgr8 ? 8 : 16;
        stored.rows.rowBytes = image->GetRowBytes();
        stored.rows.pixels = image->Data();
        options.bgr8 = true;
    } else if (!StorePixels(*image, info.orientation, stored)) {
        stored.rows.pixels = nullptr;
    }
    if (stored.rows.pixels == nullptr) {
        info.lastError = "not enough memory for the image";
        return false;
    }
    const qv::platform::ImageFileStatus status =
        qv::platform::EncodeImageFile(WideToAnsi(path), stored.rows, options);
    info.lastError = status.error;
    return status.ok();
}
