#include "app/shell/CFileStandaloneImage.h"

#include "app/presets/CPreferences.h"
#include "app/presets/SettingsFile.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageFileEncoding.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr uint32_t kThumbnailSize = 480;

}  // namespace

bool IsSavableImagePath(const std::u16string& path) {
    const std::string file = WideToAnsi(path);
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(file, error))
        return IsJpegFileName(path) || IsTiffFileName(path);  // opening it says what is wrong
    const std::optional<qv::platform::ImageFileFormat> format =
        qv::platform::ImageFileFormatOfContent(file);
    return format == qv::platform::ImageFileFormat::Jpeg ||
           format == qv::platform::ImageFileFormat::Tiff;
}

std::string WhyNotSavable(const std::u16string& path) {
    if (!IsSavableImagePath(path)) {
        return "only JPEG and TIFF files can be saved over, so it is not opened";
    }
    const std::filesystem::path file = ToFilePath(path);
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return "there is no such file";
    }
    if (!qv::platform::IsWritableFile(file.string())) {
        return "the file is read-only, so it is not opened";
    }
    // The filtered photo is written beside the file and then takes its name.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (!qv::platform::IsWritableFile(folder.string())) {
        return "its folder is read-only, so the filtered photo could not be saved beside it; it "
               "is not opened";
    }
    return {};
}

void CFileStandaloneImage::SetFilePath(const std::u16string& newPath) {
    if (newPath.empty()) {
        name.clear();
        return;
    }
    path = newPath;
    const size_t slash = path.find_last_of(u"/\\");
    name = slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void CFileStandaloneImage::LoadThumbnail() {
    if (thumbnailLoaded) {
        return;
    }
    if (thumbnail) {
        thumbnailLoaded = true;
        return;
    }
    thumbnail.reset(DecodeImageFile(path, info, device, kThumbnailSize));
    thumbnailLoaded = thumbnail != nullptr;
}

bool CFileStandaloneImage::LoadImage(bool* cancelled) {
    if (cancelled) {
        *cancelled = false;
    }
    if (imageLoaded) {
        return true;
    }
    if (image) {
        return false;
    }
    info.Reset();
    image.reset(DecodeImageFile(path, info, device, 0));
    imageLoaded = image != nullptr;
    if (!imageLoaded && info.lastError.empty()) {
        info.lastError = "the file cannot be read as an image";
    }
    return imageLoaded;
}

bool CFileStandaloneImage::LoadArrivingImage(
    qv::parallel::FinishedRows& rows,
    const std::function<bool(const qv::filter::xImage&)>& handOver) {
    if (imageLoaded) {
        return true;
    }
    if (image) {
        return false;
    }
    info.Reset();
    arrival.emplace();
    arrival->rows = &rows;
    // The picture is this image's before the taker hears of it.
    arrival->handOver = [&](qv::filter::xImage& made) {
        image.reset(&made);
        imageLoaded = true;
        if (handOver(made)) {
            return true;
        }
        (void)image.release();  // still the decode's
        imageLoaded = false;
        return false;
    };
    qv::filter::xImage* decoded = DecodeArrivingImageFile(path, info, device, *arrival);
    if (arrival->handedOver) {
        return true;  // the picture is this image's already
    }
    arrival.reset();
    image.reset(decoded);
    imageLoaded = image != nullptr;
    if (!imageLoaded && info.lastError.empty()) {
        info.lastError = "the file cannot be read as an image";
    }
    return imageLoaded;
}

bool CFileStandaloneImage::FinishArrival() {
    if (!arrival) {
        return imageLoaded;
    }
    const std::string error = std::move(arrival->error);
    info.keepOriginalReason = std::move(arrival->keepOriginalReason);
    arrival.reset();
    if (!error.empty()) {
        ReleaseImage();
        info.lastError = error;
        return false;
    }
    return true;
}

bool CFileStandaloneImage::Save(CPhotoApplication& application,
                                qv::parallel::FinishedRows* followed) {
    if (!imageLoaded) {
        info.lastError = "the picture is not loaded";
        return false;
    }
    const CPreferences preferences = *application.GetPreferences();
    info.jpegQuality = GetJpegQuality(preferences);
    info.tiffCompression = GetTiffCompression(preferences);
    return EncodeImageFile(path, info, image.get(), application.GetProduct(), followed);
}
