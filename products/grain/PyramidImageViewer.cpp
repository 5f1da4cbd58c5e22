/*
 * Passes the calls for one pane on to the element that holds the panes. Images and rectangle go
 * with the pane number, whereas origin, progress and refresh carry none and so act on the element
 * as a whole, whichever pane they came through. With a null element the calls do nothing.
 */
#include "products/grain/PyramidImageViewer.h"

#include "ui/declarative/UxPyramidViewer.h"

namespace ux {

pyramid_image_viewer::pyramid_image_viewer(pyramid_viewer* element, int32_t pane)
    : element(element), paneNumber(pane) {
    if (element != nullptr)
        element->set_pane_images(pane, nullptr, nullptr);
}

void pyramid_image_viewer::set_images(::ui::image::CImage* pixels, ::ui::image::CImage* layout) {
    if (element != nullptr)
        element->set_pane_images(paneNumber, pixels, layout);
}

void pyramid_image_viewer::set_view_origin(UiPoint point, bool repaint) {
    if (element != nullptr)
        element->set_view_origin(point, repaint);
}

void pyramid_image_viewer::set_progress(int percent) {
    if (element != nullptr)
        element->set_progress(percent);
}

UiRect pyramid_image_viewer::rect() {
    return element != nullptr ? element->pane_rect(paneNumber) : UiRect{};
}

void pyramid_image_viewer::refresh(bool dropBitmaps, bool repaint) {
    if (element != nullptr)
        element->refresh(dropBitmaps, repaint);
}

}  // namespace ux
