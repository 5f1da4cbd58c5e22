/*
 * Keeps the viewers of a link at one zoom and origin and hands them the images of the layers they
 * show. Viewer events and zoom calls meet in ScaleTo, which picks a pyramid level, shows it
 * stretched and, where needed, schedules an exact image that ShowScaledImage puts in its place.
 * Zooming and panning both end in SetLinkState, which clamps the origin, moves the viewers and
 * tells the listeners. Viewers, links, layers and providers refer to one another by numbers, with
 * 0 for none. A layer takes part once ProviderChanged has built its pyramid and copied the
 * pointers into its render state.
 */
#include "ui/viewer/CViewerController.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "compute/xImage.h"
#include "ui/viewer/PyramidImageProvider.h"
#include "ui/viewer/ViewerIntegers.h"
#include "ui/viewer/ViewerScaleDownScheduler.h"

namespace {

using ui::image::CImage;

// Must stay ascending: the step functions search for the neighbouring pair that encloses the
// current zoom.
constexpr float kZoomSteps[] = {10, 25, 50, 100, 200, 400, 800, 1600};
constexpr int32_t kPyramidLevels = 4;

// NaN stands for "no point given", as no real coordinate equals it. ComputeOrigin tests for it and
// uses the middle of the viewer instead.
xPoint Centre() {
    return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
}

xPoint ToPoint(const UiPoint* point) {
    if (point == nullptr)
        return Centre();
    return {static_cast<float>(point->x), static_cast<float>(point->y)};
}

// Numbers start at 1 so that 0 can mean none. Gaps are not filled: keys 1 and 4 give 5.
template <class Map>
int32_t NextIndex(const Map& map) {
    return map.empty() ? 1 : std::prev(map.end())->first + 1;
}

// The ratio against 1024 that lays an image out at r percent.
int32_t RatioOf(float r) {
    // Adding 0.5 rounds to the nearest ratio: 25 % gives 256, and 33 % gives 337.92, which becomes
    // 338.
    return TruncateToInt32(r * 1024.0f / 100.0f + 0.5f);
}

}  // namespace

// NaN marks an origin that was never set; ComputeOrigin replaces it with a centred one at the
// first zoom.
CViewerController::LinkState::LinkState()
    : originX(std::numeric_limits<float>::quiet_NaN()),
      originY(std::numeric_limits<float>::quiet_NaN()) {}

CViewerController::CViewerController()
    : scheduler(std::make_unique<Helper::ScaleDownScheduler>()) {}

CViewerController::~CViewerController() {
    listeners.clear();
    // Jobs point into the layers' images and their completions capture this, so they are cancelled
    // while the maps still exist.
    scheduler->CancelAll();
    scheduler.reset();
}

// The map keeps the plain pointer and nothing here deletes it, so the provider has to live until
// RemoveProvider. A null provider gets number 0.
int32_t CViewerController::AddProvider(xImageProvider* provider) {
    if (provider == nullptr)
        return 0;
    const int32_t index = NextIndex(providers);
    providers[index] = provider;
    return index;
}

// As with providers, the viewer stays the caller's and must live until RemoveAllViewers.
int32_t CViewerController::AddViewer(ux::image_viewer* viewer) {
    if (viewer == nullptr)
        return 0;
    const int32_t index = NextIndex(viewers);
    viewers[index] = viewer;
    return index;
}

int32_t CViewerController::NewLink() {
    // Other methods reach zoomLimits by subscript, which can add a key there alone. Taking the
    // larger of the two next numbers avoids reusing one that either map holds.
    const int32_t link = std::max(NextIndex(linkStates), NextIndex(zoomLimits));
    zoomLimits[link] = ZoomLimits{};
    linkStates[link] = LinkState{};
    return link;
}

int32_t CViewerController::NewLayer() {
    const int32_t layer = std::max(NextIndex(layerRecords), NextIndex(renderStates));
    // The bare subscripts create default entries in place, so a layer has its record and its
    // render state from the start.
    layerRecords[layer];
    renderStates[layer];
    return layer;
}

// The viewer must be registered first: for an unknown number the membership is stored but no event
// handlers are set.
void CViewerController::AddViewerToLink(int32_t link, int32_t viewer) {
    if (link <= 0 || viewer <= 0)
        return;
    linkMembers[link].insert(viewer);
    LinkViewerEvents(viewer, link);
}

