#pragma once
// An image the standalone program opened: its display name, an 8-bit preview (longer side
// 480) and the full picture, each loaded on demand and released again, what is known about
// its file (ImageFileInfo), and the save of the filtered picture back over its source. The
// file-backed form is CFileStandaloneImage.
//
// Threads: one image is used by one thread at a time (the loader thread for the preview, the
// UI thread for the full picture and the save); the owner makes sure of that.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/ImageFileInfo.h"
#include "compute/xImage.h"

class CPhotoApplication;
namespace qv::parallel {
class FinishedRows;
}

class CStandaloneImage {
public:
    CStandaloneImage() = default;
    CStandaloneImage(const CStandaloneImage&) = delete;
    CStandaloneImage& operator=(const CStandaloneImage&) = delete;
    // Deletes both pictures and resets the info.
    virtual ~CStandaloneImage();

    virtual void LoadThumbnail() = 0;
    // Loads the full picture (at once true when it is loaded); cancelled, when given, is
    // cleared. False when it cannot be read: info.lastError says why.
    virtual bool LoadImage(bool* cancelled = nullptr) = 0;
    // Saves the full picture over the file with the application's save preferences; false
    // when nothing was saved (not loaded, or the write failed: info.lastError says why). With
    // followed, the picture's rows are still being filtered and the file is written as they
    // are finished (ImageFileEncoding.h); a run that fails leaves the file as it was.
    virtual bool Save(CPhotoApplication& application,
                      qv::parallel::FinishedRows* followed = nullptr) = 0;
    // Deletes that picture when it is loaded.
    virtual void ReleaseThumbnail();
    virtual void ReleaseImage();

    bool IsThumbnailLoaded() const { return thumbnailLoaded; }
    bool IsImageLoaded() const { return imageLoaded; }
    const std::u16string& GetName() const { return name; }
    qv::filter::xImage* GetThumbnail() const { return thumbnail.get(); }
    qv::filter::xImage* GetImage() const { return image.get(); }
    qv::parallel::x_device* GetDevice() const { return device; }
    void SetDevice(qv::parallel::x_device* newDevice) { device = newDevice; }
    ImageFileInfo& GetInfo() { return info; }

protected:
    // Set by the preview loader's thread and read on the user-interface thread.
    std::atomic<bool> thumbnailLoaded{false};
    std::atomic<bool> imageLoaded{false};
    std::u16string name;
    std::unique_ptr<qv::filter::xImage> thumbnail;
    std::unique_ptr<qv::filter::xImage> image;
    qv::parallel::x_device* device = nullptr;  // not owned
    ImageFileInfo info;
};
