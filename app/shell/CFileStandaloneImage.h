#pragma once
// A standalone image read from a file and saved back over it (JPEG or TIFF, the format the
// file holds; ImageFileDecoding.h and ImageFileEncoding.h).

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/shell/CStandaloneImage.h"
#include "app/shell/ImageFileDecoding.h"
#include "app/shell/ProductInfo.h"
#include "compute/FinishedRows.h"

// Whether the file can be saved over in place: it holds a JPEG or TIFF image, whatever its
// name. Other files (PNG, GIF, BMP ..., a PNG named ".jpg" too) could never be saved in their
// own format, so the program refuses them before a run. A path that names no readable file
// is judged by its extension, and opening it then says what is wrong.
bool IsSavableImagePath(const std::u16string& path);

// Why the photo at path could not be saved over in place, found before anything is opened: a
// file that holds no JPEG or TIFF image (IsSavableImagePath), no file there, a file this
// process may not write (a read-only file is the user's way to keep it), or a folder it may not
// write the new file into. Empty when nothing stands in the way.
std::string WhyNotSavable(const std::u16string& path);

// The taker of LoadArrivingImage for a filter of the product: a picture large enough to filter
// (a smaller one is read whole and refused, as any other).
std::function<bool(const qv::filter::xImage&)> MayFilterArriving(const ProductInfo& product);

class CFileStandaloneImage : public CStandaloneImage {
public:
    CFileStandaloneImage() = default;
    explicit CFileStandaloneImage(const std::u16string& path) { SetFilePath(path); }

    // Sets the path and the display name: the text after the last "/" or "\". An empty path
    // clears the name and keeps the path as it was.
    void SetFilePath(const std::u16string& path);
    const std::u16string& GetFilePath() const { return path; }

    // Decodes an 8-bit preview whose longer side is 480; nothing when one is loaded.
    void LoadThumbnail() override;
    // Decodes the full picture from a reset info, so that metadata, profile and orientation
    // describe the file as it is now.
    bool LoadImage(bool* cancelled = nullptr) override;
    // LoadImage with the picture handed over while its rows still arrive, read on a thread of
    // its own (DecodeArrivingImageFile), so that a filter can start on it: once the picture is
    // made with its final size and format and mayTake (called on the reading thread) takes it,
    // answers true while its rows go on arriving (ArrivingRows); otherwise once the read has
    // ended, as LoadImage. Without a thread it is read here, as LoadImage.
    bool LoadArrivingImage(std::function<bool(const qv::filter::xImage&)> mayTake);
    // The rows of a picture taken while it arrives, marked as they are decoded and concluded
    // with the read's verdict, until FinishArrival; null otherwise.
    qv::parallel::FinishedRows* ArrivingRows() const;
    // Waits for the read of a picture taken while it arrived to end: what it found goes into
    // info. False when the decode failed: the picture is let go and info.lastError says why (a
    // file to keep stays loaded, with info.keepOriginalReason). Without such a picture,
    // whether one is loaded.
    bool FinishArrival();
    // The picture goes once its read has ended (what the read found waits for
    // FinishArrival).
    void ReleaseImage() override;
    ~CFileStandaloneImage() override;
    // Takes the JPEG quality ('prJp') and the TIFF compression ('prTC') from a copy of the
    // application's preferences and writes the picture through a temporary file beside the
    // original, which is replaced only once the new file is whole.
    bool Save(CPhotoApplication& application,
              qv::parallel::FinishedRows* followed = nullptr) override;

private:
    // Takes a whole decode's picture (null when it failed, with a reason in the info).
    bool TakeWholeImage(qv::filter::xImage* decoded);

    std::u16string path;
    // A picture read while it arrives: the reading thread, the rows it marks, what the
    // decode found, and whether the picture was taken or the read ended (under lock).
    struct Arrival {
        std::thread reader;
        qv::parallel::FinishedRows rows;
        ::ArrivingRows decode;
        std::mutex lock;
        std::condition_variable changed;
        bool taken = false;
        bool ended = false;
        qv::filter::xImage* whole = nullptr;  // a read that ended without the picture taken
    };
    // From a picture taken while it arrives until FinishArrival.
    std::unique_ptr<Arrival> arrival;
};
