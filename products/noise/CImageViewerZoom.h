#pragma once
// The zoom group under the noise filter's preview, bound to its viewer: the zoom-out and
// zoom-in buttons step the viewer's zoom, the slider and the percentage drop-down zoom it
// to a percentage (always about the first pane's centre, never waiting for the render), and
// the viewer repaints the group with itself. Without a viewer nothing happens and the zoom
// reads 100. UI thread only.

#include <cstdint>

#include "ui/viewer/CImageViewerZoomBase.h"

namespace dusmere {

class CImageViewer;

class CImageViewerZoomSlider : public CImageViewerZoomSliderBase {
public:
    explicit CImageViewerZoomSlider(CGenericContainer* parent)
        : CImageViewerZoomSliderBase(parent) {}

    void ZoomInStep() override;
    void ZoomOutStep() override;
    float GetZoom() override;
    void SetZoom(int32_t percent) override;
    void NotifyChanged() override;
    bool HasZoomTarget() override { return viewer != nullptr; }
    virtual CImageViewer* GetViewer() { return viewer; }
    virtual void SetViewer(CImageViewer* newViewer) { viewer = newViewer; }

private:
    CImageViewer* viewer = nullptr;
};

class CImageViewerZoomCombo;

// The drop-down's face; it reaches the viewer through its combo.
class CImageViewerZoomDropDownBox : public CImageViewerZoomDropDownBoxBase {
public:
    // The items "Best Fit" (1), "10%" ... "400%".
    CImageViewerZoomDropDownBox();

    void SetZoom(int32_t percent) override;
    int32_t GetZoom() override;
    int32_t GetFitZoom() override;
    void SetCombo(CImageViewerZoomCombo* owner) { combo = owner; }

private:
    CImageViewer* Viewer();
    CImageViewerZoomCombo* combo = nullptr;
};

class CImageViewerZoomCombo : public CFilterDropDown {
public:
    CImageViewerZoomCombo(CGenericContainer* parent, CImageViewerZoomDropDownBox* box);

    virtual CImageViewer* GetViewer() { return viewer; }
    virtual void SetViewer(CImageViewer* newViewer) { viewer = newViewer; }

private:
    CImageViewer* viewer = nullptr;
};

class CImageViewerZoom : public CImageViewerZoomBase {
public:
    // 300 x 40 with its four controls, styled.
    CImageViewerZoom(CGenericContainer* parent, const char16_t* caption);

    // The slider and the drop-down take the viewer; the slider's position follows its zoom.
    void SetViewer(CImageViewer* viewer);

    void RefreshControls() override;
    void CreateControls() override;
    bool HasZoomTarget() override;
    void ZoomIn() override;
    void ZoomOut() override;

    CImageViewerZoomSlider* GetZoomSlider() { return zoomSlider; }
    CImageViewerZoomCombo* GetCombo() { return combo; }

private:
    CImageViewerZoomSlider* zoomSlider = nullptr;
    CImageViewerZoomCombo* combo = nullptr;
};

}  // namespace dusmere
