#pragma once
// The images the standalone program has open, in the order they were opened. The UI thread
// reads it while the hand-over server's thread appends paths that later starts send, so
// every read and every append takes the list's one lock; once the session runs, images are
// never removed, so a pointer taken under the lock stays valid.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/CFileStandaloneImage.h"

class CStandaloneImageList {
public:
    // The process-wide device every image appended from now on is decoded on.
    void SetDevice(qv::parallel::x_device* newDevice);
    size_t Size() const;
    // The image at index; null past the end.
    CFileStandaloneImage* At(size_t index) const;
    // Appends a new image of the path, or the image given, and answers it.
    CFileStandaloneImage* Append(const std::u16string& path);
    CFileStandaloneImage* Append(std::unique_ptr<CFileStandaloneImage> image);
    // Appends an image of each path whose file is not open yet: its file is not the one an
    // open image's path names now (the same device and inode, so a link, another spelling or
    // a relative form of the path is the same file), and no open image has the same absolute
    // path (element by element). The ones added before count as open. The number added.
    size_t AppendNew(const std::vector<std::u16string>& paths);
    // Deletes the first image; only before the session runs, when nobody holds an image.
    void RemoveFirst();
    // Deletes every image.
    void Clear();

private:
    mutable std::mutex mutex;
    qv::parallel::x_device* device = nullptr;  // not owned
    std::vector<std::unique_ptr<CFileStandaloneImage>> images;
};
