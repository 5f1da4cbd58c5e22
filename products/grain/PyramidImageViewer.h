#pragma once
// One pane of the preview's multi-pane viewer element as a viewer of its own, so that the
// viewer controller can give each pane its images while the panes share the element's
// origin, progress and repaints. Its own event callbacks stay unused: the element raises
// the events. UI thread only.

#include <cstdint>

#include "ui/viewer/UxImageViewer.h"

namespace ux {

class pyramid_viewer;

class pyramid_image_viewer : public image_viewer {
public:
    // Gives the element the pane (no image, no grid yet); the element is not owned and may
    // be null.
    pyramid_image_viewer(pyramid_viewer* element, int32_t pane);

    void set_images(::ui::image::CImage* pixels, ::ui::image::CImage* layout) override;
    void set_view_origin(UiPoint point, bool repaint) override;
    void set_progress(int percent) override;
    // The pane's rectangle in the control; empty without an element.
    UiRect rect() override;
    void refresh(bool dropBitmaps, bool repaint) override;

    int32_t pane() const { return paneNumber; }

private:
    pyramid_viewer* element;
    int32_t paneNumber;
};

}  // namespace ux
