/*
 * Drives a pop-up list from a row in a dialog: CGenericDropDown lays out the row,
 * CGenericDropDownDlg is the pop-up window, and CGenericDropDownTreeControl is the list in it. The
 * first Create builds the window, and ShowDropList then places, shows and hides it. Selections
 * travel from the tree to OnItemSelected, while keys and the wheel on the closed row move the
 * tree's selection directly. Closing requests from keys, deactivation or outside presses all end
 * in ShowDropList(false), where `closed` and `closing` keep the state consistent. ignoreNextClick
 * carries one fact from the pop-up's deactivation to the row's next click.
 */
#include "ui/controls/CGenericDropDown.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/PopupWindow.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CMenuButton.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DisplayScale.h"

namespace {

// Windows virtual-key codes, as the OnKeyDown handlers receive them.
constexpr int32_t kEnter = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kEnd = 35;
constexpr int32_t kHome = 36;
constexpr int32_t kUp = 38;
constexpr int32_t kDown = 40;
// Room the list keeps for its vertical scroll bar.
constexpr int32_t kScrollBarRoom = 17;

}  // namespace

CGenericDropDownTreeControl::CGenericDropDownTreeControl(CGenericContainer* parent,
                                                         CGenericDropDown* owner)
    : CTreeControl(parent, u" ", true, false), dropDown(owner) {}

// The item is reported before the redraw, so the row is painted after derived classes have taken
// the new selection. The list closes just for a user's choice of a real item; a selection made by
// code, or one that became empty, leaves it as it is.
void CGenericDropDownTreeControl::OnSelectionChanged(bool byUser) {
    dropDown->OnItemSelected(GetSelectedItem(), byUser);
    dropDown->Redraw(true, false);
    if (byUser && GetSelectedItem() != nullptr)
        dropDown->ShowDropList(false);
}

// Expanding or collapsing changes the height of the rows, so the pop-up is measured and placed
// again. With moveLeft false its left edge stays put unless it would run past the work area.
void CGenericDropDownTreeControl::OnExpandedChanged() {
    dropDown->PlacePopup(true, false);
}

// Relies on the last Layout: the bottom of the last row is the height of them all, and an empty
// list gives 0.
int32_t CGenericDropDownTreeControl::RowsHeight() {
    const std::vector<Row>& rows = GetRows();
    return rows.empty() ? 0 : rows.back().bottom;
}

CGenericDropDownDlg::CGenericDropDownDlg() : CGenericDialog(nullptr) {}

void CGenericDropDownDlg::SetRect(const UiRect& r) {
    // A top-level window: the rectangle is in screen pixels.
    CGenericControl::SetRect(r);
}

// 400 by 370 is a provisional size; PlacePopup sets the real rectangle each time the list opens.
// Drawing of the bar is off during the layout so that intermediate positions are not painted.
void CGenericDropDownDlg::Create(bool refresh) {
    CGenericDialog::Create(refresh);
    SetSizeAndPlace(400, 370, true);
    if (CGenericContainer* bar = GetButtonBar()) {
        UiRect client;
        GetClientRect(client);
        client = DeviceToLogicalRect(client);
        bar->SetDrawingEnabled(false);
        LayoutChildren(&client, 2, 0, nullptr, nullptr, false);
        bar->SetDrawingEnabled(true);
    }
}

uint32_t* CGenericDropDownDlg::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return surface.ThemeColor4(out);
}

// Enter and Escape both just close the list, and true marks the key as handled. Other keys are
// left to the caller.
bool CGenericDropDownDlg::OnKeyDown(int32_t key) {
    if (key != kEnter && key != kEscape)
        return false;
    if (dropDown != nullptr)
        dropDown->ShowDropList(false);
    return true;
}

