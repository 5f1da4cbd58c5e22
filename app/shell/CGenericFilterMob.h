#pragma once
// The main window of every filter product: the dialog the product's window class derives
// from. It owns what all products share:
// - the window's size, position and maximised state, kept in the preferences 'prWz', 'prWw',
//   'prWh', 'prWx' and 'prWy' (with 'prPm' and 'prPs' for the preview), restored when the
//   window opens and saved when it closes;
// - every parameter change becomes a history entry (changes within 500 ms merge) and a
//   preview refresh (OnParametersChanged); values flagged 0x100000 stay out of undo;
// - undo and redo, the keyboard shortcuts, the commands of the parameter context menus
//   (reset, step, bracketing), and the zoom and split commands it forwards to the
//   product's controllers (ignored while a controller is null);
// - the Cancel button, which reads "Reset" and restores the session's start values while
//   Alt is held.
// The product builds the controls (CreateControls) and fills the hooks below; it sets
// focusControl, buttonContainer and the two controllers, which stay its own. The window
// needs a CPhotoApplication for its session and history: with another application it
// records nothing. UI thread only.

#include <cstdint>

#include "foundation/CValueDataList.h"
#include "ui/controls/CGenericDialog.h"

class CPhotoApplication;
class CPreviewManager;
class CSession;
class CSessionHistory;
class CValue;
class CZoomController;
class CSplitModeControllerBase;

class CGenericFilterMob : public CGenericDialog {
public:
    // The flag of a parameter that undo and redo never change: its current value is written
    // into every history entry.
    static constexpr uint32_t kKeptOutOfUndo = 0x100000;
    // The merge window of history entries (CHistory::AddEntry).
    static constexpr int32_t kMergeMilliseconds = 500;

    explicit CGenericFilterMob(CControlApplication* application);
    ~CGenericFilterMob() override;

    // Every code is taken (true): split modes 111 to 113, bracketing 7136 and 40041 to
    // 40072, About 7140, abort 7141, history refresh 40025, zoom 40032 to 40039, 40090 and
    // 40091, and the slider commands 40080 (reset) and 40081 / 40082 (step by +10 / -10).
    // For 40038 the argument is the point as the context menu packs it (y in the high 32
    // bits, x in the low), 0 meaning no point.
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    bool Undo() override;
    bool Redo() override;
    // Restores history entry index (-1: the values before the first entry); false when it
    // is out of range or already current.
    bool GoToHistoryEntry(int32_t index) override;
    // Placement, controls, size limits from 'prWw' and 'prWh', window, first value update,
    // focus, and the history's initial values.
    void OnInitDialog() override;
    // Nothing until the window lays itself out on size (IsRelayoutOnSize). With historyStep
    // the product steps its preview (OnHistoryStep); restart refreshes the history controls.
    void OnValuesChanged(int32_t level, bool historyStep, bool restart) override;
    bool CanOK() override;
    // From closing or without Alt: saves the placement and closes. With Alt held (the
    // "Reset" button): restores the session's start values and stays open (false).
    bool CanCancel(bool fromClose) override;
    // The application's About dialog.
    void OnRetryCommand() override;
    // The application's abort command.
    void OnAbortCommand() override;
    // Flips panelToggle and lays the window out again.
    void OnNoCommand() override;
    bool CanUndo() override;
    bool CanRedo() override;
    // key is a virtual-key number; letters match in either case. True when taken.
    bool OnAccelerator(bool ctrl, bool shift, bool alt, int32_t key) override;
    void OnAltDown() override;
    void OnAltUp() override;
    // buttonContainer when the product set one, else the dialog's button bar.
    CGenericContainer* GetButtonContainer() override;
    // Also the native dialog items 1 to 4; enabling refreshes the history controls, redraws
    // and gives focusControl the focus.
    void EnableChildren(bool enabled) override;

