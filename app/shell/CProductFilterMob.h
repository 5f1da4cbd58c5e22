#pragma once
// What the filter windows of the three products share beyond the filter window base: the
// preview's viewer group (viewer, zoom group and the three layout buttons), the post-update
// timer that refreshes the history list 50 ms after the last of a run of changes, the
// settings column's fit check, the Ctrl+Shift shortcuts, the layout commands' checked
// state, the look of OK and Cancel, the image navigation buttons and the auxiliary control
// hidden when the window is cancelled. UI thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "app/shell/CGenericFilterMob.h"
#include "foundation/CTimer.h"

class CFilterPresetDropDown;
class CImageCheckbox;
class CImgBtnContainer;
class CImageViewerZoomBase;
class CProductFilterMob;
class CPushButton;
class CUndoRedoDropDown;

// The one-shot timer of a window's history-list refresh.
class CDusmereFilterPostUpdateTimer : public qv::util::CTimer {
public:
    explicit CDusmereFilterPostUpdateTimer(CProductFilterMob* window) : window(window) {}
    // Refreshes the window's history list, then stops.
    void OnTimer() override;

private:
    CProductFilterMob* window;
};

class CProductFilterMob : public CGenericFilterMob {
public:
    static constexpr int32_t kPostUpdateMilliseconds = 50;
    // The actions of the Ctrl+Shift shortcuts N, W and B.
    static constexpr int32_t kActionCtrlShiftN = 131;
    static constexpr int32_t kActionCtrlShiftW = 132;
    static constexpr int32_t kActionCtrlShiftB = 133;
    // The preview layouts: one pane, split horizontally, split vertically.
    static constexpr int32_t kLayoutCount = 3;
    static constexpr int32_t kLayoutButtonSize = 38;
    // The settings column keeps this margin above the bottom of the right-hand area.
    static constexpr int32_t kFitMargin = 10;

    // The layout buttons' looks, in the order of the preview modes.
    struct LayoutButton {
        const char16_t* tooltip;
        int32_t image;
        int32_t command;
    };
    static const LayoutButton kLayoutButtons[kLayoutCount];

    struct ViewerGroup {
        CGenericControl* viewer = nullptr;
        CImageViewerZoomBase* zoom = nullptr;
        std::array<CImageCheckbox*, kLayoutCount> layouts{};
    };

    explicit CProductFilterMob(CControlApplication* application);
    ~CProductFilterMob() override;

    // Adds the product's viewer (made on viewerParent) and zoom group (made on barParent)
    // with its controls, and the three layout buttons on barParent, bound to the window's
    // preview mode as a radio group whose clicks send the layout commands 111 to 113.
    ViewerGroup BuildViewerGroup(CGenericContainer* viewerParent, CGenericControl* viewer,
                                 CGenericContainer* barParent, CImageViewerZoomBase* zoom);

    // Undo (104) and redo (105) of the shared menus; 131 (Ctrl+Shift+N), 134 and 135 run the
    // value change again at once; 132 (Ctrl+Shift+W), 133 (Ctrl+Shift+B), 232, 233 and
    // 40002 are taken without effect; 144 and 145 update the controls. Then the base's.
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    // The base's handling, then the history list's refresh: at once when immediate, else
    // 50 ms after the last change of a run.
    void OnValuesChanged(int32_t level, bool immediate, bool restart) override;
    // Collapses the settings column's last expanded section while its last control comes
    // within 10 units of the bottom of the right-hand area, then lays the window out again.
    void AutoCollapseGroups() override;
    // Ctrl+Shift+N, W and B become the actions 131, 132 and 133; the rest is the base's.
    bool OnAccelerator(bool ctrl, bool shift, bool alt, int32_t key) override;
    // 111, 112 and 113 are checked in the preview modes 0, 1 and 2.
    bool IsActionChecked(int32_t code) override;
    // The base's answer; when it accepts, the auxiliary control is hidden.
    bool CanCancel(bool fromClose) override;

    // The split controller's mode, 0 without one.
    virtual int32_t GetPreviewMode();
    // The preset drop-down of the settings column, or null.
    virtual CFilterPresetDropDown* GetPresetDropDown() { return nullptr; }
    // Save Settings: the save-preset dialog over the window, captioned "Save Settings" and
    // starting with the name of the preset that 'stvS' names (and a user preset's group and
    // notes); the preset drop-down lists the presets again when one was saved. Nothing
    // without a preset drop-down.
    void SaveSettings();
    // Manage Presets: the preset manager over the window, captioned "Preset Manager"; then the
    // preset drop-down lists the presets again (the manager may have renamed, removed or
    // imported some, or moved to another folder).
    void ManagePresets();
    // Images handed over by later starts: the standalone application makes their entries and
    // the image strip lists them all. False outside the standalone program.
    bool TakeAddedImages(CImgBtnContainer* strip);
    // Later starts handed images over: the window's image strip lists them (TakeAddedImages),
    // the controls are brought up to date and the window comes to the front, since the user
    // has just asked for it from elsewhere. Nothing outside the standalone program.
    void OnImagesAdded() override;
    // The strip of the open images, or null.
    virtual CImgBtnContainer* GetImageStrip() { return nullptr; }
    // The window's undo and redo list, or null.
    virtual CUndoRedoDropDown* GetUndoRedoDropDown() { return nullptr; }
    // The tick of the post-update timer: the undo and redo list mirrors the session's history
    // again, with its step buttons.
    virtual void RefreshHistoryList();

    // OK and Cancel: 88 x 40 with an inset of 3.
    static void StyleDialogButton(CPushButton* button);
    // Previous shows while there are images and the first is out of view, Next while the
    // last is; both are refreshed.
    static void RefreshNavigation(CGenericControl* previous, CGenericControl* next,
                                  int32_t imageCount, bool firstInView, bool lastInView);

    void SetAuxiliaryControl(CGenericControl* control) { auxiliaryControl = control; }
    CDusmereFilterPostUpdateTimer* GetPostUpdateTimer() { return postUpdateTimer.get(); }

private:
    std::unique_ptr<CDusmereFilterPostUpdateTimer> postUpdateTimer;
    CGenericControl* auxiliaryControl = nullptr;
};