// Nests the list as bar, group, tree. It needs `dropDown` set beforehand, because the tree keeps
// that pointer and calls it without a null check. The container hook comes after the list, so a
// derived drop-down can already reach it there.
void CGenericDropDownDlg::CreateControls() {
    if (GetButtonBar() == nullptr)
        CreateButtonBar();
    CGenericContainer* bar = GetButtonBar();
    if (bar == nullptr)
        return;
    CFilterParamGroup* group = AddFilterParamGroup(bar, u"");
    if (group == nullptr)
        return;
    // No padding and no frame padding: the list fills the group.
    group->SetInnerMargin(0);
    group->SetFramePadding(0);
    group->SetStyle(3);
    group->SetDirection(2);
    list = static_cast<CGenericDropDownTreeControl*>(
        group->AddChildOrDelete(new CGenericDropDownTreeControl(group, dropDown)));
    if (list != nullptr) {
        list->SetInnerMargin(0);
        list->SetVAlign(4);
        list->SetHAlign(0);
        list->SetInnerMargin(1);
    }
    if (dropDown != nullptr)
        dropDown->OnListContainerCreated(group);
    SetRelayoutOnSize(true);
}

// The client rectangle arrives in device pixels, while layout works in logical units, hence the
// conversion. Drawing is suspended until bar and children have their places, then one redraw shows
// the result.
void CGenericDropDownDlg::OnResize(int32_t, int32_t) {
    CGenericContainer* bar = GetButtonBar();
    if (bar == nullptr)
        return;
    UiRect client;
    GetClientRect(client);
    client = DeviceToLogicalRect(client);
    bar->SetDrawingEnabled(false);
    bar->SetRect(client);
    bar->LayoutChildren(&client, 2, 0, nullptr, nullptr, false);
    bar->SetDrawingEnabled(true);
    Redraw(true, false);
}

void CGenericDropDownDlg::OnActivate(bool active) {
    if (active || IsKeepCaptionActive() || dropDown == nullptr)
        return;
    // Read before ShowDropList, which sets `closed`; afterwards an open list could no longer be
    // told from one already closed.
    const bool wasClosed = dropDown->IsClosed();
    dropDown->ShowDropList(false);
    // The deactivation came from a press on the drop-down itself: that click only closes.
    // A pop-up window keeps the press that closes it, so no click follows to be ignored.
    if (!wasClosed && dropDown->IsHot() && !qv::platform::IsPopupWindow(GetDialogWindow()))
        dropDown->SetIgnoreNextClick(true);
}

// Returning false refuses the cancel, so the window survives and can be shown again.
bool CGenericDropDownDlg::CanCancel(bool) {
    // The window lives as long as the drop-down: a request to close it only closes the list.
    if (dropDown != nullptr)
        dropDown->ShowDropList(false);
    return false;
}

// The arrow button and label are added to the parent, as siblings of this container and not as its
// children. That is why SetRect, Show, Enable and RefreshDisplay pass their work on to them.
// Without a parent neither exists, so every use tests for null.
CGenericDropDown::CGenericDropDown(CGenericContainer* parent, const char16_t* caption,
                                   CGenericDialog* owner)
    : CGenericContainer(parent, caption),
      ownerDialog(owner != nullptr || parent == nullptr ? owner : parent->GetDialog()) {
    popup.SetApplication(GetApplication());
    if (parent == nullptr)
        return;
    arrowButton =
        static_cast<CMenuButton*>(parent->AddChildOrDelete(new CMenuButton(parent, u"", this)));
    if (caption != nullptr && caption[0] != u'\0') {
        label =
            static_cast<CFilterLabel*>(parent->AddChildOrDelete(new CFilterLabel(parent, caption)));
        if (label != nullptr) {
            label->SetWidth(0);
            label->SetHeight(0);
            label->SetWordWrap(false);
        }
    }
}

// The owner may be gone before its drop-down, so it is looked up among the live dialogs before
// being touched. If it lives and the list is open, its pop-up pointer is cleared, since it would
// otherwise point into this object. The window is destroyed here, while the members its callbacks
// use still exist.
CGenericDropDown::~CGenericDropDown() {
    if (!CGenericDialog::IsLiveDialog(ownerDialog)) {
        popup.Show(false);
    } else if (!closed && !closing) {
        popup.Show(false);
        ownerDialog->SetActivePopup(nullptr);
        if (!ownerDialog->IsKeepCaptionActive())
            ownerDialog->SetForceCaptionActive(false);
        closed = true;
    }
    popup.DestroyNativeWindow();
}

