/*
 * Puts an element in front of a native viewer control that may be absent or swapped at any time.
 * Each operation looks the control up again and, when it is missing, does nothing or answers from
 * stored values or defaults. Input runs the other way: init_native_control installs lambdas on the
 * control, and these call OnButtonDown, OnWheel or the element's callbacks. The lambdas share
 * lastPoint, the reference from which drag distances are measured.
 */
#include "ui/declarative/UxPyramidViewer.h"

#include "ui/controls/CControlApplication.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/viewer/CImageViewerEx.h"

namespace ux {

// The cast runs on every call and nothing is cached, so a replaced control is noticed at once. A
// control of another type gives null, just like no control.
CImageViewerEx* pyramid_viewer::viewer() const {
    return dynamic_cast<CImageViewerEx*>(control());
}

// The stored activePane answers only while no viewer is bound; a bound viewer's own state takes
// precedence over it.
int32_t pyramid_viewer::active_pane() {
    if (CImageViewerEx* v = viewer())
        return v->GetPaneCount() < 2 ? 0 : v->GetActivePane();
    return activePane;
}

int32_t pyramid_viewer::split_mode() {
    if (CImageViewerEx* v = viewer())
        return v->GetSplitMode();
    return splitMode;
}

// The value is stored even when a viewer takes it too, so the getter still has an answer once the
// control is gone.
void pyramid_viewer::set_active_pane(int32_t n) {
    activePane = n;
    if (CImageViewerEx* v = viewer())
        v->SetActivePane(n);
}

void pyramid_viewer::set_split_mode(int32_t m) {
    if (CImageViewerEx* v = viewer())
        v->SetSplitMode(m);
    splitMode = m;
}

UiRect pyramid_viewer::pane_rect(int32_t n) {
    CImageViewerEx* v = viewer();
    return v != nullptr ? v->PaneRect(n) : UiRect{};
}

// Without a viewer the answer is pane 0 at (0, 0), which a caller cannot tell from a real hit
// there.
std::pair<int32_t, UiPoint> pyramid_viewer::pane_at(UiPoint point) {
    CImageViewerEx* v = viewer();
    return v != nullptr ? v->PaneAt(point) : std::pair<int32_t, UiPoint>{0, {0, 0}};
}

void pyramid_viewer::set_pane_images(int32_t n, ::ui::image::CImage* pixels,
                                     ::ui::image::CImage* layout) {
    if (CImageViewerEx* v = viewer())
        v->SetPaneImages(n, pixels, layout);
}

void pyramid_viewer::refresh_panes(bool dropBitmaps, bool repaint) {
    if (CImageViewerEx* v = viewer())
        v->RefreshPanes(dropBitmaps, repaint);
}

void pyramid_viewer::set_images(::ui::image::CImage* pixels, ::ui::image::CImage* layout) {
    set_pane_images(0, pixels, layout);
}

void pyramid_viewer::set_view_origin(UiPoint point, bool repaint) {
    if (CImageViewerEx* v = viewer())
        v->SetViewOrigin(point, repaint);
}

void pyramid_viewer::set_progress(int percent) {
    if (CImageViewerEx* v = viewer())
        v->SetProgress(percent);
}

// A result points into the caller's storage, so it is valid only as long as that variable lives.
UiPoint* pyramid_viewer::PanePoint(UiPoint point, UiPoint& storage) {
    CImageViewerEx* v = viewer();
    if (v == nullptr)
        return nullptr;
    const auto [pane, inPane] = v->PaneAt(point);
    const UiRect r = v->PaneRect(pane);
    // PaneAt's answer counts only if the point also lies in that pane's rectangle. All four edges
    // are inclusive: with left 0 and right 100, x = 100 is inside and x = 101 gives null.
    if (v->GetPaneCount() == 0 || point.x < r.left || point.x > r.right || point.y < r.top ||
        point.y > r.bottom)
        return nullptr;
    storage = inPane;
    return &storage;
}

void pyramid_viewer::OnButtonDown(UiPoint point) {
    CImageViewerEx* v = viewer();
    if (mouse_down)
        mouse_down(point);
    UiPoint storage;
    // Control is tested before Alt, so holding both counts as a control click. The click callbacks
    // get null for a point outside the panes. Only a press without either key sets the drag
    // reference here.
    if (v->IsControlDown()) {
        if (control_click)
            control_click(PanePoint(point, storage));
    } else if (v->IsAltDown()) {
        if (alt_click)
            alt_click(PanePoint(point, storage));
    } else {
        lastPoint = point;
    }
    // The element's callbacks may have replaced the control.
    if (CImageViewerEx* still = viewer())
        still->Redraw(true, false);
}

void pyramid_viewer::OnWheel(UiPoint point, int steps, bool zoomWithAlt) {
    CImageViewerEx* v = viewer();
    // With Alt held the event ends in this branch even if no zoom callback is set, so it never
    // falls through to scrolling.
    if (zoomWithAlt && v->IsAltDown()) {
        if (steps == 0 || !zoom_request)
            return;
        UiPoint storage;
        // Only the sign of steps matters: 3 steps and 1 step both send 1.2. The two factors are
        // reciprocal, so one step in and one out give 1.2 * 0.8333333, about 1.
        zoom_request(steps > 0 ? kZoomInStep : kZoomOutStep, PanePoint(point, storage));
        return;
    }
    if (!scroll)
        return;
    // Control moves the steps from the second scroll argument to the first.
    if (v->IsControlDown())
        scroll(steps, 0);
    else
        scroll(0, steps);
}

void pyramid_viewer::init_native_control() {
    CImageViewerEx* v = viewer();
    if (v == nullptr)
        return;
    if (CControlApplication* application = v->GetApplication())
        v->SetTileDrawer(application->GetImageDataProvider());
    // Every function first makes sure the control is still this element's viewer.
    v->onLButtonDown = [this](CDPoint* p) {
        if (viewer() != nullptr)
            OnButtonDown(*p);
    };
    v->onLButtonUp = [this](CDPoint* p) {
        if (viewer() == nullptr)
            return;
        if (mouse_up)
            mouse_up(*p);
        lastPoint = *p;
    };
    v->onMouseDrag = [this](CDPoint* p) {
        if (viewer() == nullptr || !drag)
            return;
        // Distances are relative to the previous event because lastPoint moves along: from (10,
        // 10) to (14, 9) sends (4, -1), and a further move to (15, 9) sends (1, 0).
        drag(p->x - lastPoint.x, p->y - lastPoint.y);
        lastPoint = *p;
    };
    v->onWheel = [this](CDPoint* p, int steps) {
        if (viewer() != nullptr)
            OnWheel(*p, steps, true);
    };
    // Passing false turns the Alt zoom off for this wheel, so with Alt held it still scrolls.
    v->onSecondWheel = [this](CDPoint* p, int steps) {
        if (viewer() != nullptr)
            OnWheel(*p, steps, false);
    };
    v->onRButtonDown = [this](CDPoint* p) {
        // The qualified name skips virtual dispatch and runs the CGenericButton handler itself.
        if (CImageViewerEx* now = viewer())
            now->CGenericButton::OnRButtonDown(*p);
    };
    // Keys change what the cursor shows; they are never consumed.
    auto keyCursor = [this](int) {
        if (CImageViewerEx* now = viewer(); now != nullptr && now->IsHot())
            now->OnSetCursor({});
        return false;
    };
    v->onKeyDown = keyCursor;
    v->onKeyUp = keyCursor;
    v->onSetCursor = [this](CDPoint*) {
        CImageViewerEx* now = viewer();
        if (now == nullptr)
            return false;
        // The order sets the priority: a captured mouse shows the drag cursor even while Control
        // or Alt is held, and Control wins over Alt.
        const int32_t cursor = now->IsCaptured()      ? kDragCursor
                               : now->IsControlDown() ? kControlCursor
                               : now->IsAltDown()     ? kAltCursor
                                                      : kPlainCursor;
        now->SetResourceCursor(cursor);
        return true;
    };
    v->isMenuItemEnabled = [this](int id) {
        CImageViewerEx* now = viewer();
        CGenericDialog* dialog = now != nullptr ? now->GetDialog() : nullptr;
        // Without a viewer or a dialog the item reports 0, that is, disabled.
        return dialog != nullptr && dialog->IsMenuCommandEnabled(id) ? 1 : 0;
    };
    v->isMenuItemChecked = [this](int id) {
        CImageViewerEx* now = viewer();
        CGenericDialog* dialog = now != nullptr ? now->GetDialog() : nullptr;
        return dialog != nullptr && dialog->IsMenuCommandChecked(id) ? 1 : 0;
    };
}

}  // namespace ux
