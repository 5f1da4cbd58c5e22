/*
 * Decides whether each attached viewer shows the original or the filtered image, and keeps that
 * choice current as results arrive. SetImages hands the image pair to both providers, and
 * SetFilterValues then passes on the values that the filtered one works from. Its changed callback
 * comes back through OnFilteredChanged, which has the viewer controller rebuild the layer and then
 * lays out the viewers again. The order of attachment matters: it decides both the layer a viewer
 * gets and which viewer shows progress.
 */
#include "ui/viewer/DMViewerImageProviderController.h"

#include <set>
#include <tuple>

#include "ui/viewer/CViewerController.h"
#include "ui/viewer/FilterQueue.h"

namespace {

// A provider with its own layer in the viewer controller: (provider index, layer).
std::pair<int32_t, int32_t> Register(CViewerController& controller, xImageProvider* provider) {
    const int32_t index = controller.AddProvider(provider);
    const int32_t layer = controller.NewLayer();
    controller.SetLayerProvider(layer, index);
    return {index, layer};
}

}  // namespace

DMViewerImageProviderController::DMViewerImageProviderController(const CValueList* sessionValues,
                                                                 CViewerController* controller,
                                                                 FilterQueue& queue)
    : controller(controller),
      original(std::make_unique<PyramidImageProvider>()),
      filtered(std::make_unique<FilterImageProvider>(&queue)),
      queue(&queue) {
    if (controller != nullptr) {
        std::tie(originalIndex, originalLayer) = Register(*controller, original.get());
        // Capturing only this makes the callback read the member; the constructor's parameter of
        // the same name is gone by the time it runs.
        original->SetChangedCallback([this] {
            this->controller->ProviderChanged(originalIndex, true);
            this->controller->RefreshProviderLinks(originalIndex);
        });
    }
    // Without session values the filtered provider gets no layer and no callbacks, so viewers stay
    // on the original.
    if (sessionValues == nullptr)
        return;
    filtered->SetParameters(sessionValues);
    if (controller != nullptr)
        std::tie(filteredIndex, filteredLayer) = Register(*controller, filtered.get());
    filtered->SetChangedCallback([this] { OnFilteredChanged(); });
    filtered->SetProgressCallback([this](int percent) { OnFilterProgress(percent); });
}

DMViewerImageProviderController::~DMViewerImageProviderController() {
    // Emptied first, so that ProgressViewer answers null and ApplyLayout returns at once if a
    // callback still comes while the providers go.
    attached.clear();
    filtered.reset();
    original.reset();
}

// False without a viewer or controller, or when the viewer is already registered. Each success
// lays out all viewers again, because a second viewer turns the first from filtered to original.
bool DMViewerImageProviderController::AttachViewer(ux::image_viewer* viewer, int32_t link) {
    if (viewer == nullptr || controller == nullptr || controller->FindViewer(viewer) != 0)
        return false;
    const int32_t index = controller->AddViewer(viewer);
    controller->AddViewerToLink(link, index);
    controller->LinkViewerEvents(index, link);
    attached.push_back(viewer);
    ApplyLayout();
    return true;
}

void DMViewerImageProviderController::ApplyLayout() {
    if (attached.empty() || controller == nullptr)
        return;
    const int32_t first = controller->FindViewer(attached.front());
    // A set, so viewers sharing a link cause one refresh: with three viewers on link 1, the first
    // shows the original, the other two the filtered layer, and link 1 is refreshed once.
    std::set<int32_t> links{controller->GetViewerLink(first)};
    if (attached.size() == 1) {
        SetViewerFiltered(first);
    } else {
        SetViewerOriginal(first);
        for (size_t i = 1; i < attached.size(); ++i) {
            const int32_t index = controller->FindViewer(attached[i]);
            if (index <= 0)
                continue;
            SetViewerFiltered(index);
            links.insert(controller->GetViewerLink(index));
        }
    }
    // Forced because a layer may have been swapped at an unchanged zoom, where an unforced refresh
    // would keep the old images.
    for (const int32_t link : links)
        if (link > 0)
            controller->RefreshLink(link, true);
}

void DMViewerImageProviderController::SetImages(qv::filter::xImage* source,
                                                qv::filter::xImage* target) {
    original->SetImages(source, target);
    filtered->SetImages(source, target);
    imagesChanged = true;
}

void DMViewerImageProviderController::SetFilterValues(const CValueList& values) {
    // When SetParameters answers false, new images still need an explicit Update. The flag is
    // cleared either way, so one SetImages leads to at most one such call.
    if (!filtered->SetParameters(&values) && imagesChanged)
        filtered->Update();
    imagesChanged = false;
}

void DMViewerImageProviderController::CancelFilter() {
    queue->CancelRequest(filtered->GetJobId());
}

bool DMViewerImageProviderController::IsRegisteredViewer(int32_t viewer) const {
    return controller != nullptr && viewer > 0 && controller->GetViewer(viewer) != nullptr;
}

void DMViewerImageProviderController::SetViewerFiltered(int32_t viewer) {
    if (!IsRegisteredViewer(viewer))
        return;
    if (filteredLayer == 0 || !controller->IsLayerShowable(filteredLayer)) {
        // Set again by the layout once the filtered result arrives.
        SetViewerOriginal(viewer);
        return;
    }
    controller->ShowLayer(viewer, filteredLayer);
    ux::image_viewer* target = controller->GetViewer(viewer);
    target->mouse_down = [this, viewer](UiPoint) { ShowOnPress(viewer, originalLayer); };
    target->mouse_up = [this, viewer](UiPoint) { ShowOnPress(viewer, filteredLayer); };
}

void DMViewerImageProviderController::SetViewerOriginal(int32_t viewer) {
    if (!IsRegisteredViewer(viewer))
        return;
    controller->ShowLayer(viewer, originalLayer);
    ux::image_viewer* target = controller->GetViewer(viewer);
    // Empty handlers replace those SetViewerFiltered may have left, which would otherwise still
    // switch layers on a press.
    target->mouse_down = [](UiPoint) {};
    target->mouse_up = [](UiPoint) {};
}

void DMViewerImageProviderController::ShowOnPress(int32_t viewer, int32_t layer) {
    if (!compareOnPress)
        return;
    controller->ShowLayer(viewer, layer);
    if (const int32_t link = controller->GetViewerLink(viewer); link != 0)
        controller->RefreshLink(link, true);
}

ux::image_viewer* DMViewerImageProviderController::ProgressViewer() const {
    if (attached.empty())
        return nullptr;
    // With two or more viewers the first shows the original, so progress goes to the second.
    return attached.size() >= 2 ? attached[1] : attached[0];
}

void DMViewerImageProviderController::OnFilteredChanged() {
    if (ux::image_viewer* viewer = ProgressViewer())
        viewer->set_progress(-1);
    if (controller == nullptr)
        return;
    // Must precede ApplyLayout: the layer has to be built before IsLayerShowable lets
    // SetViewerFiltered use it instead of falling back to the original.
    controller->ProviderChanged(filteredIndex, true);
    ApplyLayout();
    controller->RefreshProviderLinks(originalIndex);
}

void DMViewerImageProviderController::OnFilterProgress(int percent) {
    if (ux::image_viewer* viewer = ProgressViewer()) {
        viewer->set_progress(percent);
        viewer->refresh(false, true);
    }
}
