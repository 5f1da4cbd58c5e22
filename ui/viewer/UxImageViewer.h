#pragma once
// What panel code and the viewer controller see of a preview viewer: it shows a pixel image
// through a layout grid at an origin, and reports zoom and pan gestures through callbacks.

#include <functional>

#include "ui/controls/UiGeometry.h"

namespace ui::image {
class CImage;
}

namespace ux {

class image_viewer {
public:
    virtual ~image_viewer() = default;
    virtual void set_images(::ui::image::CImage* pixels, ::ui::image::CImage* layout) = 0;
    virtual void set_view_origin(UiPoint point, bool repaint) = 0;
    virtual void set_progress(int percent) = 0;
    virtual UiRect rect() = 0;
    virtual void refresh(bool dropBitmaps, bool repaint) = 0;

    // The higher-level events, in callback order. The first, a zoom to a percentage at a
    // point in the pane (null: the centre), is raised by panel code, never by the bridge.
    std::function<void(float, UiPoint*)> zoom_to;
    // Factor and the point in its pane (null when the pointer is over no pane).
    std::function<void(float, UiPoint*)> zoom_request;
    std::function<void(UiPoint*)> control_click;
    std::function<void(UiPoint*)> alt_click;
    // The movement since the previous move or button-down.
    std::function<void(int, int)> drag;
    std::function<void(int, int)> scroll;
    std::function<void(UiPoint)> mouse_down;
    std::function<void(UiPoint)> mouse_up;
    // After the control got its rectangle.
    std::function<void()> placed;
};

}  // namespace ux
