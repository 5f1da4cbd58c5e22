#pragma once
// The portrait product's filter window. At the left the "Settings" column: the preset row
// (the preset drop-down, Save Settings and Manage Presets), then the "SMOOTHING" section with
// its three smoothing preset buttons, "Portrait Fill Light", "Masking" (the auto-mask switch,
// the mask sliders, the matte and picker buttons, the mask panel with the place of the mask
// view and the colour readout, and the skin-colour sliders) and "Enhancements" with its
// enhancement preset drop-down. In the middle the preview under a caption row with the
// undo/redo drop-down, the copyright box, OK and Cancel and About; at the right the strip of
// the standalone program's open images between Previous and Next.
//
// The window edits the default level of the parameters it shows: GetValue answers a key's
// value at level -1, and its controls write level -1 (and the current level where one is
// selected). It tracks which built-in smoothing and enhancement presets the values match and
// keeps 'stvS' naming the preset in use, turns the auto-mask status to Custom when a mask
// value leaves its automatic value, and writes the matte the preview shows into 'vlSa'.
// Changes publish through the base (history, preview) and rebuild the undo/redo list once,
// 50 ms after the last change of a burst. UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "app/shell/CProductFilterMob.h"
#include "foundation/CValue.h"
#include "products/portrait/SkinColorPicking.h"
#include "ui/viewer/CSplitModeControllerBase.h"

class CBlankControl;
class CFilterDropDown;
class CFilterLabel;
class CFilterParamGroup;
class CFilterPresetDropDown;
class CFilterSlider;
class CImageCheckbox;
class CImgBtnContainer;
class CPushButton;
class CSkinColorSampleBox;
class CStaticBox;
class CUndoRedoDropDown;

namespace dusmere {
class CFilterPresetButton;
class CImageViewer;
class CImageViewerZoom;
}  // namespace dusmere

namespace velisse {

class CAutoMaskCheckBox;
class CImageMaskView;
class CImageVLView;
class CFilterEnhPresetDropDown;
class CVLFunction;

class CVelisseFilterMob : public CProductFilterMob {
public:
    static constexpr int32_t kSettingsWidth = 290;
    static constexpr int32_t kSettingsLeftMargin = 10;
    static constexpr int32_t kCentralLeftMargin = 310;
    static constexpr int32_t kStripWidth = 116;

    // Commands and control codes the window handles itself.
    static constexpr int32_t kTogglePick = 102;
    static constexpr int32_t kToggleExpand = 103;
    static constexpr int32_t kNoMatte = 131;
    static constexpr int32_t kToggleWhiteMatte = 132;
    static constexpr int32_t kToggleBlackMatte = 133;
    static constexpr int32_t kPublish = 134;
    static constexpr int32_t kPublishAgain = 135;
    static constexpr int32_t kWhiteMatteButton = 232;
    static constexpr int32_t kBlackMatteButton = 233;
    static constexpr int32_t kRefresh = 1480;
    static constexpr int32_t kSelectImage = 1481;
    static constexpr int32_t kPickButton = 2101;
    static constexpr int32_t kExpandButton = 2102;
    static constexpr int32_t kTogglePickAgain = 2103;
    static constexpr int32_t kAutoMask = 2110;
    static constexpr int32_t kAbout = 7140;
    static constexpr int32_t kSaveSettings = 40001;
    static constexpr int32_t kNothing = 40002;
    static constexpr int32_t kZoomIn = 40038;
    static constexpr int32_t kZoomOut = 40039;
    static constexpr int32_t kPrevious = 40103;
    static constexpr int32_t kNext = 40104;

    // The matte the preview paints over the masked-out parts: none, white, black.
    static constexpr int32_t kMatteNone = 0;
    static constexpr int32_t kMatteWhite = 1;
    static constexpr int32_t kMatteBlack = 2;

    // The three smoothing presets and the four enhancement presets, in button order.
    static constexpr int32_t kSmoothingPresets = 3;
    static constexpr int32_t kEnhancementPresets = 4;

