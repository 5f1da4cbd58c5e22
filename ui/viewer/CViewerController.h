#pragma once
// Couples preview viewers: the viewers of one link zoom and pan together. For each layer (a
// provider's preview image seen through a pyramid of half-size levels) the controller picks
// what a viewer draws at the link's zoom. A zoom at a pyramid level, or above 100 %, is drawn
// from that level at once; any other zoom is first drawn by stretching the next larger level
// while a background job scales that level to the exact size, and the viewers switch to the
// exact image when it is done. The controller never draws: it hands each viewer a pixel image,
// a layout grid and an origin, and answers the viewer's zoom and pan callbacks.
//
// Indices of each kind (viewer, link, provider, layer) start at 1; 0 means none. Every
// operation ignores indices that name nothing. UI thread only; the scale-down tiles run on
// worker threads and report back through the UI loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ui/viewer/CImagePyramidInfo.h"
#include "ui/viewer/UxImageViewer.h"

class xImageProvider;

// A point in viewer coordinates; (NaN, NaN) stands for the viewer's centre.
struct xPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class CViewerController {
public:
    struct Helper {
        class ScaleDownScheduler;
    };

    // A link's zoom in percent (negative: fit mode) and the layout grid's top-left corner
    // relative to each viewer, in display pixels; NaN until first set.
    struct LinkState {
        float zoom = 100.0f;
        float originX;
        float originY;
        LinkState();
    };
    struct ZoomLimits {
        float minimum = 10.0f;
        float maximum = 400.0f;
    };

    CViewerController();
    CViewerController(const CViewerController&) = delete;
    CViewerController& operator=(const CViewerController&) = delete;
    ~CViewerController();

    // Registration; 0 for a null argument.
    int32_t AddProvider(xImageProvider* provider);
    int32_t AddViewer(ux::image_viewer* viewer);
    int32_t NewLink();
    int32_t NewLayer();
    void AddViewerToLink(int32_t link, int32_t viewer);
    void ShowLayer(int32_t viewer, int32_t layer);
    void SetLayerProvider(int32_t layer, int32_t provider);
    // Called with the link after each change of a link's state.
    void AddListener(const std::function<void(int32_t)>& listener);
    // Points the viewer's zoom and pan callbacks at the link that holds the viewer when the
    // event comes (so moving a viewer between links needs no relinking).
    void LinkViewerEvents(int32_t viewer, int32_t link);
    void UnlinkViewerEvents(int32_t viewer);
    // Forgets every viewer; the next AddViewer answers 1 again.
    void RemoveAllViewers();
    // Forgets the provider and its layers: their jobs are cancelled, their pyramids, exact
    // images and grids freed, and no viewer shows them any more. For an owner that replaces
    // its providers, so that the old images' pyramids do not pile up.
    void RemoveProvider(int32_t provider);
    // ScaleTo does nothing until the owner has its viewers, providers and images in place.
    void SetScalingEnabled(bool enabled) { scalingEnabled = enabled; }

    // The stored zoom's magnitude; 0 for a link without state.
    float GetScale(int32_t link) const;
    // The zoom at which the link's first shown layer fits its viewer, within the limits;
    // 100 when there is nothing to fit.
    float GetFitZoom(int32_t link);
    const LinkState* GetLinkState(int32_t link) const;

    // Zoom in percent, kept in the link's limits, with the image point under the anchor
    // staying under it. Without force, a layer whose rounded zoom did not change keeps its
    // images.
    void ScaleTo(int32_t link, float zoom, xPoint anchor, bool force);
    void ZoomBy(int32_t link, xPoint anchor, float factor);
    void ZoomIn(int32_t link, xPoint anchor);
    void ZoomOut(int32_t link, xPoint anchor);
    void ZoomToFit(int32_t link, bool force);
    // Applies the stored state again (fit mode: fits again).
    void RefreshLink(int32_t link, bool force);
    void PanBy(int32_t link, xPoint delta);
    // One wheel notch at 100 % moves 10 pixels.
    void ScrollBy(int32_t link, xPoint delta);
    // Hands the clamped stored origin to the link's viewers without repainting.
    void SyncLinked(int32_t link);
    void SetLinkState(int32_t link, xPoint origin, float zoom);

