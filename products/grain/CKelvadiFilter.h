#pragma once
// The film-grain product's filter window: a 290-unit "Settings" column on the left (the
// preset row, then the five parameter tabs Grain, Tone, Color, B&W and Tint/Toning), the
// preview on the right with its header row (undo and redo, the preview tabs, the logo,
// "Varimuse", OK and Cancel, About), and the column of the open images' thumbnails at the
// far right between Previous and Next.
//
// Every value change first runs the window's rules (the derived values: automatic
// resolution, the tone and toning curves; the "Custom" tracking of the curve type, the two
// toners and the lens filter; which controls are enabled and shown), then the base records
// the history entry and the preview gets the new values. The history list is rebuilt once,
// 50 ms after the last of a run of changes. UI thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "app/shell/CProductFilterMob.h"
#include "products/grain/CustomChoiceTracking.h"
#include "products/grain/FilmGrainPanelControls.h"
#include "products/grain/HostOutputButtons.h"
#include "products/grain/RandomizeHistory.h"
#include "products/grain/ToneCurves.h"
#include "ui/viewer/FilterQueue.h"

class CFilterParamGroup;
class CLayoutGroupUX;
class CFilterPresetDropDown;
class CImageViewerEx;
class CKDViewerGroupControls;
class CImgBtnContainer;
class CLensFilterBox;
class CPreviewManager;
class CPushButton;
class CStandalonePluginApplication;
class CTabBar;
class CUndoRedoDropDown;

namespace ux {
class KDMainPreviewUI;
}

namespace kelvadi {

class CCurveBox;
class CToningBox;
class CVLFunction;

// The window's filter queue, held in a base so that it is made before the controls and
// outlives them: the preview's providers cancel their jobs in it when they go.
struct KelvadiFilterQueue {
    KelvadiFilterQueue();
    FilterQueue queue;
};

class CKelvadiFilter : private KelvadiFilterQueue,
                       public CProductFilterMob,
                       public CFilmGrainPanelHost {
public:
    enum Tab : int32_t { kGrainTab, kToneTab, kColorTab, kBlackWhiteTab, kToningTab, kTabCount };

    static constexpr int32_t kSettingsWidth = 290;
    static constexpr int32_t kSettingsLeft = 10;
    static constexpr int32_t kRightColumnLeft = 310;
    static constexpr int32_t kThumbnailWidth = 116;
    static constexpr int32_t kHeaderHeight = 48;
    static constexpr int32_t kZoomBarHeight = 48;
    static constexpr int32_t kPresetRowHeight = 46;
    static constexpr int32_t kMaxPreviews = 5;
    // Actions.
    static constexpr int32_t kUndoAction = 104;
    static constexpr int32_t kRedoAction = 105;
    static constexpr int32_t kSelectImageAction = 1481;
    static constexpr int32_t kRefreshAll = 2110;
    static constexpr int32_t kAboutAction = 7140;
    static constexpr int32_t kVariantsAction = 8001;
    static constexpr int32_t kSaveAction = 40001;
    static constexpr int32_t kAddPreviewAction = 40003;
    static constexpr int32_t kZoomInAction = 40038;
    static constexpr int32_t kZoomOutAction = 40039;
    static constexpr int32_t kPreviousAction = 40103;
    static constexpr int32_t kNextAction = 40104;
    static constexpr int32_t kRemovePreviewAction = 42003;
    static constexpr int32_t kMaxZoom = 400;
    static constexpr int32_t kMinZoom = 10;
    static constexpr uint32_t kOpenAt100Preference = 0x70725858;  // 'prXX'

    CKelvadiFilter(CPhotoApplication* application, CVLFunction* function);
    ~CKelvadiFilter() override;

    // The tree of controls (DeclareDialog).
    void CreateControls() override;
    void OnResize(int32_t width, int32_t height) override;
    // Hides Previous and Next, creates the window (the base), takes the opening values as
    // the start of the history and adds the first preview tab; then the window is ready.
    void OnInitDialog() override;
    void OnCreated() override;
    bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) override;
    // The window's rule set, in order; nothing before the window is ready.
    void UpdateControls(bool withRefresh) override;
    void OnGroupToggled(CFilterParamGroup* group);
    void Relayout() override;
    // The rules first, so that the derived values reach the history and the preview, then
    // the base and the history list's refresh.
    void OnValuesChanged(int32_t level, bool immediate, bool restart) override;
    void NotifyValuesChanged() override;
    // A tab switch shows other controls: their states are brought up to date.
    void OnHistoryChanged(bool changed) override;
    void OnParametersChanged(const CValueDataList& values) override;
    void RefreshHistoryList() override;
    void RestoreFocus() override;
    bool StopEngine() override;
    void RefreshPreview() override;
    void RedrawPreviewArea() override;
    void UpdatePreview() override;
    void ApplyValueList(const CValueDataList& values) override;
    void ApplyPreviewZoomPreference() override;
    // Zoom in below 400 %, zoom out above 10 % (both disabled without a zoom controller);
    // every other code is enabled.
    bool IsActionEnabled(int32_t code) override;
    void ApplyPreviewMode(int32_t mode) override;
    bool CanOK() override;
    bool CanCancel(bool fromClose) override;
    CGenericContainer* GetSettingsPanel() override;
    CGenericContainer* GetRightColumn() override { return right; }