// Layers given earlier stay in the viewer's set, so ScaleTo keeps them scaled too, but their
// images do not reach this viewer. Nothing is redrawn here; the image arrives with a later
// ScaleTo, forced if the zoom has not changed.
void CViewerController::ShowLayer(int32_t viewer, int32_t layer) {
    if (viewer <= 0 || layer <= 0)
        return;
    viewerLayers[viewer].insert(layer);
    shownLayer[viewer] = layer;
}

// Just the number is stored; ProviderChanged then builds the pyramid from that provider.
void CViewerController::SetLayerProvider(int32_t layer, int32_t provider) {
    const auto found = layerRecords.find(layer);
    if (found != layerRecords.end())
        found->second.provider = provider;
}

void CViewerController::AddListener(const std::function<void(int32_t)>& listener) {
    if (listener)
        listeners.push_back(listener);
}

void CViewerController::LinkViewerEvents(int32_t viewer, int32_t) {
    ux::image_viewer* target = Viewer(viewer);
    if (target == nullptr)
        return;
    // Each handler finds the viewer's link when the event comes.
    auto withLink = [this, viewer](auto action) {
        // Capturing the viewer's number and not the link lets a viewer change links without new
        // handlers. Events of a viewer in no link are dropped.
        return [this, viewer, action](auto... arguments) {
            const int32_t link = LinkOf(viewer);
            if (link != 0)
                action(link, arguments...);
        };
    };
    target->zoom_to = withLink([this](int32_t link, float zoom, UiPoint* point) {
        ScaleTo(link, zoom, ToPoint(point), false);
    });
    // The request is a factor on the current scale, unlike zoom_to, which carries a percentage: 2
    // at 50 % asks for 100 %.
    target->zoom_request = withLink([this](int32_t link, float factor, UiPoint* point) {
        if (linkStates.count(link) != 0)
            ScaleTo(link, factor * GetScale(link), ToPoint(point), false);
    });
    target->control_click =
        withLink([this](int32_t link, UiPoint* point) { ZoomIn(link, ToPoint(point)); });
    target->alt_click =
        withLink([this](int32_t link, UiPoint* point) { ZoomOut(link, ToPoint(point)); });
    target->drag = withLink([this](int32_t link, int dx, int dy) {
        PanBy(link, {static_cast<float>(dx), static_cast<float>(dy)});
    });
    target->scroll = withLink([this](int32_t link, int dx, int dy) {
        ScrollBy(link, {static_cast<float>(dx), static_cast<float>(dy)});
    });
}

void CViewerController::UnlinkViewerEvents(int32_t viewer) {
    ux::image_viewer* target = Viewer(viewer);
    if (target == nullptr)
        return;
    // Handlers that do nothing replace the old ones, so the viewer can still call them while none
    // refers to this controller.
    target->zoom_to = [](float, UiPoint*) {};
    target->zoom_request = [](float, UiPoint*) {};
    target->control_click = [](UiPoint*) {};
    target->alt_click = [](UiPoint*) {};
    target->drag = [](int, int) {};
    target->scroll = [](int, int) {};
}

// UnlinkViewerEvents looks the viewer up by number, so the viewers map is cleared last. Links and
// layers stay and can take new viewers.
void CViewerController::RemoveAllViewers() {
    for (const auto& [index, viewer] : viewers) {
        UnlinkViewerEvents(index);
        viewerLayers.erase(index);
        shownLayer.erase(index);
        for (auto& [link, members] : linkMembers)
            members.erase(index);
    }
    viewers.clear();
}

void CViewerController::RemoveProvider(int32_t provider) {
    if (providers.erase(provider) == 0)
        return;
    for (auto record = layerRecords.begin(); record != layerRecords.end();) {
        if (record->second.provider != provider) {
            ++record;
            continue;
        }
        const int32_t layer = record->first;
        // The job reads a level of the layer's pyramid and writes into its scaled image, so it is
        // cancelled before the render state and the record are erased.
        scheduler->Cancel(layer, false);
        renderStates.erase(layer);
        for (auto& [viewer, layers] : viewerLayers)
            layers.erase(layer);
        for (auto shown = shownLayer.begin(); shown != shownLayer.end();)
            shown = shown->second == layer ? shownLayer.erase(shown) : std::next(shown);
        record = layerRecords.erase(record);
    }
}

