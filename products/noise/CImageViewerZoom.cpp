/*
 * Passes the zoom group's actions on to one preview viewer and reads the percentage back from it;
 * no zoom value is kept here. The slider holds its own viewer pointer, while the drop-down's face
 * looks the viewer up through its combo, so SetViewer has to give it to both.
 */
#include "products/noise/CImageViewerZoom.h"

#include "products/noise/CImageViewer.h"

namespace dusmere {

namespace {

// What the zoom reads without a viewer.
constexpr int32_t kNoViewerZoom = 100;

}  // namespace

void CImageViewerZoomSlider::ZoomInStep() {
    if (viewer != nullptr)
        viewer->ZoomIn(nullptr);
}

void CImageViewerZoomSlider::ZoomOutStep() {
    if (viewer != nullptr)
        viewer->ZoomOut(nullptr);
}

// Whole percentages only, since the viewer rounds first: a scale of 512 gives 512 x 100 / 1024 +
// 0.5 = 50.5 and reads 50.
float CImageViewerZoomSlider::GetZoom() {
    return static_cast<float>(viewer != nullptr ? viewer->GetZoomPercent() : kNoViewerZoom);
}

// Percentages outside 10 to 400 need no check here, because ZoomTo holds them to that range.
void CImageViewerZoomSlider::SetZoom(int32_t percent) {
    if (viewer != nullptr)
        viewer->ZoomTo(percent, nullptr, false);
}

void CImageViewerZoomSlider::NotifyChanged() {
    if (viewer != nullptr)
        viewer->InvalidateWithLinked();
}

CImageViewerZoomDropDownBox::CImageViewerZoomDropDownBox() {
    AddZoomItems();
}

CImageViewer* CImageViewerZoomDropDownBox::Viewer() {
    return combo != nullptr ? combo->GetViewer() : nullptr;
}

void CImageViewerZoomDropDownBox::SetZoom(int32_t percent) {
    if (CImageViewer* viewer = Viewer())
        viewer->ZoomTo(percent, nullptr, false);
}

int32_t CImageViewerZoomDropDownBox::GetZoom() {
    CImageViewer* viewer = Viewer();
    return viewer != nullptr ? viewer->GetZoomPercent() : kNoViewerZoom;
}

// The viewer cuts the fraction off, so a fit at 66.7 % reads 66.
int32_t CImageViewerZoomDropDownBox::GetFitZoom() {
    CImageViewer* viewer = Viewer();
    return viewer != nullptr ? viewer->GetFitZoom() : kNoViewerZoom;
}

CImageViewerZoomCombo::CImageViewerZoomCombo(CGenericContainer* parent,
                                             CImageViewerZoomDropDownBox* box)
    : CFilterDropDown(parent, nullptr, static_cast<CValue*>(nullptr), box) {
    // The box exists before its combo and finds no viewer until this link is made.
    box->SetCombo(this);
}

CImageViewerZoom::CImageViewerZoom(CGenericContainer* parent, const char16_t* caption)
    : CImageViewerZoomBase(parent, caption) {
    CreateControls();
}

void CImageViewerZoom::CreateControls() {
    // Made once: the window's viewer group asks again for what the construction made.
    if (zoomSlider != nullptr)
        return;
    auto* box = new CImageViewerZoomDropDownBox();
    zoomSlider = new CImageViewerZoomSlider(this);
    combo = new CImageViewerZoomCombo(this, box);
    MakeParts(zoomSlider, box, combo);
}

void CImageViewerZoom::SetViewer(CImageViewer* viewer) {
    if (zoomSlider != nullptr) {
        // The viewer goes in first, because the position is then updated from the zoom read
        // through it.
        zoomSlider->SetViewer(viewer);
        zoomSlider->UpdateFromZoom();
    }
    if (combo != nullptr)
        combo->SetViewer(viewer);
}

void CImageViewerZoom::RefreshControls() {
    if (HasZoomTarget())
        zoomSlider->GetViewer()->InvalidateWithLinked();
}

bool CImageViewerZoom::HasZoomTarget() {
    return zoomSlider != nullptr && zoomSlider->GetViewer() != nullptr;
}

void CImageViewerZoom::ZoomIn() {
    if (HasZoomTarget())
        zoomSlider->GetViewer()->ZoomIn(nullptr);
}

void CImageViewerZoom::ZoomOut() {
    if (HasZoomTarget())
        zoomSlider->GetViewer()->ZoomOut(nullptr);
}

}  // namespace dusmere