// `rect` already excludes the label. With rect from 85 to 300 and an arrow 20 wide, the caption
// runs from 85 to 280.
void CGenericDropDown::GetCaptionRect(UiRect& out) {
    out = rect;
    if (arrowButton != nullptr)
        out.right -= arrowButton->GetRect().Width();
}

void CGenericDropDown::SetLabelWidth(int32_t width) {
    labelWidth = width;
    SetRect(rowRect);
}

// Keeps the whole row in rowRect, because the container's own rectangle starts after the label;
// SetLabelWidth lays out again from the row, not from the shortened part. A row from 0 to 300 with
// labelWidth 85 gives the label 0 to 85 and the container 85 to 300.
void CGenericDropDown::SetRect(const UiRect& r) {
    rowRect = r;
    if (label != nullptr && !label->GetText().empty()) {
        label->SetRect({r.left, r.top, r.left + labelWidth, r.bottom});
        CGenericContainer::SetRect({r.left + labelWidth, r.top, r.right, r.bottom});
    } else {
        if (label != nullptr)
            label->Show(false);
        CGenericContainer::SetRect(r);
    }
    if (arrowButton != nullptr)
        arrowButton->Layout();
}

void CGenericDropDown::Create(bool refresh) {
    CGenericContainer::Create(refresh);
    // The pop-up's null drop-down pointer marks the first Create; later calls keep the window and
    // just run BuildList again. The pointer is set before CreateModeless because CreateControls
    // hands it to the list.
    if (popup.GetDropDown() == nullptr) {
        if (ownerDialog == nullptr)
            ownerDialog = GetDialog();
        popup.SetDropDown(this);
        if (popup.CreateModeless(ownerDialog, nullptr, false)) {
            // A press outside the pop-up hides it without reaching the control under the
            // cursor; the list then closes here as well.
            qv::platform::MakePopupWindow(popup.GetDialogWindow(), [this] { ShowDropList(false); });
        }
    }
    BuildList();
}

void CGenericDropDown::Show(bool value) {
    CGenericContainer::Show(value);
    if (arrowButton != nullptr)
        arrowButton->Show(value);
    if (label != nullptr)
        label->Show(value);
}

void CGenericDropDown::Enable(bool value) {
    CGenericContainer::Enable(value);
    if (arrowButton != nullptr)
        arrowButton->Enable(value);
    if (label != nullptr)
        label->Enable(value);
}

void CGenericDropDown::RefreshDisplay() {
    CGenericContainer::RefreshDisplay();
    if (arrowButton != nullptr)
        arrowButton->RefreshDisplay();
    if (label != nullptr)
        label->RefreshDisplay();
}

bool CGenericDropDown::IsHot() {
    return arrowButton != nullptr && arrowButton->IsHot();
}

// Opening places the window before showing it, so it appears where it belongs. Calling it while
// already open places and redraws the list again, without taking the focus a second time. Closing
// a closed list changes nothing.
void CGenericDropDown::ShowDropList(bool open) {
    if (open) {
        if (ownerDialog != nullptr && !ownerDialog->IsKeepCaptionActive())
            ownerDialog->SetForceCaptionActive(true);
        PlacePopup(true, true);
        if (closed) {
            popup.Show(true);
            if (GetList() != nullptr)
                GetList()->TakeFocus();
        }
        popup.Redraw(true, false);
        if (ownerDialog != nullptr)
            ownerDialog->SetActivePopup(&popup);
    } else if (!closed) {
        // Hiding the window can deactivate it, and its OnActivate calls back here while `closed`
        // is still false. The flag ends that nested call, so the owner is updated once.
        if (closing)
            return;
        closing = true;
        popup.Show(false);
        closing = false;
        if (ownerDialog != nullptr) {
            ownerDialog->SetActivePopup(nullptr);
            if (!ownerDialog->IsKeepCaptionActive())
                ownerDialog->SetForceCaptionActive(false);
        }
    }
    closed = !open;
}

