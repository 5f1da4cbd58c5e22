#pragma once
// Gives one preview its two images: the unfiltered original (a PyramidImageProvider) and the
// filtered result (a FilterImageProvider fed by the filter window's queue), each registered
// with a viewer controller as a layer of its own, and decides which attached viewer shows
// which. One attached viewer shows the filtered image, and the original while the mouse
// button is held on it (compare on press). With two or more, the first shows the original and
// the others the filtered image. A viewer that should show the filtered image before there is
// one shows the original until the result arrives. The filter's progress is shown in the
// second attached viewer (the first when there is only one).
//
// Rules shared by every operation:
// - UI thread only; the provider callbacks come from the filter queue's timer.
// - The viewer controller, the queue and the attached viewers are not owned. The owner gives
//   the providers their images (SetImages), calls SetFilterValues when the values change and
//   CancelFilter before it discards this controller. Since the viewer controller keeps the
//   providers (and scale-downs read their images), it must stop its scale-downs, or be gone,
//   before this controller is destroyed.
// - Without a viewer controller nothing attaches and the layout does nothing. Without session
//   values the filtered provider is made but never registered: its results are not shown and
//   the viewers keep the original.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CValueList.h"
#include "ui/viewer/FilterImageProvider.h"
#include "ui/viewer/PyramidImageProvider.h"
#include "ui/viewer/UxImageViewer.h"

class CViewerController;
class FilterQueue;

class DMViewerImageProviderController {
public:
    // sessionValues: the session's current parameter values, which the filtered provider
    // starts from (null when there is no application).
    DMViewerImageProviderController(const CValueList* sessionValues, CViewerController* controller,
                                    FilterQueue& queue);
    ~DMViewerImageProviderController();
    DMViewerImageProviderController(const DMViewerImageProviderController&) = delete;
    DMViewerImageProviderController& operator=(const DMViewerImageProviderController&) = delete;

    // Registers the viewer with the viewer controller, puts it into the link, links its
    // events and lays the viewers out again. False for a null viewer, without a viewer
    // controller, or when the viewer is already registered there.
    bool AttachViewer(ux::image_viewer* viewer, int32_t link);
    // Shows each attached viewer its layer and refreshes their links.
    void ApplyLayout();
    // Both providers get the images (the original first). The filtered provider starts no
    // job for them; the next SetFilterValues does, changed values or not.
    void SetImages(qv::filter::xImage* source, qv::filter::xImage* target);
    // The filtered provider's SetParameters: a job when the values changed, or when the
    // images changed since the last job (equal values would otherwise leave the preview
    // empty for good).
    void SetFilterValues(const CValueList& values);
    // Cancels the filtered provider's job in the queue.
    void CancelFilter();

    void SetCompareOnPress(bool value) { compareOnPress = value; }
    bool GetCompareOnPress() const { return compareOnPress; }
    PyramidImageProvider& GetOriginalProvider() { return *original; }
    FilterImageProvider& GetFilteredProvider() { return *filtered; }
    int32_t GetOriginalLayer() const { return originalLayer; }
    // 0 when the filtered provider is not registered.
    int32_t GetFilteredLayer() const { return filteredLayer; }

private:
    // Shows the viewer (an index of the viewer controller) the filtered layer with
    // press-to-compare, or the original while there is no filtered result.
    void SetViewerFiltered(int32_t viewer);
    // Shows the viewer the original; pressing it does nothing.
    void SetViewerOriginal(int32_t viewer);
    // The press handlers: the original while the button is down, the filtered image again
    // when it goes up.
    void ShowOnPress(int32_t viewer, int32_t layer);
    bool IsRegisteredViewer(int32_t viewer) const;
    ux::image_viewer* ProgressViewer() const;
    void OnFilteredChanged();
    void OnFilterProgress(int percent);

    CViewerController* controller;
    std::unique_ptr<PyramidImageProvider> original;
    int32_t originalIndex = 0;
    int32_t originalLayer = 0;
    std::unique_ptr<FilterImageProvider> filtered;
    FilterQueue* queue;
    int32_t filteredIndex = 0;
    int32_t filteredLayer = 0;
    std::vector<ux::image_viewer*> attached;
    bool compareOnPress = true;
    bool imagesChanged = false;  // no job was asked for since SetImages
};
