#pragma once
// The tone-curve display of the film-grain window's Tone tab: the image's histogram, a
// 10 x 10 grid, the identity diagonal, the tone curve the window computes (BuildToneCurve)
// and a marker at the mid point 'kdGp'. The curve is never edited here; a click or drag
// moves the mid point, the box's middle half spanning -100 .. 100.

#include <cstdint>
#include <vector>

#include "ui/controls/CGenericControl.h"

class CFilterSlider;

namespace kelvadi {

class CCurveBox : public CGenericControl {
public:
    static constexpr int32_t kBins = 256;

    CCurveBox(CGenericContainer* parent, const char16_t* caption);
    ~CCurveBox() override;

    const NativeWindowClassInfo* NativeWindowClass() override;
    bool IsMouseTarget() override { return true; }
    // The pointer over the box while no control holds the capture.
    void OnMouseMove(UiPoint point) override;
    // The pointer moving during a drag.
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void Paint(ControlDraw& draw) override;

    // 'kdGp' of the session, 0 without a photo application.
    int32_t GetMidPoint();
    // Sets 'kdGp' at its current level and the default level; nothing without a photo
    // application.
    void SetMidPoint(int32_t v);

    int32_t GetDragMode() const { return dragMode; }
    void SetMidPointSlider(CFilterSlider* slider) { midPointSlider = slider; }
    std::vector<uint32_t>& Histogram() { return histogram; }
    std::vector<int32_t>& Curve() { return curve; }

    // The 11 points the curve is drawn through, in the box's inner area (l, t) - (r, b).
    static void CurvePoints(const std::vector<int32_t>& curve, int32_t left, int32_t top,
                            int32_t right, int32_t bottom, UiPoint (&points)[11]);
    // The histogram area's polygon: W + 2 points for the inner width W = right - left, at
    // most 254; 0 when nothing is drawn.
    static int32_t HistogramPolygon(const std::vector<uint32_t>& histogram, int32_t left,
                                    int32_t top, int32_t right, int32_t bottom,
                                    UiPoint (&points)[kBins]);

private:
    void NotifyWindow();
    int32_t MidPointAt(int32_t x, int32_t margin);

    int32_t dragMode = 0;
    CFilterSlider* midPointSlider = nullptr;
    std::vector<uint32_t> histogram;
    std::vector<int32_t> curve;
};

}  // namespace kelvadi
