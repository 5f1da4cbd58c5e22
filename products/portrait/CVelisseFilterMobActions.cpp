// What the portrait filter window does while it runs: its commands, the enable and
// visibility rules, the preset state, the auto-mask status, the matte and the image strip.

#include <algorithm>

#include "app/presets/CPreset.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "app/shell/FilterContextMenus.h"
#include "engines/portrait/VLParameterTable.h"
#include "foundation/FourCC.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/portrait/CImageMaskView.h"
#include "products/portrait/CImageVLView.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "products/portrait/PortraitWindowControls.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"

namespace velisse {

namespace {

using qv::FourCC;

// Level -1 is the slot that the enable rules, the preset comparison and the matte mode read. A
// record may also carry a current level, which WriteBothLevels keeps equal to this one.
constexpr int32_t kDefaultLevel = -1;
constexpr uint32_t kMatteKey = FourCC("vlSa");
constexpr uint32_t kMaskOnKey = FourCC("vlMk");
constexpr uint32_t kAutoMaskKey = FourCC("vlMn");
constexpr uint32_t kSelectionKey = FourCC("stvS");
constexpr uint32_t kEnhancementsOnKey = FourCC("vlEe");
constexpr uint32_t kFillLightOnKey = FourCC("stlF");
constexpr uint32_t kAutoExpandPreference = FourCC("prMe");
// The id 'stvS' takes when the values match no preset: no preset has it.
constexpr int32_t kNoPresetId = static_cast<int32_t>(FourCC("setF"));
// UpdatePresetState leaves a selection with this id alone when neither preset list has a match,
// instead of replacing it with kNoPresetId.
constexpr int32_t kDefaultPresetId = static_cast<int32_t>(FourCC("setA"));

// A smoothing preset counts as active only when the preset holds all six of these keys and each
// equals the window's value.
constexpr uint32_t kSmoothingKeys[] = {FourCC("stvN"), FourCC("stvO"), FourCC("stvP"),
                                       FourCC("stvB"), FourCC("stnS"), FourCC("stnP")};
constexpr uint32_t kEnhancementKeys[] = {FourCC("stUM"), FourCC("st4V"), FourCC("vlHu"),
                                         FourCC("st4X"), FourCC("st4W"), FourCC("stvM"),
                                         FourCC("kdBl")};
// The order matters: UpdatePresetState takes the first id that matches, so an earlier preset wins
// when two hold the same values.
constexpr uint32_t kSmoothingPresetIds[] = {FourCC("setB"), FourCC("setC"), FourCC("setE")};
constexpr uint32_t kEnhancementPresetIds[] = {FourCC("setG"), FourCC("setH"), FourCC("setJ"),
                                              FourCC("setL")};
// The order in which the current preset's values are compared with the window's.
constexpr uint32_t kStillMatchingSmoothingKeys[] = {FourCC("stvO"), FourCC("stvP"), FourCC("stvB"),
                                                    FourCC("stnS"), FourCC("stnP"), FourCC("stvN")};
// These are compared only while the mask switch 'vlMk' is non-zero; with the mask off they cannot
// make the current preset count as changed.
constexpr uint32_t kStillMatchingMaskKeys[] = {FourCC("vlSh"), FourCC("vlSs"), FourCC("vlSt"),
                                               FourCC("vlSr"), FourCC("vlHw"), FourCC("vlLw")};

// The matte images, normal, of the matte buttons while their matte is on.
constexpr int64_t kBlackMatteImage = 30004;
constexpr int64_t kWhiteMatteImage = 31004;
// Both limits are exclusive for the commands: at 400 zooming in is disabled and at 399 it is still
// enabled; at 10 zooming out is disabled.
constexpr int32_t kMaxZoom = 400;
constexpr int32_t kMinZoom = 10;

template <size_t N>
bool Contains(const uint32_t (&ids)[N], uint32_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The value of the key in the preset at its current level; false when the preset lacks it.
bool PresetValue(const CPreset& preset, uint32_t key, int32_t& value) {
    const CValueData* entry = preset.Find(key);
    if (entry == nullptr)
        return false;
    // The preset is read at its own current level, while the callers compare the result with the
    // window's value at level -1.
    value = entry->GetValue(entry->currentLevel);
    return true;
}

}  // namespace

// Hands out a copy for reading; code that has to change a value goes through FindValue instead. An
// unknown key gives a default CValue rather than an error.
CValue CVelisseFilterMob::GetValue(uint32_t key) {
    const CValue* found = FindValue(key);
    if (found == nullptr)
        return CValue();
    CValue copy = *found;
    // For keys in keySet the copy's current level is overwritten with the level -1 value, so a
    // caller reading either level gets the same number.
    if (keySet.count(key) != 0)
        copy.values[copy.currentLevel] = found->GetValue(kDefaultLevel);
    return copy;
}

// Stores the value at level -1 and at the current level. With a current level of 2 and a value of
// 1, slots -1 and 2 both become 1. A key that is not found is skipped silently.
void CVelisseFilterMob::WriteBothLevels(uint32_t key, int32_t value) {
    CValue* entry = FindValue(key);
    if (entry == nullptr)
        return;
    entry->values[kDefaultLevel] = value;
    if (entry->currentLevel != kDefaultLevel)
        entry->values[entry->currentLevel] = value;
}

void CVelisseFilterMob::OnInitDialog() {
    // Both scroll buttons start hidden; UpdateControls, the last call below, ends by showing those
    // that the strip's position calls for.
    for (CPushButton* button : {previous, next}) {
        if (button != nullptr)
            button->Show(false);
    }
    CProductFilterMob::OnInitDialog();
    // The layout buttons show the preview layout the placement restored; the viewer follows.
    SetPreviewLayout(previewMode);
    opened = true;
    Relayout();
    FitPreview();
    UpdateControls(false);
}

void CVelisseFilterMob::RestoreFocus() {
    if (viewer != nullptr && viewer->HasWindow())
        viewer->TakeFocus();
}

// Cancels the viewer's rendering first, then stops the filter itself. The result is true even when
// there is neither a viewer nor a function.
bool CVelisseFilterMob::StopEngine() {
    if (viewer != nullptr)
        viewer->CancelRendering();
    if (function != nullptr)
        function->StopFilter();
    return true;
}

void CVelisseFilterMob::RefreshPreview() {
    if (viewer != nullptr)
        viewer->Redraw(false, false);
}

void CVelisseFilterMob::RedrawPreviewArea() {
    if (viewer != nullptr)
        viewer->Redraw(true, false);
}

void CVelisseFilterMob::UpdatePreview() {
    if (viewer != nullptr)
        viewer->StartPendingPreviewRun();
}

void CVelisseFilterMob::OnParametersChanged(const CValueDataList&) {
    // The rules and the preset state follow every change, then the preview.
    UpdateControls(false);
    if (viewer != nullptr)
        viewer->InvalidateWithLinked();
}

// Walks the session's entries rather than the list, so a list key the session lacks is ignored and
// a session value absent from the list keeps its number. Only level -1 is written, and nothing is
// redrawn or published here.
void CVelisseFilterMob::ApplyValueList(const CValueDataList& list) {
    for (CValue& value : GetPhotoApplication()->GetSession()->GetValues()->entries) {
        if (const CValueData* entry = list.Find(value.key))
            value.values[kDefaultLevel] = entry->GetValue(entry->currentLevel);
    }
}

// Only the two zoom commands can be refused, and only while there is a viewer to ask for its zoom.
bool CVelisseFilterMob::IsActionEnabled(int32_t code) {
    if (viewer == nullptr)
        return true;
    if (code == kZoomIn)
        return viewer->GetZoom() < kMaxZoom;
    if (code == kZoomOut)
        return viewer->GetZoom() > kMinZoom;
    return true;
}

bool CVelisseFilterMob::IsActionChecked(int32_t code) {
    switch (code) {
        case kTogglePick:
            return pickMode == 1;
        case kToggleExpand:
            return expandMode == 1;
        case kNoMatte:
            return noMatte == 1;
        case kToggleWhiteMatte:
            return whiteMatte == 1;
        case kToggleBlackMatte:
            return blackMatte == 1;
        default:
            return CProductFilterMob::IsActionChecked(code);
    }
}

// Keeps the two layout fields equal and stores them even without a viewer, so OnInitDialog can
// pass previewMode back in to bring the viewer and previewLayout into line.
void CVelisseFilterMob::SetPreviewLayout(int32_t layout) {
    previewLayout = layout;
    previewMode = layout;
    if (viewer != nullptr) {
        viewer->SetSplitMode(layout);
        viewer->InvalidateWithLinked();
    }
}

// Derives the mode from the button fields and the inversion flag. With the mask switch at 0 the
// answer is kMatteNone, whatever the buttons or the inversion say.
int32_t CVelisseFilterMob::GetMatteMode() {
    if (GetValue(kMaskOnKey).GetValue(kDefaultLevel) == 0)
        return kMatteNone;
    int32_t mode = whiteMatte == 1 ? kMatteWhite : blackMatte == 1 ? kMatteBlack : kMatteNone;
    // Inversion swaps between showing a matte and showing none: no matte becomes white, while
    // white and black both become none.
    if (matteInverted)
        mode = mode == kMatteNone ? kMatteWhite : kMatteNone;
    return mode;
}

// Returning early on an unchanged state keeps repeated calls from publishing again.
void CVelisseFilterMob::SetMatteInverted(bool inverted) {
    if (inverted == matteInverted)
        return;
    matteInverted = inverted;
    PublishNow();
}

// Clears both modes before the buttons refresh, so that they are drawn from the cleared state. The
// panels are not opened or closed here.
void CVelisseFilterMob::CancelPickMode() {
    pickMode = 0;
    expandMode = 0;
    for (CImageCheckbox* button : {pickButton, expandButton}) {
        if (button != nullptr) {
            button->RefreshDisplay();
            button->Redraw(true, false);
        }
    }
}

void CVelisseFilterMob::InvalidatePreviews() {
    if (viewer != nullptr)
        viewer->InvalidateWithLinked();
}

// The zoom is set before the render is requested, so the request is made at the fitted size.
void CVelisseFilterMob::FitPreview() {
    if (viewer == nullptr)
        return;
    viewer->ZoomTo(viewer->GetFitZoom(), nullptr, false);
    viewer->SetImagesShown(true);
    viewer->RequestRender(false, false, false);
    viewer->InvalidateWithLinked();
}

// The answer is false when the application, its preferences or the entry is absent, which selects
// the layout where the mask panel stays open.
bool CVelisseFilterMob::IsAutoExpandPreview() {
    CControlApplication* application = GetApplication();
    CValueList* preferences = application ? application->GetPreferences() : nullptr;
    const CValue* value = preferences ? preferences->Find(kAutoExpandPreference) : nullptr;
    return value != nullptr && value->GetValue(value->currentLevel) != 0;
}

void CVelisseFilterMob::SetPanelExpanded(CFilterParamGroup* panel, bool expanded) {
    // The mask view computes its overlay only while its panel is open.
    if (panel == maskPanel && maskView != nullptr)
        maskView->ShowImage(expanded ? 1 : 0);
    // Skips SetExpanded when the panel is already in the wanted state. The mask view above is told
    // regardless, so its overlay setting is repeated even without a change.
    if (panel != nullptr && panel->IsExpanded() != expanded)
        panel->SetExpanded(expanded);
}

// The colour panel follows the picker in both layouts. The mask panel follows it only with the
// auto-expand preference on; otherwise it stays open.
void CVelisseFilterMob::UpdateMaskPanels() {
    if (maskPanel == nullptr || colorPanel == nullptr)
        return;
    const bool active = IsPickerActive();
    SetPanelExpanded(maskPanel, IsAutoExpandPreview() ? active : true);
    SetPanelExpanded(colorPanel, active);
    Redraw(true, false);
}

// UpdateControls resets pickMode and expandMode to 0 when the mask is off. HandleAction therefore
// calls ApplyPickerPanels after this, with the mode as it stands by then and not as the command
// set it.
void CVelisseFilterMob::RefreshPicker() {
    RestoreFocus();
    UpdateControls(true);
    InvalidatePreviews();
}

// The mode is pickMode or expandMode, with 1 meaning on. With auto-expand the mask panel alone is
// set; without it the mask panel stays open and the colour panel opens or closes.
void CVelisseFilterMob::ApplyPickerPanels(int32_t mode) {
    if (IsAutoExpandPreview()) {
        SetPanelExpanded(maskPanel, mode == 1);
        return;
    }
    SetPanelExpanded(maskPanel, true);
    SetPanelExpanded(colorPanel, mode == 1);
}

// A matte button gets its special image only while its matte is on; 0 is passed otherwise. Images
// are set on both buttons before either is redrawn.
void CVelisseFilterMob::SetMatteImages() {
    if (blackMatteButton != nullptr)
        blackMatteButton->SetImage(blackMatte == 1 ? kBlackMatteImage : 0);
    if (whiteMatteButton != nullptr)
        whiteMatteButton->SetImage(whiteMatte == 1 ? kWhiteMatteImage : 0);
    for (CImageCheckbox* button : {blackMatteButton, whiteMatteButton}) {
        if (button != nullptr)
            button->Redraw(true, false);
    }
}

void CVelisseFilterMob::ApplyMatte(int32_t white, int32_t black) {
    whiteMatte = white;
    blackMatte = black;
    // noMatte is derived here so that it cannot disagree with the pair: (1, 0) and (0, 1) give 0,
    // and (0, 0) gives 1. HandleAction passes at most one 1, which keeps white and black
    // exclusive.
    noMatte = white == 0 && black == 0 ? 1 : 0;
    SetMatteImages();
    PublishNow();
}

// Runs after each command in HandleAction, including those the base class handles, so the matte
// value and the viewer's picker mode follow any state the command changed. The viewer gets 1 for
// picking, 2 for expanding and 0 for neither; picking wins if both are set.
void CVelisseFilterMob::AfterAction() {
    WriteBothLevels(kMatteKey, GetMatteMode());
    if (CImageVLView* portraitViewer = GetPortraitViewer())
        portraitViewer->SetPickerMode(pickMode == 1 ? 1 : expandMode == 1 ? 2 : 0);
}

// The toggle commands flip their field and fall through to the matching button case, which applies
// the field as it stands. Keep each pair adjacent and in this order, or the toggle would change
// state without applying it. The result is true for every command, whatever the base class
// returns.
bool CVelisseFilterMob::HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) {
    switch (commandId) {
        case kToggleExpand:
            expandMode = expandMode == 1 ? 0 : 1;
            [[fallthrough]];
        case kExpandButton:
            // Picking and expanding exclude each other, so each branch clears the other's field
            // before the refresh reads them.
            pickMode = 0;
            RefreshPicker();
            ApplyPickerPanels(expandMode);
            break;
        case kTogglePick:
        case kTogglePickAgain:
            pickMode = pickMode == 1 ? 0 : 1;
            [[fallthrough]];
        case kPickButton:
            expandMode = 0;
            RefreshPicker();
            ApplyPickerPanels(pickMode);
            break;
        case filtermenu::kUndo:
            // Focus returns to the viewer only when a step was really undone.
            if (CanUndo() && Undo())
                RestoreFocus();
            break;
        case filtermenu::kRedo:
            if (CanRedo() && Redo())
                RestoreFocus();
            break;
        case kNoMatte:
            ApplyMatte(0, 0);
            break;
        case kPublish:
        case kPublishAgain:
            PublishNow();
            break;
        case kToggleWhiteMatte:
            // From white off and black on, this gives white 1, and the call below passes (1, 0),
            // which also switches black off.
            whiteMatte = whiteMatte == 0 ? 1 : 0;
            [[fallthrough]];
        case kWhiteMatteButton:
            ApplyMatte(whiteMatte == 1 ? 1 : 0, 0);
            break;
        case kToggleBlackMatte:
            blackMatte = blackMatte == 0 ? 1 : 0;
            [[fallthrough]];
        case kBlackMatteButton:
            ApplyMatte(0, blackMatte == 1 ? 1 : 0);
            break;
        case kSelectImage:
            // The refresh that follows runs even when the selected image was already current or
            // the switch failed.
            SelectStripImage();
            RefreshAll();
            break;
        case kRefresh:
            RefreshAll();
            break;
        case kAutoMask:
            // The auto-mask values are written before the displays refresh and the result is
            // published, so both work from the new numbers.
            if (function != nullptr)
                function->ApplyAutoMaskValues();
            RefreshValueDisplays();
            PublishNow();
            break;
        case kSaveSettings:
            SaveSettings();
            break;
        case kNothing:
            break;
        case kPrevious:
        case kNext:
            if (imageStrip != nullptr) {
                if (commandId == kPrevious)
                    imageStrip->ScrollPageUp();
                else
                    imageStrip->ScrollPageDown();
            }
            // Scrolling may bring the first or last image into view or take it out, so the arrows
            // are worked out again.
            UpdateStripScrollButtons(true);
            break;
        default:
            CProductFilterMob::HandleAction(sender, arg, commandId);
            break;
    }
    AfterAction();
    return true;
}

// Works only in the standalone application, the one that has a list of images to switch between;
// elsewhere it returns without effect.
void CVelisseFilterMob::SelectStripImage() {
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (standalone == nullptr || imageStrip == nullptr)
        return;
    const int32_t index = imageStrip->GetSelectedIndex();
    // Clicking the image already being edited must not cancel its rendering or reload it.
    if (index == standalone->GetCurrentIndex())
        return;
    // Rendering of the old image is cancelled before the switch. If the switch then fails, loading
    // and publishing are skipped.
    OnBeforeImageSwitch();
    if (!standalone->SwitchImage(index, true))
        return;
    LoadPreviewImage(true);
    PublishNow();
}

void CVelisseFilterMob::RefreshAll() {
    for (CGenericControl* control : controls) {
        if (auto* button = dynamic_cast<CFilterParameterButton*>(control))
            button->ForgetNotified();
    }
    // Sits between the two passes over the controls: the buttons have dropped their notified state
    // by now, and the displays refreshed afterwards read the newly written values.
    if (function != nullptr)
        function->ApplyAutoMaskValues();
    for (CGenericControl* control : controls)
        control->RefreshValueDisplays();
    if (viewer != nullptr) {
        viewer->ZoomTo(viewer->GetFitZoom(), nullptr, false);
        UpdateThumbnail();
        viewer->RefreshFiltered();
    }
}

// Decides which arrows are useful from whether the first and last images are in view. With refresh
// set, RefreshNavigation gets the result and the strip is refreshed; without it, the arrows are
// simply shown or hidden here.
void CVelisseFilterMob::UpdateStripScrollButtons(bool refresh) {
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (imageStrip == nullptr)
        return;
    const int32_t count = standalone != nullptr ? standalone->GetEntryCount() : 0;
    // An empty list counts as having both ends in view, which hides both arrows and avoids asking
    // for button -1. With 12 images and only 0 to 4 visible, firstInView is true and lastInView
    // false, so only the next arrow shows.
    const bool firstInView = count < 1 || imageStrip->IsButtonVisible(0);
    const bool lastInView = count < 1 || imageStrip->IsButtonVisible(count - 1);
    if (refresh) {
        RefreshNavigation(previous, next, count, firstInView, lastInView);
        imageStrip->RefreshDisplay();
        return;
    }
    if (previous != nullptr)
        previous->Show(count >= 1 && !firstInView);
    if (next != nullptr)
        next->Show(count >= 1 && !lastInView);
}

// Brings the whole window into line with the current values. The order counts: the mask-off branch
// clears the picker modes before the panels and viewer depend on them, and the matte value is
// written once the mask switch is known. Nothing happens while IsRelayoutOnSize is false.
void CVelisseFilterMob::UpdateControls(bool relayout) {
    if (!IsRelayoutOnSize())
        return;
    const bool maskOn = GetValue(kMaskOnKey).GetValue(kDefaultLevel) == 1;
    for (const uint32_t key : {FourCC("vlSh"), FourCC("vlSs"), FourCC("vlSt"), FourCC("vlSr"),
                               FourCC("vlLw"), FourCC("vlSo"), FourCC("vlSb"), FourCC("vlFc"),
                               FourCC("vlHr"), FourCC("vlSk"), FourCC("vlHw"), FourCC("vlSx")}) {
        if (CFilterSlider* slider = GetSlider(key))
            slider->Enable(maskOn);
    }
    for (CGenericControl* control : std::initializer_list<CGenericControl*>{
             showMaskLabel, autoMaskBox, pickButton, expandButton, blackMatteButton,
             whiteMatteButton}) {
        if (control != nullptr)
            control->Enable(maskOn);
    }
    for (CImageCheckbox* button : {blackMatteButton, whiteMatteButton}) {
        if (button != nullptr)
            button->RefreshDisplay();
    }
    if (maskPanel != nullptr)
        maskPanel->Enable(maskOn);
    if (!maskOn) {
        // With auto-expand the mask panel closes when the mask goes off. Without it that panel
        // stays open and only the colour panel closes.
        if (IsAutoExpandPreview()) {
            SetPanelExpanded(maskPanel, false);
        } else {
            SetPanelExpanded(maskPanel, true);
            SetPanelExpanded(colorPanel, false);
        }
        // The picker buttons are disabled by now, so a mode left on could not be switched off with
        // them; both are cleared and the buttons refreshed to show it.
        pickMode = 0;
        expandMode = 0;
        for (CImageCheckbox* button : {pickButton, expandButton}) {
            if (button != nullptr)
                button->RefreshDisplay();
        }
    } else {
        const bool active = IsPickerActive();
        SetPanelExpanded(maskPanel, IsAutoExpandPreview() ? active : true);
        SetPanelExpanded(colorPanel, active);
    }
    const bool enhancementsOn = GetValue(kEnhancementsOnKey).GetValue(kDefaultLevel) == 1;
    if (CFilterParamGroup* group = groups[kEnhancements]) {
        group->EnableChildren(enhancementsOn);
        // Enabled after EnableChildren, so the caption strip stays usable even when the group's
        // switch is off and its children are disabled.
        if (CFilterParamGroupCaption* strip = group->GetCaptionStrip())
            strip->Enable(true);
        group->RefreshDisplay();
    }
    if (enhancementDropDown != nullptr)
        enhancementDropDown->Enable(enhancementsOn);
    if (CFilterParamGroup* group = groups[kFillLight]) {
        group->EnableChildren(GetValue(kFillLightOnKey).GetValue(kDefaultLevel) == 1);
        if (CFilterParamGroupCaption* strip = group->GetCaptionStrip())
            strip->Enable(true);
        group->RefreshDisplay();
    }
    WriteBothLevels(kMatteKey, GetMatteMode());
    // Mask values that differ from the automatic ones turn the auto-mask status to custom. A
    // missing function also counts as a difference.
    if (SyncMaskParameters()) {
        if (CValue* status = FindValue(kAutoMaskKey))
            status->values[kDefaultLevel] = CAutoMaskCheckBox::kCustom;
    }
    UpdatePresetState();
    if (relayout)
        RefreshDisplay();
    if (undoRedo != nullptr)
        undoRedo->UpdateButtonStates();
    if (presetDropDown != nullptr)
        presetDropDown->Rebuild();
    UpdateStripScrollButtons(false);
}

// The guard lets UpdatePresetState refresh the preset buttons but keeps it from rewriting the
// 'stvS' selection, also if OnValuesChanged leads back to it. It is lowered before the base class
// is notified.
void CVelisseFilterMob::NotifyValuesChanged() {
    presetUpdateGuard = true;
    UpdatePresetState();
    OnValuesChanged(0, true, true);
    presetUpdateGuard = false;
    CProductFilterMob::NotifyValuesChanged();
}

// Returns whether the window's mask values differ from the function's automatic ones. On a
// difference it also copies the shown values into the session's start values, so it is more than a
// query.
bool CVelisseFilterMob::SyncMaskParameters() {
    if (function == nullptr)
        return true;
    bool differs = false;
    for (const uint32_t key : vl::kMaskKeys) {
        const CValue value = GetValue(key);
        // One difference settles the answer, so the loop stops there; the second loop then handles
        // all mask keys, not just the one that differed.
        if (value.GetValue(value.currentLevel) != function->GetAutoMaskValue(-1, 0, key)) {
            differs = true;
            break;
        }
    }
    if (!differs)
        return false;
    CValueDataList& stored = *GetPhotoApplication()->GetSession()->GetStartValues();
    for (const uint32_t key : vl::kMaskKeys) {
        CValueData* entry = stored.Find(key);
        const CValue value = GetValue(key);
        const int32_t shown = value.GetValue(value.currentLevel);
        // Entries the start values lack are skipped, not created, and equal ones are left
        // untouched.
        if (entry != nullptr && entry->GetValue(kDefaultLevel) != shown)
            entry->values[kDefaultLevel] = shown;
    }
    return true;
}

// A strict test over one family of keys: a key missing from the preset means no match, unlike in
// CurrentPresetStillMatches. An id in neither list is never active.
bool CVelisseFilterMob::IsPresetActive(uint32_t id) {
    const bool smoothing = Contains(kSmoothingPresetIds, id);
    if (!smoothing && !Contains(kEnhancementPresetIds, id))
        return false;
    const CPreset* preset = GetPhotoApplication()->FindPreset(id);
    if (preset == nullptr)
        return false;
    auto matches = [&](const auto& keys) {
        for (const uint32_t key : keys) {
            int32_t stored = 0;
            if (!PresetValue(*preset, key, stored) ||
                stored != GetValue(key).GetValue(kDefaultLevel))
                return false;
        }
        return true;
    };
    return smoothing ? matches(kSmoothingKeys) : matches(kEnhancementKeys);
}

// Tests the preset named by 'stvS' against the window. A key the preset lacks counts as equal, so
// a preset that stores only some values can still match. An id without a preset gives false.
bool CVelisseFilterMob::CurrentPresetStillMatches() {
    const CValue selection = GetValue(kSelectionKey);
    const CPreset* preset =
        GetPhotoApplication()->FindPreset(selection.GetValue(selection.currentLevel));
    if (preset == nullptr)
        return false;
    auto same = [&](uint32_t key) {
        int32_t stored = 0;
        return !PresetValue(*preset, key, stored) ||
               stored == GetValue(key).GetValue(kDefaultLevel);
    };
    for (const uint32_t key : kStillMatchingSmoothingKeys) {
        if (!same(key))
            return false;
    }
    if (!same(kMaskOnKey))
        return false;
    // The switch itself was compared above, so its state is agreed or absent from the preset; the
    // mask's detail values matter only when it is on.
    if (GetValue(kMaskOnKey).GetValue(kDefaultLevel) != 0) {
        for (const uint32_t key : kStillMatchingMaskKeys) {
            if (!same(key))
                return false;
        }
    }
    if (!same(kEnhancementsOnKey))
        return false;
    // With enhancements off, a different 'stUM', for example, does not break the match, because
    // that value is not compared.
    if (GetValue(kEnhancementsOnKey).GetValue(kDefaultLevel) == 0)
        return true;
    for (const uint32_t key : kEnhancementKeys) {
        if (!same(key))
            return false;
    }
    return true;
}

// Works out the active smoothing and enhancement presets, refreshes their controls, and only then
// decides whether 'stvS' must change.
void CVelisseFilterMob::UpdatePresetState() {
    auto firstActive = [this](const auto& ids) {
        for (const uint32_t id : ids) {
            if (IsPresetActive(id))
                return static_cast<int32_t>(id);
        }
        return 0;
    };
    // The smoothing buttons carry these ids in this order.
    smoothingPreset = firstActive(kSmoothingPresetIds);
    enhancementPreset = firstActive(kEnhancementPresetIds);
    for (dusmere::CFilterPresetButton* button : smoothingButtons) {
        if (button != nullptr)
            button->Redraw(false, false);
    }
    if (enhancementDropDown != nullptr)
        enhancementDropDown->RefreshDisplay();
    // Returning here, after the refresh, means the buttons are up to date even when the selection
    // must stay as it is.
    if (presetUpdateGuard || CurrentPresetStillMatches())
        return;
    CValue* selection = FindValue(kSelectionKey);
    if (selection == nullptr)
        return;
    // Smoothing takes precedence over enhancement. With no match in either, a selection of 'setB'
    // becomes 'setF', while 'setA' stays 'setA'.
    if (smoothingPreset != 0)
        selection->values[kDefaultLevel] = smoothingPreset;
    else if (enhancementPreset != 0)
        selection->values[kDefaultLevel] = enhancementPreset;
    else if (selection->GetValue(kDefaultLevel) != kDefaultPresetId)
        selection->values[kDefaultLevel] = kNoPresetId;
}

void CVelisseFilterMob::OnGroupToggled(CFilterParamGroup* group) {
    if (group == nullptr) {
        FitSettingsColumn();
        return;
    }
    // Read before the loop, which pins this group too, as the first member of its own chain.
    const bool mark = group->IsPinned();
    std::vector<CFilterParamGroup*> chain;
    for (CGenericControl* c = group; c != nullptr; c = c->GetParent()) {
        if (auto* enclosing = dynamic_cast<CFilterParamGroup*>(c)) {
            chain.push_back(enclosing);
            enclosing->SetPinned(true);
        }
    }
    // The column is fitted while the group and its enclosing groups are all pinned; the pins are
    // set again from the saved state afterwards.
    FitSettingsColumn();
    for (CFilterParamGroup* enclosing : chain)
        enclosing->SetPinned(mark);
}

// The auxiliary controls are hidden only once the base class agrees to close; a refusal leaves
// them in place for the window that stays open.
bool CVelisseFilterMob::CanOK() {
    if (!CProductFilterMob::CanOK())
        return false;
    HideAuxiliaryControls();
    return true;
}

bool CVelisseFilterMob::CanCancel(bool fromClose) {
    if (!CProductFilterMob::CanCancel(fromClose))
        return false;
    HideAuxiliaryControls();
    return true;
}

// SelectStripImage calls this just before SwitchImage, so that rendering of the outgoing image is
// cancelled first.
void CVelisseFilterMob::OnBeforeImageSwitch() {
    if (viewer != nullptr)
        viewer->CancelRendering();
}

}  // namespace velisse
