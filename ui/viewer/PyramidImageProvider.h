#pragma once
// The unfiltered preview: the source engine image as it is, in a 24-bit preview image of
// 1024 x 1024 tiles that the provider owns. UI thread only.

#include <functional>
#include <memory>

#include "ui/viewer/xImageProviderBase.h"

class PyramidImageProvider : public xImageProviderBase {
public:
    PyramidImageProvider() = default;
    ~PyramidImageProvider() override;

    qv::filter::xImage* GetSource() override { return source; }
    // Keeps the source (the target is not used), makes the preview image anew and, when that
    // succeeded, calls the changed callback.
    void SetImages(qv::filter::xImage* newSource, qv::filter::xImage* target) override;
    // Source set and preview image present.
    bool IsReady() override;
    PreviewImage* GetImage() override { return preview.get(); }
    // Fills the preview image from the source; false without a source or when the image
    // cannot be made, and the preview image is then gone (it would show nothing or the old
    // source).
    bool Update() override;

    // Called when a new preview image is there; a caller that shows it takes it again from
    // GetImage, since the previous one is gone by then.
    void SetChangedCallback(std::function<void()> callback) { changed = std::move(callback); }

protected:
    // Fills the preview image (made when missing) from the engine image: its own tiles when
    // they fit, else tiles made anew; the preview image goes when neither works.
    bool FillPreview(const qv::filter::xImage* engineImage);
    void NotifyChanged();

    qv::filter::xImage* source = nullptr;
    std::function<void()> changed;
    std::unique_ptr<PreviewImage> preview;
};