    // The split controller of the base's layout commands: the window's preview layout.
    class CLayoutController : public CSplitModeControllerBase {
    public:
        explicit CLayoutController(CVelisseFilterMob* window) : window(window) {}
        void SetSplitMode(int32_t mode) override;
        int32_t GetSplitMode() override;

    private:
        CVelisseFilterMob* window;
    };

    CVelisseFilterMob(CPhotoApplication* application, CVLFunction* function);
    ~CVelisseFilterMob() override;

    // Builds every control (DeclareDialog) and the layout controllers.
    void CreateControls() override;
    void DeclareDialog();
    void OnResize(int32_t width, int32_t height) override;
    // Hides Previous and Next, runs the base's creation (placement, controls, window, first
    // value update, the history's start values), then fits the preview and brings the
    // controls up to date.
    void OnInitDialog() override;

    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    // The enable and visibility rules; with relayout every child refreshes itself.
    void UpdateControls(bool relayout) override;
    // The preset state with the guard set, the values published, then the base.
    void NotifyValuesChanged() override;
    void OnParametersChanged(const CValueDataList& values) override;
    // While the settings column's last section ends within 10 units of the central area's
    // bottom, its last open section is closed (sections the user protects stay open).
    void FitSettingsColumn();
    // The fit with the group and the groups that hold it protected: opening a section closes
    // others, never the one just opened. Called when a layout finds a section newly open.
    void OnGroupToggled(CFilterParamGroup* group);
    void Relayout() override;
    bool CanOK() override;
    // The base's answer; when it accepts, the auxiliary control is hidden.
    bool CanCancel(bool fromClose) override;
    // The viewer stops rendering before the program switches to another open image.
    void OnBeforeImageSwitch();

    // The viewer takes the keyboard focus while the dialog is active.
    void RestoreFocus() override;
    bool StopEngine() override;
    void RefreshPreview() override;
    void RedrawPreviewArea() override;
    void UpdatePreview() override;
    // Every session value whose key the list holds takes the list's value at level -1.
    void ApplyValueList(const CValueDataList& values) override;
    void ApplyPreviewZoomPreference() override { FitPreview(); }
    void ApplyPreviewMode(int32_t mode) override { SetPreviewLayout(mode); }
    // Zoom in below 400 %, zoom out above 10 %; everything else is enabled.
    bool IsActionEnabled(int32_t code) override;
    // 102 and 103 by the picker modes, 111 to 113 by the preview layout, 131 to 133 by the
    // matte flags.
    bool IsActionChecked(int32_t code) override;
    CGenericContainer* GetSettingsPanel() override;
    CGenericContainer* GetRightColumn() override;
    CGenericControl* GetPreviewViewer() override;
    // OK and Cancel in the caption row's button row, 88 x 40, face style 4, font 6.
    void AddOKButton() override;
    void AddCancelButton() override;

    // A copy of the session's value (empty when missing); for a key the window shows, its
    // current level holds its level -1 value.
    CValue GetValue(uint32_t key);
    // The session's value itself, or null.
    CValue* FindValue(uint32_t key) { return FindSessionValue(key); }
    // 0 while 'vlMk' is off; else white, black or none by the flags, with none and the
    // others swapped while the matte is inverted.
    int32_t GetMatteMode();
    void SetMatteInverted(bool inverted);
    void SetPreviewLayout(int32_t layout);
    int32_t GetPreviewLayout() const { return previewLayout; }
    bool IsPickerActive() const { return pickMode == 1 || expandMode == 1; }
    bool IsPickerIdle() const { return pickMode == 0 && expandMode == 0; }
    void CancelPickMode();
    void InvalidatePreviews();
    // The viewer at its fit zoom with its images shown and rendered.
    void FitPreview();
    void UpdateMaskPanels();
    // The mask panel opens only while a picker is on ('prMe' not 0).
    bool IsAutoExpandPreview();
    // The viewer takes the function object's current image; with reset it forgets its zoom
    // and fits the image again.
    void LoadPreviewImage(bool reset);
    // The mask view's thumbnail of the preview's image; nothing while there is no mask view.
    void UpdateThumbnail();
    void HideAuxiliaryControls();

