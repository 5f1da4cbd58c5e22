#pragma once
// A standalone image read from a file and saved back over it (JPEG or TIFF, chosen by the
// file's extension; ImageFileDecoding.h and ImageFileEncoding.h).

#include <string>

#include "app/shell/CStandaloneImage.h"

// Whether a file of this name can be saved over in place: its extension names JPEG or TIFF.
// Other files (PNG, GIF, BMP ...) open but could never be saved, so the program refuses them
// before a run.
bool IsSavableImagePath(const std::u16string& path);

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
    // Takes the JPEG quality ('prJp') and the TIFF compression ('prTC') from a copy of the
    // application's preferences and writes the picture through a temporary file beside the
    // original, which is replaced only once the new file is whole.
    bool Save(CPhotoApplication& application) override;

private:
    std::u16string path;
};
