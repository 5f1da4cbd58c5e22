#pragma once
// The noise product's filter window: a "Settings" column (the preset drop-down with Save
// Settings and Manage Presets, the five built-in preset buttons and the parameter sliders in
// four sections) beside the preview (the viewer with its zoom group and the three layout
// buttons) under a header with the undo and redo list, the logo, OK, Cancel and About, and
// at the right the open images between Previous and Next. It knows which built-in preset the
// current values match, keeps the viewer's zoom and split mode in step with the menu and
// keyboard commands through its zoom controller, switches between the open images, and
// hands value changes to the viewer, whose next paint asks the function object for a
// preview run. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/shell/CProductFilterMob.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"

class CFilterParamGroup;
class CFilterPresetDropDown;
class CImgBtnContainer;
class CManagePresetsButton;
class CPushButton;
class CStaticBox;
class CUndoRedoDropDown;

namespace dusmere {

class CFilterPresetButton;
class CImageViewer;
class CImageViewerZoom;
class CVLFunction;

class CDusmereFilter : public CProductFilterMob {
public:
    static constexpr int32_t kSettingsWidth = 290;
    static constexpr int32_t kNavigatorWidth = 116;
    static constexpr int32_t kPresetButtons = 5;
    static constexpr int32_t kZoomInCommand = 40038;
    static constexpr int32_t kZoomOutCommand = 40039;
    static constexpr int32_t kPreviousCommand = 40103;
    static constexpr int32_t kNextCommand = 40104;
    static constexpr int32_t kAboutCommand = 7140;
    static constexpr int32_t kSaveSettingsCommand = 40001;
    static constexpr int32_t kSelectImageCommand = 1481;
    static constexpr int32_t kRereadValuesCommand = 2110;
    static constexpr uint32_t kCentreAt100Preference = 0x70725858;  // 'prXX'

    // The window's zoom and split controller: the viewer's, or 100 % and one pane without it.
    class CDMZoomController : public CZoomController, public CSplitModeControllerBase {
    public:
        explicit CDMZoomController(CDusmereFilter* window) : window(window) {}
        void SetZoom(int32_t percent, UiPoint* point) override;
        void ZoomIn(UiPoint* point) override;
        void ZoomOut(UiPoint* point) override;
        int32_t GetZoom() override;
        int32_t GetFitZoom() override;
        void SetSplitMode(int32_t mode) override;
        int32_t GetSplitMode() override;

    private:
        CDusmereFilter* window;
    };

    CDusmereFilter(CPhotoApplication* application, CVLFunction* function);
    ~CDusmereFilter() override;

    void CreateControls() override;
    void OnResize(int32_t width, int32_t height) override;
    // The base's creation, then the viewer takes the function object's image at its initial
    // zoom and the controls are brought up to date.
    void OnInitDialog() override;
    // Before the application moves to another open image: the viewer's rendering and the
    // engine's run stop.
    void OnBeforeImageSwitch();
    // The viewer shows the function object's image (over the current image's provider); with
    // reset, at the initial zoom. Nothing without an image.
    void LoadPreviewImage(bool reset);
    // The control changed (a section opened): it and the groups that hold it are kept open
    // while the settings column's fit check closes the last open sections that leave it too
    // low for the window, then they get their earlier pin state back.
    void OnControlValueChanged(CGenericControl* control);
    // The window lays itself out again at its client size and repaints.
    void Relayout() override;
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    // The selected preset, the controls' values, the history list and the navigation
    // buttons.
    void UpdateControls(bool immediate) override;
    void OnParametersChanged(const CValueDataList& values) override;
    // A preset was chosen: the preset buttons learn which built-in preset is current, then the
    // values changed at once and once more as the base tells it.
    void NotifyValuesChanged() override;
    void RestoreFocus() override;
    bool StopEngine() override;
    void RefreshPreview() override;
    void RedrawPreviewArea() override;
    void UpdatePreview() override;
    // The list's current values become the session values' default-level values.
    void ApplyValueList(const CValueDataList& values) override;
    void ApplyPreviewZoomPreference() override;
    // Zoom in below 400 %, zoom out above 10 %; everything else is enabled.
    bool IsActionEnabled(int32_t code) override;
    void ApplyPreviewMode(int32_t mode) override;
    CGenericContainer* GetSettingsPanel() override { return settings; }
    CGenericContainer* GetRightColumn() override { return right; }
    CGenericControl* GetPreviewViewer() override;
    CFilterPresetDropDown* GetPresetDropDown() override { return presetDropDown; }

