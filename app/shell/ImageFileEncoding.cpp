#include "app/shell/ImageFileEncoding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageOrientation.h"
#include "compute/FinishedRows.h"
#include "compute/xImage.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"

using qv::platform::EncodeOptions;
using qv::platform::ImageFileFormat;
using qv::platform::ImageRows;

namespace {

constexpr char16_t kMaker[] = u"Qorvane";
constexpr char kUnfinished[] = "the filter did not finish the picture";
// Asked of a followed run: every row, which FinishedRows caps at the height.
constexpr uint32_t kAllRows = UINT32_MAX;

// TIFF compression and predictor tag values.
constexpr uint16_t kTiffNone = 1;
constexpr uint16_t kTiffLzw = 5;
constexpr uint16_t kTiffDeflate = 8;
constexpr uint16_t kTiffOldDeflate = 32946;
constexpr uint16_t kTiffPackBits = 32773;
constexpr uint16_t kTiffHorizontalPredictor = 2;

std::optional<ImageFileFormat> ContainerOf(const std::u16string& path) {
    if (path.empty())
        return std::nullopt;
    const std::optional<ImageFileFormat> format =
        qv::platform::ImageFileFormatFromPath(WideToAnsi(path));
    if (format == ImageFileFormat::Png)
        return std::nullopt;  // opened, never saved
    return format;
}

// An embedded profile goes back into the file only when its colour space is that of the
// pixels written ("RGB " or "GRAY" at byte 16 of the profile's header): another would
// misdescribe them.
bool DescribesColourSpace(const std::vector<uint8_t>& profile, const char (&space)[5]) {
    constexpr size_t kColourSpaceAt = 16;
    return profile.size() >= kColourSpaceAt + 4 &&
           std::memcmp(profile.data() + kColourSpaceAt, space, 4) == 0;
}

// How a save lays out the file's pixels.
struct SavedLayout {
    bool grey = false;   // one channel made from the engine image's three
    bool alpha = false;  // the file's alpha written after the colour
    int bits = 8;
    int32_t orientation = 1;

