#pragma once
// A node of the control tree: a button, slider, label, group, text box or a dialog itself.
// Every window of the system is one tree rooted in a dialog. Rules shared by every operation:
// - Positions are in 96-DPI logical units in the space of the dialog's client area; the
//   display scale (DisplayScale.h) turns them into device pixels only where a native window
//   is placed or a mouse point is read.
// - A control whose class names a native window class (NativeWindowClass) gets its own child
//   window of the dialog window when it is created; containers and dialogs have none. Every
//   operation that talks to a native window first tests HasWindow and leaves windowless
//   controls untouched.
// - The parent owns its children. Deleting a control deletes its subtree and unlinks it from
//   its parent's chain; its later siblings stay with the parent.
// - Actions climb the tree with HandleAction: the attached handler first, then each
//   ancestor up to the dialog.
// - The tree lives on the UI thread; nothing here locks.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Monitors.h"
#include "platform/ui/NativeWindow.h"
#include "ui/controls/CControlActionHandler.h"
#include "ui/controls/UiGeometry.h"

class CContextMenuProvider;
class CControlApplication;
class CControlWindowLink;
class CGenericContainer;
class CGenericDialog;
class ControlDraw;

// The native window a control class asks for: a class name with its style bits.
struct NativeWindowClassInfo {
    const char16_t* className;
    uint32_t style;
    uint32_t extendedStyle;
};

// Window classes of the owner-drawn controls.
extern const NativeWindowClassInfo kOwnerDrawnButtonClass;  // "BUTTON", BS_OWNERDRAW
extern const NativeWindowClassInfo kOwnerDrawnStaticClass;  // "STATIC", SS_OWNERDRAW
extern const NativeWindowClassInfo kProgressClass;          // "msctls_progress32"
extern const NativeWindowClassInfo kRichEditClass;          // "RICHEDIT50W", read-only

// Style bits of the text box class "EDIT" that its window follows.
inline constexpr uint32_t kEditMultiLine = 0x0004;
inline constexpr uint32_t kEditPassword = 0x0020;
inline constexpr uint32_t kEditReadOnly = 0x0800;
inline constexpr uint32_t kEditWantReturn = 0x1000;
inline constexpr uint32_t kEditNumber = 0x2000;
inline constexpr uint32_t kWindowVerticalScroll = 0x00200000;

class CGenericControl : public CControlActionHandler {
public:
    // parent may be null only for a dialog; a null text is empty.
    CGenericControl(CGenericContainer* parent, const char16_t* text);

    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    ~CGenericControl() override;
    CGenericControl(const CGenericControl&) = delete;
    CGenericControl& operator=(const CGenericControl&) = delete;

    // Children (containers hold them; a plain control keeps an empty chain).
    virtual int32_t MaxChildren();
    virtual bool AddChild(CGenericControl* child);
    virtual CGenericControl* AddChildOrDelete(CGenericControl* child);
    virtual bool InsertChild(CGenericControl* before, CGenericControl* child);
    virtual CGenericControl* InsertChildOrDelete(CGenericControl* before, CGenericControl* child);
    virtual CGenericControl* DetachChild(int32_t index);
    virtual bool DeleteChild(int32_t index);
    virtual CGenericControl* GetChild(int32_t index);
    virtual int32_t ChildCount();
    virtual CGenericControl* FirstChild();
    virtual void SetFirstChild(CGenericControl* child);
    virtual void SetFrozen(bool frozen);
    virtual bool IsFrozen();
    virtual void Thaw(bool reapplyRect);

    // The native window.
    virtual const NativeWindowClassInfo* NativeWindowClass();
    virtual void CreateNativeWindow();
    virtual bool WantsWindow();
    virtual void SetWantsWindow(bool wants);
    virtual bool IsOwnerDrawn();

