#pragma once
// The zoom group of the film-grain preview bar and its parts: the slider, the zoom-in and
// zoom-out buttons and the zoom list all act through the bar's controls object (which
// converts points and repaints the group after every change). Without the controls object
// nothing is made and the zoom reads 0. UI thread only.

#include <cstdint>

#include "ui/viewer/CImageViewerZoomBase.h"

class CKDViewerGroupControls;

class CKDZoomSlider : public CImageViewerZoomSliderBase {
public:
    CKDZoomSlider(CGenericContainer* parent, CKDViewerGroupControls* controls)
        : CImageViewerZoomSliderBase(parent), controls(controls) {}

    void ZoomInStep() override;
    void ZoomOutStep() override;
    float GetZoom() override;
    void SetZoom(int32_t percent) override;
    void NotifyChanged() override;
    bool HasZoomTarget() override { return controls != nullptr; }

private:
    CKDViewerGroupControls* controls;
};

// The zoom list's face: "Best Fit" and the zoom steps from 10 to 400 %.
class CKDZoomDropDownBox : public CImageViewerZoomDropDownBoxBase {
public:
    explicit CKDZoomDropDownBox(CKDViewerGroupControls* controls);

    void SetZoom(int32_t percent) override;
    int32_t GetZoom() override;
    int32_t GetFitZoom() override;

private:
    CKDViewerGroupControls* controls;
};

// The zoom list: a drop-down with no bound value around its face.
class CKDZoomCombo : public CFilterDropDown {
public:
    CKDZoomCombo(CGenericContainer* parent, CKDZoomDropDownBox* box);
    ~CKDZoomCombo() override;
};

class CKDViewerGroupZoom : public CImageViewerZoomBase {
public:
    CKDViewerGroupZoom(CGenericContainer* parent, const char16_t* caption,
                       CKDViewerGroupControls* controls)
        : CImageViewerZoomBase(parent, caption), controls(controls) {}

    // Repaints the slider, the two buttons and the zoom list.
    void RefreshControls() override;
    // The slider, the two buttons and the zoom list; nothing without the controls object.
    void CreateControls() override;
    bool HasZoomTarget() override { return controls != nullptr; }
    void ZoomIn() override;
    void ZoomOut() override;

private:
    CKDViewerGroupControls* controls;
};