// Measures the list and sets the pop-up's rectangle. With `place` false the top left corner stays
// and just the size changes.
void CGenericDropDown::PlacePopup(bool place, bool moveLeft) {
    CGenericDropDownTreeControl* list = GetList();
    if (ownerDialog == nullptr || list == nullptr)
        return;
    UiRect s;
    GetScreenRect(s);
    const UiRect w = ownerDialog->GetMonitorWorkArea();
    const int32_t spaceAbove = s.top - w.top;
    const int32_t spaceBelow = w.bottom - s.bottom;
    const int32_t workWidth = w.right - w.left;
    const int32_t pad = list->GetInnerMargin();
    const int32_t frameX = 2 * pad + list->GetMarginLeft() + list->GetMarginRight();
    const int32_t frameY = 2 * pad + list->GetMarginTop() + list->GetMarginBottom();
    const int32_t width = popupWidth != 0 ? popupWidth : s.right - s.left;
    int32_t innerWidth = std::min(width, workWidth) - frameX;
    const int32_t maxInner = workWidth - frameX;
    // The roomier side limits the height: 600 above and 200 below give 600, further cut by
    // maxPopupHeight unless that is 0. The frame is taken off here and added back to the final
    // height.
    int32_t availHeight = std::max(spaceAbove, spaceBelow);
    if (maxPopupHeight != 0)
        availHeight = std::min(availHeight, maxPopupHeight);
    availHeight -= frameY;

    const DisplayScale scale = GetDisplayScale();
    // Row heights can depend on the width, so the rows are laid out before being measured, and
    // once more, narrower, when a scroll bar is needed.
    list->Layout(innerWidth);
    if (list->RowsHeight() > availHeight)
        list->Layout(innerWidth - kScrollBarRoom);
    // Scales the width, rounded: popupWidth 200 with a frame of 2 leaves 198, which at scale 1.5
    // becomes 297, or 299 with the frame. A scale below 1 does not narrow it.
    const int32_t contentPx = static_cast<int32_t>(innerWidth * scale.x + 0.5f);
    if (contentPx >= innerWidth)
        innerWidth = std::min(contentPx, maxInner);
    const int32_t finalWidth = innerWidth + frameX;
    const int32_t finalHeight =
        std::min(availHeight, static_cast<int32_t>(list->RowsHeight() * scale.y + 0.5f)) + frameY;

    UiRect r = popup.GetRect();
    if (place) {
        // Below is preferred: a list 300 high with 200 below and 600 above opens upwards, but with
        // 300 below it opens downwards.
        const bool upwards = finalHeight > spaceBelow && spaceAbove > spaceBelow;
        r.top = upwards ? s.top - finalHeight : s.bottom;
        // Keeps the right edge in the work area: a row at 1800, a width of 299 and an area ending
        // at 1920 give 1621.
        const int32_t x = std::min(s.left, w.right - finalWidth);
        if (moveLeft || r.left > x)
            r.left = x;
    }
    popup.SetRect({r.left, r.top, r.left + finalWidth, r.top + finalHeight});
}

void CGenericDropDown::OnClick(UiPoint) {
    if (ignoreNextClick)
        ignoreNextClick = false;
    else
        ShowDropList(true);
}

// Button-up and key-up drop the mark, so it cannot swallow a later, unrelated click.
void CGenericDropDown::OnLButtonUp(UiPoint) {
    ignoreNextClick = false;
}

bool CGenericDropDown::OnKeyUp(int32_t) {
    ignoreNextClick = false;
    return false;
}

// Enter and Escape are taken just while the list is open; when closed they return false and stay
// available to others. The direction codes are 0 up, 1 down, 2 first and 3 last.
bool CGenericDropDown::OnKeyDown(int32_t key) {
    if (!closed && (key == kEnter || key == kEscape)) {
        ShowDropList(false);
        return true;
    }
    int32_t direction = -1;
    switch (key) {
        case kEnd:
            direction = 3;
            break;
        case kHome:
            direction = 2;
            break;
        case kUp:
            direction = 0;
            break;
        case kDown:
            direction = 1;
            break;
        default:
            return false;
    }
    if (GetList() != nullptr)
        GetList()->MoveSelection(direction, true, false);
    return true;
}

// One step per message, whatever the notch count: -3 moves down once, as the Down key does.
void CGenericDropDown::OnMouseWheel(UiPoint, int32_t notches) {
    if (notches != 0 && GetList() != nullptr)
        GetList()->MoveSelection(notches < 0 ? 1 : 0, true, false);
}
