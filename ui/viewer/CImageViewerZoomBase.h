#pragma once
// The zoom group of a preview window and its parts: a 300 x 40 row with a zoom-out button,
// a zoom slider, a zoom-in button and a drop-down of zoom percentages. The bases hold the
// layout, the mapping between slider positions and zoom percentages (the left half of the
// slider covers 10 % to 100 % linearly, the right half 100 % to 400 %), the slider's mouse
// and wheel handling and the drop-down's "Best Fit" item; a product says what the zoom is
// and how to change it. UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/CValue.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CGenericButton.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CSliderBar.h"
#include "ui/controls/CValueDropDownBox.h"
#include "ui/controls/CValueHolder.h"

class CImageViewerZoomSliderBase : public CGenericButton {
public:
    static constexpr int32_t kMinValue = -100;
    static constexpr int32_t kMaxValue = 100;

    explicit CImageViewerZoomSliderBase(CGenericContainer* parent);
    ~CImageViewerZoomSliderBase() override;

    // The slider position of a zoom percentage, truncated toward zero.
    static int32_t PositionOfZoom(int32_t percent);
    // The zoom percentage of a slider position, truncated toward zero.
    static int32_t ZoomOfPosition(int32_t position);

    // The position follows the zoom (nothing without a zoom target).
    virtual void UpdateFromZoom();
    // The zoom follows the position (nothing without a zoom target).
    virtual void ApplyValue();
    virtual void ZoomInStep() = 0;
    virtual void ZoomOutStep() = 0;
    virtual float GetZoom() = 0;
    virtual void SetZoom(int32_t percent) = 0;
    // Repaints the slider and the controls tied to it.
    virtual void NotifyChanged() = 0;
    virtual bool HasZoomTarget() = 0;

    // The bar, as wide as the slider's preferred width, centred in the slider.
    void SetRect(const UiRect& rect) override;
    void Paint(ControlDraw& draw) override;
    void OnLButtonDown(UiPoint point) override;
    void OnMouseDrag(UiPoint point) override;
    void OnLButtonUp(UiPoint point) override;
    void OnLButtonDblClk(UiPoint point) override;
    void OnMouseWheel(UiPoint point, int32_t notches) override;
    bool OnSetCursor(UiPoint point) override;

    int32_t GetPosition() const { return position.GetValue(position.currentLevel); }
    CSliderBarTouch& Bar() { return *bar; }

private:
    void SetPosition(int32_t v);

    CValue position;
    CValueHolder holder;
    std::unique_ptr<CSliderBarTouch> bar;
    bool dragging = false;
};

// The face of the zoom drop-down. Item values are zoom percentages, but for 1, which stands
// for the zoom at which the image fits.
class CImageViewerZoomDropDownBoxBase : public CValueDropDownBox {
public:
    static constexpr int32_t kFitItem = 1;

    // Bound later with Attach: the owning drop-down takes the box in its construction.
    CImageViewerZoomDropDownBoxBase();
    CImageViewerZoomDropDownBoxBase(CFilterDropDown* owner, CValueHolder* holder);
    void Attach(CFilterDropDown* owner);
    // The zoom list of the preview windows: "Best Fit" (1), "10%", "25%", "50%", "100%",
    // "200%" and "400%".
    void AddZoomItems();

    virtual void SetZoom(int32_t percent) = 0;
    virtual int32_t GetZoom() = 0;
    virtual int32_t GetFitZoom() = 0;

    // The item of the zoom: its own percentage, else 1 when it is the fit zoom, else 0.
    int32_t GetValue() override;
    // 1 zooms to fit.
    void SetValue(int32_t value) override;
    // The actual zoom, "{}%", whichever item is selected.
    void GetItemText(std::u16string& out) override;

private:
    std::u16string text;
};

class CImageViewerZoomBase : public CGenericContainer {
public:
    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 40;
    static constexpr int32_t kButtonSize = 34;
    static constexpr int32_t kZoomInImage = 2206;
    static constexpr int32_t kZoomOutImage = 2207;

    CImageViewerZoomBase(CGenericContainer* parent, const char16_t* caption);
    ~CImageViewerZoomBase() override;

    virtual void RefreshControls() = 0;
    // Makes the four controls (MakeParts) and styles them.
    virtual void CreateControls() = 0;
    virtual void StyleButtons();
    virtual bool HasZoomTarget() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;

    // The zoom buttons' clicks (handled whether or not a zoom target is attached); other
    // actions go to the group's handler, then to the parent.
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    // Keeps its width, centred in the rectangle, and lays the four controls out in it.
    void SetRect(const UiRect& rect) override;
    void Paint(ControlDraw& draw) override;
    void PaintContent(ControlDraw& draw) override;

    CImageViewerZoomSliderBase* GetSlider() { return slider; }
    CPushButton* GetZoomInButton() { return zoomIn; }
    CPushButton* GetZoomOutButton() { return zoomOut; }
    CFilterDropDown* GetDropDown() { return dropDown; }

protected:
    // Adds the product's slider and drop-down face with the two buttons, as children; the
    // drop-down is the product's own when it gives one (made on this group with the box).
    void MakeParts(CImageViewerZoomSliderBase* newSlider, CImageViewerZoomDropDownBoxBase* box,
                   CFilterDropDown* ownDropDown = nullptr);

private:
    CImageViewerZoomSliderBase* slider = nullptr;
    CPushButton* zoomIn = nullptr;
    CPushButton* zoomOut = nullptr;
    CFilterDropDown* dropDown = nullptr;
};
