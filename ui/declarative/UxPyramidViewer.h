#pragma once
// The multi-pane preview viewer as an element (ux::image_viewer, how panel code drives a
// viewer, lives beside the viewer controller). ux::pyramid_viewer holds the split mode and
// active pane while no control exists, forwards pane, split and image operations to its
// CImageViewerEx once it does, and turns the control's raw mouse, wheel and key events into
// nine higher-level callbacks with the modifier keys already read (the bridge, installed on
// every placement).

#include <cstdint>
#include <functional>
#include <utility>

#include "ui/controls/UiGeometry.h"
#include "ui/declarative/UxElement.h"
#include "ui/viewer/UxImageViewer.h"

class CImageViewerEx;
namespace ui::image {
class CImage;
}

namespace ux {

class pyramid_viewer : public element, public image_viewer {
public:
    static constexpr float kZoomInStep = 1.2f;
    static constexpr float kZoomOutStep = 0.8333333f;
    static constexpr int32_t kDragCursor = 130;
    static constexpr int32_t kControlCursor = 133;
    static constexpr int32_t kAltCursor = 134;
    static constexpr int32_t kPlainCursor = 129;

    int32_t kind() const override { return kPyramidViewer; }

    // 0 for a bound viewer with fewer than two panes.
    int32_t active_pane();
    int32_t split_mode();
    void set_active_pane(int32_t n);
    void set_split_mode(int32_t m);
    UiRect pane_rect(int32_t n);
    std::pair<int32_t, UiPoint> pane_at(UiPoint point);
    void set_pane_images(int32_t n, ::ui::image::CImage* pixels, ::ui::image::CImage* layout);
    void refresh_panes(bool dropBitmaps, bool repaint);
    // Installs the bridge on the control's events and gives it the application's image data
    // provider as tile drawer; nothing without a viewer control.
    void init_native_control();

    void set_images(::ui::image::CImage* pixels, ::ui::image::CImage* layout) override;
    void set_view_origin(UiPoint point, bool repaint) override;
    // Raises the viewer's progress-changed flag when the value differs, then stores it.
    void set_progress(int percent) override;
    UiRect rect() override { return pane_rect(0); }
    void refresh(bool dropBitmaps, bool repaint) override { refresh_panes(dropBitmaps, repaint); }

    // The viewer control, or null.
    CImageViewerEx* viewer() const;
    UiPoint last_point() const { return lastPoint; }

private:
    // The pane a point lies in, made relative to it; null when it lies in none.
    UiPoint* PanePoint(UiPoint point, UiPoint& storage);
    void OnButtonDown(UiPoint point);
    void OnWheel(UiPoint point, int steps, bool zoomWithAlt);

    UiPoint lastPoint;
    int32_t splitMode = 0;
    int32_t activePane = 1;
};

}  // namespace ux
