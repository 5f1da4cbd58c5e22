/*
 * Forwards zoom and split commands from the preview bar and the window to the preview panel's
 * controllers, and builds the bar itself. Zoom calls convert their point, go to the zoom target
 * and end with a repaint of the zoom group; the zoom value is not stored here. The split mode is
 * stored here, and every change passes through SetSplitMode, whether it comes from a button's
 * ModeHandler or from a direct call. AddViewerGroupControls creates the widgets, connects them to
 * the controls object and finally applies the stored mode.
 */
#include "products/grain/CKDViewerGroupControls.h"

#include "app/shell/CProductFilterMob.h"
#include "products/grain/CKDViewerGroupZoom.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/DisplayScale.h"
#include "ui/viewer/ViewerIntegers.h"

namespace {

// Alignment codes of the control library: 2 end, 3 centre, 4 stretch inside the margins.
constexpr int32_t kAlignEnd = 2;
constexpr int32_t kAlignCentre = 3;
constexpr int32_t kAlignStretch = 4;
// Layout directions: 2 children overlaid, 4 right to left.
constexpr int32_t kOverlaid = 2;
constexpr int32_t kRightToLeft = 4;
constexpr int32_t kBarStyle = 4;
constexpr int32_t kButtonContainerWidth = 150;
constexpr int32_t kSmallFont = 7;

CFilterParamGroup* AddBarGroup(CGenericContainer* parent) {
    CFilterParamGroup* group = AddFilterParamGroup(parent, u"");
    if (group == nullptr)
        return nullptr;
    group->SetStyle(kBarStyle);
    group->SetFramePadding(0);
    group->SetCaptionStyle(0);
    return group;
}

}  // namespace

// The callback captures this, so a copy of it must not be called after the object is gone. The
// targets receive nothing at construction.
CKDViewerGroupControls::CKDViewerGroupControls(CZoomController* zoomTarget,
                                               CSplitModeControllerBase* splitTarget)
    : zoomCallback([this] { RepaintZoomGroup(); }),
      zoomTarget(zoomTarget),
      splitTarget(splitTarget) {}

CKDViewerGroupControls::~CKDViewerGroupControls() = default;

// The action counts as handled even when controls is still null. That pointer is set when the bar
// is built.
bool CKDViewerGroupControls::ModeHandler::HandleAction(CGenericControl*, intptr_t, int32_t) {
    if (controls != nullptr)
        controls->SetSplitMode(mode);
    return true;
}

// Changes the caller's point in place, so the same point must not be sent through two zoom calls.
// At factor 1.5, 300 becomes 200 and 301 becomes 201.
void CKDViewerGroupControls::ToLogical(UiPoint* point) {
    if (point == nullptr)
        return;
    const float factor = GetDisplayScale().x;
    // Written as a negated comparison so that a NaN factor is rejected along with zero and
    // negative ones; the point then stays as it was.
    if (!(factor > 0.0f))
        return;
    point->x = TruncateToInt32(static_cast<float>(point->x) / factor + 0.5f);
    point->y = TruncateToInt32(static_cast<float>(point->y) / factor + 0.5f);
}

void CKDViewerGroupControls::RepaintZoomGroup() {
    // The group is null until the bar is built, and stays so in a bar without zoom.
    if (zoomGroup != nullptr)
        zoomGroup->RefreshControls();
}

void CKDViewerGroupControls::SetZoom(int32_t percent, UiPoint* point) {
    // Conversion comes first because the target takes logical units. The repaint comes last so
    // that the zoom controls read the target's new value. A null point passes straight through.
    ToLogical(point);
    if (zoomTarget != nullptr)
        zoomTarget->SetZoom(percent, point);
    RepaintZoomGroup();
}

void CKDViewerGroupControls::ZoomIn(UiPoint* point) {
    ToLogical(point);
    if (zoomTarget != nullptr)
        zoomTarget->ZoomIn(point);
    RepaintZoomGroup();
}

void CKDViewerGroupControls::ZoomOut(UiPoint* point) {
    ToLogical(point);
    if (zoomTarget != nullptr)
        zoomTarget->ZoomOut(point);
    RepaintZoomGroup();
}

int32_t CKDViewerGroupControls::GetZoom() {
    return zoomTarget != nullptr ? zoomTarget->GetZoom() : 0;
}

int32_t CKDViewerGroupControls::GetFitZoom() {
    return zoomTarget != nullptr ? zoomTarget->GetFitZoom() : 0;
}

