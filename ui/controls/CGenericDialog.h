#pragma once
// The root of every control tree and the object behind every window of the system. It
// keeps a flat array of its registered controls (depth-first creation order, every
// container after its descendants) for hit tests, focus and Tab, ends itself with a result
// code, places itself on a monitor, tells controls when they changed monitor, and runs its
// own modal loop (DoModal) or lives modeless, routed by whatever loop runs.
//
// Threads: everything runs on the UI thread except PostUserMessage, which any thread may
// call; codes posted before the dialog is initialised wait in a locked queue and are
// replayed, in ascending order without repeats, after initialisation.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/CTimer.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/Tooltips.h"
#include "ui/controls/CGenericContainer.h"

class CGenericDialog;
class CDialogWindowLink;

// The registered controls: at most kCapacity, not owned.
class CDialogControlCollection {
public:
    static constexpr int32_t kCapacity = 512;
    virtual ~CDialogControlCollection() = default;
    // False (and nothing stored) when the array is full.
    bool Add(CGenericControl* control);
    // Removes the first entry equal to the control, closing the gap.
    void Remove(CGenericControl* control);
    void Clear() { count = 0; }
    int32_t Count() const { return count; }
    CGenericControl* At(int32_t index) const { return controls[index]; }
    int32_t IndexOf(const CGenericControl* control) const;

private:
    int32_t count = 0;
    CGenericControl* controls[kCapacity] = {};
};

// Tells the dialog's controls, 500 ms after the dialog last started moving or sizing,
// whether they changed monitor.
class CDialogMoveTimer : public qv::util::CTimer {
public:
    explicit CDialogMoveTimer(CGenericDialog* dialog) : dialog_(dialog) {}
    ~CDialogMoveTimer() override { Unregister(); }
    void OnTimer() override;
    virtual CGenericDialog* GetDialog() { return dialog_; }
    virtual void SetDialog(CGenericDialog* dialog) { dialog_ = dialog; }

private:
    CGenericDialog* dialog_;
};

class CGenericDialog : public CGenericContainer, public qv::platform::TooltipTextSource {
public:
    explicit CGenericDialog(CControlApplication* application);
    ~CGenericDialog() override;

    // Replacements of the control's operations.
    void MoveBy(int32_t x, int32_t y) override;
    qv::platform::NativeWindow* GetDialogWindow() override;
    qv::platform::NativeWindow* GetSecondaryWindow() override;
    CGenericDialog* GetDialog() override;
    void GetClientRect(UiRect& out) override;
    void GetWindowRect(UiRect& out) override;
    void Create(bool refresh) override;
    uint32_t* GetBackgroundColor(uint32_t& out, ControlDraw& surface) override;
    void EnableChildren(bool enabled) override;
    bool OnSetCursor(UiPoint point) override;
    void RegisterControl(CGenericControl* control) override;
    void UnregisterControl(CGenericControl* control) override;
    CControlApplication* GetApplication() override;

    virtual bool Undo();
    virtual bool Redo();
    virtual bool GoToHistoryEntry(int32_t index);
    virtual void CreateControls() = 0;
    virtual void OnHistoryChanged(bool changed);
    virtual void RestartMoveTimer();
    // Client size in device pixels.
    virtual void OnSize(int32_t width, int32_t height);
    virtual void AfterResize();
    virtual bool IsMaximized();
    virtual void Maximize();
    virtual void OnResize(int32_t width, int32_t height);
    // Client size in logical units; with place, centred on the chosen monitor's work area.
    virtual void SetSizeAndPlace(int32_t width, int32_t height, bool place);
    virtual void MoveOntoMonitor(int32_t x, int32_t y);
    virtual void SetMinMaxSize(int32_t minW, int32_t minH, int32_t maxW, int32_t maxH);
    virtual void EndDialog(int32_t result);
    virtual void OnInitDialog();
    virtual bool GetExtraFlag();
    // Runs the dialog in its own loop until it ends; true when it ended with 1 (OK).
    virtual bool DoModal(CGenericDialog* owner, const char16_t* title, bool resizable);
    // Creates the window hidden; the caller shows it. False when it could not be created.
    virtual bool CreateModeless(CGenericDialog* owner, const char16_t* title, bool resizable);
    virtual void ActivateSecondaryWindow();
    virtual void BringToForeground();
    virtual void NotifyValuesChanged();
    virtual void OnValuesChanged(int32_t level, bool a, bool b);
    // A preview tab was clicked; the product window switches its previews. Empty here.
    virtual void SelectPreview(int32_t index);
    // A drag that changed values has ended (the product window may settle its previews).
    // Empty here.
    virtual void OnDragEnd(bool a, bool b);
    virtual void OnEndOK();
    virtual void OnEndCancel();
    virtual bool IsTopLevel();
    virtual bool EndsWithEndDialog();
    virtual void OnWindowCreated();
    virtual bool CanOK();
    virtual bool CanCancel(bool fromClose);
    virtual void OnRetryCommand();
    virtual void OnAbortCommand();
    virtual void OnIgnoreCommand();
    virtual void OnYesCommand();
    virtual void OnNoCommand();
    virtual void OpenDocument(const char16_t* path);
    virtual void OpenUrlA(const char* url);
    virtual void OpenUrl(const char16_t* url);
    virtual void OnActivate(bool active);
    virtual bool CanUndo();
    virtual bool CanRedo();
    virtual bool OnAccelerator(bool ctrl, bool shift, bool alt, int32_t key);
    virtual CGenericControl* FocusedControl();
    virtual CGenericControl* ControlAtPoint(UiPoint screenPoint);
    // An untitled parameter group, made inside the current button bar or, without one, in the
    // dialog, becomes the button bar: it stretches over its area with no margins.
    virtual void CreateButtonBar();
    virtual void OnAltDown();
    virtual void OnAltUp();
    virtual CGenericContainer* GetButtonContainer();
    // The button row: OK and Cancel from the right edge, other buttons from the left, in
    // the bottom 43 units of the client area (less 20 on each side) unless an area is given.
    virtual void LayoutButtonBar(const UiRect* area, bool vertical);
    virtual void AddOKButton();
    virtual void AddCancelButton();
    // Lays the children out in the client area, the right-hand buttons excepted, then the
    // button row: with insets over the button container grown by them, below its caption.
    virtual void LayoutDialog(int32_t mode, int32_t gap, const UiRect* insets, bool vertical);
    virtual bool ReversesButtons();
    virtual bool PaintsBackground();
    virtual void OnUserMessage(int32_t code);
    virtual CGenericContainer* GetButtonBar() { return buttonBar; }
    virtual void SetButtonBar(CGenericContainer* group) { buttonBar = group; }
    virtual bool IsRelayoutOnSize() { return relayoutOnSize; }
    virtual void SetRelayoutOnSize(bool value) { relayoutOnSize = value; }
    virtual void SetApplication(CControlApplication* app) { application = app; }