    // A provider has a new image: its layers' jobs are cancelled, pyramids rebuilt (made
    // anew with rebuild) and their links refreshed. With rebuild the half-size levels are
    // filled when a zoom first shows one of them: a zoom above 50 % of the layer's image
    // shows the image itself, and a preview at such a zoom does not halve each result.
    void ProviderChanged(int32_t provider, bool rebuildPyramid);
    void RefreshProviderLinks(int32_t provider);
    // A four-level pyramid over the layer's pyramid provider's preview image, made anew
    // unless the layer's pyramid is already over that image at its size; false when the
    // layer, its provider or the image is missing. Its half-size levels are not filled.
    bool BuildLayerPyramid(int32_t layer);
    void CancelScaleDowns();

    // The zoom steps from z: the next step up (1600 above the list) or down (10 below).
    static float ZoomInStep(float zoom);
    static float ZoomOutStep(float zoom);

    // Look-ups for the owners of viewers and layers. The index of a registered viewer (0
    // for none), the viewer of an index (null for none) and the link that holds a viewer
    // (0 for none).
    int32_t FindViewer(const ux::image_viewer* viewer) const;
    ux::image_viewer* GetViewer(int32_t viewer) const { return Viewer(viewer); }
    int32_t GetViewerLink(int32_t viewer) const { return LinkOf(viewer); }
    // The layer has a built record with a preview image and a pyramid: it can be shown.
    bool IsLayerShowable(int32_t layer) const;

    // Access for tests and benchmarks.
    Helper::ScaleDownScheduler& Scheduler() { return *scheduler; }

private:
    struct LayerRecord {
        ui::image::CImage* preview = nullptr;  // the provider's image; not owned
        std::unique_ptr<ui::image::CImagePyramid> pyramid;
        int32_t provider = 0;
        std::atomic<bool> built{false};
        // The half-size levels do not hold the preview image's pixels yet.
        bool levelsStale = false;
        // The size and pixel form of the preview image the pyramid was made over.
        int32_t width = 0, height = 0, bitsPerPixel = 0, channels = 0;
    };
    struct LayerRenderState {
        ui::image::CImage* preview = nullptr;         // not owned
        ui::image::CImagePyramid* pyramid = nullptr;  // not owned
        std::unique_ptr<ui::image::CImage> scaled;    // the exact-zoom image the scheduler fills
        std::unique_ptr<ui::image::CImage> layout;    // the grid the viewers use now
        int32_t scaledZoom = 0;
        bool scaledReady = false;
    };

    // Fills the layer's half-size levels when they do not hold its image's pixels yet.
    void FillStaleLevels(int32_t layer);
    ux::image_viewer* Viewer(int32_t viewer) const;
    int32_t LinkOf(int32_t viewer) const;
    // The link's first viewer and its rectangle; null without one.
    ux::image_viewer* FirstViewer(int32_t link, UiRect& rect) const;
    // The first layer the link's viewers show; 0 for none.
    int32_t FirstLinkLayer(int32_t link, int32_t* viewerOut) const;
    // The source image size of the link's first layer; false without one.
    bool SourceSize(int32_t link, float& width, float& height) const;
    // The width of the layer's image over the link's source width: 1 for a full-size image
    // (and when either is unknown), less for a reduced copy.
    float LayerScale(int32_t link, const LayerRenderState& render) const;
    xPoint ClampOrigin(int32_t link, xPoint origin) const;
    xPoint ComputeOrigin(int32_t link, xPoint anchor, float zoom);
    LinkState& StateOf(int32_t link);
    // A view image of image's pixel type laid out at r percent of it: a layout grid, or an
    // image with pixels for the scheduler to fill. Null when the layout fails.
    static std::unique_ptr<ui::image::CImage> MakeScaledImage(const ui::image::CImage& image,
                                                              float r, bool grid);
    void ShowLevelImage(ui::image::CImage* level, float r, const std::set<int32_t>& viewers,
                        int32_t layer, bool makeGrid);
    void ShowScaledImage(int32_t link, int32_t layer, const std::set<int32_t>& viewers,
                         bool repaint);
    void NotifyListeners(int32_t link);

    bool scalingEnabled = false;
    std::map<int32_t, std::set<int32_t>> linkMembers;
    std::map<int32_t, int32_t> shownLayer;
    std::map<int32_t, LinkState> linkStates;
    std::map<int32_t, LayerRenderState> renderStates;
    std::map<int32_t, xImageProvider*> providers;
    std::map<int32_t, LayerRecord> layerRecords;
    std::map<int32_t, ZoomLimits> zoomLimits;
    std::map<int32_t, ux::image_viewer*> viewers;
    std::map<int32_t, std::set<int32_t>> viewerLayers;
    std::unique_ptr<Helper::ScaleDownScheduler> scheduler;
    std::vector<std::function<void(int32_t)>> listeners;
};