void CKDViewerGroupControls::SetSplitMode(int32_t mode) {
    // Stored before anyone is told, so a target or callback that asks GetSplitMode gets the new
    // mode. The buttons follow last, since their checked state comes from this field. An unchanged
    // mode is not filtered out, which lets AddViewerGroupControls push the stored one again.
    splitMode = mode;
    if (splitTarget != nullptr)
        splitTarget->SetSplitMode(mode);
    if (modeCallback)
        modeCallback(mode);
    for (CImageCheckbox* button : {fullWindowButton, horizontalButton, verticalButton})
        if (button != nullptr)
            button->Redraw(true, false);
}

// A friend of the controls class, because it fills in the private button, group and handler
// members. If the bar group cannot be made, it returns before the split mode is applied.
void AddViewerGroupControls(CKDViewerGroupControls* controls, CGenericContainer* buttons,
                            CGenericContainer* parent, bool withZoom) {
    if (controls == nullptr || parent == nullptr)
        return;
    CFilterParamGroup* bar = AddBarGroup(parent);
    if (bar == nullptr)
        return;
    bar->SetVAlign(kAlignEnd);
    bar->SetHAlign(kAlignStretch);
    bar->SetDirection(kOverlaid);
    bar->SetInnerMargin(1);
    bar->SetHeight(CKDViewerGroupControls::kBarHeight);

    if (withZoom && controls->zoomTarget != nullptr) {
        auto* zoom = static_cast<CKDViewerGroupZoom*>(
            bar->AddChildOrDelete(new CKDViewerGroupZoom(bar, u"", controls)));
        if (zoom != nullptr) {
            // The parts have to exist before they can be styled; GetDropDown is only asked for the
            // list afterwards.
            zoom->CreateControls();
            zoom->StyleButtons();
            // From here on RepaintZoomGroup reaches the group.
            controls->zoomGroup = zoom;
            zoom->SetHAlign(kAlignCentre);
            zoom->SetVAlign(kAlignCentre);
            zoom->SetMarginBottom(0);
            if (CFilterDropDown* list = zoom->GetDropDown())
                list->SetFontKind(kSmallFont);
        }
    }

    if (buttons == nullptr) {
        CFilterParamGroup* right = AddBarGroup(bar);
        if (right != nullptr) {
            right->SetFramed(false);
            right->SetDirection(kRightToLeft);
            right->SetHAlign(kAlignEnd);
            right->SetVAlign(kAlignStretch);
            right->SetInnerMargin(0);
            right->SetWidth(kButtonContainerWidth);
        }
        // May still be null if the group could not be made; the split buttons are then left out
        // and the rest goes on.
        buttons = right;
    }

    if (buttons != nullptr && controls->splitTarget != nullptr) {
        // The slot index is the mode number, so this order must match the mode constants, and
        // kLayoutCount must not exceed the three slots.
        CImageCheckbox** made[] = {&controls->fullWindowButton, &controls->horizontalButton,
                                   &controls->verticalButton};
        // In the order of the modes, each with the look every filter window gives it.
        for (int32_t mode = 0; mode < CProductFilterMob::kLayoutCount; ++mode) {
            const CProductFilterMob::LayoutButton& look = CProductFilterMob::kLayoutButtons[mode];
            // All the buttons are bound to the same splitMode field and work as a radio set: each
            // shows checked when the field equals its own mode. The controls object must therefore
            // stay in place while the buttons use it.
            CImageCheckbox* button = buttons->AddImageCheckbox(u"", &controls->splitMode);
            if (button == nullptr)
                continue;
            button->SetRadioMode(true);
            button->SetCheckedValue(mode);
            button->SetWidth(CKDViewerGroupControls::kButtonSize);
            button->SetHeight(CKDViewerGroupControls::kButtonSize);
            button->SetCommandId(-1);  // the action goes to the button's handler only
            button->SetTooltipText(look.tooltip);
            button->SetFaceStyle(3);
            button->SetFontKind(kSmallFont);
            button->SetTextAlign(1);
            button->SetImage(look.image);
            button->SetInnerMargin(2);
            button->SetContentInset(3);
            *made[mode] = button;
        }
        buttons->AddBlankControl(1);
    }

    // Each button is paired with the handler that carries its mode; a mismatch would check one
    // button and switch to another view. The handlers are members of controls, not separate
    // allocations.
    const std::pair<CImageCheckbox*, CKDViewerGroupControls::ModeHandler*> handlers[] = {
        {controls->fullWindowButton, &controls->fullWindowHandler},
        {controls->horizontalButton, &controls->horizontalHandler},
        {controls->verticalButton, &controls->verticalHandler}};
    for (const auto& [button, handler] : handlers) {
        if (button == nullptr)
            continue;
        // Set before the handler is attached, so that an action finds its controls object.
        handler->controls = controls;
        button->SetActionHandler(handler);
    }

    // Brings the target, the mode callback and the new buttons into line with the stored mode.
    // This runs even when no split buttons were made.
    controls->SetSplitMode(controls->splitMode);
}