    // True when the key is one of 'setA' to 'setF' or 'setJ' and the built-in preset holds
    // the ten noise parameters at the window's values.
    bool IsPresetCurrent(uint32_t presetKey);
    // The first preset button (Default, 1, 2, 3, Low Light) whose preset is current, or 0.
    void UpdateSelectedPreset();
    // 'prXX' 1: 100 % about the image's centre; otherwise the fit zoom. Then the images show.
    void ApplyInitialZoom();
    void SetPreviewMode(int32_t mode);

    CImageViewer* GetViewer() { return viewer; }
    CImageViewerZoom* GetZoomGroup() { return zoom; }
    CDMZoomController* GetController() { return controller.get(); }
    int32_t GetSelectedPreset() const { return selectedPreset; }
    CFilterPresetButton* GetPresetButton(int32_t index) { return presetButtons[index]; }
    // The navigator column's strip of the open images.
    CImgBtnContainer* GetImageStrip() override { return navigator; }
    // The four parameter sections in their order, or null past them.
    CFilterParamGroup* GetSection(size_t index) {
        return index < sections.size() ? sections[index] : nullptr;
    }
    CPushButton* GetSaveSettingsButton() { return saveSettings; }
    CManagePresetsButton* GetManagePresetsButton() { return managePresets; }
    CUndoRedoDropDown* GetUndoRedoDropDown() override { return undoRedo; }
    CStaticBox* GetLogo() { return logo; }
    CPushButton* GetAboutButton() { return about; }
    CPushButton* GetPreviousButton() { return previous; }
    CPushButton* GetNextButton() { return next; }
    const std::vector<CGenericControl*>& GetControlList() const { return controls; }

private:
    void BuildSettings();
    // The preset drop-down with Save Settings and Manage Presets.
    void BuildPresetDropDownRow();
    // After a layout: a section that has opened since the last one goes to
    // OnControlValueChanged.
    void FitOpenedSection();
    void BuildPreview();
    // The header above the preview: the undo and redo list, the logo and About (OK and
    // Cancel are the dialog's buttons).
    void BuildHeader();
    // Lays the header out in the strip from left to right.
    void LayoutHeader(int32_t left, int32_t right);
    // The drop-down row: the drop-down 20 units in, Save Settings beside it, Manage Presets
    // at the right; the preset buttons side by side in their row, 3 units below its top.
    void LayoutPresetRows();
    // The navigator column: Previous, the open images, Next.
    void BuildNavigator();
    // Previous shows unless the first image is current, Next unless the last is (both hidden
    // with one image, or outside the standalone program).
    void RefreshNavigationButtons();
    // The navigator's choice becomes the current image: the preview work stops, the
    // application switches, the viewer takes the new image and the controls its values.
    void SwitchToChosenImage();
    // The image before (-1) or after (+1) the current one, chosen as in the navigator.
    void StepImage(int32_t step);

    CVLFunction* function;
    std::unique_ptr<CDMZoomController> controller;
    CGenericContainer* settings = nullptr;
    CGenericContainer* presetDropDownRow = nullptr;
    CGenericContainer* presetRow = nullptr;
    CFilterPresetDropDown* presetDropDown = nullptr;
    CPushButton* saveSettings = nullptr;
    CManagePresetsButton* managePresets = nullptr;
    CGenericContainer* right = nullptr;
    CGenericContainer* header = nullptr;
    CGenericContainer* bar = nullptr;
    CImageViewer* viewer = nullptr;
    CImageViewerZoom* zoom = nullptr;
    CUndoRedoDropDown* undoRedo = nullptr;
    CStaticBox* logo = nullptr;
    CPushButton* about = nullptr;
    std::array<CFilterPresetButton*, kPresetButtons> presetButtons{};
    std::vector<CGenericControl*> controls;
    std::vector<CFilterParamGroup*> sections;
    std::vector<bool> sectionsOpen;  // as at the last layout
    bool fitting = false;            // the fit check runs; its layouts check nothing
    CPushButton* previous = nullptr;
    CImgBtnContainer* navigator = nullptr;
    CPushButton* next = nullptr;
    int32_t selectedPreset = 0;
    int32_t splitMode = 0;
};

}  // namespace dusmere