    // The skin-colour picker's operations, which the preview viewer calls with the colour
    // under the pointer. Whether the colour counts as a skin colour.
    bool IsSkinColor(ColorWord colour) { return ::IsSkinColor(colour); }
    // Picks (any mode but 2) or expands (2) the skin range to the colour: into the session
    // values, or into the target's records of 'vlSh', 'vlSs', 'vlSt' and 'vlSr' (which it
    // must hold). Nothing for a colour that is not a skin colour. The caller publishes.
    void ApplyPickedColor(ColorWord colour, int32_t mode, CValueDataList* target);
    // The colour panel's readout of the colour under the picker; none empties it. Without a
    // picker on, only the mask and colour panels follow the 'prMe' preference.
    void UpdateColorReadout(std::optional<ColorWord> colour);

    // Whether the built-in preset with the id holds the window's values of its keys.
    bool IsPresetActive(uint32_t id);
    // Whether the preset 'stvS' names still holds the window's values.
    bool CurrentPresetStillMatches();
    void UpdatePresetState();
    // True, storing the window's mask values as the custom ones, when a mask value differs
    // from its automatic value.
    bool SyncMaskParameters();

    CVLFunction* GetFunction() { return function; }
    dusmere::CImageViewer* GetViewer() { return viewer; }
    // The preview with the skin-colour picker (the viewer), or null.
    CImageVLView* GetPortraitViewer();
    CImageMaskView* GetMaskView() { return maskView; }
    dusmere::CImageViewerZoom* GetZoomGroup() { return zoom; }
    const std::vector<CGenericControl*>& GetControlList() const { return controls; }
    const std::set<int64_t>& GetKeySet() const { return keySet; }
    int32_t GetSmoothingPreset() const { return smoothingPreset; }
    int32_t GetEnhancementPreset() const { return enhancementPreset; }
    int32_t GetNoMatteFlag() const { return noMatte; }
    int32_t GetBlackMatteFlag() const { return blackMatte; }
    int32_t GetWhiteMatteFlag() const { return whiteMatte; }
    int32_t GetPickMode() const { return pickMode; }
    int32_t GetExpandMode() const { return expandMode; }
    CFilterPresetDropDown* GetPresetDropDown() override { return presetDropDown; }
    CUndoRedoDropDown* GetUndoRedoDropDown() override { return undoRedo; }
    dusmere::CFilterPresetButton* GetSmoothingButton(int32_t i) { return smoothingButtons[i]; }
    CFilterEnhPresetDropDown* GetEnhancementDropDown() { return enhancementDropDown; }
    CAutoMaskCheckBox* GetAutoMaskBox() { return autoMaskBox; }
    CImageCheckbox* GetBlackMatteButton() { return blackMatteButton; }
    CImageCheckbox* GetWhiteMatteButton() { return whiteMatteButton; }
    CImageCheckbox* GetPickButton() { return pickButton; }
    CImageCheckbox* GetExpandButton() { return expandButton; }
    CFilterLabel* GetShowMaskLabel() { return showMaskLabel; }
    CFilterParamGroup* GetMaskPanel() { return maskPanel; }
    CFilterParamGroup* GetColorPanel() { return colorPanel; }
    CGenericControl* GetSampleBox();
    CSkinColorSampleBox* GetColorSampleBox() { return sampleBox; }
    CFilterLabel* GetReadoutLabel(int32_t i) { return readout[i]; }
    CFilterParamGroup* GetSettingsColumn() { return settings; }
    CFilterParamGroup* GetCentralArea() { return central; }
    CFilterParamGroup* GetGroup(int32_t index) { return groups[index]; }
    CImgBtnContainer* GetImageStrip() override { return imageStrip; }
    CPushButton* GetPreviousButton() { return previous; }
    CPushButton* GetNextButton() { return next; }
    CPushButton* GetAboutButton() { return about; }
    CStaticBox* GetCopyrightBox() { return copyright; }
    // The slider of the key, or null.
    CFilterSlider* GetSlider(uint32_t key);

