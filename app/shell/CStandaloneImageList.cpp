#include "app/shell/CStandaloneImageList.h"

#include <algorithm>
#include <filesystem>

#include "app/presets/SettingsFile.h"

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
    image->SetDevice(device);
    images.push_back(std::move(image));
    return images.back().get();
}

size_t CStandaloneImageList::AppendNew(const std::vector<std::u16string>& paths) {
    std::lock_guard lock(mutex);
    size_t added = 0;
    for (const std::u16string& path : paths) {
        // std::filesystem::path compares element by element: "/a//b.jpg" is "/a/b.jpg".
        const std::filesystem::path wanted = ToFilePath(path);
        const bool open = std::any_of(images.begin(), images.end(), [&](const auto& image) {
            return ToFilePath(image->GetFilePath()) == wanted;
        });
        if (!open) {
            images.push_back(std::make_unique<CFileStandaloneImage>(path));
            images.back()->SetDevice(device);
            ++added;
        }
    }
    return added;
}

void CStandaloneImageList::Clear() {
    std::lock_guard lock(mutex);
    images.clear();
}
