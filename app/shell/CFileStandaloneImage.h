#pragma once
// A standalone image read from a file and saved back over it (JPEG or TIFF, the format the
// file holds; ImageFileDecoding.h and ImageFileEncoding.h).

#include <functional>
#include <optional>
#include <string>

#include "app/shell/CStandaloneImage.h"
#include "app/shell/ImageFileDecoding.h"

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
    // LoadImage with the picture handed over while its rows still arrive
    // (DecodeArrivingImageFile), so that a filter can start on it: once the picture is made
    // with its final size and format it is loaded and handOver (called on this thread) says
    // whether it is taken; its rows are then marked in rows as they are decoded, and
    // concluded. Answers as LoadImage when the picture was not taken; once it was, true, and
    // what the end of the decode found waits for FinishArrival.
    bool LoadArrivingImage(qv::parallel::FinishedRows& rows,
                           const std::function<bool(const qv::filter::xImage&)>& handOver);
    // Once the rows of a picture taken from LoadArrivingImage have concluded, on the thread
    // that uses the picture: what the end of its decode found goes into info. False when the
    // decode failed: the picture is let go and info.lastError says why (a file to keep stays
    // loaded, with info.keepOriginalReason). Without such a picture, whether one is loaded.
    bool FinishArrival();
    // Takes the JPEG quality ('prJp') and the TIFF compression ('prTC') from a copy of the
    // application's preferences and writes the picture through a temporary file beside the
    // original, which is replaced only once the new file is whole.
    bool Save(CPhotoApplication& application,
              qv::parallel::FinishedRows* followed = nullptr) override;

private:
    std::u16string path;
    // The rows and verdict of a picture taken while it arrives, until FinishArrival.
    std::optional<ArrivingRows> arrival;
};
