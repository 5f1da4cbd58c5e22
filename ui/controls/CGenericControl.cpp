/*
 * Keeps a tree of controls in which a parent owns its children through a singly linked sibling
 * chain, and ties each control to a native window that may come late or not at all. Setters store
 * their state in the control first and touch the window just when one exists; creation later
 * carries the stored state over. Questions a control can't answer itself, such as its dialog, item
 * numbers, background or unhandled actions, climb from parent to parent. The rectangle is held in
 * logical units relative to the root, and is shifted and scaled when a child window is placed. The
 * root container keeps the mouse capture for the whole tree. A control gets its parent at
 * construction but joins the chain by a separate add or insert call.
 */
#include "ui/controls/CGenericControl.h"

#include "platform/loop/UiLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/NativeControls.h"
#include "platform/ui/UiFont.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CContextMenuProvider.h"
#include "ui/controls/CControlWindowLink.h"
#include "ui/controls/CGenericContainer.h"
#include "ui/controls/CGenericDialog.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/DialogFonts.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/SkinResources.h"
#include "ui/controls/WinControlDC.h"

namespace ui = qv::platform;

// CreateWindowOfClass chooses the creation routine by class name. BUTTON and STATIC match none of
// its special names, so both become plain child windows whose look comes from the control's own
// painting.
const NativeWindowClassInfo kOwnerDrawnButtonClass{u"BUTTON", 0x0B, 0};
const NativeWindowClassInfo kOwnerDrawnStaticClass{u"STATIC", 0x0D, 0};
const NativeWindowClassInfo kProgressClass{u"msctls_progress32", 0, 0};
const NativeWindowClassInfo kRichEditClass{u"RICHEDIT50W", 0x00200804, 0};

