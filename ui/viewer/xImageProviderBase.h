#pragma once
// An image provider that makes a preview image from its engine images: a viewer asks it for
// the ready preview image and is told by the owner's callback when a new one is there.

#include "image/PixelTypes.h"
#include "ui/viewer/CViewImage.h"
#include "ui/viewer/xImageProvider.h"

using PreviewImage = CViewImage<RRGGBB8Info>;

class xImageProviderBase : public xImageProvider {
public:
    virtual bool IsReady() = 0;
    // The preview image; null while there is none to show.
    virtual PreviewImage* GetImage() = 0;
    // Makes the preview image anew from the engine images; true when it (or its job) is
    // under way or done.
    virtual bool Update() = 0;
};