// The magnitude is returned because the sign of the stored zoom is a mode: RefreshLink treats a
// negative one as fit to the viewer.
float CViewerController::GetScale(int32_t link) const {
    const auto found = linkStates.find(link);
    return found == linkStates.end() ? 0.0f : std::fabs(found->second.zoom);
}

const CViewerController::LinkState* CViewerController::GetLinkState(int32_t link) const {
    const auto found = linkStates.find(link);
    return found == linkStates.end() ? nullptr : &found->second;
}

// The tighter axis decides: a 1600 x 900 source in a 400 x 300 viewer gives 25 and 33.3, so 25,
// which is then held within the link's limits. Without a layer or a source size the answer is 100.
float CViewerController::GetFitZoom(int32_t link) {
    int32_t viewer = 0;
    UiRect rect;
    float width = 0.0f;
    float height = 0.0f;
    if (FirstLinkLayer(link, &viewer) == 0 || !SourceSize(link, width, height))
        return 100.0f;
    // The lookup cannot be null here, because FirstLinkLayer skips viewers that are not
    // registered.
    rect = Viewer(viewer)->rect();
    const float fit = std::min(static_cast<float>(rect.right - rect.left) * 100.0f / width,
                               static_cast<float>(rect.bottom - rect.top) * 100.0f / height);
    const ZoomLimits& limits = zoomLimits[link];
    return std::clamp(fit, limits.minimum, limits.maximum);
}

// The lower bound is inclusive, so a zoom on a step moves to the next one: 60 gives 100 and 100
// gives 200. At 1600 it stays.
float CViewerController::ZoomInStep(float zoom) {
    for (size_t i = 0; i + 1 < std::size(kZoomSteps); ++i)
        if (kZoomSteps[i] <= zoom && zoom < kZoomSteps[i + 1])
            return kZoomSteps[i + 1];
    return kZoomSteps[std::size(kZoomSteps) - 1];
}

// Here the upper bound is inclusive: 60 gives 50 and 100 also gives 50. At 10 it stays.
float CViewerController::ZoomOutStep(float zoom) {
    for (size_t i = 0; i + 1 < std::size(kZoomSteps); ++i)
        if (kZoomSteps[i] < zoom && zoom <= kZoomSteps[i + 1])
            return kZoomSteps[i];
    return kZoomSteps[0];
}

void CViewerController::ZoomBy(int32_t link, xPoint anchor, float factor) {
    if (linkStates.count(link) != 0)
        ScaleTo(link, factor * GetScale(link), anchor, false);
}

void CViewerController::ZoomIn(int32_t link, xPoint anchor) {
    ScaleTo(link, ZoomInStep(GetScale(link)), anchor, false);
}

void CViewerController::ZoomOut(int32_t link, xPoint anchor) {
    ScaleTo(link, ZoomOutStep(GetScale(link)), anchor, false);
}

void CViewerController::ZoomToFit(int32_t link, bool force) {
    const float fit = GetFitZoom(link);
    if (fit != 0.0f)
        ScaleTo(link, fit, Centre(), force);
}

// At an unchanged zoom the anchor cancels out in ComputeOrigin, so reapplying the state keeps the
// origin apart from clamping.
void CViewerController::RefreshLink(int32_t link, bool force) {
    const LinkState* state = GetLinkState(link);
    if (state == nullptr)
        return;
    if (state->zoom < 0.0f)
        ZoomToFit(link, force);
    else
        ScaleTo(link, state->zoom, {state->originX, state->originY}, force);
}

// The zoom is passed on unchanged, so the images stay and just the clamped origin moves.
void CViewerController::PanBy(int32_t link, xPoint delta) {
    const LinkState* state = GetLinkState(link);
    if (state != nullptr)
        SetLinkState(link, {state->originX + delta.x, state->originY + delta.y}, state->zoom);
}

void CViewerController::ScrollBy(int32_t link, xPoint delta) {
    const LinkState* state = GetLinkState(link);
    if (state == nullptr)
        return;
    // The step grows with the zoom so that one unit covers the same part of the image: 10 pixels
    // at 100 %, 40 at 400 %.
    const float step = state->zoom / 10.0f;
    SetLinkState(link, {state->originX + delta.x * step, state->originY + delta.y * step},
                 state->zoom);
}

