/*
 * Joins a slider, two buttons and a drop-down into one zoom control over virtual zoom functions
 * that derived classes supply. Mouse and wheel input usually moves the slider position first, and
 * ApplyValue then turns it into a percentage. Painting goes the other way: UpdateFromZoom reads
 * the zoom back, so the zoom itself stays the authority and the position is a copy of it.
 * MakeParts has to run before the group can lay out or paint its children, because the layout and
 * styling code returns early while one of the four is null.
 */
#include "ui/viewer/CImageViewerZoomBase.h"

#include <algorithm>

#include "foundation/TextHelpers.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/KeyState.h"

namespace {

constexpr int32_t kSliderHeight = 26;
constexpr int32_t kButtonGap = 3;
constexpr int32_t kDropDownGap = 5;
constexpr int32_t kFullZoom = 100;

int32_t Sign(int32_t v) {
    return (v > 0) - (v < 0);
}

}  // namespace

// The order of the members matters: the holder points at the position and the bar at the holder,
// so they are built in that order and destroyed in reverse.
CImageViewerZoomSliderBase::CImageViewerZoomSliderBase(CGenericContainer* parent)
    : CGenericButton(parent, nullptr),
      position(0, kMinValue, kMaxValue, 0, 1, 100),
      holder(&position, 0),
      bar(std::make_unique<CSliderBarTouch>(this, &holder)) {
    position.SetValue(0);
    SetHeight(kSliderHeight);
}

CImageViewerZoomSliderBase::~CImageViewerZoomSliderBase() = default;

// Multiplying before dividing keeps the precision: 25 % gives -7500 / 90 = -83 and 400 % gives
// 30000 / 300 = 100.
int32_t CImageViewerZoomSliderBase::PositionOfZoom(int32_t percent) {
    if (percent < kFullZoom)
        return (percent - kFullZoom) * 100 / 90;
    return (percent - kFullZoom) * 100 / 300;
}

// The two mappings are not exact inverses because both truncate. Position -83 gives 100 - 74 = 26
// %, although 25 % led to -83.
int32_t CImageViewerZoomSliderBase::ZoomOfPosition(int32_t v) {
    if (v < 0)
        return kFullZoom + v * 90 / 100;
    return kFullZoom + v * 300 / 100;
}

// A zoom beyond the slider's range parks it at an end: 800 % maps to 233 and is held at 100.
void CImageViewerZoomSliderBase::SetPosition(int32_t v) {
    position.SetValue(std::clamp(v, kMinValue, kMaxValue));
}

void CImageViewerZoomSliderBase::UpdateFromZoom() {
    if (!HasZoomTarget())
        return;
    // A zoom percentage has no fraction worth a slider unit: it is truncated first.
    SetPosition(PositionOfZoom(static_cast<int32_t>(GetZoom())));
}

void CImageViewerZoomSliderBase::ApplyValue() {
    if (!HasZoomTarget())
        return;
    SetZoom(ZoomOfPosition(GetPosition()));
}

void CImageViewerZoomSliderBase::SetRect(const UiRect& r) {
    CGenericButton::SetRect(r);
    // The bar's rectangle is relative to the slider, hence the left edge counted from 0. With 125
    // available and a preferred width of 115 the bar runs from 5 to 120.
    const int32_t preferred = GetWidth();
    const int32_t left = (r.Width() - preferred) / 2;
    bar->SetRect({left, 0, left + preferred, r.Height()});
}

void CImageViewerZoomSliderBase::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t background = 0;
    draw.FillRect(r, *GetBackgroundColor(background, draw));
    // The zoom may have been changed by the buttons or the drop-down, so the position is refreshed
    // before the bar draws it. This does not call SetZoom, so painting leaves the zoom alone.
    UpdateFromZoom();
    bar->Paint(draw);
    draw.EndDraw();
}

void CImageViewerZoomSliderBase::OnLButtonDown(UiPoint point) {
    if (!bar->HitTest(point))
        return;
    Capture();
    // The bar works on the position through the holder, so it has to handle the point before
    // ApplyValue reads the position.
    bar->OnLButtonDown(point);
    dragging = true;
    ApplyValue();
    NotifyChanged();
}

