/*
 * Joins a caption label and a list box inside one control and ties them to a numeric value. Keys
 * and the wheel work out a target value and pass it to MoveTo, which clamps, stores and notifies;
 * a click goes to the box, which opens its list. Item calls are forwarded to the box and do
 * nothing without one. SetRect splits the control between label and box, and Paint draws both as
 * part of the control.
 */
#include "ui/controls/CFilterDropDown.h"

#include <algorithm>

#include "foundation/CValue.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/ControlDraw.h"

// This form does not run SetUp: the label is made even for an empty caption, and no items are
// taken from a value.
CFilterDropDown::CFilterDropDown(CGenericContainer* parent, const char16_t* caption,
                                 int32_t* variable)
    : CFilterParameterButton(parent, caption, variable, 0),
      box(std::make_unique<CValueDropDownBox>(this, this)),
      captionLabel(std::make_unique<CLabel>(this)) {
    SetHeight(kLayoutHeight);
}

CFilterDropDown::CFilterDropDown(CGenericContainer* parent, const char16_t* caption, CValue* value)
    : CFilterDropDown(parent, caption, value, nullptr) {}

// The unique_ptr owns the passed box from here on; null makes SetUp build a default one.
CFilterDropDown::CFilterDropDown(CGenericContainer* parent, const char16_t* caption, CValue* value,
                                 CValueDropDownBox* taken)
    : CFilterParameterButton(parent, caption, value, 0), box(taken) {
    SetUp();
}

CFilterDropDown::~CFilterDropDown() = default;

// Runs inside the constructor, so the AddItem call below reaches this class's version even when a
// derived class overrides it.
void CFilterDropDown::SetUp() {
    SetHeight(kLayoutHeight);
    if (!GetText().empty())
        captionLabel = std::make_unique<CLabel>(this);
    if (!box)
        box = std::make_unique<CValueDropDownBox>(this, this);
    box->SetCornerShape(faceShape);
    CValue* value = GetValueSource();
    if (value && value->kind == 4)
        for (const std::u16string& item : value->items)
            AddItem(item.c_str());
}

void CFilterDropDown::AddItem(const char16_t* text) {
    if (box)
        box->AddItemText(text);
}

void CFilterDropDown::AddValueItem(const char16_t* text, int32_t value, bool enabled) {
    if (box)
        box->AddItem(text, value, enabled);
}

void CFilterDropDown::AddSeparator() {
    if (box)
        box->AddSeparator();
}

void CFilterDropDown::ClearItems() {
    if (box)
        box->ClearItems();
}

void CFilterDropDown::SetBoxValue(int32_t value) {
    if (box)
        box->SelectValue(value);
}

void CFilterDropDown::SetItemDisabled(int32_t value, bool remove) {
    if (box)
        box->SetItemEnabled(value, !remove);
}

int32_t CFilterDropDown::GetItemCount() {
    return box ? box->ItemCount() : 0;
}

void CFilterDropDown::SetCaptionAlignment(int32_t alignment) {
    if (captionLabel)
        captionLabel->SetAlignment(alignment);
}

void CFilterDropDown::SetRect(const UiRect& rect) {
    CFilterParameterButton::SetRect(rect);
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    if (box) {
        box->SetInset(GetInnerMargin());
        // Coordinates are relative to the control. At 200 by 23 with a label width of 80 the box
        // gets {80, 0, 200, 23} and the label {0, 0, 80, 23}. The label column is kept even
        // without a label, and a new label width shows at the next SetRect.
        box->SetRect({labelWidth, 0, w, h});
    }
    if (captionLabel)
        captionLabel->SetRect({0, 0, labelWidth, h});
}

void CFilterDropDown::SetStyleValue(int32_t value) {
    const int32_t kept = captionLabel ? captionLabel->GetAlignment() : 0;
    CFilterParameterButton::SetStyleValue(value);
    if (captionLabel)
        captionLabel->SetAlignment(kept);
}

// Takes 64 bits so that a step past the largest 32-bit value is clamped instead of overflowing.
// The inner max keeps the bounds in order, which std::clamp requires: a minimum of 5 with a
// maximum of 2 yields 5. Notifies even if the value stays, as when Down is pressed at the maximum.
void CFilterDropDown::MoveTo(int64_t value) {
    SetValue(
        static_cast<int32_t>(std::clamp<int64_t>(value, GetMin(), std::max(GetMin(), GetMax()))));
    NotifyValueChanged();
}

bool CFilterDropDown::OnKeyDown(int32_t key) {
    namespace keys = qv::platform;
    const int64_t v = GetValue();
    if (key == keys::kKeyEnd)
        MoveTo(GetMax());
    else if (key == keys::kKeyHome)
        MoveTo(GetMin());
    else if (key == keys::kKeyUp)
        MoveTo(v - 1);
    else if (key == keys::kKeyDown)
        MoveTo(v + 1);
    else
        return false;
    return true;
}

void CFilterDropDown::OnMouseWheel(UiPoint, int32_t notches) {
    const int64_t v = GetValue();
    // One event moves one step however many notches it reports. Zero notches still passes through
    // MoveTo, so it clamps and notifies.
    MoveTo(notches < 0 ? v + 1 : notches > 0 ? v - 1 : v);
}

void CFilterDropDown::OnClick(UiPoint point) {
    if (box && box->HitTest(point)) {
        box->OpenList();
        SetHot(false);
        Redraw(true, false);
        // Sent each time the list is opened from here, with no test for whether the value changed.
        NotifyValueChanged();
    }
    CGenericButton::OnClick(point);
}

void CFilterDropDown::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t background;
    draw.FillRect(r, *GetBackgroundColor(background, draw));
    if (box) {
        // Handed over at every paint because FaceStyleRef gives out a reference, through which the
        // style can change without a setter being called.
        box->SetStyle(boxStyle);
        box->Paint(draw);
    }
    if (captionLabel)
        captionLabel->Paint(draw);
    draw.EndDraw();
}
