/*
 * Passes state changes, redraws and layout on to a container's children and creates the common
 * kinds of child. The forwarding methods walk the sibling list and call the same virtual method on
 * each child, so a nested container passes the call further down. They read the next sibling after
 * the child's call returns, so such a call must not remove that child. LayoutChildren gathers the
 * children into a vector first, then either places them or only measures them.
 */
#include "ui/controls/CGenericContainer.h"

#include <algorithm>

#include "foundation/CValueList.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CImageCheckButton.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CStaticBox.h"
#include "ui/controls/CSysInfoPushButton.h"

namespace {

constexpr int32_t kLeftOut = 99;  // alignment code that keeps a child out of a layout

// Places [lo, hi) on one axis of the area by an alignment code; p is the inner margin.
void Align(int32_t code, int32_t areaLo, int32_t areaHi, int32_t marginLo, int32_t marginHi,
           int32_t size, int32_t p, int32_t& lo, int32_t& hi) {
    // With an area of 0 to 200, a size of 50, outer margins of 10 and p of 2, start gives 12 to
    // 62, end 138 to 188 and centre 75 to 125. Both stretch codes ignore the size, and centre
    // ignores the margins and p.
    switch (code) {
        case 0:  // stretch
            lo = areaLo + p;
            hi = areaHi - p;
            break;
        case 1:  // start
            lo = areaLo + marginLo + p;
            hi = lo + size;
            break;
        case 2:  // end
            hi = areaHi - (marginHi + p);
            lo = hi - size;
            break;
        case 3:  // centre; the division rounds toward zero
            lo = areaLo + (areaHi - areaLo - size) / 2;
            hi = lo + size;
            break;
        case 4:  // stretch inside the margins
            lo = areaLo + marginLo + p;
            hi = areaHi - (marginHi + p);
            break;
        // An unknown code leaves lo and hi as they came; LayoutChildren has set them to the whole
        // area.
        default:
            break;
    }
}

}  // namespace

CGenericContainer::CGenericContainer(CGenericContainer* parentContainer, const char16_t* caption)
    : CGenericControl(parentContainer, caption) {}

void CGenericContainer::Thaw(bool reapplyRect) {
    CGenericControl::Thaw(reapplyRect);
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->Thaw(reapplyRect);
}

void CGenericContainer::Create(bool refresh) {
    // A windowed container makes its own window before its children make theirs, so that
    // their windows go inside it, where SetRect places them.
    const bool hadWindow = HasWindow();
    CreateNativeWindow();
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->Create(refresh);
    // A level of 0 or less is not handed down, so the children then keep their own.
    if (level > 0) {
        for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
            c->SetLevel(level);
    }
    // Registered again after every descendant: hit tests prefer the earlier entries.
    UnregisterControl(this);
    if (hadWindow)
        return;
    if (refresh)
        RefreshDisplay();
    RegisterControl(this);
}

void CGenericContainer::RefreshDisplay() {
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->RefreshDisplay();
}

void CGenericContainer::RefreshValueDisplays() {
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->RefreshValueDisplays();
}

void CGenericContainer::Show(bool value) {
    CGenericControl::Show(value);
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->Show(value);
}

void CGenericContainer::ReShow() {
    // Show hands one value to every child, whereas this stops at a container that is not visible
    // and leaves its children untouched.
    if (!IsVisible())
        return;
    CGenericControl::Show(true);
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->ReShow();
}

void CGenericContainer::Enable(bool value) {
    // Every child gets the same value, so one that was disabled on its own is told to enable again
    // with the container.
    CGenericControl::Enable(value);
    EnableChildren(value);
}

void CGenericContainer::SetDrawingEnabled(bool value) {
    CGenericControl::SetDrawingEnabled(value);
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->SetDrawingEnabled(value);
}

void CGenericContainer::Redraw(bool updateNow, bool erase) {
    CGenericControl::Redraw(updateNow, erase);
    // The children are asked not to erase, whatever the caller passed; the erase flag acts on the
    // container's own redraw alone.
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->Redraw(updateNow, false);
}

void CGenericContainer::BroadcastNotify(bool value) {
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->BroadcastNotify(value);
}

CGenericControl* CGenericContainer::GetCapturedControl() {
    return capturedControl;
}

void CGenericContainer::SetCapturedControl(CGenericControl* control) {
    capturedControl = control;
}

void CGenericContainer::EnableChildren(bool value) {
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        c->Enable(value);
}

