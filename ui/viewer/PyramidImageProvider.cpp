#include "ui/viewer/PyramidImageProvider.h"

#include "compute/NoThrow.h"
#include "ui/viewer/XImageToViewImage.h"

PyramidImageProvider::~PyramidImageProvider() = default;

void PyramidImageProvider::SetImages(qv::filter::xImage* newSource, qv::filter::xImage*) {
    source = newSource;
    preview.reset();
    if (Update())
        NotifyChanged();
}

bool PyramidImageProvider::IsReady() {
    return source != nullptr && preview != nullptr;
}

bool PyramidImageProvider::Update() {
    if (source == nullptr)
        return false;
    return FillPreview(source);
}

bool PyramidImageProvider::FillPreview(const qv::filter::xImage* engineImage) {
    if (preview == nullptr)
        preview = qv::parallel::MakeUniqueOrNull<PreviewImage>();
    if (preview == nullptr)
        return false;
    // The tiles are reused when format and size still fit (and the call is on the UI
    // thread); otherwise the image is described anew and cut into tiles.
    if (CopyXImageToViewImageTiles(engineImage, preview.get()) ||
        BuildViewImageFromXImage(engineImage, nullptr, nullptr, preview.get(), false))
        return true;
    preview.reset();
    return false;
}

void PyramidImageProvider::NotifyChanged() {
    if (changed)
        changed();
}