void CImageViewerZoomSliderBase::OnMouseDrag(UiPoint point) {
    if (!dragging)
        return;
    bar->OnMouseDrag(point);
    ApplyValue();
    NotifyChanged();
}

// A release counts when a drag is under way, even outside the bar, or when it lands on the bar.
void CImageViewerZoomSliderBase::OnLButtonUp(UiPoint point) {
    if (!dragging && !bar->HitTest(point))
        return;
    dragging = false;
    if (IsCaptured())
        ReleaseMouse();
    bar->OnLButtonUp(point);
    ApplyValue();
    NotifyChanged();
}

// Position 0 is 100 %, so a double click returns to full size.
void CImageViewerZoomSliderBase::OnLButtonDblClk(UiPoint) {
    position.SetValue(0);
    ApplyValue();
    NotifyChanged();
}

// With Shift the step functions change the zoom and the slider follows; without it the slider
// moves and the zoom follows. The plain step is 2 units however many notches arrive: from 100 %,
// one event up gives 106 % and one down gives 99 %.
void CImageViewerZoomSliderBase::OnMouseWheel(UiPoint, int32_t notches) {
    if (IsShiftKeyDown()) {
        if (notches > 0)
            ZoomInStep();
        else if (notches < 0)
            ZoomOutStep();
        UpdateFromZoom();
    } else {
        SetPosition(GetPosition() + 2 * Sign(notches));
        ApplyValue();
    }
    NotifyChanged();
}

bool CImageViewerZoomSliderBase::OnSetCursor(UiPoint) {
    SetArrowCursor();
    return false;
}

CImageViewerZoomDropDownBoxBase::CImageViewerZoomDropDownBoxBase()
    : CValueDropDownBox(nullptr, nullptr) {}

CImageViewerZoomDropDownBoxBase::CImageViewerZoomDropDownBoxBase(CFilterDropDown* owner,
                                                                 CValueHolder* holder)
    : CValueDropDownBox(owner, holder) {}

// The drop-down serves as both owner and value holder of the box.
void CImageViewerZoomDropDownBoxBase::Attach(CFilterDropDown* dropDown) {
    owner = dropDown;
    holder = dropDown;
}

void CImageViewerZoomDropDownBoxBase::AddZoomItems() {
    struct ZoomItem {
        const char16_t* text;
        int32_t value;
    };
    static constexpr ZoomItem kZoomItems[] = {
        {u"Best Fit", kFitItem}, {u"10%", 10},   {u"25%", 25},   {u"50%", 50},
        {u"100%", 100},          {u"200%", 200}, {u"400%", 400},
    };
    for (const ZoomItem& item : kZoomItems)
        AddItem(item.text, item.value, true);
}

// A listed percentage wins over the fit item: a fit zoom of 100 returns 100, while a fit zoom of
// 37 returns 1.
int32_t CImageViewerZoomDropDownBoxBase::GetValue() {
    const int32_t zoom = GetZoom();
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (GetItemValue(i) == zoom)
            return zoom;
    }
    return zoom == GetFitZoom() ? kFitItem : 0;
}

// Best Fit is resolved here, so SetZoom receives a percentage and not the marker.
void CImageViewerZoomDropDownBoxBase::SetValue(int32_t value) {
    SetZoom(value == kFitItem ? GetFitZoom() : value);
}

void CImageViewerZoomDropDownBoxBase::GetItemText(std::u16string& out) {
    text = AnsiToWide(std::to_string(GetZoom()) + "%");
    out = text;
}

CImageViewerZoomBase::CImageViewerZoomBase(CGenericContainer* parent, const char16_t* caption)
    : CGenericContainer(parent, caption) {
    SetWidth(kWidth);
    SetHeight(kHeight);
}

CImageViewerZoomBase::~CImageViewerZoomBase() = default;

