/*
 * Keeps the open images behind one mutex that each method takes for its own short step. Appending
 * hands the image the current device and stores it at the end, so existing indexes keep their
 * meaning.
 */
#include "app/shell/CStandaloneImageList.h"

#include "app/shell/NamedFiles.h"

void CStandaloneImageList::SetDevice(qv::parallel::x_device* newDevice) {
    std::lock_guard lock(mutex);
    device = newDevice;
}

size_t CStandaloneImageList::Size() const {
    std::lock_guard lock(mutex);
    return images.size();
}

CFileStandaloneImage* CStandaloneImageList::At(size_t index) const {
    std::lock_guard lock(mutex);
    return index < images.size() ? images[index].get() : nullptr;
}

CFileStandaloneImage* CStandaloneImageList::Append(const std::u16string& path) {
    return Append(std::make_unique<CFileStandaloneImage>(path));
}

CFileStandaloneImage* CStandaloneImageList::Append(std::unique_ptr<CFileStandaloneImage> image) {
    std::lock_guard lock(mutex);
    // The device is set before the image enters the list, so no reader finds it without one; a
    // later SetDevice leaves this image's device alone.
    image->SetDevice(device);
    images.push_back(std::move(image));
    return images.back().get();
}

size_t CStandaloneImageList::AppendNew(const std::vector<std::u16string>& paths) {
    // The files open now are looked at outside the lock; only this call appends meanwhile.
    std::vector<std::u16string> open;
    {
        std::lock_guard lock(mutex);
        for (const auto& image : images) {
            open.push_back(image->GetFilePath());
        }
    }
    NamedFiles named;
    for (const std::u16string& path : open) {
        named.Add(path);
    }
    size_t added = 0;
    for (const std::u16string& path : paths) {
        // Add also records the path, so a repeat within paths is skipped: with a open, the paths
        // a, b, b add one image. Append locks the mutex itself, which is not recursive, so it must
        // not be held here.
        if (!named.Add(path)) {
            Append(path);
            ++added;
        }
    }
    return added;
}

void CStandaloneImageList::RemoveFirst() {
    std::lock_guard lock(mutex);
    if (!images.empty()) {
        images.erase(images.begin());
    }
}

void CStandaloneImageList::Clear() {
    std::lock_guard lock(mutex);
    images.clear();
}