    // The sections of the settings column, in order.
    enum Group { kSmoothing, kFillLight, kMasking, kEnhancements, kGroupCount };

    // One slider of a section's table.
    struct SliderRow;

private:
    void BuildPresetRow();
    void BuildGroup(Group group);
    void BuildSliders(CFilterParamGroup* group, const SliderRow* rows, size_t count);
    void BuildShowMaskRow(CFilterParamGroup* group);
    void BuildMaskPanel(CFilterParamGroup* group);
    void BuildCentralArea();
    void BuildImageStrip();
    // The caption-row container of a titled group.
    CFilterParamGroup* AddCaptionRow(CFilterParamGroup* group);
    // Publishes the values now, the post-update tick included.
    void PublishNow() { OnValuesChanged(0, true, true); }
    // Focus, controls and previews after a picker change.
    void RefreshPicker();
    // The mask panel and colour panel after the pick (2101) or expand (2102) button.
    void ApplyPickerPanels(int32_t mode);
    void SetMatteImages();
    void ApplyMatte(int32_t white, int32_t black);
    void SelectStripImage();
    void RefreshAll();
    // 'vlSa' := the matte mode at both levels, and the viewer's picker mode.
    void AfterAction();
    // Writes the value at level -1 and, when its current level is another, there too.
    void WriteBothLevels(uint32_t key, int32_t value);
    void UpdateStripScrollButtons(bool refresh);
    void SetPanelExpanded(CFilterParamGroup* panel, bool expanded);

    CVLFunction* function;
    CLayoutController layoutController;
    bool opened = false;   // the window has its size: the settings column is fitted to it
    bool fitting = false;  // the settings column is being fitted
    std::array<bool, kGroupCount> wasExpanded{};
    CFilterParamGroup* windowGroup = nullptr;
    CFilterParamGroup* settings = nullptr;
    CFilterParamGroup* central = nullptr;
    CFilterParamGroup* stripGroup = nullptr;
    CFilterParamGroup* buttonRow = nullptr;
    std::array<CFilterParamGroup*, kGroupCount> groups{};
    dusmere::CImageViewer* viewer = nullptr;
    dusmere::CImageViewerZoom* zoom = nullptr;
    std::array<CImageCheckbox*, kLayoutCount> layoutBoxes{};
    int32_t previewLayout = 0;
    std::vector<CGenericControl*> controls;
    std::set<int64_t> keySet;
    int32_t smoothingPreset = 0;
    int32_t enhancementPreset = 0;
    int32_t noMatte = 1;
    int32_t blackMatte = 0;
    int32_t whiteMatte = 0;
    int32_t pickMode = 0;
    int32_t expandMode = 0;
    bool matteInverted = false;
    bool presetUpdateGuard = false;
    // The colour readout: hue, saturation, lightness, red, green, blue.
    std::array<CFilterLabel*, 6> readout{};
    CFilterPresetDropDown* presetDropDown = nullptr;
    CUndoRedoDropDown* undoRedo = nullptr;
    std::array<dusmere::CFilterPresetButton*, kSmoothingPresets> smoothingButtons{};
    CFilterEnhPresetDropDown* enhancementDropDown = nullptr;
    CImgBtnContainer* imageStrip = nullptr;
    CPushButton* previous = nullptr;
    CPushButton* next = nullptr;
    CPushButton* about = nullptr;
    CStaticBox* copyright = nullptr;
    CAutoMaskCheckBox* autoMaskBox = nullptr;
    CFilterLabel* showMaskLabel = nullptr;
    CImageCheckbox* blackMatteButton = nullptr;
    CImageCheckbox* whiteMatteButton = nullptr;
    CImageCheckbox* pickButton = nullptr;
    CImageCheckbox* expandButton = nullptr;
    CFilterParamGroup* maskPanel = nullptr;
    CFilterParamGroup* colorPanel = nullptr;
    CImageMaskView* maskView = nullptr;
    CSkinColorSampleBox* sampleBox = nullptr;
};

}  // namespace velisse
