/*
 * Connects the preview bar's zoom slider, list and buttons to the shared CKDViewerGroupControls
 * object. Every part reads and changes the zoom through that object, so none of them keeps a zoom
 * value here, and the repaint that follows a change reaches them all through RefreshControls.
 */
#include "products/grain/CKDViewerGroupZoom.h"

#include "products/grain/CKDViewerGroupControls.h"

void CKDZoomSlider::ZoomInStep() {
    // A null point means the command carries no pointer position.
    if (HasZoomTarget())
        controls->ZoomIn(nullptr);
}

void CKDZoomSlider::ZoomOutStep() {
    if (HasZoomTarget())
        controls->ZoomOut(nullptr);
}

float CKDZoomSlider::GetZoom() {
    return HasZoomTarget() ? static_cast<float>(controls->GetZoom()) : 0.0f;
}

void CKDZoomSlider::SetZoom(int32_t percent) {
    if (HasZoomTarget())
        controls->SetZoom(percent, nullptr);
}

void CKDZoomSlider::NotifyChanged() {
    Redraw(true, false);
}

CKDZoomDropDownBox::CKDZoomDropDownBox(CKDViewerGroupControls* controls) : controls(controls) {
    AddZoomItems();
}

void CKDZoomDropDownBox::SetZoom(int32_t percent) {
    if (controls != nullptr)
        controls->SetZoom(percent, nullptr);
}

int32_t CKDZoomDropDownBox::GetZoom() {
    return controls != nullptr ? controls->GetZoom() : 0;
}

int32_t CKDZoomDropDownBox::GetFitZoom() {
    return controls != nullptr ? controls->GetFitZoom() : 0;
}

// The typed null selects the CValue overload; the zoom goes through the box instead of a bound
// value.
CKDZoomCombo::CKDZoomCombo(CGenericContainer* parent, CKDZoomDropDownBox* box)
    : CFilterDropDown(parent, u"", static_cast<CValue*>(nullptr), box) {}

CKDZoomCombo::~CKDZoomCombo() = default;

void CKDViewerGroupZoom::RefreshControls() {
    // Parts are null until CreateControls has run, so a refresh before that does nothing. The
    // casts give the list one common element type.
    for (CGenericControl* part : {static_cast<CGenericControl*>(GetSlider()),
                                  static_cast<CGenericControl*>(GetZoomInButton()),
                                  static_cast<CGenericControl*>(GetZoomOutButton()),
                                  static_cast<CGenericControl*>(GetDropDown())})
        if (part != nullptr)
            part->Redraw(true, false);
}

void CKDViewerGroupZoom::CreateControls() {
    // Made once: the bar asks for them right after it made the group.
    if (!HasZoomTarget() || GetSlider() != nullptr)
        return;
    // The box is made first because the combo and MakeParts must share the same one.
    auto* box = new CKDZoomDropDownBox(controls);
    MakeParts(new CKDZoomSlider(this, controls), box, new CKDZoomCombo(this, box));
}

void CKDViewerGroupZoom::ZoomIn() {
    if (HasZoomTarget())
        controls->ZoomIn(nullptr);
}

void CKDViewerGroupZoom::ZoomOut() {
    if (HasZoomTarget())
        controls->ZoomOut(nullptr);
}
