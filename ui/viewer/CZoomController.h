#pragma once
// The zoom of a preview: what a filter window's zoom commands and shortcuts drive. A product
// hands its window one controller (or none, and the window then ignores zoom commands).
// Points are in the viewer's 96-DPI units and passed by pointer, so the callee may change
// them; a null point zooms about the viewer's centre. UI thread only.

#include <cstdint>

#include "ui/controls/UiGeometry.h"

class CZoomController {
public:
    virtual ~CZoomController();
    virtual void SetZoom(int32_t percent, UiPoint* point) = 0;
    virtual void ZoomIn(UiPoint* point) = 0;
    virtual void ZoomOut(UiPoint* point) = 0;
    virtual int32_t GetZoom() = 0;
    // The percentage at which the whole image fits the viewer.
    virtual int32_t GetFitZoom() = 0;
};
