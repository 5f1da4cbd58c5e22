#pragma once
// The windowless horizontal slider of the parameter sliders: a thin framed track with a
// colour fill and a pointed thumb at the holder's value. CSliderBarTouch is the variant of
// the filter windows: a rounded track as high as the thumb and a round thumb with a halo.
// A press beside the thumb jumps the value to the pointer; a press on the thumb drags it,
// keeping the pointer's distance from the thumb's centre. Positions and values map
// linearly in single precision with halves rounded up; a range of one value puts the thumb
// at the track's start.

#include <cstdint>

#include "ui/controls/CValueComponent.h"

class CSliderBar : public CValueComponent {
public:
    // Fill modes: automatic (one gradient from 0, dark ends around zero otherwise), one
    // gradient low to high, low to middle to high.
    static constexpr int32_t kFillAutomatic = 0;
    static constexpr int32_t kFillGradient = 1;
    static constexpr int32_t kFillThreeColors = 2;

    CSliderBar(CGenericControl* owner, CValueHolder* holder) : CValueComponent(owner, holder) {}

    void Paint(ControlDraw& draw) override;
    void OnLButtonUp(UiPoint point) override;
    void OnLButtonDown(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    // Over the track, or within half a thumb beyond either end.
    bool HitTest(UiPoint point) override;

    // A style value kept for the owner; the bar's drawing does not use it.
    virtual int32_t GetStyle() { return style; }
    virtual int32_t& StyleRef() { return style; }
    virtual void SetStyle(int32_t v) { style = v; }
    virtual ~CSliderBar() = default;
    virtual int32_t ValueToPosition();
    virtual int32_t ThumbWidth() { return 8; }
    // Clamped to the holder's range.
    virtual int32_t PositionToValue(int32_t x);

    // Track colours and fill mode, set by the owning slider.
    uint32_t highColor = 0xFFFFFF;
    uint32_t lowColor = 0x404040;
    uint32_t middleColor = 0xFFFFFF;
    int32_t fillMode = kFillAutomatic;

protected:
    // The linear mapping shared by both looks: value v on a track from start over length.
    int32_t MapValue(float start, float length, int32_t v);
    int32_t MapPosition(float start, float length, int32_t x);

private:
    int32_t style = 0;
    int32_t grabOffset = 0;
};

class CSliderBarTouch : public CSliderBar {
public:
    // Fill mode of the theme's own colours without a colour fill.
    static constexpr int32_t kFillTheme = -1;

    CSliderBarTouch(CGenericControl* owner, CValueHolder* holder);

    void Paint(ControlDraw& draw) override;
    int32_t ValueToPosition() override;
    // The thumb size and its halo.
    int32_t ThumbWidth() override { return thumbSize + 4; }
    int32_t PositionToValue(int32_t x) override;

    virtual int32_t GetThumbSize() { return thumbSize; }
    virtual int32_t& ThumbSizeRef() { return thumbSize; }
    virtual void SetThumbSize(int32_t v) { thumbSize = v; }

private:
    int32_t thumbSize = 14;
};