    // Geometry and texts.
    virtual void SetRect(const UiRect& rect);
    virtual void SetSize(int32_t width, int32_t height);
    virtual void MoveTo(int32_t x, int32_t y);
    virtual void MoveBy(int32_t dx, int32_t dy);
    virtual const UiRect& GetRect();
    virtual void SetText(const char16_t* text);
    virtual const std::u16string& GetText();
    virtual void SetTooltipText(const char16_t* text);
    virtual const std::u16string& GetTooltipText();
    virtual void CopyRect(UiRect& out);
    virtual int32_t EstimateTextWidth();
    virtual int32_t GetItemId();
    virtual void SetCommandId(int32_t id);
    virtual int32_t GetCommandId();
    virtual qv::platform::NativeWindow* GetWindow();
    virtual bool HasWindow();
    virtual void SetFontKind(int32_t kind);
    virtual int32_t GetFontKind();
    virtual void SetStyleValue(int32_t value);
    virtual int32_t GetStyleValue();
    virtual qv::platform::NativeWindow* GetDialogWindow();
    virtual qv::platform::NativeWindow* GetSecondaryWindow();
    virtual CGenericDialog* GetDialog();
    virtual CControlApplication* GetApplication();
    virtual CGenericControl* GetWindowedAncestor();
    // With a window: device pixels (the window's size at the origin); without: the logical
    // rectangle moved to the origin.
    virtual void GetClientRect(UiRect& out);
    virtual void GetWindowRect(UiRect& out);
    virtual void GetPaintRect(UiRect& out);
    virtual void GetScreenRect(UiRect& out);