namespace {

// Checked before a child is linked: with 1023 children one more is accepted, with 1024 the next is
// refused.
constexpr int32_t kMaxChildren = 1024;

// Module cursors of the setters.
constexpr int32_t kHandCursor = 128;
constexpr int32_t kOpenHandCursor = 129;
constexpr int32_t kClosedHandCursor = 130;
constexpr int32_t kCrosshairCursor = 132;
constexpr int32_t kZoomInCursor = 133;
constexpr int32_t kZoomOutCursor = 134;
constexpr int32_t kZoomCursor = 136;
constexpr int32_t kHorzResizeCursor = 137;
constexpr int32_t kVertResizeCursor = 138;
constexpr int32_t kPipetteCursor = 139;
constexpr int32_t kPipettePlusCursor = 140;
constexpr int32_t kPipetteBadgeCursor = 141;

UiRect FromWindowRect(const ui::WindowRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

// Sets the parent pointer without linking, so the control can already ask its ancestors for things
// but is neither visited nor deleted by the parent until AddChild or InsertChild succeeds. A null
// caption becomes an empty text.
CGenericControl::CGenericControl(CGenericContainer* parentContainer, const char16_t* caption)
    : text(caption != nullptr ? caption : u""), parent(parentContainer) {}

CGenericControl::~CGenericControl() {
    // A control deleted while still in its parent's chain leaves the chain whole: its later
    // siblings stay with the parent.
    if (parent != nullptr) {
        // A control being deleted by DeleteAllChildren has already had this flag cleared and been
        // taken off the chain, so the search is skipped.
        if (linked)
            parent->UnlinkChild(this);
        // Done for unlinked controls too, because Create registers through the parent pointer
        // whether or not the control is in the chain.
        parent->UnregisterControl(this);
        // A control that goes while it holds the mouse lets go of it.
        CGenericContainer* root = RootContainer();
        if (root != nullptr && root->GetCapturedControl() == this)
            root->SetCapturedControl(nullptr);
    }
    // Children go before this control's own window: the system destroys child windows along with
    // their parent, which would leave the children holding dead handles. The parent pointers they
    // use in their own destructors are also still valid here.
    DeleteAllChildren();
    SetContextMenuProvider(nullptr);
    DestroyNativeWindow();
}

// Takes over the caller's reference without adding one. The previous provider is released unless
// it is the same object, so setting the same provider twice doesn't drop it; null releases the
// current one, as the destructor does.
void CGenericControl::SetContextMenuProvider(CContextMenuProvider* provider) {
    if (contextMenuProvider != nullptr && contextMenuProvider != provider)
        contextMenuProvider->Release();
    contextMenuProvider = provider;
}

void CGenericControl::DeleteAllChildren() {
    // One child after the other, so deleting a long chain needs no deep recursion.
    while (firstChild != nullptr) {
        CGenericControl* child = firstChild;
        // The child is taken off the chain and marked unlinked before the delete, so its
        // destructor doesn't search this chain and firstChild never points at a dead control.
        firstChild = child->nextSibling;
        child->nextSibling = nullptr;
        child->linked = false;
        delete child;
    }
}

// Walks the links rather than the nodes, so removing the first child needs no special case.
// Ownership passes to the caller; the child keeps its parent pointer. When the child isn't in this
// chain the result is false and nothing changes.
bool CGenericControl::UnlinkChild(CGenericControl* child) {
    CGenericControl** link = &firstChild;
    while (*link != nullptr && *link != child)
        link = &(*link)->nextSibling;
    if (*link == nullptr)
        return false;
    *link = child->nextSibling;
    child->nextSibling = nullptr;
    child->linked = false;
    return true;
}

// Offers the action to this control's own handler, then to the parent, until one returns true. At
// the top an action nobody took also counts as handled, so true doesn't prove that a handler acted
// on it.
bool CGenericControl::HandleAction(CGenericControl* sender, intptr_t arg, int32_t command) {
    if (actionHandler != nullptr && actionHandler->HandleAction(sender, arg, command))
        return true;
    if (parent != nullptr)
        return parent->HandleAction(sender, arg, command);
    return true;
}

int32_t CGenericControl::MaxChildren() {
    return kMaxChildren;
}

// Appends at the end, which makes chain order the order of adding. A null child, one already in a
// chain or one beyond the limit is refused and stays the caller's. Both the count and the search
// for the end walk the chain, so the cost grows with the number of children.
bool CGenericControl::AddChild(CGenericControl* child) {
    if (child == nullptr || child->linked || ChildCount() >= MaxChildren())
        return false;
    CGenericControl** link = &firstChild;
    while (*link != nullptr)
        link = &(*link)->nextSibling;
    LinkChild(*link, child);
    return true;
}

// For children made on the spot: a refused child is deleted, so after a null result the caller
// must not use the pointer it passed in.
CGenericControl* CGenericControl::AddChildOrDelete(CGenericControl* child) {
    if (AddChild(child))
        return child;
    delete child;
    return nullptr;
}

// Refuses the same children as AddChild. With a chain A, B, inserting X before B gives A, X, B;
// with a null "before" it gives X, A, B; with a control from elsewhere it gives A, B, X.
bool CGenericControl::InsertChild(CGenericControl* before, CGenericControl* child) {
    if (child == nullptr || child->linked || ChildCount() >= MaxChildren())
        return false;
    if (before == nullptr) {
        LinkChild(firstChild, child);
        return true;
    }
    // In front of "before"; at the end when "before" is no child of ours.
    CGenericControl** link = &firstChild;
    while (*link != nullptr && *link != before)
        link = &(*link)->nextSibling;
    LinkChild(*link, child);
    return true;
}

// The link is either firstChild or some sibling's nextSibling, passed by reference so that one
// routine serves the front, middle and end. The old target must be saved in the child before the
// link is overwritten, or the rest of the chain is lost.
void CGenericControl::LinkChild(CGenericControl*& link, CGenericControl* child) {
    child->nextSibling = link;
    link = child;
    child->linked = true;
}

CGenericControl* CGenericControl::InsertChildOrDelete(CGenericControl* before,
                                                      CGenericControl* child) {
    if (InsertChild(before, child))
        return child;
    delete child;
    return nullptr;
}

// Hands the child over to the caller, who must delete it or add it again. Its parent pointer
// stays, so it still reaches the old parent for lookups and must not outlive it.
CGenericControl* CGenericControl::DetachChild(int32_t index) {
    CGenericControl* child = GetChild(index);
    if (child != nullptr)
        UnlinkChild(child);
    return child;
}

// Detaching first means the destructor finds the child unlinked and leaves the chain alone.
bool CGenericControl::DeleteChild(int32_t index) {
    CGenericControl* child = DetachChild(index);
    delete child;
    return child != nullptr;
}

// Null for a negative index and for one at or past the number of children.
CGenericControl* CGenericControl::GetChild(int32_t index) {
    if (index < 0)
        return nullptr;
    CGenericControl* child = firstChild;
    for (; child != nullptr && index > 0; --index)
        child = child->nextSibling;
    return child;
}

int32_t CGenericControl::ChildCount() {
    int32_t count = 0;
    for (CGenericControl* child = firstChild; child != nullptr; child = child->nextSibling)
        ++count;
    return count;
}

CGenericControl* CGenericControl::FirstChild() {
    return firstChild;
}

// Replaces just the head pointer. The linked flags and the controls of the former chain are left
// as they are, so the caller has to keep both consistent.
void CGenericControl::SetFirstChild(CGenericControl* child) {
    firstChild = child;
}

void CGenericControl::SetFrozen(bool value) {
    frozen = value;
}

// A control counts as frozen while it or some ancestor is, so freezing a parent holds back
// repainting below it without touching the children's own flags.
bool CGenericControl::IsFrozen() {
    for (CGenericControl* c = this; c != nullptr; c = c->parent) {
        if (c->frozen)
            return true;
    }
    return false;
}

// Clears this control's flag alone. Under an ancestor that is still frozen, reapplying the
// rectangle moves the window but doesn't repaint it.
void CGenericControl::Thaw(bool reapplyRect) {
    frozen = false;
    if (reapplyRect)
        SetRect(rect);
}

const NativeWindowClassInfo* CGenericControl::NativeWindowClass() {
    return nullptr;
}

// Does nothing for a control that wants no window, already has one or names no window class. A
// failed creation leaves the control windowless, and a later call may try again.
void CGenericControl::CreateNativeWindow() {
    const NativeWindowClassInfo* windowClass = NativeWindowClass();
    if (!WantsWindow() || HasWindow() || windowClass == nullptr)
        return;
    CGenericControl* ancestor = GetWindowedAncestor();
    ui::NativeWindow* parentWindow = ancestor != nullptr ? ancestor->GetWindow() : nullptr;
    ui::NativeWindow* created = nullptr;
    // A number set beforehand binds the control to a window that already exists under the
    // ancestor, which keeps its own place and text. Otherwise a window is made and given a fresh
    // number from the dialog.
    if (itemId != 0) {
        created = ui::FindChildWindow(parentWindow, itemId);
    } else {
        UiRect r = rect;
        // A windowed ancestor below the root has its own client origin, so its corner is taken
        // off: a control at 110, 60 inside a group at 100, 50 goes to 10, 10. Below the root
        // itself no shift is needed.
        if (ancestor != nullptr && ancestor->GetParent() != nullptr)
            ShiftRect(r, {ancestor->GetRect().left, ancestor->GetRect().top}, false);
        const int32_t id = TakeItemId();
        // Placed in device pixels by the next SetRect.
        created = CreateWindowOfClass(*windowClass, parentWindow, r);
        if (created != nullptr) {
            itemId = id;
            // Marks the number as handed out, so that DestroyNativeWindow gives it up; a number
            // bound from outside is not marked.
            itemIdTaken = true;
            ui::SetWindowItemId(created, id);
            ui::SetWindowText(created, text);
        }
    }
    if (created == nullptr)
        return;
    // Must come before the font, tooltip and enabled steps, which all work on the stored window.
    AttachWindow(created);
    // Owner-drawn controls draw through a surface that scales; native ones get the
    // display-scaled font.
    if (!IsOwnerDrawn()) {
        if (const ui::UiFont* font = GetDialogFont(fontKind, true))
            ui::SetControlFont(window, *font);
    }
    RegisterTooltip();
    // Visibility was passed when the window was made, but a disabled state stored earlier has to
    // be applied here.
    if (!enabled)
        ui::EnableWindow(window, false);
}

// Called when the window is created and again when the text changes, since either may come first.
// Without a dialog, tooltip service, window or text it does nothing, and the HasTool test keeps a
// window from being added twice.
void CGenericControl::RegisterTooltip() {
    CGenericDialog* dialog = GetDialog();
    ui::TooltipService* tips = dialog != nullptr ? dialog->GetTooltips() : nullptr;
    if (tips == nullptr || !HasWindow() || tooltipText.empty() || SuppressesTooltip())
        return;
    if (!tips->HasTool(window))
        tips->AddTool(window);
    tips->Activate(true);
}

ui::NativeWindow* CGenericControl::CreateWindowOfClass(const NativeWindowClassInfo& info,
                                                       ui::NativeWindow* parentWindow,
                                                       const UiRect& r) {
    // Compares the text of the class name and not its address, so a class description defined
    // elsewhere works as well. Names without a case of their own fall through to the plain child
    // window at the end.
    const std::u16string_view name(info.className);
    if (name == u"EDIT") {
        ui::TextBoxStyle style;
        style.multiLine = (info.style & kEditMultiLine) != 0;
        style.readOnly = (info.style & kEditReadOnly) != 0;
        style.password = (info.style & kEditPassword) != 0;
        style.digitsOnly = (info.style & kEditNumber) != 0;
        style.verticalScroll = (info.style & kWindowVerticalScroll) != 0;
        // Alignments 1 and 2 pass through; other values, 3 for example, become 0.
        style.align = textAlign == 1 || textAlign == 2 ? textAlign : 0;
        return ui::CreateTextBox(parentWindow, nullptr, style, r.left, r.top, r.Width(), r.Height(),
                                 visible);
    }
    if (name == u"msctls_progress32")
        return ui::CreateProgressBar(parentWindow, nullptr, r.left, r.top, r.Width(), r.Height(),
                                     visible);
    if (name == u"RICHEDIT50W")
        return ui::CreateRichTextView(parentWindow, nullptr, r.left, r.top, r.Width(), r.Height(),
                                      visible);
    return ui::CreateChildWindow(parentWindow, nullptr, r.left, r.top, r.Width(), r.Height(),
                                 visible);
}

// The link object that forwards window messages is made once and kept, so a control whose window
// is destroyed and created again reuses it.
void CGenericControl::AttachWindow(ui::NativeWindow* handle) {
    window = handle;
    if (!windowLink)
        windowLink = std::make_unique<CControlWindowLink>(this);
    ui::SetWindowHandler(handle, windowLink.get());
}

bool CGenericControl::WantsWindow() {
    return NativeWindowClass() != nullptr && wantsWindow;
}

void CGenericControl::SetWantsWindow(bool wants) {
    wantsWindow = wants;
}

bool CGenericControl::IsOwnerDrawn() {
    return true;
}

// The rectangle is stored even without a window, so layout can run before creation. SetSize,
// MoveTo and MoveBy all end here.
void CGenericControl::SetRect(const UiRect& r) {
    rect = r;
    if (!HasWindow())
        return;
    // A window that is not a child is placed with the numbers as given, neither shifted nor
    // scaled.
    if (!ui::IsChildWindow(window)) {
        ui::SetWindowGeometry(window, r.left, r.top, r.Width(), r.Height());
        return;
    }
    UiRect placed = r;
    CGenericControl* ancestor = GetWindowedAncestor();
    if (ancestor != nullptr && ancestor->GetParent() != nullptr)
        ShiftRect(placed, {ancestor->GetRect().left, ancestor->GetRect().top}, false);
    // Scaling comes after the shift, because both the rectangle and the ancestor's corner are in
    // logical units.
    const UiRect device = LogicalToDeviceRect(placed);
    ui::SetWindowGeometry(window, device.left, device.top, device.Width(), device.Height());
    // A frozen control still moves; it just skips the immediate repaint, which avoids flicker
    // while many controls are being placed.
    if (!IsFrozen()) {
        ui::InvalidateWindow(window);
        ui::PaintWindowNow(window);
    }
}

void CGenericControl::SetSize(int32_t w, int32_t h) {
    UiRect r = rect;
    r.right = r.left + w;
    r.bottom = r.top + h;
    SetRect(r);
}

// Moves by the difference, so the size stays: a rectangle 10, 10, 40, 30 moved to 20, 15 becomes
// 20, 15, 50, 35.
void CGenericControl::MoveTo(int32_t x, int32_t y) {
    MoveBy(x - rect.left, y - rect.top);
}

void CGenericControl::MoveBy(int32_t dx, int32_t dy) {
    SetRect({rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy});
}

const UiRect& CGenericControl::GetRect() {
    return rect;
}

void CGenericControl::SetText(const char16_t* value) {
    text = value != nullptr ? value : u"";
    if (HasWindow())
        ui::SetWindowText(window, text);
}

const std::u16string& CGenericControl::GetText() {
    return text;
}

void CGenericControl::SetTooltipText(const char16_t* value) {
    tooltipText = value != nullptr ? value : u"";
    // A text set after the window exists registers the tool too, so that it shows.
    RegisterTooltip();
    // The service is told even when the text became empty, because a tool registered earlier stays
    // registered.
    CGenericDialog* dialog = GetDialog();
    if (ui::TooltipService* tips = dialog != nullptr ? dialog->GetTooltips() : nullptr)
        tips->Update();
}

const std::u16string& CGenericControl::GetTooltipText() {
    return tooltipText;
}

void CGenericControl::CopyRect(UiRect& out) {
    out = rect;
}

// A rough guess of 6 units for each UTF-16 unit that needs neither window nor font: "Cancel" gives
// 36. MeasureText gives a real measurement.
int32_t CGenericControl::EstimateTextWidth() {
    return static_cast<int32_t>(text.size()) * 6;
}

int32_t CGenericControl::GetItemId() {
    return itemId;
}

void CGenericControl::SetCommandId(int32_t id) {
    commandId = id;
}

int32_t CGenericControl::GetCommandId() {
    return commandId;
}

ui::NativeWindow* CGenericControl::GetWindow() {
    return window;
}

bool CGenericControl::HasWindow() {
    return window != nullptr;
}

// Just stored: a window that already exists keeps its font, since the kind is read when the window
// is created.
void CGenericControl::SetFontKind(int32_t kind) {
    fontKind = kind;
}

int32_t CGenericControl::GetFontKind() {
    return fontKind;
}

void CGenericControl::SetStyleValue(int32_t value) {
    styleValue = value;
}

int32_t CGenericControl::GetStyleValue() {
    return styleValue;
}

// This version has no window to offer and asks the parent, giving null at the top of the tree. The
// lookups below follow the same pattern.
ui::NativeWindow* CGenericControl::GetDialogWindow() {
    return parent != nullptr ? parent->GetDialogWindow() : nullptr;
}

ui::NativeWindow* CGenericControl::GetSecondaryWindow() {
    return parent != nullptr ? parent->GetSecondaryWindow() : nullptr;
}

CGenericDialog* CGenericControl::GetDialog() {
    return parent != nullptr ? parent->GetDialog() : nullptr;
}

CControlApplication* CGenericControl::GetApplication() {
    return parent != nullptr ? parent->GetApplication() : nullptr;
}

// The search starts at the parent, so a control with a window doesn't find itself. The root is
// returned even when it has no window yet, so callers must be ready for a null GetWindow.
CGenericControl* CGenericControl::GetWindowedAncestor() {
    if (parent == nullptr)
        return this;  // the dialog
    return parent->HasWindow() ? parent : parent->GetWindowedAncestor();
}

void CGenericControl::GetClientRect(UiRect& out) {
    UiRect r;
    GetWindowRect(r);
    out = {0, 0, r.Width(), r.Height()};
}

// With a window the result is in screen coordinates; without one it is the stored rectangle, in
// logical units relative to the root. Callers that mix both kinds of control must allow for this.
void CGenericControl::GetWindowRect(UiRect& out) {
    out = HasWindow() ? FromWindowRect(ui::GetWindowScreenRect(window)) : rect;
}

void CGenericControl::GetPaintRect(UiRect& out) {
    if (!HasWindow()) {
        out = rect;
        return;
    }
    const ui::WindowRect client = ui::GetWindowClientRect(window);
    // The paint offset is in device pixels and is added before the conversion. An offset of 0, 40
    // with a client area of 200 by 100 gives the device rectangle 0, 40, 200, 140, which is then
    // turned into logical units.
    out = DeviceToLogicalRect({paintOffset.x, paintOffset.y, paintOffset.x + client.Width(),
                               paintOffset.y + client.Height()});
}

// The stored rectangle is relative to the dialog, so it is scaled and mapped through the dialog's
// window without regard to windowed ancestors in between. The result is in screen pixels, not
// logical units.
void CGenericControl::GetScreenRect(UiRect& out) {
    const UiRect device = LogicalToDeviceRect(rect);
    ui::NativeWindow* dialogWindow = GetDialogWindow();
    const ui::WindowPoint topLeft = ui::ClientToScreen(dialogWindow, {device.left, device.top});
    const ui::WindowPoint bottomRight =
        ui::ClientToScreen(dialogWindow, {device.right, device.bottom});
    out = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// With a window already there the call does nothing, not even a refresh. A windowless control has
// no such stop: each call refreshes it if asked and registers it again.
void CGenericControl::Create(bool refresh) {
    if (HasWindow())
        return;
    CreateNativeWindow();
    if (refresh)
        RefreshDisplay();
    RegisterControl(this);
}

// Can be called repeatedly, and Create may follow to build a new window. The timer goes first so
// that it can't fire for a control without its window.
void CGenericControl::DestroyNativeWindow() {
    if (!HasWindow())
        return;
    if (timerId != 0)
        ui::KillUiTimer(timerId);
    timerId = 0;
    ui::DestroyWindow(auxWindow);
    auxWindow = nullptr;
    // The handler is removed before the window is destroyed, so that messages sent during
    // destruction don't reach this control.
    ui::SetWindowHandler(window, nullptr);
    ui::DestroyWindow(window);
    window = nullptr;
    // A number the dialog handed out goes with the window, so that the control can make a
    // new one later; a number the control was bound to stays.
    if (itemIdTaken) {
        itemId = 0;
        itemIdTaken = false;
    }
}

void CGenericControl::RefreshDisplay() {}

void CGenericControl::RefreshValueDisplays() {
    if (IsValueBound())
        RefreshDisplay();
}

// Showing also raises the window above its siblings, even if it was visible before. ShowIfChanged
// avoids that, while ReShow makes use of it to bring a visible control up again.
void CGenericControl::Show(bool value) {
    visible = value;
    if (!HasWindow())
        return;
    ui::ShowWindow(window, value);
    if (value)
        ui::RaiseWindow(window);
}

void CGenericControl::ShowIfChanged(bool value) {
    if (value != visible)
        Show(value);
}

void CGenericControl::ReShow() {
    if (visible)
        Show(true);
}

void CGenericControl::Enable(bool value) {
    enabled = value;
    if (!HasWindow())
        return;
    ui::EnableWindow(window, value);
    ui::InvalidateWindow(window);
}

void CGenericControl::SetInteractive(bool value) {
    interactive = value;
}

bool CGenericControl::IsInteractive() {
    return interactive;
}

// Switching drawing back on repaints at once to catch up on what was held back. Redraw checks the
// ancestors as well, so nothing is painted while a parent still has drawing off.
void CGenericControl::SetDrawingEnabled(bool value) {
    drawingEnabled = value;
    if (value && HasWindow())
        Redraw(true, false);
}

bool CGenericControl::IsDrawingEnabled() {
    for (CGenericControl* c = this; c != nullptr; c = c->parent) {
        if (!c->drawingEnabled)
            return false;
    }
    return true;
}

void CGenericControl::Redraw(bool updateNow, bool) {
    // The whole window is repainted, background included, so "erase" needs nothing more.
    if (!HasWindow() || !IsDrawingEnabled())
        return;
    ui::InvalidateWindow(window);
    if (updateNow)
        ui::PaintWindowNow(window);
}

void CGenericControl::SetResourceCursor(int32_t id) {
    cursorId = id;
    ShowResourceCursor(id);
}

bool CGenericControl::IsVisible() {
    return visible;
}

bool CGenericControl::IsEnabled() {
    return enabled;
}

bool CGenericControl::IsHighlighted() {
    return IsHot();
}

bool CGenericControl::HasFocus() {
    return HasWindow() && ui::HasKeyboardFocus(window);
}

// Takes the focus just when the dialog is the active window, so that a dialog in the background
// doesn't pull the keyboard away from another window.
void CGenericControl::TakeFocus() {
    ui::NativeWindow* dialogWindow = GetDialogWindow();
    if (HasWindow() && ui::IsActiveWindow(dialogWindow))
        ui::SetKeyboardFocus(window);
}

// All four edges count as inside: a rectangle from 0 to 10 contains 10. Two controls that share an
// edge therefore both contain a point on it, and the caller's search order decides.
bool CGenericControl::ContainsPoint(UiPoint p) {
    return rect.left <= p.x && p.x <= rect.right && rect.top <= p.y && p.y <= rect.bottom;
}

bool CGenericControl::IsValueBound() {
    return false;
}

bool CGenericControl::IsTabStop() {
    return false;
}

int32_t CGenericControl::GetLayoutHeight() {
    return height;
}

int32_t CGenericControl::GetLayoutWidth() {
    return width;
}

bool CGenericControl::IsMouseTarget() {
    return false;
}

bool CGenericControl::SuppressesTooltip() {
    return false;
}

// The cast gives null when the topmost control is no container. It also does so while a root is
// being destroyed and has come down to its base part, so children deleted at that stage skip the
// capture check.
CGenericContainer* CGenericControl::RootContainer() {
    CGenericControl* c = this;
    while (c->parent != nullptr)
        c = c->parent;
    return dynamic_cast<CGenericContainer*>(c);
}

bool CGenericControl::IsCaptured() {
    CGenericContainer* root = RootContainer();
    return root != nullptr && root->GetCapturedControl() == this;
}

// The root holds a single pointer, so a new capture replaces the former holder in the same tree.
void CGenericControl::Capture() {
    if (CGenericContainer* root = RootContainer())
        root->SetCapturedControl(this);
}

// Clears the capture whoever holds it. A control unsure of holding it should ask IsCaptured first,
// as the destructor does with its own test.
void CGenericControl::ReleaseMouse() {
    if (CGenericContainer* root = RootContainer())
        root->SetCapturedControl(nullptr);
}

bool CGenericControl::IsHot() {
    return hot;
}

void CGenericControl::SetHot(bool value) {
    hot = value;
}

int32_t CGenericControl::GetAuxValue() {
    return auxValue;
}

void CGenericControl::SetAuxValue(int32_t value) {
    auxValue = value;
}

void CGenericControl::ShowContextMenu(UiPoint point) {
    CContextMenu* menu = contextMenuProvider != nullptr ? contextMenuProvider->GetMenu() : nullptr;
    if (menu == nullptr)
        return;
    // Item states are worked out anew at each opening, so the menu reflects the control as it is
    // now. A null text leaves the item's present caption.
    for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
        const int32_t id = menu->GetItemId(i);
        menu->EnableItem(id, IsMenuCommandEnabled(id));
        menu->CheckItem(id, IsMenuCommandChecked(id));
        if (const char16_t* itemText = GetMenuCommandText(id))
            menu->SetItemText(id, itemText);
    }
    const int32_t command = Track(menu, this, point);
    // A weak reference to a member that dies with the control; once it has expired, no member may
    // be read and the method must return.
    const std::weak_ptr<int> alive = lifetime;
    // Also for 0 (dismissed). The handler may delete this control: nothing touches it then.
    HandleAction(this, (static_cast<intptr_t>(point.y) << 32) | static_cast<uint32_t>(point.x),
                 command);
    if (alive.expired())
        return;
    Redraw(true, false);
    TakeFocus();
}

bool CGenericControl::IsMenuCommandEnabled(int32_t) {
    return true;
}

bool CGenericControl::IsMenuCommandChecked(int32_t) {
    return false;
}

const char16_t* CGenericControl::GetMenuCommandText(int32_t) {
    return nullptr;
}

// The first ancestor with a colour of its own decides, so a control blends into what it lies on;
// black is used when none has one.
uint32_t* CGenericControl::GetBackgroundColor(uint32_t& out, ControlDraw& surface) {
    return parent != nullptr ? parent->GetBackgroundColor(out, surface) : surface.BlackColor(out);
}

void CGenericControl::SetLevel(int32_t value) {
    level = value;
}

void CGenericControl::OnMouseMove(UiPoint) {}
void CGenericControl::OnMouseDrag(UiPoint) {}
void CGenericControl::OnLButtonDown(UiPoint) {}
void CGenericControl::OnLButtonUp(UiPoint) {}
// A right press opens the context menu at the pressed point.
void CGenericControl::OnRButtonDown(UiPoint point) {
    // The point on the screen, then in the window's client area, in logical units.
    CGenericControl* windowed = HasWindow() ? this : GetWindowedAncestor();
    ui::NativeWindow* handle = windowed->GetWindow();
    const DisplayScale s = GetDisplayScale();
    const ui::WindowRect screen = ui::GetWindowScreenRect(handle);
    // The window's corner and its client corner can differ by a border. At scale 1, with the
    // window at 100 and its client area at 102, a point at 10 is 110 on the screen and 8 in the
    // client area.
    const ui::WindowPoint onScreen{LogicalToDevice(point.x, s.x) + screen.left,
                                   LogicalToDevice(point.y, s.y) + screen.top};
    const ui::WindowPoint client = ui::ScreenToClient(handle, onScreen);
    ShowContextMenu({DeviceToLogical(client.x, s.x), DeviceToLogical(client.y, s.y)});
}
void CGenericControl::OnRButtonUp(UiPoint) {}
void CGenericControl::OnMouseLeave() {}
void CGenericControl::OnMouseEnter() {}
void CGenericControl::OnLButtonDblClk(UiPoint) {}
void CGenericControl::OnMouseWheel(UiPoint, int32_t) {}
void CGenericControl::OnStep(UiPoint, int32_t) {}
void CGenericControl::OnClick() {}

bool CGenericControl::OnKeyDown(int32_t) {
    return false;
}

bool CGenericControl::OnKeyUp(int32_t) {
    return false;
}

// The arrow is the default; a true result reports that the cursor has been set.
bool CGenericControl::OnSetCursor(UiPoint) {
    SetArrowCursor();
    return true;
}

void CGenericControl::Paint(ControlDraw&) {}
void CGenericControl::PaintContent(ControlDraw&) {}
void CGenericControl::OnMonitorChanged() {}

bool CGenericControl::TracksMonitor() {
    return false;
}

ui::MonitorId CGenericControl::MonitorFromPoint(UiPoint screenPoint) {
    return ui::MonitorFromPoint({screenPoint.x, screenPoint.y});
}

void CGenericControl::SetOpenHandCursor() {
    SetResourceCursor(kOpenHandCursor);
}

void CGenericControl::SetClosedHandCursor() {
    SetResourceCursor(kClosedHandCursor);
}

void CGenericControl::SetHandCursor() {
    SetResourceCursor(kHandCursor);
}

void CGenericControl::SetCrosshairCursor() {
    SetResourceCursor(kCrosshairCursor);
}

void CGenericControl::SetZoomInCursor() {
    SetResourceCursor(kZoomInCursor);
}

void CGenericControl::SetZoomOutCursor() {
    SetResourceCursor(kZoomOutCursor);
}

void CGenericControl::SetZoomCursor() {
    SetResourceCursor(kZoomCursor);
}

// The system cursors are shown directly and leave cursorId as it was, unlike those set through
// SetResourceCursor.
void CGenericControl::SetArrowCursor() {
    ui::SetCursor(ui::SystemCursor::kArrow);
}

void CGenericControl::SetWaitCursor() {
    ui::SetCursor(ui::SystemCursor::kWait);
}

void CGenericControl::SetTextCursor() {
    ui::SetCursor(ui::SystemCursor::kIBeam);
}

void CGenericControl::SetHorzResizeCursor() {
    SetResourceCursor(kHorzResizeCursor);
}

void CGenericControl::SetVertResizeCursor() {
    SetResourceCursor(kVertResizeCursor);
}

void CGenericControl::SetGrabCursor() {
    SetResourceCursor(kOpenHandCursor);
}

void CGenericControl::SetPipetteCursor() {
    SetResourceCursor(kPipetteCursor);
}

void CGenericControl::SetPipettePlusCursor() {
    SetResourceCursor(kPipettePlusCursor);
}

void CGenericControl::SetPipetteBadgeCursor() {
    SetResourceCursor(kPipetteBadgeCursor);
}

// Climbs until an ancestor with its own version keeps the control; if none does, the call ends at
// the top without effect.
void CGenericControl::RegisterControl(CGenericControl* control) {
    if (parent != nullptr)
        parent->RegisterControl(control);
}

void CGenericControl::UnregisterControl(CGenericControl* control) {
    if (parent != nullptr)
        parent->UnregisterControl(control);
}

// 0 when no ancestor hands out numbers, which CreateNativeWindow treats as having no number.
int32_t CGenericControl::TakeItemId() {
    return parent != nullptr ? parent->TakeItemId() : 0;
}

void CGenericControl::BroadcastNotify(bool) {}

bool CGenericControl::QueryFlag() {
    return false;
}

void CGenericControl::OnFocusChanged(bool) {}
void CGenericControl::OnOutsideClick() {}

// Without a window or a canvas w and h stay untouched, so callers should set them beforehand.
void CGenericControl::MeasureText(const char16_t* value, int32_t kind, int32_t& w, int32_t& h,
                                  bool wordWrap) {
    if (!HasWindow())
        return;
    // One pixel is enough, since the canvas serves to measure the text and nothing is drawn on it.
    auto canvas = ui::Canvas::Create(1, 1);
    if (canvas == nullptr)
        return;
    WinControlDC surface(nullptr, canvas.get());
    surface.ApplyDisplayScale();
    surface.MeasureString(value, kind, w, h, wordWrap);
}