    // CFilmGrainPanelHost.
    CustomChoices& GetCustomChoices() override { return custom; }
    CGenericControl* GetResolutionSlider() override;
    CGenericControl* GetBlurSlider() override;

    void SetPreviewMode(int32_t mode);
    int32_t GetPreviewMode() override;
    // The session's value with the key (a copy), default-constructed without one.
    CValue GetSessionValue(uint32_t key);
    // The output options 'pdOu' and 'pdOp' of the session become those of every preview.
    void ShareOutputOptions();
    void OnSelectPreview(int32_t index);
    // The function object's images go to the preview; with reset, the opening zoom follows.
    void UpdatePreviewImages(bool reset);
    // Previous and Next show by the strip's visible page; then they and the strip repaint.
    void UpdateImageNavigation();
    // The function object stops and the filter queue drops its jobs.
    void StopPreviewWork();

    // Accessors for the window's parts.
    CTabBar* GetTabBar() { return tabBar; }
    int32_t GetSelectedTab();
    CFilterParamGroup* GetSection(int32_t index) { return sections[index]; }
    CFilterPresetDropDown* GetPresetDropDown() override { return presetDropDown; }
    CUndoRedoDropDown* GetUndoRedoDropDown() override { return undoRedo; }
    CPreviewManager* GetPreviewManager() override { return previewManager.get(); }
    CImgBtnContainer* GetImageStrip() override { return imageStrip; }
    CPushButton* GetPreviousButton() { return previous; }
    CPushButton* GetNextButton() { return next; }
    CPushButton* GetAboutButton() { return about; }
    CPushButton* GetSaveButton() { return saveButton; }
    CPushButton* GetManageButton() { return manageButton; }
    CFilterDropDown* GetFilmFormatDropDown() { return filmFormat; }
    CFilterDropDown* GetShadowsToner() { return shadowsToner; }
    CFilterDropDown* GetHighlightsToner() { return highlightsToner; }
    CSaveParamCheckButton* GetBlackWhiteSwitch() { return blackWhiteSwitch; }
    CGenericContainer* GetGrainSizeBlock() { return grainSizeBlock; }
    CGenericContainer* GetAutoResolutionBlock() { return autoResolutionBlock; }
    CCurveBox* GetCurveBox() { return curveBox; }
    CToningBox* GetToningBox() { return toningBox; }
    CLensFilterBox* GetLensFilterBox() { return lensFilterBox; }
    std::array<CFilterSlider*, 3>& GetColourGrainSliders() { return colourGrainSliders; }
    FilterQueue& GetFilterQueue() { return queue; }
    ux::KDMainPreviewUI* GetPreviewPanel() { return previewPanel; }
    CKDViewerGroupControls* GetViewControls() { return viewControls.get(); }
    RandomizeHistory& GetVariantHistory() { return variantHistory; }
    bool IsReady() const { return ready; }
    int32_t GetHistoryRebuilds() const { return historyRebuilds; }