    // Plain operations.
    void EndWithOK();
    void EndWithCancel();
    void MoveFocus(bool backward);
    // Work area of the monitor nearest the dialog window (device pixels).
    UiRect GetMonitorWorkArea();
    static bool IsLiveDialog(const CGenericDialog* dialog);
    // Goes through the registered controls that track their monitor (see the move timer).
    void UpdateControlMonitors(bool notify);
    // Any thread: delivers the code to OnUserMessage on the UI thread, after initialisation.
    void PostUserMessage(int32_t code);
    bool IsInitialised() const { return initialised.load(); }
    int32_t GetResult() const { return result; }
    bool IsModeless() const { return modeless; }
    const CDialogControlCollection& RegisteredControls() const { return registeredControls; }
    qv::platform::TooltipService* GetTooltips() { return tooltips.get(); }
    CGenericDialog* GetActivePopup() const { return activePopup; }
    void SetActivePopup(CGenericDialog* popup) { activePopup = popup; }
    // While keepCaptionActive is set the dialog ignores its own deactivation; while
    // forceCaptionActive is set it keeps an active caption (a pop-up of it has the focus).
    bool IsKeepCaptionActive() const { return keepCaptionActive; }
    void SetKeepCaptionActive(bool value) { keepCaptionActive = value; }
    bool IsForceCaptionActive() const { return forceCaptionActive; }
    void SetForceCaptionActive(bool value) { forceCaptionActive = value; }
    void SetStartMaximized(bool value) { startMaximized = value; }

    // The modal loop's handling of one message while `modal` runs: found the target dialog,
    // the focused and the hit control, calls their handlers, then passes the message on.
    static void RouteMessage(CGenericDialog& modal, const qv::platform::WindowMessage& message);
    // The dialog's handling of a message dispatched to its own window.
    void HandleWindowMessage(const qv::platform::WindowMessage& message);
    // The hit control (captured, else under the cursor) and the cursor in its client space
    // in logical units.
    CGenericControl* HitControl(UiPoint& point);
    // The answer to a command of the dialog manager (1 OK, 2 Cancel, 3 to 7 the others).
    bool OnDialogCommand(int32_t id);

    // Tooltip text of a control window, asked for when its tip is about to show.
    std::u16string TooltipText(qv::platform::NativeWindow* tool) override;

    // The dialog whose window is the top-level window of this one, or null.
    static CGenericDialog* FromWindow(qv::platform::NativeWindow* window);

protected:
    std::atomic<bool> initialised{false};
    CDialogControlCollection registeredControls;
    std::vector<CGenericControl*> rightButtons;
    CGenericControl* okButton = nullptr;
    std::vector<CGenericControl*> leftButtons;
    CGenericControl* cancelButton = nullptr;
    std::unique_ptr<CDialogMoveTimer> moveTimer;
    int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    int32_t savedWidth = 0, savedHeight = 0, savedX = -1, savedY = -1;
    bool startMaximized = false;
    bool extraFlag = false;
    int32_t result = 0;
    qv::platform::NativeWindow* dialogWindow = nullptr;
    qv::platform::NativeWindow* secondaryWindow = nullptr;
    bool modeless = false;
    bool resizable = false;
    CGenericDialog* activePopup = nullptr;
    bool keepCaptionActive = false;
    bool forceCaptionActive = false;
    std::mutex pendingMutex;
    std::set<int32_t> pendingUserCodes;  // guarded by pendingMutex
    int32_t nextItemId = 1000;
    CGenericContainer* buttonBar = nullptr;
    bool relayoutOnSize = false;
    CControlApplication* application;

    int32_t TakeItemId() override { return nextItemId++; }

private:
    friend class CDialogWindowLink;
    // The window with its template's geometry; null (after a message box) on failure.
    qv::platform::NativeWindow* BuildDialogWindow(CGenericDialog* owner, const char16_t* title,
                                                  bool modal, bool showNow);
    // The initialisation of a new window (fonts, controls, replay of early codes).
    void InitDialog(qv::platform::NativeWindow* window);
    // The dialog window went: timers stopped, shared fonts released.
    void OnWindowDestroyed();
    void DestroyDialogWindow();

    std::unique_ptr<CDialogWindowLink> windowLink_;
    std::unique_ptr<qv::platform::TooltipService> tooltips;
    bool holdsFonts_ = false;
};
