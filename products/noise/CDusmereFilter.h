#pragma once
// The noise product's filter window: a "Settings" column (the five built-in preset buttons
// and the parameter sliders in four sections) beside the preview (the viewer with its zoom
// group and the three layout buttons) with OK and Cancel above it, and Previous and Next at
// the right. It knows which built-in preset the current values match, keeps the viewer's
// zoom and split mode in step with the menu and keyboard commands through its zoom
// controller, and hands value changes to the viewer, whose next paint asks the function
// object for a preview run. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/shell/CProductFilterMob.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"

class CPushButton;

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
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    // The selected preset, the controls' values and the navigation buttons.
    void UpdateControls(bool immediate) override;
    void OnParametersChanged(const CValueDataList& values) override;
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
    CPushButton* GetPreviousButton() { return previous; }
    CPushButton* GetNextButton() { return next; }
    const std::vector<CGenericControl*>& GetControlList() const { return controls; }

private:
    void BuildSettings();
    void BuildPreview();
    // The preset buttons side by side in their row, 3 units below its top.
    void LayoutPresetRow();
    // The standalone application does not switch between open images yet: one image is in
    // view, so Previous and Next stay hidden.
    void RefreshNavigationButtons();

    CVLFunction* function;
    std::unique_ptr<CDMZoomController> controller;
    CGenericContainer* settings = nullptr;
    CGenericContainer* presetRow = nullptr;
    CGenericContainer* right = nullptr;
    CGenericContainer* header = nullptr;
    CGenericContainer* bar = nullptr;
    CImageViewer* viewer = nullptr;
    CImageViewerZoom* zoom = nullptr;
    std::array<CFilterPresetButton*, kPresetButtons> presetButtons{};
    std::vector<CGenericControl*> controls;
    CPushButton* previous = nullptr;
    CPushButton* next = nullptr;
    int32_t selectedPreset = 0;
    int32_t splitMode = 0;
};

}  // namespace dusmere