// Clamps and hands out the stored origin again. Unlike SetLinkState it leaves the zoom alone, does
// not tell the listeners and passes false to the viewers.
void CViewerController::SyncLinked(int32_t link) {
    const auto state = linkStates.find(link);
    if (state == linkStates.end())
        return;
    const xPoint origin = ClampOrigin(link, {state->second.originX, state->second.originY});
    state->second.originX = origin.x;
    state->second.originY = origin.y;
    for (const int32_t member : linkMembers[link])
        if (ux::image_viewer* viewer = Viewer(member))
            viewer->set_view_origin({TruncateToInt32(origin.x), TruncateToInt32(origin.y)}, false);
}

// ClampOrigin measures the shown layer's layout grid, so a caller that changes the zoom must
// replace the grids first, as ScaleTo does. Listeners are called last and see the final state.
void CViewerController::SetLinkState(int32_t link, xPoint origin, float zoom) {
    const auto state = linkStates.find(link);
    if (state == linkStates.end())
        return;
    state->second.zoom = zoom;
    const xPoint clamped = ClampOrigin(link, origin);
    state->second.originX = clamped.x;
    state->second.originY = clamped.y;
    // An origin never set is NaN; it reaches the viewers as 0, never as an undefined cast.
    const UiPoint shown{TruncateToInt32(clamped.x), TruncateToInt32(clamped.y)};
    for (const int32_t member : linkMembers[link])
        if (ux::image_viewer* viewer = Viewer(member))
            viewer->set_view_origin(shown, true);
    NotifyListeners(link);
}

// Brings the showable layers of the link to the zoom and then moves the origin. Layers whose
// rounded zoom is unchanged are skipped unless force is set, but the origin and the listeners are
// updated even then.
void CViewerController::ScaleTo(int32_t link, float zoom, xPoint anchor, bool force) {
    const auto members = linkMembers.find(link);
    const auto state = linkStates.find(link);
    // A NaN or infinite zoom names no size; it is ignored like any other missing input.
    if (!scalingEnabled || members == linkMembers.end() || members->second.empty() ||
        state == linkStates.end() || !std::isfinite(zoom))
        return;
    const ZoomLimits& limits = zoomLimits[link];
    // The limits apply to the magnitude and the sign is put back: with limits of 10 and 1600, -5
    // becomes -10.
    const float z =
        std::copysign(std::clamp(std::fabs(zoom), limits.minimum, limits.maximum), zoom);

    std::map<int32_t, std::set<int32_t>> work;  // layer -> its viewers in this link
    // Grouping by layer means that a layer shared by several viewers is scaled once.
    for (const int32_t viewer : members->second) {
        for (const int32_t layer : viewerLayers[viewer])
            if (viewer > 0 && layer > 0 && IsLayerShowable(layer))
                work[layer].insert(viewer);
    }

    for (const auto& [layer, layerViewers] : work) {
        LayerRenderState& render = renderStates[layer];
        // A layer whose image is a reduced copy of the link's source is zoomed relative to
        // its own size, so that it covers what the full-size layers cover.
        const float scale = LayerScale(link, render);
        // For a preview 1000 wide of a source 4000 wide the scale is 0.25, so a link zoom of 10 %
        // shows the preview at 40 %.
        const float layerZoom = std::fabs(z) / scale;
        const int32_t l = TruncateToInt32(layerZoom + 0.5f);
        // The previous zoom is rounded in the same way, so a change from 40.2 to 40.4 counts as
        // none.
        const int32_t old = TruncateToInt32(std::fabs(state->second.zoom) / scale + 0.5f);
        if (!force && l == old && render.layout != nullptr)
            continue;
        if (render.pyramid == nullptr)
            continue;
        const ui::image::LevelChoice choice = render.pyramid->SelectLevelForZoom(l);
        if (choice.image == nullptr || choice.level < 0)
            continue;
        // Reduced levels may still hold old pixels, as BuildLayerPyramid merely marks them stale.
        // They are filled here, when one is first needed.
        if (choice.level > 0)
            FillStaleLevels(layer);
        // The zoom relative to the level image (the per-layer work uses the magnitude).
        const float r = static_cast<float>(1 << choice.level) * layerZoom;
        // Level n is 2^n times smaller, so a zoom of 20 on level 2 gives r = 80. A job for the
        // same r may finish; one for another r is cancelled before its target image is replaced
        // below.
        bool pending = false;
        if (const auto* job = scheduler->FindJob(layer)) {
            if (job->zoom != r)
                scheduler->Cancel(layer, false);
            else
                pending = true;
        }
        // At these zooms the level image is what the viewers keep; no exact image is scheduled.
        if (l >= 100 || l == 25 || l == 50) {
            ShowLevelImage(choice.image, r, layerViewers, layer, true);
            continue;
        }
        // The exact image outlives a visit to another zoom: going from 30 to 100 and back to 30
        // finds it ready. Just the layout grid must be remade, since the visit replaced it.
        if (render.scaledZoom == l && render.scaledReady) {
            if (render.layout == nullptr || l != old) {
                if (auto grid = MakeScaledImage(*choice.image, r, true))
                    render.layout = std::move(grid);
            }
            ShowScaledImage(link, layer, layerViewers, false);
            continue;
        }
        // Forced, the viewers get the level even when the layer's grid is still current: a
        // viewer that has just been switched to this layer would otherwise keep showing the
        // other layer's image until the exact one is done.
        ShowLevelImage(choice.image, r, layerViewers, layer,
                       force || render.scaledZoom != l || render.layout == nullptr);
        // The running job will call ShowScaledImage itself when it is done.
        if (pending)
            continue;
        render.scaledReady = false;
        // After a forced refresh the size can be the same while the pixels differ. The image is
        // then kept and filled again, with its tiles marked not ready meanwhile.
        if (render.scaled != nullptr && render.scaledZoom == l) {
            render.scaled->SetTilesReady(false);
        } else {
            render.scaledZoom = l;
            render.scaled = MakeScaledImage(*choice.image, r, false);
        }
        // Without room for the exact image the layer stays at the stretched level.
        if (render.scaled == nullptr)
            continue;
        // The job holds plain pointers to the level and the scaled image, so both must stay until
        // it is done or cancelled. The completion copies the viewer set, because work is gone by
        // then.
        scheduler->Schedule(layer, choice.image, render.scaled.get(), r,
                            [this, link, layer, layerViewers] {
                                ShowScaledImage(link, layer, layerViewers, true);
                            });
    }
    // ComputeOrigin needs the old zoom from the link state, so it is evaluated before SetLinkState
    // stores the new one. It also needs the new grids for clamping.
    SetLinkState(link, ComputeOrigin(link, anchor, z), z);
}