    // The sections the rules enable, disable, show or hide.
    enum Section : int32_t {
        kGrainSizeSection,
        kToneBalanceSection,
        kMasterSection,
        kHueSection,
        kSaturationSection,
        kBrightnessSection,
        kFilterSection,
        kColorBalanceSection,
        kColorResponseSection,
        kShadowsToningSection,
        kHighlightsToningSection,
        kSplitToningSection,
        kSectionCount
    };

private:
    void BuildPresetRow(CGenericContainer* column);
    void LayoutPresetRow(const UiRect& row);
    void BuildGrainPage(CFilterParamGroup* page);
    void BuildTonePage(CFilterParamGroup* page);
    void BuildColorPage(CFilterParamGroup* page);
    void BuildBlackWhitePage(CFilterParamGroup* page);
    void BuildToningPage(CFilterParamGroup* page);
    void BuildHeader();
    void BuildPreview();
    void BuildThumbnailColumn();
    // A titled, collapsible section of a tab page, followed by its 3-unit gap.
    CFilterParamGroup* AddSection(CFilterParamGroup* page, const char16_t* title,
                                  Section kept = kSectionCount);
    // A slider on the session's value with the tab's context menu; null without the value.
    CFilterSlider* AddParameterSlider(CGenericContainer* container, uint32_t key, int32_t flag = 0);
    CFilterParamGroup* AddRow(CGenericContainer* container, int32_t height);
    CFilterLabel* AddRowLabel(CGenericContainer* row, const char16_t* text, int32_t width,
                              int32_t height);
    CValueList* Values();
    CStandalonePluginApplication* Standalone();
    bool IsTabShown(Tab tab);
    // The rules' steps that enable and show controls.
    void ApplyGrainBlocks();
    void ApplyToningRules(bool singleChannel);
    void ApplyColourRules(bool singleChannel);
    void ShowNavigation(bool refresh);
    void OnImageSwitch();
    void RunVariantsDialog();
    // The preview panel's viewer control, or null.
    CImageViewerEx* PreviewViewer();
    void Refresh();

    CVLFunction* function;
    std::unique_ptr<CKDViewerGroupControls> viewControls;
    int32_t zoomListener = -1;  // the view controls' place among the panel's zoom listeners
    RandomizeHistory variantHistory;
    CTabBar* tabBar = nullptr;
    int32_t selectedTab = 0;
    int32_t shownTab = -1;  // the tab the rules last ran with
    std::array<CFilterSlider*, 3> colourGrainSliders{};
    CSaveParamCheckButton* blackWhiteSwitch = nullptr;
    CFilterSlider* filterDensitySlider = nullptr;
    CLensFilterBox* lensFilterBox = nullptr;
    CFilterDropDown* shadowsToner = nullptr;
    CFilterDropDown* highlightsToner = nullptr;
    CFilterSlider* resolutionSlider = nullptr;
    CFilterSlider* blurSlider = nullptr;
    CustomChoices custom;
    std::unique_ptr<CPreviewManager> previewManager;
    CFilterDropDown* filmFormat = nullptr;
    CGenericContainer* grainSizeBlock = nullptr;
    CGenericContainer* autoResolutionBlock = nullptr;
    std::array<CFilterParamGroup*, kSectionCount> sections{};
    CFilterDropDown* lensFilterDropDown = nullptr;
    CFilterDropDown* curveTypeDropDown = nullptr;
    CCurveBox* curveBox = nullptr;
    CToningBox* toningBox = nullptr;
    CPushButton* about = nullptr;
    HostOutputButtons hostOutput;  // inside a photo editor only
    ToneCurveCache toneCache;
    CFilterPresetDropDown* presetDropDown = nullptr;
    CUndoRedoDropDown* undoRedo = nullptr;
    CFilterSlider* lensHueSlider = nullptr;
    CImgBtnContainer* imageStrip = nullptr;
    CPushButton* previous = nullptr;
    CPushButton* next = nullptr;

    CFilterParamGroup* settings = nullptr;
    CGenericContainer* presetRow = nullptr;
    CPushButton* saveButton = nullptr;
    CPushButton* manageButton = nullptr;
    CGenericContainer* right = nullptr;
    CGenericContainer* headerLeft = nullptr;
    CGenericControl* logo = nullptr;
    CFilterParamGroup* previewBox = nullptr;
    CLayoutGroupUX* previewGroup = nullptr;
    ux::KDMainPreviewUI* previewPanel = nullptr;  // owned by the preview group
    CPushButton* variantsButton = nullptr;
    UiRect previewArea{0, 0, 0, 0};
    const char16_t* sliderMenu = nullptr;  // the context menu of the page being built
    bool ready = false;
    bool grainSizeExpanded = true;  // the Grain Size section's state the rules last saw
    int32_t historyRebuilds = 0;
};

}  // namespace kelvadi