    // The product's preview takes the new values.
    virtual void OnParametersChanged(const CValueDataList& values) = 0;
    // Hooks of the product; the fourth is called by OnValuesChanged for a history step.
    virtual void OnCreated() {}
    virtual void UpdateControls(bool force) {}
    virtual void AutoCollapseGroups() {}
    virtual void OnHistoryStep() {}
    virtual void Relayout() {}
    // Gives focusControl (or the product's choice) the keyboard focus.
    virtual void RestoreFocus() = 0;
    // Stops the product's engine; true once it stopped.
    virtual bool StopEngine() = 0;
    virtual void RefreshPreview() = 0;
    virtual bool IsPreviewBusy() { return false; }
    virtual bool IsMarkA() { return markA; }
    virtual bool IsMarkB() { return markB; }
    virtual bool IsMarkC() { return markC; }
    virtual bool StopFilter() { return StopEngine(); }
    virtual bool IsPreviewModeOne() { return previewMode == 1; }
    virtual void RedrawPreviewArea() = 0;
    virtual void OnImagesAdded() {}
    virtual void UpdatePreview() = 0;
    // Applies a preset or another value list to the live values.
    virtual void ApplyValueList(const CValueDataList& values) = 0;
    // Each setter and ClearMarksBC then calls OnMarksChanged.
    virtual void SetMarkA();
    virtual void ClearMarkA();
    virtual void SetMarkB();
    virtual void SetMarkC();
    virtual void ClearMarksBC();
    virtual bool OnMarksChanged() { return true; }
    virtual void ApplyPreviewZoomPreference() = 0;
    // Makes count variants of the parameter, step apart; empty here.
    virtual void RunBracketing(int64_t key, int32_t count, int32_t step, bool flag, int32_t mode) {}
    virtual void OnBracketingDone() {}
    // Reads the placement, 'prPm', 'prPs' and 'prBc' at their current levels (0 when
    // missing).
    virtual void RestoreWindowPlacement();
    // Writes 'prWz', the client size in logical units while not maximised ('prWw', 'prWh'),
    // the screen position of the client area ('prWx', 'prWy'), 'prPm' and 'prPs'.
    virtual void SaveWindowPlacement();
    virtual bool IsActionEnabled(int32_t code) = 0;
    virtual bool IsActionChecked(int32_t code) = 0;
    // Called after every change of values with the client area (logical units).
    virtual void OnClientAreaChanged(const UiRect& client) {}
    virtual void OnPreviewChanged() {}
    virtual bool IsComparing() { return false; }
    virtual void OnViewerChanged() {}
    virtual CGenericContainer* GetSettingsPanel() { return nullptr; }
    virtual CGenericContainer* GetRightColumn() { return nullptr; }
    // The preview tabs of a product that keeps alternative settings side by side; none here.
    virtual CPreviewManager* GetPreviewManager() { return nullptr; }
    virtual CGenericContainer* GetClientContainer() { return nullptr; }
    virtual CGenericControl* GetPreviewViewer() { return nullptr; }
    virtual void OnImageSwitched() {}
    virtual void OnPreviewAdded() {}
    virtual void OnZoomChanged() {}
    virtual void OnAltComma() {}
    virtual void OnAltPeriod() {}
    virtual void SetPreviewSplit(int32_t value) { previewSplit = value; }
    virtual int32_t GetPreviewSplit() { return previewSplit; }
    virtual void ApplyPreviewMode(int32_t mode) = 0;
    // The session's live value with the key, or null.
    virtual CValue* FindSessionValue(uint32_t key);

    // The application as a photo application, or null for another kind.
    CPhotoApplication* GetPhotoApplication();

    bool IsResetMode() const { return resetMode; }
    int32_t GetPanelToggle() const { return panelToggle; }
    int32_t GetBracketingMode() const { return bracketingMode; }
    const CValueDataList& GetLastValues() const { return lastValues; }
    void SetFocusControl(CGenericControl* control) { focusControl = control; }
    void SetButtonContainer(CGenericContainer* container) { buttonContainer = container; }
    void SetZoomController(CZoomController* controller) { zoomController = controller; }
    void SetSplitController(CSplitModeControllerBase* controller) { splitController = controller; }

protected:
    // Reads the client rectangle for OnClientAreaChanged and clears changeMark.
    virtual void AfterValuesChanged();

    int32_t previewMode = 1;
    bool resetMode = false;
    CGenericControl* focusControl = nullptr;
    CValueDataList lastValues;
    CGenericContainer* buttonContainer = nullptr;
    int32_t bracketingMode = 0;
    bool markA = false;
    bool changeMark = false;  // cleared after every change of values
    bool markB = false;
    bool markC = false;
    CZoomController* zoomController = nullptr;
    CSplitModeControllerBase* splitController = nullptr;
    int32_t previewSplit = 0;
    int32_t panelToggle = 1;

private:
    CSession* Session();
    CSessionHistory* History();
    // A preference of the application at its current level, 0 when missing.
    int32_t ReadPreference(uint32_t key);
    void WritePreference(uint32_t key, int32_t value);
    // Writes the current value of every parameter kept out of undo into the history.
    void PropagateKeptValues(CSession& session);
    // Records what changed since lastValues and hands new values to the product.
    void RecordChanges(CSession& session);
    // After the history moved: the history controls, lastValues, and the value update.
    bool AfterHistoryMove();
    // OnResize with the client size in device pixels, then AfterResize.
    void ResizeToClient();
    void SetCancelText(const char16_t* text);
    void ZoomTo(int32_t percent);
    void ZoomToFit();
    void SetSplitMode(int32_t mode);
    // The slider context commands 40080 to 40082 on a track bar sender.
    void ApplySliderCommand(CGenericControl* sender, int32_t commandId);
    // The bracketing codes 40041 to 40072 on a value-bound sender.
    void BracketSender(CGenericControl* sender, int32_t commandId);
    // The Parameter Bracketing dialog (7136).
    void RunBracketingDialog();
};
