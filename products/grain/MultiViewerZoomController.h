#pragma once
// The zoom of the preview's multi-pane viewer element through the viewer controller's link
// of its panes. Points come in the element's control coordinates and are made relative to
// the pane they lie in; without a point the zoom keeps the pane's centre in place. UI
// thread only.

#include <cstdint>

#include "ui/viewer/CZoomController.h"

class CViewerController;

namespace ux {

class pyramid_viewer;

class multi_viewer_zoom_controller : public CZoomController {
public:
    // None is owned.
    multi_viewer_zoom_controller(pyramid_viewer* element, CViewerController* controller,
                                 int32_t link)
        : element(element), controller(controller), link(link) {}

    void SetZoom(int32_t percent, UiPoint* point) override;
    void ZoomIn(UiPoint* point) override;
    void ZoomOut(UiPoint* point) override;
    // The link's zoom and its fit zoom, each rounded to the nearest percent.
    int32_t GetZoom() override;
    int32_t GetFitZoom() override;

private:
    pyramid_viewer* element;
    CViewerController* controller;
    int32_t link;
};

}  // namespace ux
