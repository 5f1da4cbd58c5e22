/*
 * Gives a drop-down two step buttons inside its caption area and passes placement, visibility,
 * enabled state and button looks on to them. A press or click on a button asks the drop-down
 * whether it can step that way and then calls StepForward or StepBack, which derived classes
 * implement. UpdateButtonStates puts the same questions to set the enabled states; Enable runs it
 * but Step does not, so code that changes the possible steps has to call it.
 */
#include "ui/controls/CSpinDropDown.h"

#include <algorithm>
#include <vector>

#include "ui/controls/CMenuButton.h"
#include "ui/controls/ControlDraw.h"

namespace {

// Alignment that keeps a button where its owner put it.
constexpr int32_t kOwnerPlaced = 99;

}  // namespace

CSpinDropDownButton::CSpinDropDownButton(CGenericContainer* parent, CSpinDropDown* spin,
                                         bool forward)
    : CPushButton(parent, u""), owner(spin), isForward(forward) {}

void CSpinDropDownButton::OnLButtonDown(UiPoint point) {
    CGenericButton::OnLButtonDown(point);
    // An auto-repeat button steps on the press and any other button on the click, so a press
    // followed by its click steps once.
    if (IsAutoRepeat())
        Step();
}

void CSpinDropDownButton::OnClick(UiPoint point) {
    CGenericButton::OnClick(point);
    if (!IsAutoRepeat())
        Step();
}

void CSpinDropDownButton::Step() {
    if (isForward) {
        if (owner->CanStepForward())
            owner->StepForward();
    } else if (owner->CanStepBack()) {
        owner->StepBack();
    }
}

void CSpinDropDownButton::Layout() {
    const int32_t inset = owner->GetContentInset();
    SetContentInset(inset);
    UiRect r;
    owner->GetCaptionRect(r);
    // Adding the inset twice before halving moves the split right by one inset. For a caption area
    // from 10 to 110 with inset 4 the split is 64: back gets 10 to 64, forward 65 to 109, and a
    // face style above 0 adds 1 to either right edge.
    const int32_t mid = (r.left + r.right + 2 * inset) / 2;
    if (isForward) {
        r.left = mid + 1;
        r.right -= 1;
    } else {
        r.right = mid;
    }
    if (GetFaceStyle() > 0)
        r.right += 1;
    CGenericControl::SetRect(r);
}

void CSpinDropDownButton::Paint(ControlDraw& draw) {
    draw.BeginDraw();
    UiRect r;
    GetPaintRect(r);
    uint32_t color = 0;
    draw.FillRect(r, *GetBackgroundColor(color, draw));
    const int32_t inset = GetContentInset();
    r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    std::vector<float> stops{1.0f, -1.0f, -1.0f};
    UiRect content = r;
    UiRect face = r;
    if (GetFaceStyle() == 4) {
        // The lower limit of 1 avoids a division by zero on a very narrow button. With width 80
        // and inset 4 the forward button's stops are 0.05 and 0.95, the back button's single stop
        // 0.95.
        const float width = static_cast<float>(std::max(1, r.right - r.left));
        if (isForward) {
            content = {r.left - inset, r.top, r.right + inset, r.bottom};
            face = {content.left - inset, content.top, content.right + inset, content.bottom};
            stops[1] = static_cast<float>(inset) / width;
            stops[2] = 1.0f - static_cast<float>(inset) / width;
            stops[0] = IsHighlighted() ? 3.0f : 2.0f;
        } else {
            content = {r.left + inset, r.top, r.right + inset, r.bottom};
            face = {content.left, content.top, content.right + inset, content.bottom};
            stops[1] = 1.0f - static_cast<float>(inset) / width;
            stops[0] = IsHighlighted() ? 2.0f : 1.0f;
        }
    }
    // The face follows HasSteps rather than this button's own direction, so at the end of the
    // range it is still painted as enabled while the other way is open.
    PaintFace(draw, face, owner->IsEnabled() && owner->HasSteps(), &stops);
    PaintCaption(draw, content);
    draw.EndDraw();
}

CSpinDropDown::CSpinDropDown(CGenericContainer* parent, const char16_t* caption,
                             CGenericDialog* ownerDialog)
    : CGenericDropDown(parent, caption, ownerDialog) {
    // Without a parent there are no step buttons and both pointers stay null, which is why later
    // uses check them.
    if (parent == nullptr)
        return;
    forwardButton = static_cast<CSpinDropDownButton*>(
        parent->AddChildOrDelete(new CSpinDropDownButton(parent, this, true)));
    backButton = static_cast<CSpinDropDownButton*>(
        parent->AddChildOrDelete(new CSpinDropDownButton(parent, this, false)));
    ForEachButton([](CPushButton& b) {
        b.SetHAlign(kOwnerPlaced);
        b.SetVAlign(kOwnerPlaced);
    });
}

template <typename Work>
void CSpinDropDown::ForEachButton(Work work) {
    // The casts give the three pointers one type for the list. Missing buttons are skipped, so the
    // callers' work needs no null check, and the arrow button gets the same settings as the step
    // buttons.
    for (CPushButton* b :
         {static_cast<CPushButton*>(forwardButton), static_cast<CPushButton*>(backButton),
          static_cast<CPushButton*>(GetArrowButton())})
        if (b != nullptr)
            work(*b);
}

void CSpinDropDown::SetRect(const UiRect& r) {
    const int32_t height = GetHeight();
    if (height != 0)
        ForEachButton([height](CPushButton& b) { b.SetHeight(height); });
    // The base class takes the new rectangle first, because the buttons' Layout asks this
    // drop-down for its caption area.
    CGenericDropDown::SetRect(r);
    if (forwardButton != nullptr)
        forwardButton->Layout();
    if (backButton != nullptr)
        backButton->Layout();
}

void CSpinDropDown::Enable(bool value) {
    CGenericDropDown::Enable(value);
    UpdateButtonStates();
}

void CSpinDropDown::Show(bool value) {
    CGenericDropDown::Show(value);
    if (forwardButton != nullptr)
        forwardButton->Show(value);
    if (backButton != nullptr)
        backButton->Show(value);
}

void CSpinDropDown::RefreshDisplay() {
    CGenericDropDown::RefreshDisplay();
    if (forwardButton != nullptr)
        forwardButton->RefreshDisplay();
    if (backButton != nullptr)
        backButton->RefreshDisplay();
}

void CSpinDropDown::UpdateButtonStates() {
    const bool enabled = IsEnabled();
    auto apply = [](CGenericControl* b, bool value) {
        if (b == nullptr)
            return;
        b->Enable(value);
        b->Redraw(true, false);
    };
    // At the last entry, for example, forward is disabled while back and the arrow button stay
    // enabled.
    apply(forwardButton, enabled && CanStepForward());
    apply(backButton, enabled && CanStepBack());
    apply(GetArrowButton(), enabled && HasSteps());
}

void CSpinDropDown::SetButtonsImageMargin(int32_t margin) {
    ForEachButton([margin](CPushButton& b) { b.SetImageMargin(margin); });
}

void CSpinDropDown::SetButtonsFaceStyle(int32_t style) {
    ForEachButton([style](CPushButton& b) { b.SetFaceStyle(style); });
}