void CImageViewerZoomBase::MakeParts(CImageViewerZoomSliderBase* newSlider,
                                     CImageViewerZoomDropDownBoxBase* box,
                                     CFilterDropDown* ownDropDown) {
    slider = static_cast<CImageViewerZoomSliderBase*>(AddChildOrDelete(newSlider));
    zoomIn = static_cast<CPushButton*>(AddChildOrDelete(new CPushButton(this, nullptr)));
    zoomOut = static_cast<CPushButton*>(AddChildOrDelete(new CPushButton(this, nullptr)));
    auto* made = ownDropDown != nullptr
                     ? ownDropDown
                     : new CFilterDropDown(this, nullptr, static_cast<CValue*>(nullptr), box);
    // The box exists before its drop-down, so the link back is made here.
    box->Attach(made);
    // No caption: the box takes the drop-down's whole width.
    made->SetLabelWidth(0);
    dropDown = static_cast<CFilterDropDown*>(AddChildOrDelete(made));
    StyleButtons();
}

void CImageViewerZoomBase::StyleButtons() {
    if (slider == nullptr || zoomIn == nullptr || zoomOut == nullptr || dropDown == nullptr)
        return;
    zoomIn->SetImage(kZoomInImage);
    zoomOut->SetImage(kZoomOutImage);
    for (CPushButton* button : {zoomIn, zoomOut}) {
        // HandleAction recognises the buttons by their pointers, so they need no command of their
        // own.
        button->SetCommandId(-1);
        button->SetCaptionColor(0xFFFFFF);
        button->SetWidth(kButtonSize);
        button->SetHeight(kButtonSize);
    }
    dropDown->SetHeight(zoomIn->GetHeight());
    dropDown->SetWidth(3 * zoomIn->GetWidth());
    // With a group width of 300 and buttons of 34 this is 300 - 5 * 37 = 115.
    slider->SetWidth(GetWidth() - 5 * (zoomIn->GetWidth() + kButtonGap));
}

bool CImageViewerZoomBase::HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) {
    // The null test matters before MakeParts: a null sender would otherwise equal the null button
    // pointers.
    if (sender != nullptr && (sender == zoomIn || sender == zoomOut)) {
        if (HasZoomTarget()) {
            if (sender == zoomIn)
                ZoomIn();
            else
                ZoomOut();
            RefreshControls();
        }
        return true;
    }
    return CGenericContainer::HandleAction(sender, arg, commandId);
}

// Works inwards from both ends and gives the slider the rest. In a rectangle from 0 to 400 the
// group takes 50 to 350, the drop-down 248 to 350, zoom-in 209 to 243, zoom-out 50 to 84 and the
// slider 84 to 209.
void CImageViewerZoomBase::SetRect(const UiRect& r) {
    const int32_t width = GetWidth();
    const int32_t left = r.left + (r.Width() - width) / 2;
    const UiRect own = {left, r.top, left + width, r.bottom};
    CGenericContainer::SetRect(own);
    if (slider == nullptr || zoomIn == nullptr || zoomOut == nullptr || dropDown == nullptr)
        return;
    auto centred = [&](CGenericControl* c, int32_t x) {
        const int32_t top = own.top + (own.Height() - c->GetHeight()) / 2;
        return UiRect{x, top, x + c->GetWidth(), top + c->GetHeight()};
    };
    const UiRect down = centred(dropDown, own.right - dropDown->GetWidth());
    const UiRect in = centred(zoomIn, down.left - kDropDownGap - zoomIn->GetWidth());
    const UiRect out = centred(zoomOut, own.left);
    zoomOut->SetRect(out);
    slider->SetRect({out.right, own.top, in.left, own.bottom});
    zoomIn->SetRect(in);
    dropDown->SetRect(down);
}

void CImageViewerZoomBase::Paint(ControlDraw& draw) {
    for (CGenericControl* c :
         {static_cast<CGenericControl*>(slider), static_cast<CGenericControl*>(zoomIn),
          static_cast<CGenericControl*>(zoomOut), static_cast<CGenericControl*>(dropDown)}) {
        if (c != nullptr)
            c->Paint(draw);
    }
}

void CImageViewerZoomBase::PaintContent(ControlDraw& draw) {
    Paint(draw);
}
