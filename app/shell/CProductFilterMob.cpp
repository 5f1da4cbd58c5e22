/*
 * Gives a filter window its viewer group, its command and shortcut handling, and a history list
 * that follows the session. Shortcuts end in HandleAction, which either does the work itself,
 * takes the command or passes it to the base. A value change goes through OnValuesChanged to the
 * base and then to a timer, whose tick calls RefreshHistoryList. Drop-downs, lists and strips come
 * from virtual getters that may return null, so each use tests the pointer first. The preview mode
 * doubles as the index into the layout table, for building the buttons as well as for their
 * checked state.
 */
#include "app/shell/CProductFilterMob.h"

#include "app/presets/CPreset.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CPresetManagerDialog.h"
#include "app/shell/CSaveParameterDialog.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "app/shell/FilterContextMenus.h"
#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CPushButton.h"
#include "ui/viewer/CImageViewerZoomBase.h"
#include "ui/viewer/CSplitModeControllerBase.h"

namespace {

// The session value under this key holds the id of the selected preset; SaveSettings looks the
// preset up with it.
constexpr uint32_t kSelectionKey = qv::FourCC("stvS");
constexpr int32_t kDefaultLevel = -1;
constexpr int32_t kDialogButtonWidth = 88;
constexpr int32_t kDialogButtonHeight = 40;
constexpr int32_t kDialogButtonInset = 3;

// Expects an uppercase letter and accepts both cases: for 'N' (78) the key may be 78 or 78 + 32 =
// 110.
bool IsLetter(int32_t key, char letter) {
    return key == letter || key == letter + ('a' - 'A');
}

}  // namespace

// The row index is the preview mode: BuildViewerGroup uses it as the button's checked value and
// IsActionChecked compares it with GetPreviewMode. Reordering rows changes which mode a button
// stands for.
const CProductFilterMob::LayoutButton CProductFilterMob::kLayoutButtons[kLayoutCount] = {
    {u"Full Window Preview", 10010, filtermenu::kFullWindow},
    {u"Split Preview Window Horizontally", 10012, filtermenu::kSplitHorizontally},
    {u"Split Preview Window Vertically", 10011, filtermenu::kSplitVertically},
};

// Also called directly by OnValuesChanged for an immediate change, so it must work when the timer
// is not running.
void CDusmereFilterPostUpdateTimer::OnTimer() {
    window->RefreshHistoryList();
    Stop();
}

CProductFilterMob::CProductFilterMob(CControlApplication* application)
    : CGenericFilterMob(application) {}

// The timer keeps a plain pointer to this window, so it is stopped before the window goes. It is
// null when no value ever changed.
CProductFilterMob::~CProductFilterMob() {
    if (postUpdateTimer)
        postUpdateTimer->Stop();
}

// Parts that were not made stay null in the result, so a caller has to test each member before
// using it. Without a bar parent only the viewer can be present.
CProductFilterMob::ViewerGroup CProductFilterMob::BuildViewerGroup(CGenericContainer* viewerParent,
                                                                   CGenericControl* viewer,
                                                                   CGenericContainer* barParent,
                                                                   CImageViewerZoomBase* zoom) {
    ViewerGroup group;
    if (viewerParent != nullptr && viewer != nullptr)
        group.viewer = viewerParent->AddChildOrDelete(viewer);
    if (barParent == nullptr)
        return group;
    if (zoom != nullptr) {
        group.zoom = static_cast<CImageViewerZoomBase*>(barParent->AddChildOrDelete(zoom));
        if (group.zoom != nullptr)
            group.zoom->CreateControls();
    }
    for (int32_t mode = 0; mode < kLayoutCount; ++mode) {
        const LayoutButton& look = kLayoutButtons[mode];
        // The three boxes share the address of previewMode, so that member has to stay in place as
        // long as they exist. A box that could not be made leaves its slot in layouts null and
        // does not shift the others.
        CImageCheckbox* box = barParent->AddImageCheckbox(nullptr, &previewMode);
        if (box == nullptr)
            continue;
        box->SetRadioMode(true);
        box->SetCheckedValue(mode);
        box->SetImage(look.image);
        box->SetCommandId(look.command);
        box->SetTooltipText(look.tooltip);
        box->SetWidth(kLayoutButtonSize);
        box->SetHeight(kLayoutButtonSize);
        group.layouts[mode] = box;
    }
    return group;
}

// True means the command was taken and the base does not see it. Commands 131, 134 and 135 pass
// immediate as true, so the history list is refreshed before this returns.
bool CProductFilterMob::HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) {
    switch (commandId) {
        case filtermenu::kUndo:
            Undo();
            return true;
        case filtermenu::kRedo:
            Redo();
            return true;
        case kActionCtrlShiftN:
        case 134:
        case 135:
            OnValuesChanged(0, true, true);
            return true;
        // Returning true here keeps these commands from reaching the base's handler.
        case kActionCtrlShiftW:
        case kActionCtrlShiftB:
        case 232:
        case 233:
        case 40002:
            return true;
        case 144:
        case 145:
            UpdateControls(true);
            return true;
        default:
            return CGenericFilterMob::HandleAction(sender, arg, commandId);
    }
}

// The timer is made on the first change. Stopping it before each start restarts the wait, so
// changes at 0, 30 and 60 ms give one refresh at about 110 ms.
void CProductFilterMob::OnValuesChanged(int32_t level, bool immediate, bool restart) {
    CGenericFilterMob::OnValuesChanged(level, immediate, restart);
    if (!postUpdateTimer)
        postUpdateTimer = std::make_unique<CDusmereFilterPostUpdateTimer>(this);
    postUpdateTimer->Stop();
    // An immediate change has just cancelled a waiting tick, so the list is rebuilt once and not
    // again later.
    if (immediate)
        postUpdateTimer->OnTimer();
    else
        postUpdateTimer->Start(kPostUpdateMilliseconds);
}