    // Lifecycle, visibility, enabling, drawing.
    virtual void Create(bool refresh);
    virtual void DestroyNativeWindow();
    virtual void RefreshDisplay();
    virtual void RefreshValueDisplays();
    virtual void Show(bool visible);
    virtual void ShowIfChanged(bool visible);
    virtual void ReShow();
    virtual void Enable(bool enabled);
    virtual void SetInteractive(bool interactive);
    virtual bool IsInteractive();
    virtual void SetDrawingEnabled(bool enabled);
    virtual bool IsDrawingEnabled();
    virtual void Redraw(bool updateNow, bool erase);
    virtual void SetResourceCursor(int32_t id);
    virtual bool IsVisible();
    virtual bool IsEnabled();
    virtual bool IsHighlighted();
    virtual bool HasFocus();
    virtual void TakeFocus();
    virtual bool ContainsPoint(UiPoint point);
    virtual bool IsValueBound();
    virtual bool IsTabStop();
    virtual int32_t GetLayoutHeight();
    virtual int32_t GetLayoutWidth();
    virtual bool IsMouseTarget();
    virtual bool SuppressesTooltip();
    virtual bool IsCaptured();
    virtual void Capture();
    virtual void ReleaseMouse();
    virtual bool IsHot();
    virtual void SetHot(bool hot);
    virtual int32_t GetAuxValue();
    virtual void SetAuxValue(int32_t value);
    virtual void ShowContextMenu(UiPoint point);
    virtual bool IsMenuCommandEnabled(int32_t id);
    virtual bool IsMenuCommandChecked(int32_t id);
    virtual const char16_t* GetMenuCommandText(int32_t id);
    virtual uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface);
    virtual void SetLevel(int32_t level);

    // Input; points are in the control's client space in logical units.
    virtual void OnMouseMove(UiPoint point);
    virtual void OnMouseDrag(UiPoint point);
    virtual void OnLButtonDown(UiPoint point);
    virtual void OnLButtonUp(UiPoint point);
    virtual void OnRButtonDown(UiPoint point);
    virtual void OnRButtonUp(UiPoint point);
    virtual void OnMouseLeave();
    virtual void OnMouseEnter();
    virtual void OnLButtonDblClk(UiPoint point);
    virtual void OnMouseWheel(UiPoint point, int32_t notches);
    virtual void OnStep(UiPoint point, int32_t delta);
    virtual void OnClick();
    virtual bool OnKeyDown(int32_t key);
    virtual bool OnKeyUp(int32_t key);
    virtual bool OnSetCursor(UiPoint point);
    virtual void Paint(ControlDraw& surface);
    virtual void PaintContent(ControlDraw& surface);
    virtual void OnMonitorChanged();
    virtual bool TracksMonitor();
    virtual qv::platform::MonitorId MonitorFromPoint(UiPoint screenPoint);

    // Cursors: module cursors 128-141 or system cursors.
    virtual void SetOpenHandCursor();
    virtual void SetClosedHandCursor();
    virtual void SetHandCursor();
    virtual void SetCrosshairCursor();
    virtual void SetZoomInCursor();
    virtual void SetZoomOutCursor();
    virtual void SetZoomCursor();
    virtual void SetArrowCursor();
    virtual void SetWaitCursor();
    virtual void SetTextCursor();
    virtual void SetHorzResizeCursor();
    virtual void SetVertResizeCursor();
    virtual void SetGrabCursor();
    virtual void SetPipetteCursor();
    virtual void SetPipettePlusCursor();
    virtual void SetPipetteBadgeCursor();

    // The dialog keeps the list of registered controls: these climb the tree to it; a root
    // that is no dialog ignores them.
    virtual void RegisterControl(CGenericControl* control);
    virtual void UnregisterControl(CGenericControl* control);

    virtual void BroadcastNotify(bool value);
    virtual bool QueryFlag();
    virtual void OnFocusChanged(bool gained);
    virtual void OnOutsideClick();

    // Layout properties: getter, reference, setter.
    virtual int32_t GetHAlign() { return hAlign; }
    virtual int32_t& HAlignRef() { return hAlign; }
    virtual void SetHAlign(int32_t v) { hAlign = v; }
    virtual int32_t GetVAlign() { return vAlign; }
    virtual int32_t& VAlignRef() { return vAlign; }
    virtual void SetVAlign(int32_t v) { vAlign = v; }
    virtual int32_t GetWidth() { return width; }
    virtual int32_t& WidthRef() { return width; }
    virtual void SetWidth(int32_t v) { width = v; }
    virtual int32_t GetHeight() { return height; }
    virtual int32_t& HeightRef() { return height; }
    virtual void SetHeight(int32_t v) { height = v; }
    virtual int32_t GetInnerMargin() { return innerMargin; }
    virtual int32_t& InnerMarginRef() { return innerMargin; }
    virtual void SetInnerMargin(int32_t v) { innerMargin = v; }
    virtual int32_t GetContentInset() { return contentInset; }
    virtual int32_t& ContentInsetRef() { return contentInset; }
    virtual void SetContentInset(int32_t v) { contentInset = v; }
    virtual int32_t GetMarginLeft() { return marginLeft; }
    virtual int32_t& MarginLeftRef() { return marginLeft; }
    virtual void SetMarginLeft(int32_t v) { marginLeft = v; }
    virtual int32_t GetMarginTop() { return marginTop; }
    virtual int32_t& MarginTopRef() { return marginTop; }
    virtual void SetMarginTop(int32_t v) { marginTop = v; }
    virtual int32_t GetMarginRight() { return marginRight; }
    virtual int32_t& MarginRightRef() { return marginRight; }
    virtual void SetMarginRight(int32_t v) { marginRight = v; }
    virtual int32_t GetMarginBottom() { return marginBottom; }
    virtual int32_t& MarginBottomRef() { return marginBottom; }
    virtual void SetMarginBottom(int32_t v) { marginBottom = v; }
    virtual void GetPaintOffset(UiPoint& out) { out = paintOffset; }
    virtual UiPoint& PaintOffsetRef() { return paintOffset; }
    virtual void SetPaintOffset(UiPoint point) { paintOffset = point; }
    virtual bool GetFlagA() { return flagA; }
    virtual void SetFlagA(bool v) { flagA = v; }
    virtual bool GetFlagB() { return flagB; }
    virtual void SetFlagB(bool v) { flagB = v; }
    virtual bool GetFlagC() { return flagC; }
    virtual void SetFlagC(bool v) { flagC = v; }
    virtual CControlActionHandler* GetActionHandler() { return actionHandler; }
    virtual void SetActionHandler(CControlActionHandler* handler) { actionHandler = handler; }

    // Plain operations.
    CGenericContainer* GetParent() const { return parent; }
    CGenericControl* GetNextSibling() const { return nextSibling; }
    void SetNextSibling(CGenericControl* next) { nextSibling = next; }
    int32_t GetTextAlign() const { return textAlign; }
    void SetTextAlign(int32_t align) { textAlign = align; }
    int32_t GetLevel() const { return level; }
    int32_t GetCursorId() const { return cursorId; }
    qv::platform::MonitorId GetMonitor() const { return monitor; }
    void SetMonitor(qv::platform::MonitorId id) { monitor = id; }
    // The monitor set for the control, else the one under its window's top-left corner;
    // kNoMonitor when it has neither.
    qv::platform::MonitorId CurrentMonitor();
    // Gives the monitor the control is on its colour transform, made again when the
    // monitor's profile failed or changed (ColorManagedDisplay.h).
    void UpdateMonitorProfiles();
    // Keeps the provider (the caller's reference passes to the control) and releases the
    // previous one.
    void SetContextMenuProvider(CContextMenuProvider* provider);
    CContextMenuProvider* GetContextMenuProvider() const { return contextMenuProvider; }
    // Measures the text in the control's font kind without a paint pass (logical units);
    // changes nothing when the control has no window.
    void MeasureText(const char16_t* text, int32_t fontKind, int32_t& width, int32_t& height,
                     bool wordWrap);

