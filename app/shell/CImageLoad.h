#pragma once
// Loading image previews one at a time off the UI thread: whoever shows a preview asks for it
// (CImageLoad) and is told its index once it is loaded (CImageLoadHandler). UI thread.

#include <cstdint>

class CImageLoadHandler {
public:
    virtual ~CImageLoadHandler() = default;
    // The preview of the image at index has been loaded (or failed to: ask IsImageReady).
    virtual void OnImageLoaded(int32_t index) = 0;
};

class CImageLoad {
public:
    virtual ~CImageLoad() = default;
    // False while a load of the index is pending, and for an index of no image; otherwise
    // whether its preview is loaded.
    virtual bool IsImageReady(int32_t index) = 0;
    // Queues a load (a pending one gets the new handler and moves up to be loaded next).
    virtual void RequestImageLoad(int32_t index, CImageLoadHandler* handler) = 0;
    // Drops a pending load; without one, releases the preview.
    virtual void CancelImageLoad(int32_t index) = 0;
};