// The fields start empty when the session has no selection value or its id matches no preset.
void CProductFilterMob::SaveSettings() {
    CFilterPresetDropDown* presets = GetPresetDropDown();
    CPhotoApplication* application = GetPhotoApplication();
    if (presets == nullptr || application == nullptr)
        return;
    CSaveParameterDialog dialog(application);
    const CValue* selection = FindSessionValue(kSelectionKey);
    if (CPreset* shown =
            selection ? application->FindPreset(selection->GetValue(kDefaultLevel)) : nullptr) {
        // A built-in preset lends only its name; group and notes start empty.
        const bool user = !shown->IsBuiltIn();
        dialog.SetInitialTexts(shown->name, user ? shown->group : u"",
                               user ? shown->description : u"");
    }
    if (dialog.DoModal(this, u"Save Settings", false))
        presets->Rebuild();
}

// Unlike SaveSettings, this opens without a drop-down and rebuilds whatever way the dialog was
// closed, because the manager's changes do not depend on its result.
void CProductFilterMob::ManagePresets() {
    CPhotoApplication* application = GetPhotoApplication();
    if (application == nullptr)
        return;
    CPresetManagerDialog dialog(application);
    dialog.DoModal(this, u"Preset Manager", false);
    if (CFilterPresetDropDown* presets = GetPresetDropDown())
        presets->Rebuild();
}

void CProductFilterMob::RefreshHistoryList() {
    CUndoRedoDropDown* history = GetUndoRedoDropDown();
    if (history == nullptr)
        return;
    history->BuildHistoryList();
    history->Redraw(true, false);
    history->UpdateButtonStates();
}

bool CProductFilterMob::TakeAddedImages(CImgBtnContainer* strip) {
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (standalone == nullptr)
        return false;
    // The entries are made first, so the count given to the strip includes the new images. A null
    // strip still counts as success, and OnImagesAdded goes on to update the window.
    standalone->CreateImageEntries();
    if (strip != nullptr) {
        strip->SetImageCount(standalone->GetEntryCount());
        strip->UpdateLayout();
    }
    return true;
}

void CProductFilterMob::OnImagesAdded() {
    if (!TakeAddedImages(GetImageStrip()))
        return;
    UpdateControls(false);
    BringToForeground();
}

// One call collapses at most one section. An empty or collapsed column is left alone, which also
// keeps the index of the last child valid.
void CProductFilterMob::AutoCollapseGroups() {
    auto* column = dynamic_cast<CFilterParamGroup*>(GetSettingsPanel());
    CGenericContainer* right = GetRightColumn();
    if (column == nullptr || right == nullptr || !column->IsExpanded() || column->ChildCount() == 0)
        return;
    CGenericControl* last = column->GetChild(column->ChildCount() - 1);
    const int32_t bottom = last->GetRect().bottom;
    // With the right-hand area ending at 700 the limit is 690: a last control ending at 690 stays,
    // one ending at 691 causes a collapse. A bottom of 0 never does.
    if (bottom == 0 || bottom <= right->GetRect().bottom - kFitMargin)
        return;
    column->CollapseLastExpanded(false);
    Relayout();
}

// A matching key is reported as taken whatever HandleAction answers. With Alt held as well, the
// combination goes to the base.
bool CProductFilterMob::OnAccelerator(bool ctrl, bool shift, bool alt, int32_t key) {
    if (ctrl && shift && !alt) {
        for (const auto& [letter, action] :
             {std::pair{'N', kActionCtrlShiftN}, std::pair{'W', kActionCtrlShiftW},
              std::pair{'B', kActionCtrlShiftB}}) {
            if (IsLetter(key, letter)) {
                HandleAction(nullptr, 0, action);
                return true;
            }
        }
    }
    return CGenericFilterMob::OnAccelerator(ctrl, shift, alt, key);
}

// The mode is read from the split controller and not from previewMode, so the checked state of the
// commands follows what the controller reports.
int32_t CProductFilterMob::GetPreviewMode() {
    return splitController != nullptr ? splitController->GetSplitMode() : 0;
}

bool CProductFilterMob::IsActionChecked(int32_t code) {
    for (int32_t mode = 0; mode < kLayoutCount; ++mode) {
        if (code == kLayoutButtons[mode].command)
            return GetPreviewMode() == mode;
    }
    return false;
}

// The base decides first; a refused cancel leaves the auxiliary control as it was.
bool CProductFilterMob::CanCancel(bool fromClose) {
    const bool accepted = CGenericFilterMob::CanCancel(fromClose);
    if (accepted && auxiliaryControl != nullptr)
        auxiliaryControl->Show(false);
    return accepted;
}

void CProductFilterMob::StyleDialogButton(CPushButton* button) {
    if (button == nullptr)
        return;
    button->SetWidth(kDialogButtonWidth);
    button->SetHeight(kDialogButtonHeight);
    button->SetContentInset(kDialogButtonInset);
}

// With no images both controls are hidden. With five images, the first in view and the last not,
// only Next shows.
void CProductFilterMob::RefreshNavigation(CGenericControl* previous, CGenericControl* next,
                                          int32_t imageCount, bool firstInView, bool lastInView) {
    const bool images = imageCount >= 1;
    if (previous != nullptr) {
        previous->Show(images && !firstInView);
        previous->RefreshDisplay();
    }
    if (next != nullptr) {
        next->Show(images && !lastInView);
        next->RefreshDisplay();
    }
}
