/*
 * Turns the zoom commands of a multi-pane viewer into calls on the viewer controller, made under
 * the stored link. A point given with a command is first converted to the coordinates of its pane.
 * Without a controller the commands do nothing and both getters return 0, which then means "no
 * zoom known" and not a percentage.
 */
#include "products/grain/MultiViewerZoomController.h"

#include <limits>

#include "ui/declarative/UxPyramidViewer.h"
#include "ui/viewer/CViewerController.h"
#include "ui/viewer/ViewerIntegers.h"

namespace ux {

namespace {

// The point within its pane, or (NaN, NaN), the centre, without one.
xPoint Anchor(pyramid_viewer* element, const UiPoint* point) {
    if (point == nullptr || element == nullptr) {
        constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
        return {kNaN, kNaN};
    }
    const UiPoint inPane = element->pane_at(*point).second;
    return {static_cast<float>(inPane.x), static_cast<float>(inPane.y)};
}

// Adds a half and truncates, which is rounding to nearest for the positive percentages a zoom has:
// 66.6 gives 67 and 66.4 gives 66.
int32_t Rounded(float percent) {
    return TruncateToInt32(percent + 0.5f);
}

}  // namespace

void multi_viewer_zoom_controller::SetZoom(int32_t percent, UiPoint* point) {
    if (controller != nullptr)
        controller->ScaleTo(link, static_cast<float>(percent), Anchor(element, point), false);
}

void multi_viewer_zoom_controller::ZoomIn(UiPoint* point) {
    if (controller != nullptr)
        controller->ZoomIn(link, Anchor(element, point));
}

void multi_viewer_zoom_controller::ZoomOut(UiPoint* point) {
    if (controller != nullptr)
        controller->ZoomOut(link, Anchor(element, point));
}

int32_t multi_viewer_zoom_controller::GetZoom() {
    return controller != nullptr ? Rounded(controller->GetScale(link)) : 0;
}

int32_t multi_viewer_zoom_controller::GetFitZoom() {
    return controller != nullptr ? Rounded(controller->GetFitZoom(link)) : 0;
}

}  // namespace ux