// Mode 0 stacks the children from the top down, 1 from left to right, 3 from the bottom up and 4
// from right to left; 2 aligns each child on both axes without stacking, and larger modes give
// each the whole area. The stacking axis uses the child's layout size and ignores its alignment
// and margins.
void CGenericContainer::LayoutChildren(const UiRect* area, int32_t mode, int32_t gap,
                                       UiRect* boundsOut, const std::vector<CGenericControl*>* only,
                                       bool reverse) {
    // With boundsOut the call only measures: no child moves. The rectangle starts inside out so
    // that the first child sets all four sides; when no child takes part it stays that way, with
    // left above right, and the caller has to expect that.
    if (boundsOut != nullptr)
        *boundsOut = {32767, 32767, -32767, -32767};
    UiRect a;
    if (area != nullptr)
        a = *area;
    else
        GetClientRect(a);

    std::vector<CGenericControl*> order;
    for (CGenericControl* c = FirstChild(); c != nullptr; c = c->GetNextSibling())
        order.push_back(c);
    // Reversing keeps the reading order: children A, B, C in mode 3 are placed C, B, A from the
    // bottom, so A is still on top. The reverse flag flips the order in any mode.
    if ((mode == 3 || mode == 4) != reverse)
        std::reverse(order.begin(), order.end());

    const bool columns = mode == 0 || mode == 2 || mode == 3;
    const bool rows = mode == 1 || mode == 2 || mode == 4;
    int32_t offset = 0;
    for (CGenericControl* child : order) {
        // A skipped child uses neither room nor gap, since offset grows only for children that get
        // past these tests. The list only filters; the order stays that of the children.
        if (only != nullptr && std::find(only->begin(), only->end(), child) == only->end())
            continue;
        if (child->IsFrozen())
            continue;
        if ((columns && child->GetHAlign() == kLeftOut) || (rows && child->GetVAlign() == kLeftOut))
            continue;
        const int32_t h = child->GetLayoutHeight();
        const int32_t w = child->GetLayoutWidth();
        const int32_t p = child->GetInnerMargin();
        UiRect r = a;
        if (mode <= 4) {
            if (columns)
                Align(child->GetHAlign(), a.left, a.right, child->GetMarginLeft(),
                      child->GetMarginRight(), w, p, r.left, r.right);
            if (rows)
                Align(child->GetVAlign(), a.top, a.bottom, child->GetMarginTop(),
                      child->GetMarginBottom(), h, p, r.top, r.bottom);
            switch (mode) {
                case 0:
                    r.top = a.top + offset;
                    r.bottom = r.top + h;
                    // Heights of 26 with a gap of 4 put the tops at 0, 30 and 60 below the area's
                    // top.
                    offset += h + gap;
                    break;
                case 3:
                    r.bottom = a.bottom - offset;
                    r.top = r.bottom - h;
                    offset += h + gap;
                    break;
                case 1:
                    r.left = a.left + offset;
                    r.right = r.left + w;
                    offset += w + gap;
                    break;
                case 4:
                    r.right = a.right - offset;
                    r.left = r.right - w;
                    offset += w + gap;
                    break;
                default:
                    break;
            }
        }
        if (boundsOut != nullptr) {
            boundsOut->left = std::min(boundsOut->left, r.left);
            boundsOut->top = std::min(boundsOut->top, r.top);
            boundsOut->right = std::max(boundsOut->right, r.right);
            boundsOut->bottom = std::max(boundsOut->bottom, r.bottom);
        } else {
            child->SetRect(r);
        }
    }
}

CPushButton* CGenericContainer::AddPushButton(const char16_t* text) {
    return static_cast<CPushButton*>(AddChildOrDelete(new CPushButton(this, text)));
}

CStaticBox* CGenericContainer::AddStaticBox(const char16_t* text) {
    return static_cast<CStaticBox*>(AddChildOrDelete(new CStaticBox(this, text)));
}

CFilterLabel* CGenericContainer::AddLabel(const char16_t* text) {
    return static_cast<CFilterLabel*>(AddChildOrDelete(new CFilterLabel(this, text)));
}

CSysInfoPushButton* CGenericContainer::AddSysInfoButton(const char16_t* text) {
    return static_cast<CSysInfoPushButton*>(AddChildOrDelete(new CSysInfoPushButton(this, text)));
}

CImageCheckbox* CGenericContainer::AddImageCheckbox(const char16_t* text, int32_t* value) {
    auto* box =
        static_cast<CImageCheckbox*>(AddChildOrDelete(new CImageCheckbox(this, text, value)));
    if (box != nullptr) {
        box->SetHeight(26);
        box->SetFaceShape(0);
    }
    return box;
}

CImageCheckButton* CGenericContainer::AddImageCheckButton(const char16_t* label, int64_t key,
                                                          CValueList& list) {
    CValue* value = list.Find(key);
    // An unknown key creates nothing and returns null, which the caller has to check. Only a null
    // label falls back to the value's own; an empty one is used as it is.
    if (value == nullptr)
        return nullptr;
    const char16_t* caption = label != nullptr ? label : value->label.c_str();
    return static_cast<CImageCheckButton*>(
        AddChildOrDelete(new CImageCheckButton(this, caption, value)));
}

CBlankControl* CGenericContainer::AddBlankControl(int32_t size) {
    auto* blank = static_cast<CBlankControl*>(AddChildOrDelete(new CBlankControl(this, nullptr)));
    // Both sides are set because a column layout asks for the height and a row layout for the
    // width.
    if (blank != nullptr) {
        blank->SetWidth(size);
        blank->SetHeight(size);
    }
    return blank;
}

COKButton* CGenericContainer::CreateOKButton(const char16_t* text) {
    return static_cast<COKButton*>(AddChildOrDelete(new COKButton(this, text)));
}

CCancelButton* CGenericContainer::CreateCancelButton(const char16_t* text) {
    return static_cast<CCancelButton*>(AddChildOrDelete(new CCancelButton(this, text)));
}