protected:
    // A window of the class: a native control for the text box, progress and rich text
    // classes, an owner-drawn child window for the others.
    qv::platform::NativeWindow* CreateWindowOfClass(const NativeWindowClassInfo& info,
                                                    qv::platform::NativeWindow* parentWindow,
                                                    const UiRect& rect);
    // The window the control is attached to without creating it (a dialog's own window).
    void AttachWindow(qv::platform::NativeWindow* handle);
    // The next child-window id from the dialog (the root answers it); 0 without one.
    virtual int32_t TakeItemId();
    // The tree's root container, which holds the captured control.
    CGenericContainer* RootContainer();
    // Deletes every child now (a dialog does so while it is still whole).
    void DeleteChildren() { DeleteAllChildren(); }

    qv::platform::NativeWindow* window = nullptr;
    qv::platform::NativeWindow* auxWindow = nullptr;
    int32_t timerId = 0;
    int32_t cursorId = 0;
    int32_t commandId = 0;
    int32_t itemId = 0;
    UiRect rect;
    std::u16string text;
    std::u16string tooltipText;
    int32_t styleValue = 0;
    int32_t fontKind = 0;
    bool visible = true;
    bool enabled = true;
    bool interactive = true;
    bool drawingEnabled = true;
    qv::platform::MonitorId monitor = qv::platform::kNoMonitor;
    int32_t textAlign = 3;
    bool frozen = false;
    int32_t auxValue = 0;
    int32_t level = 0;
    bool hot = false;
    CGenericControl* firstChild = nullptr;
    CGenericContainer* parent;
    CGenericControl* nextSibling = nullptr;
    bool wantsWindow = true;
    int32_t hAlign = 0;
    int32_t vAlign = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t innerMargin = 0;
    int32_t contentInset = 0;
    int32_t marginLeft = 0;
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
    UiPoint paintOffset;
    bool flagA = false;
    bool flagB = false;
    bool flagC = false;
    CControlActionHandler* actionHandler = nullptr;
    CContextMenuProvider* contextMenuProvider = nullptr;

private:
    // Takes the child out of the chain without deleting it; false when it is not a child.
    bool UnlinkChild(CGenericControl* child);
    static void LinkChild(CGenericControl*& link, CGenericControl* child);
    void DeleteAllChildren();
    // Registers the window as a tool of the dialog's tooltips when the control has a text.
    void RegisterTooltip();

    std::unique_ptr<CControlWindowLink> windowLink;
    bool linked = false;       // in its parent's chain
    bool itemIdTaken = false;  // itemId came from the dialog with the window
    // Lives as long as the control, so callers can tell whether a handler deleted it.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