// Makes either a layout grid (grid true) or the image that a job fills with exact pixels (grid
// false), sized by r. Returns null when the tile grid cannot be created.
std::unique_ptr<CImage> CViewerController::MakeScaledImage(const CImage& image, float r,
                                                           bool grid) {
    std::unique_ptr<CImage> made;
    if (image.channels == 4)
        made = std::make_unique<CViewImage<RRGGBBAA8Info>>();
    else
        made = std::make_unique<CViewImage<RRGGBB8Info>>();
    // These replace the 24-bit, 3-channel defaults before tiles are made. A view tile reads
    // channels and format code from its image to find the alpha plane.
    made->bitsPerPixel = image.bitsPerPixel;
    made->channels = image.channels;
    made->formatCode = image.formatCode;
    if (!CImage::CreateScaledTileGrid(*made, image, RatioOf(r), 1024, grid, false))
        return nullptr;
    return made;
}

void CViewerController::ShowLevelImage(CImage* level, float r, const std::set<int32_t>& shown,
                                       int32_t layer, bool makeGrid) {
    const auto render = renderStates.find(layer);
    if (!makeGrid || render == renderStates.end())
        return;
    // The new grid is complete before the old one is released, so a failure leaves the viewers
    // with a valid grid.
    auto grid = MakeScaledImage(*level, r, true);
    if (grid == nullptr)
        return;  // the previous grid stays
    render->second.layout = std::move(grid);
    for (const int32_t index : shown) {
        ux::image_viewer* viewer = Viewer(index);
        const auto showing = shownLayer.find(index);
        // Viewers that show another layer are left alone, although they hold this one in their
        // set.
        if (viewer != nullptr && showing != shownLayer.end() && showing->second == layer)
            viewer->set_images(level, render->second.layout.get());
    }
}

