/*
 * Checks, reads and saves back a picture kept in a file. A load either decodes the whole file at
 * once or runs on a reading thread that hands the picture over while its rows still arrive. In the
 * second case the Arrival record links the two threads until FinishArrival joins the reader and
 * moves its findings into info. The reader works on this object's own members, so releasing the
 * picture or destroying the object waits for it first.
 */
#include "app/shell/CFileStandaloneImage.h"

#include "app/presets/CPreferences.h"
#include "app/presets/SettingsFile.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ImageFileEncoding.h"
#include "foundation/TextHelpers.h"
#include "platform/imagefile/ImageFile.h"

#include <filesystem>
#include <system_error>
#include <utility>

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
    // A missing "a.jpg" passes here on its extension and is caught by the existence test below,
    // while a missing "a.txt" already gets the format message.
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
    // A bare "a.jpg" has no parent path, so "." is tested, the current folder.
    if (!qv::platform::IsWritableFile(folder.string())) {
        return "its folder is read-only, so the filtered photo could not be saved beside it; it "
               "is not opened";
    }
    return {};
}

std::function<bool(const qv::filter::xImage&)> MayFilterArriving(const ProductInfo& product) {
    // The product is captured by value, so the returned function does not depend on the caller's
    // reference; it is called later, on the reading thread.
    return [product](const qv::filter::xImage& made) {
        return TooSmallToFilter(product, made.GetWidth(), made.GetHeight()).empty();
    };
}

void CFileStandaloneImage::SetFilePath(const std::u16string& newPath) {
    if (newPath.empty()) {
        name.clear();
        return;
    }
    path = newPath;
    // Both separators count: in "C:\in/a.jpg" the last one is at index 5, which gives "a.jpg".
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
    // After a failed decode the flag stays false, so the next call tries again.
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
    return TakeWholeImage(DecodeImageFile(path, info, device, 0));
}

bool CFileStandaloneImage::TakeWholeImage(qv::filter::xImage* decoded) {
    image.reset(decoded);
    imageLoaded = image != nullptr;
    // A reason the decoder left is kept; the general text only fills an empty one, so a failed
    // load always has a message.
    if (!imageLoaded && info.lastError.empty()) {
        info.lastError = "the file cannot be read as an image";
    }
    return imageLoaded;
}

// Destroying a std::thread that is still joinable ends the program, and the reader also uses path
// and info through this object.
CFileStandaloneImage::~CFileStandaloneImage() {
    if (arrival && arrival->reader.joinable()) {
        arrival->reader.join();  // it writes the picture until it ends
    }
}

bool CFileStandaloneImage::LoadArrivingImage(
    std::function<bool(const qv::filter::xImage&)> mayTake) {
    if (imageLoaded) {
        return true;
    }
    if (image) {
        return false;
    }
    info.Reset();
    auto state = std::make_unique<Arrival>();
    Arrival& read = *state;
    read.decode.rows = &read.rows;
    // The picture is this image's before the caller hears of it.
    read.decode.handOver = [this, &read, mayTake](qv::filter::xImage& made) {
        // A refusal leaves image untouched; the caller then goes on waiting until the read has
        // ended.
        if (!mayTake(made)) {
            return false;
        }
        image.reset(&made);
        imageLoaded = true;
        // The picture is stored before taken is set under the lock, so the waiting thread, which
        // reads taken under the same lock, sees image and imageLoaded complete.
        const std::lock_guard lock(read.lock);
        read.taken = true;
        read.changed.notify_all();
        return true;
    };
    try {
        read.reader = std::thread([this, &read] {
            qv::filter::xImage* decoded = DecodeArrivingImageFile(path, info, device, read.decode);
            const std::lock_guard lock(read.lock);
            // A taken picture already belongs to image; recording it here as well would give it
            // two owners.
            if (!read.taken) {
                read.whole = decoded;
            }
            read.ended = true;
            read.changed.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread was started, so nothing has been handed over, and an ordinary load can begin
        // afresh.
        return LoadImage();
    }
    std::unique_lock lock(read.lock);
    // The condition is tested before sleeping, so a notice sent before this wait is not lost.
    read.changed.wait(lock, [&read] { return read.taken || read.ended; });
    if (read.taken) {
        lock.unlock();
        // Only the pointer moves; the Arrival stays where it is, so the references held by the
        // running reader remain valid.
        arrival = std::move(state);
        return true;
    }
    lock.unlock();
    // The thread must be joined before state is destroyed on return.
    read.reader.join();
    return TakeWholeImage(read.whole);
}

qv::parallel::FinishedRows* CFileStandaloneImage::ArrivingRows() const {
    return arrival ? &arrival->rows : nullptr;
}

bool CFileStandaloneImage::FinishArrival() {
    if (!arrival) {
        return imageLoaded;
    }
    if (arrival->reader.joinable()) {
        arrival->reader.join();
    }
    // Taking the record out makes ArrivingRows answer null and lets a repeated call simply report
    // imageLoaded.
    const std::unique_ptr<Arrival> ended = std::move(arrival);
    info.keepOriginalReason = ended->decode.keepOriginalReason;
    if (!ended->decode.error.empty()) {
        CStandaloneImage::ReleaseImage();
        info.lastError = ended->decode.error;
        return false;
    }
    return true;
}

void CFileStandaloneImage::ReleaseImage() {
    if (arrival && arrival->reader.joinable()) {
        // The record is kept after the join, so FinishArrival can still report what the read
        // found; its own joinable test then skips the second join.
        arrival->reader.join();
    }
    CStandaloneImage::ReleaseImage();
}

bool CFileStandaloneImage::Save(CPhotoApplication& application,
                                qv::parallel::FinishedRows* followed) {
    // This already holds for a picture whose rows are still arriving, since imageLoaded is set at
    // the hand-over.
    if (!imageLoaded) {
        info.lastError = "the picture is not loaded";
        return false;
    }
    const CPreferences preferences = *application.GetPreferences();
    info.jpegQuality = GetJpegQuality(preferences);
    info.tiffCompression = GetTiffCompression(preferences);
    return EncodeImageFile(path, info, image.get(), application.GetProduct(), followed);
}
