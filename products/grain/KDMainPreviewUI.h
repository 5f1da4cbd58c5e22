#pragma once
// The large preview of the film-grain filter window, as a ux panel holding one multi-pane
// viewer element. Pane 0 shows the image as loaded and pane 1 the filtered image; both are
// viewers of one link of the panel's viewer controller, so they zoom and pan together. The
// panel makes the two image providers (the unfiltered one, and the filtered one fed by the
// window's filter queue), turns the element's mouse events into zoom, pan and
// before-and-after (a press on the filtered image shows the unfiltered one until release),
// and is the zoom and split-mode controller the window's zoom controls, menus and shortcuts
// drive. Every zoom change made here is announced to the zoom listeners.
//
// Lifecycle: constructed (controller and link), declared (element and zoom controller),
// initialised with the function object's images (Init, again for every new image), then
// ShowInitialZoom. Before Declare the zoom getters answer 0 and the operations do nothing.
// UI thread only; the providers' callbacks come through the filter queue's timer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "foundation/CValueList.h"
#include "products/grain/MultiViewerZoomController.h"
#include "products/grain/PreviewCrop.h"
#include "products/grain/PreviewScale.h"
#include "products/grain/PyramidImageViewer.h"
#include "ui/declarative/UxStrip.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CViewerController.h"
#include "ui/viewer/CZoomController.h"
#include "ui/viewer/FilterImageProvider.h"
#include "ui/viewer/PyramidImageProvider.h"

class CGenericFilterMob;
class CImageViewerEx;
class FilterQueue;
namespace qv::filter {
class xImage;
}

namespace ux {

class pyramid_viewer;

class KDMainPreviewUI : public HeadPanel, public CZoomController, public CSplitModeControllerBase {
public:
    static constexpr float kMinimumSize = 200.0f;

    // The window and the queue are not owned; the queue outlives the panel.
    KDMainPreviewUI(CLayoutGroupUX* group, CGenericFilterMob* window, FilterQueue* queue);
    ~KDMainPreviewUI() override;

    void Declare() override;
    // New panes and providers for the images (the function object's working image and the
    // preview target, or the working image itself for the final run). The unfiltered image
    // shows at once in both panes; the filtered one replaces it in pane 1 when it is there.
    void Init(qv::filter::xImage* source, qv::filter::xImage* target);
    // The element's mouse events: zoom, pan, before and after.
    void ConnectPreviewCallbacks();
    // Turns scaling on and shows the image fitted, or at 100 % without fit; then the zoom
    // listeners.
    void ShowInitialZoom(bool fit);
    // The element's viewer control, or null before it is bound.
    CImageViewerEx* GetNativeViewer() const;
    struct PaneIndices {
        int32_t viewer = 0;
        int32_t provider = 0;
        int32_t layer = 0;
    };
    // Registers the pane and the provider with the controller as a viewer in the link that
    // shows a new layer of the provider.
    PaneIndices RegisterPane(image_viewer* pane, xImageProvider* provider, int32_t paneLink);
    // Hands the filtered provider the values, scaled for the images it filters on; true
    // when that asked for a job (the values differed from the ones sent before). Values
    // that come before ShowInitialZoom wait for it, when the view's size is known.
    bool SetFilterValues(const CValueList& values);
    // Cancels the filtered provider's job; the window calls it while it closes.
    void CancelFilter();
    // Pane 1 shows the unfiltered image (and the single view switches to pane 0).
    void ShowUnfiltered();

    // The zoom listeners are called after every zoom change made through the panel. The
    // answer names the listener for RemoveZoomListener.
    int32_t AddZoomListener(std::function<void()> listener);
    void RemoveZoomListener(int32_t id);

    // CZoomController: the pane link's zoom; the three changes then call the zoom listeners.
    void SetZoom(int32_t percent, UiPoint* point) override;
    void ZoomIn(UiPoint* point) override;
    void ZoomOut(UiPoint* point) override;
    int32_t GetZoom() override;
    int32_t GetFitZoom() override;

    // CSplitModeControllerBase: the element's split mode, the origin clamped for the new
    // panes and the panes repainted.
    void SetSplitMode(int32_t mode) override;
    int32_t GetSplitMode() override;

    // The parts, for the window and for tests; null before Declare or Init.
    pyramid_viewer* GetElement() const { return element; }
    CGenericFilterMob* GetWindow() const { return window; }
    CViewerController& GetViewerController() { return *viewerController; }
    int32_t GetLink() const { return link; }
    PyramidImageProvider* GetUnfilteredProvider() const { return unfilteredProvider.get(); }
    FilterImageProvider* GetFilteredProvider() const { return filteredProvider.get(); }
    const PaneIndices& GetUnfilteredPane() const { return unfiltered; }
    const PaneIndices& GetFilteredPane() const { return filtered; }

private:
    void NotifyZoomListeners();
    // After a change of the link's state: a new zoom may call for a preview of another
    // size, and a zoom or a pan at 100 % and above for another part of the image, rendered
    // with the values sent last.
    void FollowZoom();
    // At 100 % and above, the part of the working image the filtered pane needs; true when
    // the part to render on changed (left or taken anew).
    bool FollowVisiblePart();
    // The filtered provider gets the images to render on: the part with its place, or the
    // (reduced) images whole.
    void SetFilterImages();
    // The values for the images rendered on: scaled for a reduced image, with the whole
    // image's resolution and blur for a part.
    void AdjustValues(const CValueList& values, CValueList& adjusted) const;
    // The values sent last, scaled, for the images the filtered provider has now: a job
    // even when they equal the ones it rendered before.
    void StartFilter();
    // Pane 1 shows the filtered image and the single view pane 1.
    void ShowFiltered();
    void OnMouseDown(UiPoint point);
    void OnMouseUp();

    std::map<int32_t, std::function<void()>> zoomListeners;
    CGenericFilterMob* window;  // not owned
    std::unique_ptr<CViewerController> viewerController;
    FilterQueue* queue;
    pyramid_viewer* element = nullptr;  // one of the panel's children
    std::unique_ptr<pyramid_image_viewer> unfilteredPane;
    std::unique_ptr<pyramid_image_viewer> filteredPane;
    int32_t link = 0;
    PaneIndices unfiltered;
    PaneIndices filtered;
    // What the filtered provider renders on; it outlives the provider, whose last job may
    // still run on its images until the provider cancels it.
    kelvadi::PreviewScale previewScale;
    kelvadi::PreviewCrop previewCrop;
    std::unique_ptr<PyramidImageProvider> unfilteredProvider;
    std::unique_ptr<FilterImageProvider> filteredProvider;
    CValueList filterValues;  // the values sent last, as the window gave them
    bool zoomShown = false;   // ShowInitialZoom has run
    bool jobHeld = false;     // values came before it, no job was asked for
    std::unique_ptr<multi_viewer_zoom_controller> zoomController;
};

}  // namespace ux