// Called directly for an image that is ready, and by the scheduler on completion. The layer or the
// link may have changed in between, so both are looked up again.
void CViewerController::ShowScaledImage(int32_t link, int32_t layer, const std::set<int32_t>& shown,
                                        bool repaint) {
    const auto render = renderStates.find(layer);
    if (linkStates.count(link) == 0 || render == renderStates.end() ||
        render->second.layout == nullptr || render->second.scaled == nullptr)
        return;
    LayerRenderState& state = render->second;
    // From here on ScaleTo takes its shortcut for this zoom instead of scheduling another job.
    state.scaledReady = true;
    state.scaled->InvalidateTiles();
    state.scaled->SetTilesReady(true);
    for (const int32_t index : shown) {
        ux::image_viewer* viewer = Viewer(index);
        const auto showing = shownLayer.find(index);
        if (viewer == nullptr || showing == shownLayer.end() || showing->second != layer)
            continue;
        viewer->set_images(state.scaled.get(), state.layout.get());
        // A finished job has to ask for the repaint itself; a direct call from ScaleTo is followed
        // by SetLinkState, which moves the viewers.
        if (repaint)
            viewer->refresh(false, true);
    }
}

// Takes over new pixels or a new image from a provider for the layers that use it. With
// rebuildPyramid the pyramid is remade or marked stale and its levels are filled on demand;
// without it the existing levels are filled at once.
void CViewerController::ProviderChanged(int32_t provider, bool rebuildPyramid) {
    for (auto& [layer, record] : layerRecords) {
        if (record.provider != provider)
            continue;
        // The job reads level images that are about to be refilled or freed, so it has to stop
        // first.
        if (scheduler->FindJob(layer) != nullptr)
            scheduler->Cancel(layer, false);
        if (rebuildPyramid) {
            BuildLayerPyramid(layer);
        } else if (record.pyramid != nullptr) {
            record.pyramid->BuildLevels(false, 0);
            record.levelsStale = false;
        }
        // Set even when the pyramid could not be built; IsLayerShowable therefore tests the
        // preview and the pyramid as well.
        record.built.store(true);
        LayerRenderState& render = renderStates[layer];
        render.preview = record.preview;
        render.pyramid = record.pyramid.get();
        // The exact image was made from the old pixels. It is kept as memory but no longer offered
        // as finished.
        render.scaledReady = false;
        std::set<int32_t> links;
        for (const auto& [viewer, layers] : viewerLayers)
            if (layers.count(layer) != 0)
                if (const int32_t link = LinkOf(viewer); link != 0)
                    links.insert(link);
        // A new pyramid took the old level images away: the viewers must be given the new
        // ones even at an unchanged zoom.
        for (const int32_t link : links)
            RefreshLink(link, rebuildPyramid);
    }
}

// Collects the links in a set first, so a link with several viewers of this provider is refreshed
// once. The refresh is not forced: layers at an unchanged rounded zoom keep their images.
void CViewerController::RefreshProviderLinks(int32_t provider) {
    std::set<int32_t> links;
    for (const auto& [viewer, layers] : viewerLayers)
        for (const int32_t layer : layers) {
            const auto record = layerRecords.find(layer);
            if (record != layerRecords.end() && record->second.provider == provider)
                if (const int32_t link = LinkOf(viewer); link != 0)
                    links.insert(link);
        }
    for (const int32_t link : links)
        RefreshLink(link, false);
}