    int Channels() const { return (grey ? 1 : 3) + (alpha ? 1 : 0); }
};

int EngineBits(const qv::filter::xImage& image) {
    return image.GetFormat() == kImageFormatBgr8 ? 8 : 16;
}

// Grey files stay grey, and files stay at the depth they were stored in (a JPEG file rounds
// 16 bits to 8 itself); TIFF files keep their alpha.
SavedLayout LayoutOf(const ImageFileInfo& info, const qv::filter::xImage& image,
                     ImageFileFormat container) {
    SavedLayout layout;
    const bool storedDepth = info.storedBitsPerChannel == 8 || info.storedBitsPerChannel == 16;
    layout.grey = info.storedChannels == 1;
    layout.alpha = container == ImageFileFormat::Tiff && !info.alpha.empty();
    layout.bits = storedDepth ? info.storedBitsPerChannel : EngineBits(image);
    layout.orientation = ValidOrientation(info.orientation);
    return layout;
}

// The pixels of the engine image back in the orientation the file stores them in, packed in
// the saved layout.
struct StoredPixels {
    ImageRows rows;
    std::vector<uint8_t> bytes;
};

uint8_t To8(uint32_t value16) {
    return static_cast<uint8_t>((value16 * 255u + 32767u) / 65535u);
}

void PutSample(uint8_t* at, int bits, uint16_t value16) {
    if (bits == 8)
        *at = To8(value16);
    else
        std::memcpy(at, &value16, 2);
}

// Grey of R, G, B by the weights 0.299, 0.587, 0.114 in 16-bit fixed point; they sum to
// 65536, so a grey pixel keeps its value exactly.
uint16_t GreyOf(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((19595u * r + 38470u * g + 7471u * b + 32768u) >> 16);
}

bool StorePixels(const qv::filter::xImage& image, const SavedLayout& layout,
                 const std::vector<uint16_t>& alpha, StoredPixels& stored) {
    const uint8_t* data = image.Data();
    const uint64_t width = image.GetWidth(), height = image.GetHeight();
    if (data == nullptr || (layout.alpha && alpha.size() != width * height))
        return false;
    const bool bgr8 = image.GetFormat() == kImageFormatBgr8;
    const bool swaps = SwapsSides(layout.orientation);
    const uint64_t storedWidth = swaps ? height : width;
    const uint64_t storedHeight = swaps ? width : height;
    const uint64_t sampleBytes = static_cast<uint64_t>(layout.bits / 8);
    const uint64_t pixelBytes = sampleBytes * static_cast<uint64_t>(layout.Channels());
    ImageRows& rows = stored.rows;
    rows.width = static_cast<uint32_t>(storedWidth);
    rows.height = static_cast<uint32_t>(storedHeight);
    rows.channels = layout.Channels();
    rows.bitsPerChannel = layout.bits;
    rows.rowBytes = storedWidth * pixelBytes;
    try {
        stored.bytes.resize(rows.rowBytes * storedHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* source = data + image.GetRowBytes() * y;
        for (uint64_t x = 0; x < width; ++x) {
            uint16_t rgb[3];
            if (bgr8) {
                for (int c = 0; c < 3; ++c)
                    rgb[c] = static_cast<uint16_t>(source[3 * x + (2 - c)] * 257);
            } else {
                std::memcpy(rgb, source + 6 * x, 6);
            }
            const PixelPosition at =
                StoredPosition(layout.orientation, {y, x}, storedWidth, storedHeight);
            uint8_t* target = stored.bytes.data() + rows.rowBytes * at.row + pixelBytes * at.column;
            if (layout.grey) {
                PutSample(target, layout.bits, GreyOf(rgb[0], rgb[1], rgb[2]));
                target += sampleBytes;
            } else {
                for (int c = 0; c < 3; ++c, target += sampleBytes)
                    PutSample(target, layout.bits, rgb[c]);
            }
            if (layout.alpha)
                PutSample(target, layout.bits, alpha[width * y + x]);
        }
    }
    rows.pixels = stored.bytes.data();
    return true;
}

// The format a save to path writes: the one the file read holds when path names it, whatever
// its name; otherwise the one the name gives. PNG files are opened, never saved.
std::optional<ImageFileFormat> SavedFormat(const std::string& path, const ImageFileInfo& info) {
    const std::optional<ImageFileFormat> format =
        !info.decodedPath.empty() && path == info.decodedPath
            ? info.fileFormat
            : qv::platform::ImageFileFormatFromPath(path);
    if (format == ImageFileFormat::Png)
        return std::nullopt;
    return format;
}

qv::platform::TiffCompression CompressionOf(int32_t tag) {
    switch (tag) {
        case kTiffLzw:
            return qv::platform::TiffCompression::Lzw;
        case kTiffDeflate:
            return qv::platform::TiffCompression::Deflate;
        case kTiffPackBits:
            return qv::platform::TiffCompression::PackBits;
        default:
            return qv::platform::TiffCompression::None;
    }
}

// Step 3 of a save: the compression the TIFF is written with, the file's own (any the
// encoder writes, else none) stored back into info when the preference keeps it; and the
// file's predictor, where the compression takes one.
void ChooseTiffCompression(ImageFileInfo& info, EncodeOptions& options) {
    if (info.tiffCompression == 0) {
        const uint16_t own = GetTiffCompressionTag(info.metadata);
        const uint16_t tag = own == kTiffOldDeflate ? kTiffDeflate : own;
        info.tiffCompression =
            tag == kTiffLzw || tag == kTiffDeflate || tag == kTiffPackBits ? tag : kTiffNone;
    }
    options.tiffCompression = CompressionOf(info.tiffCompression);
    options.tiffPredictor = (options.tiffCompression == qv::platform::TiffCompression::Lzw ||
                             options.tiffCompression == qv::platform::TiffCompression::Deflate) &&
                            GetTiffPredictorTag(info.metadata) == kTiffHorizontalPredictor;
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
    // A resolution the file gave is kept even without other metadata (a JPEG file's JFIF
    // density).
    if (info.resolutionFromFile || !info.metadata.empty()) {
        frame.dpiX = info.dpiX;
        frame.dpiY = info.dpiY;
    }
    if (info.metadata.empty())
        return;
    if (isTiff)
        SetTiffCompressionTag(info.metadata, static_cast<uint16_t>(info.tiffCompression));
    writer = FlattenMetadataTree(info.metadata);
    frame.metadata = &writer;
    if (stamp)
        frame.software = BuildCreatorStampA(product);
}

bool EncodeImageFile(const std::u16string& path, ImageFileInfo& info,
                     const qv::filter::xImage* image, const ProductInfo& product,
                     qv::parallel::FinishedRows* followed) {
    const std::string file = WideToAnsi(path);
    const std::optional<ImageFileFormat> container = SavedFormat(file, info);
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
    ChooseTiffCompression(info, options);
    // Over the file that was read, only while the path still names it.
    const bool overRead = file == info.decodedPath;
    if (overRead)
        options.expectedIdentity = info.fileIdentity;
    qv::platform::ImageMetadata metadata;
    CopyImageMetadata(options, metadata, info, true, *container == ImageFileFormat::Tiff, product);
    const SavedLayout layout = LayoutOf(info, *image, *container);
    if (info.sourceColorContext && info.displayColorContext &&
        DescribesColourSpace(info.sourceColorContext->iccProfile, layout.grey ? "GRAY" : "RGB "))
        options.iccProfile = info.sourceColorContext->iccProfile;
    // Colour shown as stored at the file's depth: the engine image's rows are written as they
    // are; otherwise they are turned back, made grey, narrowed or joined by the alpha first.
    StoredPixels stored;
    bool refused = false;  // the followed rows were refused: the run failed
    if (!layout.grey && !layout.alpha && layout.orientation == 1 &&
        layout.bits == EngineBits(*image)) {
        stored.rows.width = static_cast<uint32_t>(image->GetWidth());
        stored.rows.height = static_cast<uint32_t>(image->GetHeight());
        stored.rows.channels = 3;
        stored.rows.bitsPerChannel = layout.bits;
        stored.rows.rowBytes = image->GetRowBytes();
        stored.rows.pixels = image->Data();
        options.bgr8 = true;
        if (followed != nullptr) {
            options.waitForRows = [followed, &refused](uint32_t rows) {
                const uint32_t final = followed->WaitForRows(rows);
                refused = final < rows;
                return final;
            };
        }
    } else if (followed != nullptr && followed->WaitForRows(kAllRows) < image->GetHeight()) {
        info.lastError = kUnfinished;
        return false;
    } else if (!StorePixels(*image, layout, info.alpha, stored)) {
        stored.rows.pixels = nullptr;
    }
    if (stored.rows.pixels == nullptr) {
        info.lastError = "not enough memory for the image";
        return false;
    }
    const qv::platform::ImageFileStatus status =
        qv::platform::EncodeImageFile(file, stored.rows, options);
    // A refusal of the rows is the run's failure, not the file's.
    info.lastError = refused ? std::string(kUnfinished) : status.error;
    // The path now names the file just written, which a later save replaces.
    if (status.ok() && overRead)
        info.fileIdentity = qv::platform::IdentityOfFile(file);
    return status.ok();
}
