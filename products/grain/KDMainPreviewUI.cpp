#include "products/grain/KDMainPreviewUI.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app/shell/FilterContextMenus.h"
#include "ui/declarative/UxPyramidViewer.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/FilterQueue.h"

namespace ux {

namespace {

constexpr int32_t kUnfilteredPane = 0;
constexpr int32_t kFilteredPane = 1;

xPoint AnchorOf(const UiPoint* point) {
    if (point == nullptr) {
        constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
        return {kNaN, kNaN};
    }
    return {static_cast<float>(point->x), static_cast<float>(point->y)};
}

}  // namespace

KDMainPreviewUI::KDMainPreviewUI(CLayoutGroupUX* group, CGenericFilterMob* window,
                                 FilterQueue* queue)
    : HeadPanel(group),
      window(window),
      viewerController(std::make_unique<CViewerController>()),
      queue(queue) {
    min_size(kMinimumSize, kMinimumSize);
    link = viewerController->NewLink();
    // A new layout changes the panes' rectangles: the origin is clamped for them again.
    after_apply = [this] { viewerController->RefreshLink(link, false); };
    viewerController->AddListener([this](int32_t changed) {
        if (changed == link)
            FollowZoom();
    });
}

KDMainPreviewUI::~KDMainPreviewUI() {
    // The background scale-downs read the providers' images, which go first.
    viewerController->CancelScaleDowns();
}

void KDMainPreviewUI::Declare() {
    element = new pyramid_viewer;
    element->min_size(kMinimumSize, kMinimumSize);
    add({element});
    min_size(kMinimumSize, kMinimumSize);
    spacing(0);
    margin(0);
    zoomController =
        std::make_unique<multi_viewer_zoom_controller>(element, viewerController.get(), link);
}

KDMainPreviewUI::PaneIndices KDMainPreviewUI::RegisterPane(image_viewer* pane,
                                                           xImageProvider* provider,
                                                           int32_t paneLink) {
    PaneIndices indices;
    indices.viewer = viewerController->AddViewer(pane);
    indices.provider = viewerController->AddProvider(provider);
    indices.layer = viewerController->NewLayer();
    viewerController->AddViewerToLink(paneLink, indices.viewer);
    viewerController->ShowLayer(indices.viewer, indices.layer);
    viewerController->SetLayerProvider(indices.layer, indices.provider);
    return indices;
}

void KDMainPreviewUI::Init(qv::filter::xImage* source, qv::filter::xImage* target) {
    // The providers about to go own the images the running scale-down reads, and their
    // layers' pyramids and exact images would otherwise stay until the panel goes.
    viewerController->CancelScaleDowns();
    viewerController->RemoveAllViewers();
    viewerController->RemoveProvider(unfiltered.provider);
    viewerController->RemoveProvider(filtered.provider);

    unfilteredPane = std::make_unique<pyramid_image_viewer>(element, kUnfilteredPane);
    unfilteredProvider = std::make_unique<PyramidImageProvider>();
    unfiltered = RegisterPane(unfilteredPane.get(), unfilteredProvider.get(), link);
    unfilteredProvider->SetChangedCallback(
        [this] { viewerController->ProviderChanged(unfiltered.provider, true); });

    filteredPane = std::make_unique<pyramid_image_viewer>(element, kFilteredPane);
    filteredProvider = std::make_unique<FilterImageProvider>(queue);
    filtered = RegisterPane(filteredPane.get(), filteredProvider.get(), link);
    filteredProvider->SetChangedCallback([this] {
        filteredPane->set_progress(-1);
        viewerController->ProviderChanged(filtered.provider, true);
        ShowFiltered();
    });
    filteredProvider->SetProgressCallback([this](int percent) {
        filteredPane->set_progress(percent);
        filteredPane->refresh(false, true);
    });

    if (CImageViewerEx* viewer = GetNativeViewer()) {
        // The control keeps the one reference it holds when Init runs again.
        CContextMenuProvider* menu = FindContextMenuProvider(C1259ContextMenuProvider::kName);
        if (menu == nullptr || viewer->GetContextMenuProvider() != menu)
            viewer->SetContextMenuProvider(
                C1259ContextMenuProvider::Instance(C1259ContextMenuProvider::kName));
    }

    // The new images, and no values yet: the zoom changes the refreshes below announce
    // take parts of these images and start no job.
    filterValues = CValueList();
    jobHeld = false;
    previewScale.SetImages(source, target);
    // The final render writes into the working image itself: never a part.
    previewCrop.SetImage(source != target ? source : nullptr);
    // Until the first filtered result, the unfiltered image shows in both panes.
    ShowUnfiltered();
    unfilteredProvider->SetImages(source, target);
    // Before the first zoom is shown the view's size is not known yet: the values wait for
    // it (ShowInitialZoom).
    if (zoomShown) {
        previewScale.SetZoom(viewerController->GetScale(link));
        FollowVisiblePart();
    }
    SetFilterImages();
    ConnectPreviewCallbacks();
}

void KDMainPreviewUI::SetFilterImages() {
    if (previewCrop.IsActive()) {
        filteredProvider->SetImages(previewCrop.GetSource(), previewCrop.GetTarget());
        const kelvadi::PreviewCrop::Rect& part = previewCrop.GetPart();
        filteredProvider->SetPlacement(previewScale.GetSource(), static_cast<int32_t>(part.left),
                                       static_cast<int32_t>(part.top));
        return;
    }
    filteredProvider->SetImages(previewScale.GetSource(), previewScale.GetTarget());
    filteredProvider->SetPlacement(nullptr, 0, 0);
}

bool KDMainPreviewUI::FollowVisiblePart() {
    // Below 100 % the reduced image is rendered whole.
    const CViewerController::LinkState* state = viewerController->GetLinkState(link);
    if (previewScale.GetScale() < 1.0 || filteredPane == nullptr || state == nullptr ||
        !std::isfinite(state->originX) || !std::isfinite(state->originY) ||
        !(std::fabs(state->zoom) > 0.0f))
        return previewCrop.Clear();
    const UiRect pane = filteredPane->rect();
    const double z = std::fabs(state->zoom) / 100.0;
    const auto imageAt = [z](double view, double origin, bool up) {
        const double at = (view - origin) / z;
        return static_cast<int64_t>(up ? std::ceil(at) : std::floor(at));
    };
    const kelvadi::PreviewCrop::Rect visible{imageAt(0, state->originX, false),
                                             imageAt(0, state->originY, false),
                                             imageAt(pane.right - pane.left, state->originX, true),
                                             imageAt(pane.bottom - pane.top, state->originY, true)};
    return previewCrop.Follow(visible);
}

void KDMainPreviewUI::AdjustValues(const CValueList& values, CValueList& adjusted) const {
    if (!previewCrop.IsActive()) {
        previewScale.ScaleValues(values, adjusted);
        return;
    }
    previewCrop.AdjustValues(values, adjusted);
}

bool KDMainPreviewUI::SetFilterValues(const CValueList& values) {
    if (filteredProvider == nullptr)
        return false;
    filterValues.AssignValues(values);
    if (!zoomShown) {
        jobHeld = true;
        return false;
    }
    CValueList adjusted;
    AdjustValues(values, adjusted);
    return filteredProvider->SetParameters(&adjusted);
}

void KDMainPreviewUI::FollowZoom() {
    if (filteredProvider == nullptr || !zoomShown)
        return;
    const bool resized = previewScale.SetZoom(viewerController->GetScale(link));
    // A new size always takes the part anew: the one held was of the images before.
    if (resized)
        previewCrop.Clear();
    if (!FollowVisiblePart() && !resized)
        return;
    // The result on show stays until the new images' is delivered.
    SetFilterImages();
    StartFilter();
}

void KDMainPreviewUI::StartFilter() {
    jobHeld = false;
    // Values given to the provider itself, not through the panel, are taken as they are.
    const CValueList& values =
        filterValues.entries.empty() ? filteredProvider->GetValues() : filterValues;
    if (values.entries.empty())
        return;
    CValueList adjusted;
    AdjustValues(values, adjusted);
    // Equal values after new images still need their job.
    if (!filteredProvider->SetParameters(&adjusted))
        filteredProvider->Update();
}

void KDMainPreviewUI::ConnectPreviewCallbacks() {
    if (element == nullptr)
        return;
    element->zoom_to = [this](float percent, UiPoint* point) {
        viewerController->ScaleTo(link, percent, AnchorOf(point), false);
        NotifyZoomListeners();
    };
    element->zoom_request = [this](float factor, UiPoint* point) {
        viewerController->ZoomBy(link, AnchorOf(point), factor);
        NotifyZoomListeners();
    };
    element->control_click = [this](UiPoint* point) { ZoomIn(point); };
    element->alt_click = [this](UiPoint* point) { ZoomOut(point); };
    element->drag = [this](int dx, int dy) {
        viewerController->PanBy(link, {static_cast<float>(dx), static_cast<float>(dy)});
    };
    element->scroll = [this](int dx, int dy) {
        viewerController->ScrollBy(link, {static_cast<float>(dx), static_cast<float>(dy)});
    };
    element->mouse_down = [this](UiPoint point) { OnMouseDown(point); };
    element->mouse_up = [this](UiPoint) { OnMouseUp(); };
}

void KDMainPreviewUI::OnMouseDown(UiPoint point) {
    CImageViewerEx* viewer = GetNativeViewer();
    // With a modifier the press zooms (the element's click callbacks), and the view stays.
    if (viewer == nullptr || viewer->IsControlDown() || viewer->IsAltDown())
        return;
    if (element->split_mode() != kFullWindow && element->pane_at(point).first != kFilteredPane)
        return;
    ShowUnfiltered();
}

void KDMainPreviewUI::OnMouseUp() {
    if (filteredProvider != nullptr && filteredProvider->IsReady())
        ShowFiltered();
}

void KDMainPreviewUI::ShowUnfiltered() {
    if (element != nullptr)
        element->set_active_pane(kUnfilteredPane);
    viewerController->ShowLayer(filtered.viewer, unfiltered.layer);
    viewerController->RefreshLink(link, true);
}

void KDMainPreviewUI::ShowFiltered() {
    if (element != nullptr)
        element->set_active_pane(kFilteredPane);
    viewerController->ShowLayer(filtered.viewer, filtered.layer);
    viewerController->RefreshLink(link, true);
}

void KDMainPreviewUI::ShowInitialZoom(bool fit) {
    viewerController->SetScalingEnabled(true);
    zoomShown = true;
    if (fit)
        viewerController->ZoomToFit(link, false);
    else
        viewerController->ScaleTo(link, 100.0f, AnchorOf(nullptr), false);
    // Values that came before are rendered now, unless the new zoom's size already did.
    if (jobHeld && filteredProvider != nullptr)
        StartFilter();
    NotifyZoomListeners();
}

CImageViewerEx* KDMainPreviewUI::GetNativeViewer() const {
    return element != nullptr ? element->viewer() : nullptr;
}

void KDMainPreviewUI::CancelFilter() {
    if (filteredProvider != nullptr && queue != nullptr)
        queue->CancelRequest(filteredProvider->GetJobId());
}

int32_t KDMainPreviewUI::AddZoomListener(std::function<void()> listener) {
    const int32_t id = zoomListeners.empty() ? 1 : zoomListeners.rbegin()->first + 1;
    zoomListeners.emplace(id, std::move(listener));
    return id;
}

void KDMainPreviewUI::RemoveZoomListener(int32_t id) {
    zoomListeners.erase(id);
}

void KDMainPreviewUI::NotifyZoomListeners() {
    // A listener may add or remove listeners: each id is looked up again.
    for (auto it = zoomListeners.begin(); it != zoomListeners.end();) {
        const int32_t id = it->first;
        if (it->second)
            it->second();
        it = zoomListeners.upper_bound(id);
    }
}

void KDMainPreviewUI::SetZoom(int32_t percent, UiPoint* point) {
    if (zoomController != nullptr)
        zoomController->SetZoom(percent, point);
    NotifyZoomListeners();
}

void KDMainPreviewUI::ZoomIn(UiPoint* point) {
    if (zoomController != nullptr)
        zoomController->ZoomIn(point);
    NotifyZoomListeners();
}

void KDMainPreviewUI::ZoomOut(UiPoint* point) {
    if (zoomController != nullptr)
        zoomController->ZoomOut(point);
    NotifyZoomListeners();
}

int32_t KDMainPreviewUI::GetZoom() {
    return zoomController != nullptr ? zoomController->GetZoom() : 0;
}

int32_t KDMainPreviewUI::GetFitZoom() {
    return zoomController != nullptr ? zoomController->GetFitZoom() : 0;
}

void KDMainPreviewUI::SetSplitMode(int32_t mode) {
    if (element == nullptr)
        return;
    element->set_split_mode(mode);
    viewerController->SyncLinked(link);
    // The filtered pane shows another part of the image now.
    FollowZoom();
    element->refresh_panes(false, true);
}

int32_t KDMainPreviewUI::GetSplitMode() {
    return element != nullptr ? element->split_mode() : 0;
}

}  // namespace ux