// Returns false and leaves the earlier pyramid in place when the layer or its provider is unknown,
// the provider is not a PyramidImageProvider or it has no image.
bool CViewerController::BuildLayerPyramid(int32_t layer) {
    const auto record = layerRecords.find(layer);
    if (record == layerRecords.end())
        return false;
    const auto provider = providers.find(record->second.provider);
    if (provider == providers.end())
        return false;
    auto* pyramidProvider = dynamic_cast<PyramidImageProvider*>(provider->second);
    CImage* image = pyramidProvider != nullptr ? pyramidProvider->GetImage() : nullptr;
    if (image == nullptr)
        return false;
    LayerRecord& kept = record->second;
    // The same image at the same size keeps its pyramid: the level grids fit it still, and
    // the viewers keep the level images they were given.
    if (kept.pyramid != nullptr && kept.preview == image && kept.width == image->width &&
        kept.height == image->height && kept.bitsPerPixel == image->bitsPerPixel &&
        kept.channels == image->channels && image->pyramid == kept.pyramid.get()) {
        // Size and format match but the pixels may be new, so the levels are marked for refilling.
        kept.levelsStale = true;
        return true;
    }
    auto build = [&](auto pyramid) {
        pyramid->SetOption(false);
        pyramid->CreateLevels(image, kPyramidLevels, false, true, image->formatCode,
                              image->bitsPerPixel, image->channels);
        return pyramid;
    };
    // The render state still points at the old pyramid until ProviderChanged copies the
    // new one; nothing reads it in between.
    if (image->channels == 4)
        record->second.pyramid =
            build(std::make_unique<ui::image::CImagePyramidInfo<RRGGBBAA8Info>>());
    else
        record->second.pyramid =
            build(std::make_unique<ui::image::CImagePyramidInfo<RRGGBB8Info>>());
    record->second.preview = image;
    kept.width = image->width;
    kept.height = image->height;
    kept.bitsPerPixel = image->bitsPerPixel;
    kept.channels = image->channels;
    // The reduced levels are not computed here; a link that stays on level 0 does not pay for
    // them.
    kept.levelsStale = true;
    return true;
}

// Clearing the flag makes this a single fill per change, however many zooms follow.
void CViewerController::FillStaleLevels(int32_t layer) {
    const auto record = layerRecords.find(layer);
    if (record == layerRecords.end() || !record->second.levelsStale ||
        record->second.pyramid == nullptr)
        return;
    record->second.pyramid->BuildLevels(false, 0);
    record->second.levelsStale = false;
}

void CViewerController::CancelScaleDowns() {
    scheduler->CancelAll();
}

ux::image_viewer* CViewerController::Viewer(int32_t viewer) const {
    const auto found = viewers.find(viewer);
    return found == viewers.end() ? nullptr : found->second;
}

// Returns the first link found that holds the viewer, or 0 when it is in none.
int32_t CViewerController::LinkOf(int32_t viewer) const {
    for (const auto& [link, members] : linkMembers)
        if (members.count(viewer) != 0)
            return link;
    return 0;
}

// The first member stands for the whole link, whose viewers share one origin. The rectangle is
// left untouched when null is returned.
ux::image_viewer* CViewerController::FirstViewer(int32_t link, UiRect& rect) const {
    const auto members = linkMembers.find(link);
    if (members == linkMembers.end() || members->second.empty())
        return nullptr;
    ux::image_viewer* viewer = Viewer(*members->second.begin());
    if (viewer != nullptr)
        rect = viewer->rect();
    return viewer;
}

// Picks the lowest layer number among the registered viewers of the link; on a tie the earlier
// viewer is reported. When the result is 0, viewerOut is not written.
int32_t CViewerController::FirstLinkLayer(int32_t link, int32_t* viewerOut) const {
    const auto members = linkMembers.find(link);
    if (members == linkMembers.end())
        return 0;
    int32_t first = 0;
    for (const int32_t viewer : members->second) {
        const auto layers = viewerLayers.find(viewer);
        if (layers == viewerLayers.end() || layers->second.empty() || Viewer(viewer) == nullptr)
            continue;
        const int32_t lowest = *layers->second.begin();
        if (first == 0 || lowest < first) {
            first = lowest;
            *viewerOut = viewer;
        }
    }
    return first;
}

// Measures the provider's source and not the preview, so zoom percentages refer to the full image
// even when a reduced copy is shown. Layer 0 has no record, so a link without layers returns
// false.
bool CViewerController::SourceSize(int32_t link, float& width, float& height) const {
    int32_t viewer = 0;
    const int32_t layer = FirstLinkLayer(link, &viewer);
    const auto record = layerRecords.find(layer);
    if (record == layerRecords.end())
        return false;
    const auto provider = providers.find(record->second.provider);
    if (provider == providers.end() || provider->second == nullptr)
        return false;
    const qv::filter::xImage* source = provider->second->GetSource();
    if (source == nullptr || source->GetWidth() == 0 || source->GetHeight() == 0)
        return false;
    width = static_cast<float>(source->GetWidth());
    height = static_cast<float>(source->GetHeight());
    return true;
}

float CViewerController::LayerScale(int32_t link, const LayerRenderState& render) const {
    float width = 0, height = 0;
    if (render.preview == nullptr || render.preview->width <= 0 || !SourceSize(link, width, height))
        return 1.0f;
    // The lower bound keeps ScaleTo from dividing by a value near zero; the upper one treats a
    // preview wider than the source as full size.
    return std::clamp(static_cast<float>(render.preview->width) / width, 1e-3f, 1.0f);
}

xPoint CViewerController::ClampOrigin(int32_t link, xPoint origin) const {
    UiRect rect;
    const auto members = linkMembers.find(link);
    if (members == linkMembers.end() || members->second.empty() ||
        FirstViewer(link, rect) == nullptr)
        return origin;
    const auto shown = shownLayer.find(*members->second.begin());
    if (shown == shownLayer.end() || shown->second <= 0)
        return origin;
    const auto render = renderStates.find(shown->second);
    if (render == renderStates.end() || render->second.layout == nullptr)
        return origin;
    // With a view of 400 and a grid of 1000 the origin stays between -600 and 0: 50 becomes 0 and
    // -700 becomes -600. A grid of 300 is placed at 50 whatever the value. NaN fails the
    // comparisons and passes through unless the grid is the smaller one.
    auto clampAxis = [](float value, float view, float grid) {
        if (grid < view)
            return (view - grid) * 0.5f;  // a smaller image is centred
        if (value > 0.0f)
            value = 0.0f;
        if (view - value > grid)
            value = view - grid;  // the image covers the viewer
        return value;
    };
    return {clampAxis(origin.x, static_cast<float>(rect.right - rect.left),
                      static_cast<float>(render->second.layout->width)),
            clampAxis(origin.y, static_cast<float>(rect.bottom - rect.top),
                      static_cast<float>(render->second.layout->height))};
}

// Keeps the image point under the anchor in place while the zoom changes. With an origin of -100
// and an anchor at 200, going from 100 % to 200 % gives (-100 - 200) * 2 + 200 = -400.
xPoint CViewerController::ComputeOrigin(int32_t link, xPoint anchor, float zoom) {
    UiRect rect;
    if (FirstViewer(link, rect) == nullptr)
        return anchor;
    const float halfWidth = static_cast<float>(rect.right - rect.left) * 0.5f;
    const float halfHeight = static_cast<float>(rect.bottom - rect.top) * 0.5f;
    const LinkState& state = linkStates[link];
    float ox = state.originX;
    float oy = state.originY;
    const float now = std::fabs(zoom);
    // A stored zoom of 0 (set from outside) would divide by zero: the origin then stays.
    const float old = state.zoom != 0.0f ? std::fabs(state.zoom) : now;
    // An unset origin starts with the source centred at its own size; the scaling below then works
    // from there.
    if (std::isnan(ox) || std::isnan(oy)) {
        ox = oy = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        if (SourceSize(link, width, height)) {
            ox = halfWidth - width * 0.5f;
            oy = halfHeight - height * 0.5f;
        }
    }
    xPoint at{halfWidth, halfHeight};
    // Subtracting the rectangle's corner makes the anchor relative to the viewer, as the origin
    // is.
    if (!std::isnan(anchor.x) && !std::isnan(anchor.y))
        at = {anchor.x - static_cast<float>(rect.left), anchor.y - static_cast<float>(rect.top)};
    return ClampOrigin(link, {(ox - at.x) * now / old + at.x, (oy - at.y) * now / old + at.y});
}

// Listeners run inside the zoom or pan call. One that adds another listener would change the list
// while it is being walked.
void CViewerController::NotifyListeners(int32_t link) {
    for (const auto& listener : listeners)
        listener(link);
}

// The reverse of Viewer: finds the number by pointer, with 0 for null or an unregistered viewer.
int32_t CViewerController::FindViewer(const ux::image_viewer* viewer) const {
    if (viewer == nullptr)
        return 0;
    for (const auto& [index, registered] : viewers)
        if (registered == viewer)
            return index;
    return 0;
}

bool CViewerController::IsLayerShowable(int32_t layer) const {
    const auto record = layerRecords.find(layer);
    return record != layerRecords.end() && record->second.built.load() &&
           record->second.preview != nullptr && record->second.pyramid != nullptr;
}
