/*
 * Builds and runs the filter's main window: a settings column with five tab pages, a header, a
 * zoomable preview and a thumbnail strip. CreateControls makes the control tree, OnInitDialog then
 * sets ready and makes the first update, and OnResize places everything. Controls work on the
 * session's value list; OnValuesChanged leads to UpdateControls, which recomputes derived values
 * and then enables, shows or redraws controls. UpdatePreview hands the values to the preview
 * panel. The panel and the variants dialog share one filter queue, which is emptied before an
 * image switch and on closing.
 */
#include "products/grain/CKelvadiFilter.h"

#include <algorithm>

#include "app/presets/CPreset.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CPreviewManager.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "app/shell/FilterContextMenus.h"
#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "foundation/ValueDataCopy.h"
#include "products/grain/AutoResolution.h"
#include "products/grain/CCurveBox.h"
#include "products/grain/CKDViewerGroupControls.h"
#include "products/grain/CManagePresetsButton.h"
#include "products/grain/CRandomizeDialog.h"
#include "products/grain/CToningBox.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/FilmGrainParameters.h"
#include "products/grain/KDMainPreviewUI.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CImageCheckButton.h"
#include "ui/controls/CLensFilterBox.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CStaticBox.h"
#include "ui/controls/CTabBar.h"
#include "ui/declarative/CLayoutGroupUX.h"
#include "ui/viewer/CImageViewerEx.h"
#include "ui/viewer/CSplitModeControllerBase.h"
#include "ui/viewer/CZoomController.h"

namespace kelvadi {

namespace {

using qv::FourCC;

// The level under which ApplyValueList stores incoming numbers and ShareOutputOptions stores a
// second copy beside the current level.
constexpr int32_t kDefaultLevel = -1;
// Serves as the height of blank controls, the inset of small buttons and the space between the
// controls of the preset row.
constexpr int32_t kGap = 3;
constexpr int32_t kNavigationButton = 38;
// Side of the square check buttons, and also the height of some of the rows that hold them.
constexpr int32_t kSwitchSize = 24;
// Bits per pixel that count as single-channel in UpdateControls: 8 and 16 switch the colour
// controls off, while 24, for example, leaves them to the other rules.
constexpr int32_t kSingleChannelBits[] = {8, 16};

// The five tabs, in order; the first three pages' sliders take the first slider menu.
const char16_t* const kTabCaptions[CKelvadiFilter::kTabCount] = {u"Grain", u"Tone", u"Color",
                                                                 u"B&W", u"Tint/Toning"};

// One slider's key and its three track colours, written as 0xRRGGBB. The initialisers run key,
// end, middle, start, so the first colour in a table row is the end colour; swapping the order
// turns the track round.
struct TrackColours {
    uint32_t key;
    uint32_t end;
    uint32_t middle;
    uint32_t start;
};

// The Hue, Saturation and Brightness sections of the Color page: six sliders each.
const TrackColours kColorPageSliders[3][6] = {
    {{FourCC("kdHr"), 0xAF00C2, 0xED0215, 0xFEAE00},
     {FourCC("kdHy"), 0xFFBA01, 0xFFFF00, 0x99FF00},
     {FourCC("kdHg"), 0xBEFE2A, 0x00FF00, 0x00FFFF},
     {FourCC("kdHc"), 0x01D85F, 0x00FFFF, 0x006EFF},
     {FourCC("kdHb"), 0x02D0FF, 0x0000FF, 0xD600FF},
     {FourCC("kdHm"), 0x7E02FF, 0xFF00FF, 0xDA0084}},
    {{FourCC("kdMr"), 0xFFFFFF, 0xFF8080, 0xFF0000},
     {FourCC("kdMy"), 0xFFFFFF, 0xFFFF80, 0xFFFF00},
     {FourCC("kdMg"), 0xFFFFFF, 0x80FF80, 0x00FF00},
     {FourCC("kdMc"), 0xFFFFFF, 0x80FFFF, 0x00FFFF},
     {FourCC("kdMb"), 0xFFFFFF, 0x8080FF, 0x0000FF},
     {FourCC("kdMm"), 0xFFFFFF, 0xFF80FF, 0xFF00FF}},
    {{FourCC("kdBr"), 0x400000, 0xFF0000, 0xFFFFFF},
     {FourCC("kdBy"), 0x404000, 0xFFFF00, 0xFFFFFF},
     {FourCC("kdBg"), 0x004000, 0x00FF00, 0xFFFFFF},
     {FourCC("kdBc"), 0x004040, 0x00FFFF, 0xFFFFFF},
     {FourCC("kdBb"), 0x000040, 0x0000FF, 0xFFFFFF},
     {FourCC("kdBm"), 0x400040, 0xFF00FF, 0xFFFFFF}},
};

// Each track goes from a dark shade at the end, through the full colour, to a pale tint at the
// start.
const TrackColours kColorResponseSliders[6] = {
    {FourCC("kdRr"), 0x800000, 0xFF0000, 0xFFDFDF}, {FourCC("kdRy"), 0x808000, 0xFFFF00, 0xFFFFDF},
    {FourCC("kdRg"), 0x008000, 0x00FF00, 0xDFFFDF}, {FourCC("kdRc"), 0x008080, 0x00FFFF, 0xDFFFFF},
    {FourCC("kdRb"), 0x000080, 0x0000FF, 0xDFDFFF}, {FourCC("kdRm"), 0x800080, 0xFF00FF, 0xFFDFFF},
};

// One colour for each slider is enough here, since BuildBlackWhitePage passes it as both ends of
// the gradient.
const std::pair<uint32_t, uint32_t> kColorBalanceSliders[6] = {
    {FourCC("kdXr"), 0xFF0000}, {FourCC("kdXy"), 0xFFFF00}, {FourCC("kdXg"), 0x00FF00},
    {FourCC("kdXc"), 0x00FFFF}, {FourCC("kdXb"), 0x0000FF}, {FourCC("kdXm"), 0xFF00FF},
};

// The library keeps colours as Windows COLORREF values (red in the low byte).
uint32_t ColorRef(uint32_t rgb) {
    // Swaps the red and blue bytes and leaves green in place: 0xFEAE00 becomes 0x00AEFE. Applying
    // it twice gives the first value back, so a colour must pass through here exactly once.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Accepts null so that the result of AddParameterSlider can be passed straight in. Fill mode 2
// goes with three track colours, and SetGradient uses mode 1 with two.
void SetColours(CFilterSlider* slider, const TrackColours& colours) {
    if (slider == nullptr)
        return;
    slider->SetTrackFillMode(2);
    slider->SetTrackColors(ColorRef(colours.end), ColorRef(colours.middle),
                           ColorRef(colours.start));
}

void SetGradient(CFilterSlider* slider, uint32_t end, uint32_t start) {
    if (slider == nullptr)
        return;
    slider->SetTrackFillMode(1);
    slider->SetTrackGradient(ColorRef(end), ColorRef(start));
}

// A missing key reads as 0, the same as a stored 0. Tests such as "== 1" therefore treat a missing
// switch as off; use Has where the difference matters.
int32_t Read(const CValueList& values, uint32_t key) {
    const CValue* value = values.Find(key);
    return value != nullptr ? value->GetValue(value->currentLevel) : 0;
}

bool Has(const CValueList& values, uint32_t key) {
    return values.Find(key) != nullptr;
}

void EnableControl(CGenericControl* control, bool enabled) {
    if (control != nullptr)
        control->Enable(enabled);
}

// Redraws only when the control is shown; hiding it asks for no redraw here.
void ShowControl(CGenericControl* control, bool shown) {
    if (control == nullptr)
        return;
    control->Show(shown);
    if (shown)
        control->Redraw(false, false);
}

// Callers must go on with the returned pointer and not with the one they passed in, and they test
// it for null. The cast gives back the concrete type that the container's method loses.
template <typename Control>
Control* Add(CGenericContainer* container, Control* control) {
    return static_cast<Control*>(container->AddChildOrDelete(control));
}

// Makes a square button with a picture and no caption. The command number is the one that
// HandleAction switches on.
CPushButton* AddImageButton(CGenericContainer* container, const char16_t* tooltip, int64_t image,
                            int32_t command, int32_t size) {
    CPushButton* button = container->AddPushButton(nullptr);
    if (button == nullptr)
        return nullptr;
    button->SetTooltipText(tooltip);
    button->SetFaceStyle(3);
    button->SetImage(image);
    button->SetCommandId(command);
    button->SetWidth(size);
    button->SetHeight(size);
    button->SetContentInset(kGap);
    return button;
}

}  // namespace

KelvadiFilterQueue::KelvadiFilterQueue() : queue(FilmGrainEngineKeys()) {}

// The function pointer may be null, so the methods that use it test it first.
CKelvadiFilter::CKelvadiFilter(CPhotoApplication* application, CVLFunction* function)
    : CProductFilterMob(application), function(function) {
    previewMode = 0;
}

// The order matters. Clearing ready first makes UpdateControls return at once if a value change
// arrives during teardown. The zoom listener is removed while viewControls, which supplied its
// callback, still exists, and both controller pointers are cleared before the object they point to
// is destroyed.
CKelvadiFilter::~CKelvadiFilter() {
    ready = false;
    if (previewPanel != nullptr) {
        previewPanel->CancelFilter();
        previewPanel->RemoveZoomListener(zoomListener);
    }
    queue.CancelAll();
    previewManager.reset();
    SetZoomController(nullptr);
    SetSplitController(nullptr);
    viewControls.reset();
}

// Gives the live list of the session, not a copy, so writing through the pointer changes the
// session's values. Without an application the result is null.
CValueList* CKelvadiFilter::Values() {
    CPhotoApplication* application = GetPhotoApplication();
    return application != nullptr ? application->GetSession()->GetValues() : nullptr;
}

// Null when the window runs as a plug-in, so callers also use it to ask whether there is a list of
// open images.
CStandalonePluginApplication* CKelvadiFilter::Standalone() {
    return dynamic_cast<CStandalonePluginApplication*>(GetApplication());
}

// ---- the tree of controls -------------------------------------------------------------

void CKelvadiFilter::CreateControls() {
    SetButtonBar(this);
    settings = AddFilterParamGroup(this, u"Settings");
    settings->SetFramed(false);
    settings->SetFramePadding(0);
    BuildPresetRow(settings);
    settings->AddBlankControl(kGap);
    settings->AddBlankControl(kGap);
    tabBar = AddTabBar(settings);
    // The tab number picks both the caption and the page builder, so the order of kTabCaptions
    // must match the Tab constants.
    for (int32_t tab = 0; tab < kTabCount; ++tab) {
        CTabStrip* strip = tabBar->AddTab(kTabCaptions[tab], nullptr, kTabCaptions[tab], true);
        CFilterParamGroup* page = strip != nullptr ? strip->GetPage() : nullptr;
        if (page == nullptr)
            continue;
        page->AddBlankControl(kGap);
        // Must be set before the page is built, because AddParameterSlider reads sliderMenu for
        // each slider it makes. Tabs 0 to 2 get the first menu, tabs 3 and 4 the second.
        sliderMenu =
            tab <= kColorTab ? C1239ContextMenuProvider::kName : C1240ContextMenuProvider::kName;
        switch (tab) {
            case kGrainTab:
                BuildGrainPage(page);
                break;
            case kToneTab:
                BuildTonePage(page);
                break;
            case kColorTab:
                BuildColorPage(page);
                break;
            case kBlackWhiteTab:
                BuildBlackWhitePage(page);
                break;
            default:
                BuildToningPage(page);
                break;
        }
        page->Show(false);
    }
    // The clamp keeps a selectedTab outside 0 to 4 from naming a page that does not exist.
    // OnCreated goes back to the first tab once the dialog opens.
    tabBar->SelectTab(std::clamp(selectedTab, 0, kTabCount - 1));
    // Has to exist before BuildHeader and BuildPreview, which both put their controls into it.
    right = static_cast<CGenericContainer*>(AddChildOrDelete(new CGenericContainer(this, u" ")));
    BuildHeader();
    BuildPreview();
    BuildThumbnailColumn();
    SetRelayoutOnSize(true);
}

// Without the "stvS" value the row holds just Save and Manage; LayoutPresetRow copes with any of
// the three being absent.
void CKelvadiFilter::BuildPresetRow(CGenericContainer* column) {
    presetRow = AddRow(column, kPresetRowHeight);
    CValue* selection = FindSessionValue(FourCC("stvS"));
    if (selection != nullptr) {
        presetDropDown =
            Add(presetRow, new CFilterPresetDropDown(presetRow, u"PRESET", selection, this));
        if (presetDropDown != nullptr) {
            presetDropDown->SetLabelWidth(40);
            SetDropDownButtonsStyle(presetDropDown, 4);
            // The starting width. LayoutPresetRow takes the smaller of the control's present width
            // and the room left, so it never makes the drop-down wider than this.
            presetDropDown->SetWidth(215);
            presetDropDown->SetHeight(32);
            presetDropDown->SetFontKind(7);
        }
    }
    saveButton = AddImageButton(presetRow, u"Save Settings", 10018, kSaveAction, 32);
    manageButton = Add(presetRow, new CManagePresetsButton(presetRow, nullptr));
    if (manageButton != nullptr) {
        manageButton->SetTooltipText(u"Manage Presets");
        manageButton->SetFaceStyle(3);
        manageButton->SetImage(10020);
        manageButton->SetWidth(32);
        manageButton->SetHeight(32);
        manageButton->SetContentInset(kGap);
    }
}

// An unframed group of fixed height, used where controls belong side by side, such as a switch and
// its caption.
CFilterParamGroup* CKelvadiFilter::AddRow(CGenericContainer* container, int32_t height) {
    CFilterParamGroup* row = AddFilterParamGroup(container, u"");
    row->SetDirection(1);
    row->SetFramed(false);
    row->SetFramePadding(0);
    row->SetHeight(height);
    return row;
}

CFilterLabel* CKelvadiFilter::AddRowLabel(CGenericContainer* row, const char16_t* text,
                                          int32_t width, int32_t height) {
    CFilterLabel* label = row->AddLabel(text);
    if (label != nullptr) {
        label->SetWidth(width);
        label->SetHeight(height);
        label->SetContentInset(kGap);
    }
    return label;
}

// Makes a collapsible section and returns it for the caller to fill. Passing kSectionCount means
// the section is not remembered; only those stored in sections can later be enabled, hidden or
// watched by the rules. The blank control goes into the page, so the gap stays outside the
// section's frame.
CFilterParamGroup* CKelvadiFilter::AddSection(CFilterParamGroup* page, const char16_t* title,
                                              Section kept) {
    CFilterParamGroup* section = AddFilterParamGroup(page, title);
    section->SetStyle(5);
    section->SetCollapsible(true);
    section->SetFramePadding(10);
    section->SetEndPadding(5);
    if (kept != kSectionCount)
        sections[kept] = section;
    page->AddBlankControl(kGap);
    return section;
}

// Makes a slider bound to one session value and gives it the menu that sliderMenu names at this
// moment. It may return null, so callers test the result or pass it to helpers that accept null.
CFilterSlider* CKelvadiFilter::AddParameterSlider(CGenericContainer* container, uint32_t key,
                                                  int32_t flag) {
    CValueList* values = Values();
    if (values == nullptr)
        return nullptr;
    CFilterSlider* slider = AddSlider(container, nullptr, key, flag, *values);
    if (slider != nullptr)
        slider->SetContextMenuProvider(C1239ContextMenuProvider::Instance(sliderMenu));
    return slider;
}

// The page has two alternative blocks for the grain size. Both are built here, and
// ApplyGrainBlocks decides later which one is visible.
void CKelvadiFilter::BuildGrainPage(CFilterParamGroup* page) {
    // Needs an open session, since the list is dereferenced straight away; the Tone, B&W and
    // Tint/Toning builders do the same.
    CValueList& values = *Values();
    if (auto* style = Add(page, new CGrainStyleSelectComboBox(page, u"Grain Style:",
                                                              values.Find(FourCC("kdGs")))))
        style->SetFaceStyle(4);
    CFilterParamGroup* intensity = AddSection(page, u"Grain Intensity");
    AddParameterSlider(intensity, FourCC("stvK"));
    // Three sliders on this page go into colourGrainSliders because ApplyColourRules disables them
    // when the result has no colour.
    colourGrainSliders[0] = AddParameterSlider(intensity, FourCC("stvL"));
    if (CValue* density = values.Find(FourCC("kdGd"))) {
        auto* box =
            Add(intensity, new CFilmStyleSelectComboBox(intensity, u"Grain Density:", density));
        if (box != nullptr) {
            box->SetLabelWidth(90);
            box->SetFaceStyle(4);
        }
    }
    CFilterParamGroup* range = AddSection(page, u"Tonal Range");
    for (const uint32_t key : {FourCC("st4B"), FourCC("st4C"), FourCC("st4E")})
        AddParameterSlider(range, key);
    CFilterParamGroup* balance = AddSection(page, u"Grain Balance");
    // The first colour belongs to the end of the track and the second to its start, so this one
    // runs from white to black.
    SetGradient(AddParameterSlider(balance, FourCC("stvQ")), 0x000000, 0xFFFFFF);
    colourGrainSliders[1] = AddParameterSlider(balance, FourCC("st4L"));
    SetGradient(colourGrainSliders[1], 0x0000FF, 0xFFFF00);
    colourGrainSliders[2] = AddParameterSlider(balance, FourCC("st4F"));
    SetGradient(colourGrainSliders[2], 0x00FF00, 0xFF0000);

    CFilterParamGroup* size = AddSection(page, u"Grain Size", kGrainSizeSection);
    size->SetDirection(2);  // the two blocks take the same place
    size->AddBlankControl(kGap);
    CFilterParamGroup* sizeBlock = AddFilterParamGroup(size, u"");
    sizeBlock->SetFramed(false);
    sizeBlock->SetFramePadding(0);
    sizeBlock->SetHeight(115);
    for (const uint32_t key : {FourCC("stvM"), FourCC("stvN"), FourCC("stvO")})
        AddParameterSlider(sizeBlock, key);
    // Remembered for ApplyGrainBlocks, which shows this block of plain sliders for grain style 1
    // and the automatic block for style 0.
    grainSizeBlock = sizeBlock;
    CFilterParamGroup* autoBlock = AddFilterParamGroup(size, u"");
    autoBlock->SetFramed(false);
    autoBlock->SetFramePadding(0);
    autoBlock->SetHeight(160);
    autoResolutionBlock = autoBlock;
    CFilterParamGroup* autoRow = AddRow(autoBlock, kSwitchSize);
    // When "kdAr" is 1, UpdateControls enables the film format and disables the resolution and
    // blur sliders; otherwise it does the reverse.
    if (CValue* automatic = values.Find(FourCC("kdAr"))) {
        if (auto* box = Add(autoRow, new CAutoResCheckBox(autoRow, nullptr, automatic))) {
            box->SetWidth(kSwitchSize);
            box->SetHeight(kSwitchSize);
        }
    }
    autoRow->AddBlankControl(kGap);
    AddRowLabel(autoRow, u"Auto Resolution and Image Blur", 200, kSwitchSize);
    autoBlock->AddBlankControl(kGap);
    if (CValue* format = values.Find(FourCC("kdFf"))) {
        filmFormat =
            Add(autoBlock, new CFilmFormatSelectComboBox(autoBlock, u"Film Format: ", format));
        if (filmFormat != nullptr) {
            filmFormat->SetLabelWidth(80);
            filmFormat->SetFaceStyle(4);
        }
    }
    // This slider and the blur slider have classes of their own, so they do not go through
    // AddParameterSlider and must be given their context menu by hand.
    if (CValue* resolution = values.Find(FourCC("kdRs"))) {
        resolutionSlider =
            Add(autoBlock, new CResolutionSlider(autoBlock, resolution->label.c_str(), resolution));
        if (resolutionSlider != nullptr) {
            resolutionSlider->SetTooltipText(u"Resolution (1800...7200)");
            resolutionSlider->SetContextMenuProvider(
                C1239ContextMenuProvider::Instance(sliderMenu));
        }
    }
    if (CValue* blur = values.Find(FourCC("kdBl"))) {
        blurSlider = Add(autoBlock, new CBlurSlider(autoBlock, blur->label.c_str(), blur));
        if (blurSlider != nullptr)
            blurSlider->SetContextMenuProvider(C1239ContextMenuProvider::Instance(sliderMenu));
    }
}

void CKelvadiFilter::BuildTonePage(CFilterParamGroup* page) {
    CValueList& values = *Values();
    if (CValue* type = values.Find(FourCC("kdTc"))) {
        // Kept as a member because UpdateControls redisplays it while the Tone page is shown,
        // after TrackCustomTone has run.
        curveTypeDropDown = Add(page, new CToneSelectComboBox(page, u"Curve Type:", type));
        if (curveTypeDropDown != nullptr)
            curveTypeDropDown->SetFaceStyle(4);
    }
    CFilterParamGroup* shadows = AddSection(page, u"Shadows");
    AddParameterSlider(shadows, FourCC("kdBs"));
    AddParameterSlider(shadows, FourCC("kdCs"));
    CFilterParamGroup* midtones = AddSection(page, u"Midtones");
    AddParameterSlider(midtones, FourCC("st4X"));
    AddParameterSlider(midtones, FourCC("st4W"));
    CFilterParamGroup* highlights = AddSection(page, u"Highlights");
    AddParameterSlider(highlights, FourCC("kdBh"));
    AddParameterSlider(highlights, FourCC("kdCh"));
    CFilterParamGroup* curve = AddSection(page, u"Tone Adjustment Curve");
    curve->AddBlankControl(kGap);
    curve->AddBlankControl(kGap);
    // The box starts without data from here; UpdateControls fills its histogram and its curve.
    curveBox = Add(curve, new CCurveBox(curve, u"CCurveBox: "));
    if (CFilterSlider* midPoint = AddParameterSlider(curve, FourCC("kdGp"))) {
        midPoint->SetLabelWidth(65);
        midPoint->SetSecondaryFlag(true);  // the mid point reports at once
        if (curveBox != nullptr)
            curveBox->SetMidPointSlider(midPoint);
    }
    page->AddBlankControl(kGap);
    // The only section of this page that is remembered, since it is the only one that
    // ApplyColourRules switches off when the picture has no colours.
    CFilterParamGroup* balance = AddSection(page, u"Tone Adjustment Balance", kToneBalanceSection);
    AddParameterSlider(balance, FourCC("kdLt"));
}

// All four sections are remembered because ApplyColourRules enables or disables them together.
void CKelvadiFilter::BuildColorPage(CFilterParamGroup* page) {
    CFilterParamGroup* master = AddSection(page, u"Master", kMasterSection);
    AddParameterSlider(master, FourCC("kdMs"));
    AddParameterSlider(master, FourCC("kdMh"));
    const std::pair<const char16_t*, Section> titled[3] = {{u"Hue", kHueSection},
                                                           {u"Saturation", kSaturationSection},
                                                           {u"Brightness", kBrightnessSection}};
    // Row i of kColorPageSliders belongs to entry i of titled, so the two orders must be changed
    // together.
    for (int32_t i = 0; i < 3; ++i) {
        CFilterParamGroup* section = AddSection(page, titled[i].first, titled[i].second);
        for (const TrackColours& colours : kColorPageSliders[i])
            SetColours(AddParameterSlider(section, colours.key), colours);
    }
}

void CKelvadiFilter::BuildBlackWhitePage(CFilterParamGroup* page) {
    CValueList& values = *Values();
    // This row sits outside the remembered sections. The conversion switch therefore stays usable
    // while the sections below it are disabled, and can turn them on.
    CFilterParamGroup* convertRow = AddRow(page, 32);
    blackWhiteSwitch = AddSaveParamCheckButton(convertRow, nullptr, FourCC("kdFs"), values);
    if (blackWhiteSwitch != nullptr) {
        blackWhiteSwitch->SetWidth(kSwitchSize);
        blackWhiteSwitch->SetHeight(kSwitchSize);
    }
    AddRowLabel(convertRow, u" Convert to Black And White", 160, 32);

    CFilterParamGroup* filter = AddSection(page, u"Filter", kFilterSection);
    filter->AddBlankControl(kGap);
    CFilterParamGroup* lensRow = AddRow(filter, kSwitchSize);
    if (CSaveParamCheckButton* lens =
            AddSaveParamCheckButton(lensRow, nullptr, FourCC("kdFa"), values)) {
        lens->SetWidth(kSwitchSize);
        lens->SetHeight(kSwitchSize);
    }
    lensRow->AddBlankControl(kGap);
    AddRowLabel(lensRow, u"Add Color Lens Filter", 160, kSwitchSize);
    filter->AddBlankControl(kGap);
    if (CValue* lensFilter = values.Find(FourCC("kdFp"))) {
        lensFilterDropDown =
            Add(filter, new CLensFilterSelectComboBox(filter, u"Filter: ", lensFilter));
        if (lensFilterDropDown != nullptr) {
            lensFilterDropDown->SetLabelWidth(80);
            lensFilterDropDown->SetFaceStyle(4);
        }
    }
    // The slider and the lens filter box further down both work on "kdFc". The box is linked to
    // the slider for that reason, which is why the slider has to be made first.
    lensHueSlider = AddParameterSlider(filter, FourCC("kdFc"));
    filterDensitySlider = AddParameterSlider(filter, FourCC("kdFt"), 1);
    filter->AddBlankControl(kGap);
    if (CValue* hue = values.Find(FourCC("kdFc"))) {
        lensFilterBox = Add(filter, new CLensFilterBox(filter, nullptr, hue));
        if (lensFilterBox != nullptr)
            lensFilterBox->SetLinkedControl(lensHueSlider);
    }
    filter->AddBlankControl(kGap);

    CFilterParamGroup* balance = AddSection(page, u"Color Balance", kColorBalanceSection);
    // The same colour at both ends gives the track a single flat tint.
    for (const auto& [key, colour] : kColorBalanceSliders)
        SetGradient(AddParameterSlider(balance, key), colour, colour);
    CFilterParamGroup* response = AddSection(page, u"Color Response", kColorResponseSection);
    for (const TrackColours& colours : kColorResponseSliders)
        SetColours(AddParameterSlider(response, colours.key), colours);
}

// Shadows and highlights get the same set of controls under separate keys, "kd..." for the first
// and "ke..." for the second.
void CKelvadiFilter::BuildToningPage(CFilterParamGroup* page) {
    CValueList& values = *Values();
    CFilterParamGroup* shadows = AddSection(page, u"Shadows", kShadowsToningSection);
    shadows->AddBlankControl(kGap);
    shadowsToner = AddToningSelectComboBox(shadows, u"Toner: ", FourCC("kdCz"), values);
    CFilterParamGroup* highlights = AddSection(page, u"Highlights", kHighlightsToningSection);
    highlightsToner = AddToningHSelectComboBox(highlights, u"Toner: ", FourCC("keCz"), values);
    // One row for the shadows and one for the highlights. The position within a row decides the
    // look: the first slider runs from yellow to blue, the second from red to green, and the third
    // has no gradient but takes the flag 1.
    const std::pair<CFilterParamGroup*, uint32_t> toners[2][3] = {
        {{shadows, FourCC("kdTb")}, {shadows, FourCC("kdTr")}, {shadows, FourCC("kdTi")}},
        {{highlights, FourCC("keTb")}, {highlights, FourCC("keTr")}, {highlights, FourCC("keTi")}}};
    for (const auto& keys : toners) {
        SetGradient(AddParameterSlider(keys[0].first, keys[0].second), 0x0000FF, 0xFFFF00);
        SetGradient(AddParameterSlider(keys[1].first, keys[1].second), 0x00FF00, 0xFF0000);
        AddParameterSlider(keys[2].first, keys[2].second, 1);
    }
    for (CFilterDropDown* toner : {shadowsToner, highlightsToner}) {
        if (toner != nullptr) {
            toner->SetLabelWidth(80);
            toner->SetFaceStyle(4);
        }
    }
    CFilterParamGroup* split = AddSection(page, u"Split-Toning Balance", kSplitToningSection);
    split->AddBlankControl(kGap);
    split->AddBlankControl(kGap);
    toningBox = AddToningBox(split, u"CToningBox", FourCC("kdSm"), values);
    split->AddBlankControl(kGap);
    // Edits the same "kdSm" value as the toning box above, so the box is linked to it.
    if (CFilterSlider* balance = AddParameterSlider(split, FourCC("kdSm"))) {
        balance->SetLabelWidth(65);
        if (toningBox != nullptr)
            toningBox->SetLinkedControl(balance);
    }
    CFilterParamGroup* sameRow = AddRow(split, 32);
    // When "kdSt" is 1, ApplyToningRules disables the Highlights section.
    if (CSaveParamCheckButton* same =
            AddSaveParamCheckButton(sameRow, nullptr, FourCC("kdSt"), values)) {
        same->SetWidth(kSwitchSize);
        same->SetHeight(kSwitchSize);
    }
    sameRow->AddBlankControl(kGap);
    AddRowLabel(sameRow, u" Same Toner for Shadows and Highlights", 240, 32);
}

// Only creates the header's controls and gives them their sizes. OnResize centres each one by its
// own width and height, so a size changed here carries over to the layout.
void CKelvadiFilter::BuildHeader() {
    headerLeft = static_cast<CGenericContainer*>(
        right->AddChildOrDelete(new CGenericContainer(right, nullptr)));
    undoRedo = Add(headerLeft, new CUndoRedoDropDown(headerLeft, nullptr, this));
    if (undoRedo != nullptr) {
        undoRedo->SetWidth(100);
        undoRedo->SetHeight(34);
    }
    // The preview tabs go into headerLeft after the undo control, and need an application to work
    // on. Without one previewManager stays null, and its users test for that.
    if (CPhotoApplication* application = GetPhotoApplication()) {
        previewManager = std::make_unique<CPreviewManager>(application, headerLeft, kMaxPreviews);
        previewManager->CreatePreviewButtons();
    }
    CStaticBox* box = right->AddStaticBox(nullptr);
    if (box != nullptr) {
        box->SetImageId(10001);
        box->SetWidth(180);
        box->SetHeight(26);
        box->SetTooltipText(u"Kelvadi 3: film looks and film grain for your photographs");
        logo = box;
    }
    variantsButton = right->AddPushButton(u"Varimuse");
    if (variantsButton != nullptr) {
        variantsButton->SetWidth(104);
        variantsButton->SetHeight(40);
        variantsButton->SetFontKind(3);
        variantsButton->SetCommandId(kVariantsAction);
        variantsButton->SetFaceStyle(4);
        variantsButton->SetContentInset(kGap);
    }
    AddOKButton();
    AddCancelButton();
    // The cast filters out a button that is null or is not a CPushButton, so only real push
    // buttons are styled.
    for (CGenericControl* button : {okButton, cancelButton}) {
        if (auto* push = dynamic_cast<CPushButton*>(button)) {
            StyleDialogButton(push);
            push->SetFaceStyle(4);
            push->SetFontKind(6);
        }
    }
    about = AddImageButton(right, u"About", 10003, kAboutAction, kNavigationButton);
    // Inside a photo editor the user also picks where the result goes.
    CPhotoApplication* application = GetPhotoApplication();
    // Outside a photo editor no output buttons are made, and OnResize gives their space to the
    // controls further left.
    CValueList* values = Values();
    if (application != nullptr && values != nullptr &&
        application->GetProduct().hostCode == kPluginHostCode) {
        hostOutput = AddHostOutputButtons(*right, *values);
    }
}

void CKelvadiFilter::BuildPreview() {
    // The preview panel over the area, the zoom and split-view bar over its bottom.
    previewBox = AddFilterParamGroup(right, u"");
    previewBox->SetFramed(false);
    previewBox->SetFramePadding(0);
    previewBox->SetDirection(2);
    previewGroup = Add(previewBox, new CLayoutGroupUX(previewBox, u""));
    // Without the group there is no panel either; previewPanel stays null, and the methods that
    // use it test for that.
    if (previewGroup == nullptr)
        return;
    previewGroup->SetFramed(false);
    previewGroup->SetHAlign(4);
    previewGroup->SetVAlign(4);
    // The box lays its children over the same place, so this margin keeps the picture from running
    // under the zoom bar.
    previewGroup->SetMarginBottom(kZoomBarHeight);
    // The panel is given the shared queue, so StopPreviewWork reaches its pending work too.
    previewPanel = new ux::KDMainPreviewUI(previewGroup, this, &queue);
    previewGroup->SetPanel(previewPanel);
    previewGroup->BindPanel();
    // The window's zoom and layout commands, menus and shortcuts go through the bar's
    // controls to the panel; the bar follows zoom changes made in the preview itself.
    viewControls = std::make_unique<CKDViewerGroupControls>(previewPanel, previewPanel);
    // The returned handle is kept because the destructor needs it to remove the listener again.
    zoomListener = previewPanel->AddZoomListener(viewControls->GetZoomCallback());
    // Keeps previewMode in step when the user changes the split view on the bar. The callback
    // captures this, and the destructor resets viewControls before the window is gone.
    viewControls->SetModeCallback([this](int32_t mode) { previewMode = mode; });
    AddViewerGroupControls(viewControls.get(), nullptr, previewBox, true);
    SetZoomController(viewControls.get());
    SetSplitController(viewControls.get());
    SetFocusControl(previewPanel->GetNativeViewer());
    // Hands over the images without touching the zoom; OnInitDialog calls it again with true to
    // set the opening zoom.
    UpdatePreviewImages(false);
}

void CKelvadiFilter::BuildThumbnailColumn() {
    previous = AddImageButton(this, u"Previous", 11024, kPreviousAction, kNavigationButton);
    imageStrip = Add(this, new CImgBtnContainer(this, nullptr));
    next = AddImageButton(this, u"Next", 11025, kNextAction, kNavigationButton);
    CStandalonePluginApplication* standalone = Standalone();
    // Previous and Next are made before this test, so they exist even without a strip;
    // ShowNavigation then leaves them alone, and OnInitDialog has hidden them.
    if (imageStrip == nullptr)
        return;
    // In the plug-in the strip stays empty.
    imageStrip->SetImageCount(standalone != nullptr ? standalone->GetEntryCount() : 0);
    if (standalone != nullptr) {
        imageStrip->SetLoader(standalone);
        imageStrip->UpdateLayout();
    }
}

// ---- layout ---------------------------------------------------------------------------

void CKelvadiFilter::OnResize(int32_t width, int32_t height) {
    // The right-hand area is at least 200 wide. In a narrower window it keeps that width and
    // reaches into the thumbnail column, which is placed from the window's right edge.
    const int32_t rightEnd = std::max(kRightColumnLeft + 200, width - kThumbnailWidth);
    if (settings != nullptr) {
        const UiRect column{kSettingsLeft, 0, kSettingsLeft + kSettingsWidth, height};
        // This first placement settles where the tab pages begin, which the page height is worked
        // out from. If that height differs from the stored one, the column is placed a second time
        // with the new height; if not, the second pass is saved.
        settings->SetRect(column);
        // The tab pages take the rest of the column.
        CGenericContainer* pages = tabBar != nullptr ? tabBar->GetPageHost() : nullptr;
        const int32_t pageHeight = pages != nullptr ? height - pages->GetRect().top : 0;
        if (pages != nullptr && pageHeight > 0 && pageHeight != tabBar->GetPageHeight()) {
            tabBar->SetPageHeight(pageHeight);
            settings->SetRect(column);
        }
    }
    // Comes after the settings column is placed, because it works from the rectangle the row
    // received there.
    if (presetRow != nullptr)
        LayoutPresetRow(presetRow->GetRect());
    if (right != nullptr)
        right->SetRect({kRightColumnLeft, 0, rightEnd, height});
    // The header: undo and redo with the preview tabs at the left, the logo in the middle,
    // and from the right About, the output buttons, OK and Cancel, and "Varimuse".
    const auto centreIn = [](CGenericControl* control, int32_t left, int32_t right) {
        if (control == nullptr)
            return;
        // Halves the spare room on each side: a control 38 wide in a slot from 100 to 148 starts
        // at 105. The size comes from the control itself and is never changed here.
        const int32_t x = left + (right - left - control->GetWidth()) / 2;
        const int32_t top = (kHeaderHeight - control->GetHeight()) / 2;
        control->SetRect({x, top, x + control->GetWidth(), top + control->GetHeight()});
    };
    // A running right edge that moves left past each item: 48 for About, 38 for each output
    // button, 180 for OK and Cancel, 110 for "Varimuse". That takes 338 without output buttons and
    // 452 with all three.
    int32_t x = rightEnd;
    centreIn(about, x - 48, x);
    x -= 48;
    // Inside a photo editor the output buttons follow, read from the left as they were made.
    for (CGenericControl* button :
         {hostOutput.outputAll, hostOutput.newLayer, hostOutput.sameLayer}) {
        if (button != nullptr) {
            centreIn(button, x - 38, x);
            x -= 38;
        }
    }
    const UiRect buttons{x - 180, (kHeaderHeight - 40) / 2, x, (kHeaderHeight + 40) / 2};
    LayoutButtonBar(&buttons, false);
    x -= 180;
    centreIn(variantsButton, x - 110, x);
    x -= 110;
    // Fallback for the logo's left limit when there is no headerLeft.
    int32_t headerLeftEnd = kRightColumnLeft;
    if (headerLeft != nullptr) {
        // At most 530 wide, and cut short at x so that it cannot run into "Varimuse" in a narrow
        // window.
        const UiRect strip{kRightColumnLeft, 2, std::min(kRightColumnLeft + 530, x),
                           kHeaderHeight - 2};
        UiRect used;
        headerLeft->SetRect(strip);
        // The first call reports the area the children really use, and its right edge becomes the
        // logo's left limit. Using the strip's own right edge would hide the logo more often than
        // needed.
        headerLeft->LayoutChildren(&strip, 1, 2, &used, nullptr, false);
        headerLeft->LayoutChildren(&strip, 1, 2, nullptr, nullptr, false);
        headerLeftEnd = used.right;
    }
    // The logo only where it fits between the two.
    if (logo != nullptr) {
        // The logo is 180 wide, so a gap of 180 still shows it and a gap of 179 hides it.
        centreIn(logo, headerLeftEnd, x);
        logo->Show(x - headerLeftEnd >= logo->GetWidth());
    }
    // The area ends above the zoom bar, while previewBox goes down to the window's bottom because
    // it holds that bar as well.
    previewArea = {kRightColumnLeft, kHeaderHeight, rightEnd, height - kZoomBarHeight};
    if (previewBox != nullptr)
        previewBox->SetRect({previewArea.left, previewArea.top, previewArea.right, height});
    // The thumbnail column between Previous at the top and Next at the bottom.
    const int32_t column = width - kThumbnailWidth;
    const int32_t buttonLeft = column + (kThumbnailWidth - kNavigationButton) / 2;
    const int32_t inset = (kHeaderHeight - kNavigationButton) / 2;
    if (previous != nullptr)
        previous->SetRect(
            {buttonLeft, inset, buttonLeft + kNavigationButton, inset + kNavigationButton});
    if (next != nullptr)
        next->SetRect({buttonLeft, height - inset - kNavigationButton,
                       buttonLeft + kNavigationButton, height - inset});
    // Leaves one header height free at the top and at the bottom for the two navigation buttons,
    // and two units at each side.
    if (imageStrip != nullptr)
        imageStrip->SetRect({column + 2, kHeaderHeight, width - 2, height - kHeaderHeight});
    // A click on the Grain Size section's arrow lays the window out: which of its two blocks
    // shows follows the section's new state.
    CFilterParamGroup* size = sections[kGrainSizeSection];
    // Waits for ready, since no rules may run while the window is being built. The new state is
    // stored before OnGroupToggled is called, so a layout started by that call finds nothing
    // changed and does not come back here.
    if (ready && size != nullptr && size->IsExpanded() != grainSizeExpanded) {
        grainSizeExpanded = size->IsExpanded();
        OnGroupToggled(size);
    }
}

// Works from both ends and lets the drop-down absorb the shortage. With both buttons 32 wide, a
// row of 300 leaves a room of 230, so a drop-down of 215 keeps its width and Save starts at 218. A
// row of 200 leaves 130, and Save starts at 133 and ends 3 before Manage.
void CKelvadiFilter::LayoutPresetRow(const UiRect& row) {
    const auto place = [&row](CGenericControl* control, int32_t left, int32_t width) {
        const int32_t top = row.top + (row.Height() - control->GetHeight()) / 2;
        control->SetRect({left, top, left + width, top + control->GetHeight()});
    };
    // Manage at the right end, Save after the drop-down, which gives way where the column
    // is narrow.
    int32_t end = row.right;
    if (manageButton != nullptr) {
        place(manageButton, end - manageButton->GetWidth(), manageButton->GetWidth());
        end -= manageButton->GetWidth() + kGap;
    }
    int32_t x = row.left;
    if (presetDropDown != nullptr) {
        const int32_t room = end - x - (saveButton != nullptr ? saveButton->GetWidth() + kGap : 0);
        const int32_t width = std::max(0, std::min(presetDropDown->GetWidth(), room));
        place(presetDropDown, x, width);
        x += width + kGap;
    }
    if (saveButton != nullptr)
        place(saveButton, x, saveButton->GetWidth());
}

// Repeats the layout at the present size, for changes that alter the arrangement but not the
// window.
void CKelvadiFilter::Relayout() {
    const UiRect& r = GetRect();
    OnResize(r.Width(), r.Height());
}

// ---- opening and closing --------------------------------------------------------------

void CKelvadiFilter::OnInitDialog() {
    CProductFilterMob::OnInitDialog();
    // Both navigation buttons start hidden; ShowNavigation brings them back once it knows which
    // thumbnails are in view.
    if (previous != nullptr)
        previous->Show(false);
    if (next != nullptr)
        next->Show(false);
    // Takes a copy of the session's values as they are on opening, before the rules below can
    // derive new ones.
    if (CPhotoApplication* application = GetPhotoApplication()) {
        CopyValueDataFromValues(lastValues.entries,
                                application->GetSession()->GetValues()->entries);
    }
    // From here on value changes run the rules. It has to precede UpdateControls below, which does
    // nothing while ready is false.
    ready = true;
    UpdatePreviewImages(true);
    if (previewManager)
        previewManager->AddPreview(nullptr);
    OnCreated();
    UpdateControls(false);
    // Follows UpdateControls so that the preview gets the list with its derived values already
    // worked out.
    UpdatePreview();
}

void CKelvadiFilter::OnCreated() {
    if (tabBar != nullptr)
        tabBar->SelectTab(0);
    if (previewManager)
        previewManager->HidePreviewButtons();
}

// If the base class refuses, nothing has been touched and the preview carries on. Otherwise the
// output options are copied to the previews and the pending work is dropped.
bool CKelvadiFilter::CanOK() {
    if (!CProductFilterMob::CanOK())
        return false;
    ShareOutputOptions();
    StopPreviewWork();
    return true;
}

// Like CanOK, but without sharing the output options, as the changes are being given up.
bool CKelvadiFilter::CanCancel(bool fromClose) {
    if (!CProductFilterMob::CanCancel(fromClose))
        return false;
    StopPreviewWork();
    return true;
}

// Two kinds of work have to be stopped: the filter jobs in the queue and the viewer's own scaling
// of the image.
void CKelvadiFilter::StopPreviewWork() {
    queue.CancelAll();
    if (previewPanel != nullptr)
        previewPanel->GetViewerController().CancelScaleDowns();
}

// Answers true also when there is no function to stop.
bool CKelvadiFilter::StopEngine() {
    if (function != nullptr)
        function->StopFilter();
    return true;
}

// ---- actions and keys -----------------------------------------------------------------

void CKelvadiFilter::Refresh() {
    RefreshPreview();
    UpdateControls(true);
    UpdatePreview();
}

// Returns true for a command dealt with here, even if there was nothing to do, such as Undo with
// an empty history. Unlisted commands go to the base class.
bool CKelvadiFilter::HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) {
    switch (commandId) {
        case 102:
        case 103:
        case 2101:
        case 2102:
        case 2103:
            Refresh();
            return true;
        case kUndoAction:
            // The repaint is requested only if the step was really taken.
            if (CanUndo() && Undo())
                RefreshPreview();
            return true;
        case kRedoAction:
            if (CanRedo() && Redo())
                RefreshPreview();
            return true;
        case kSelectImageAction:
            // Refresh follows even when the same image was picked and OnImageSwitch returned
            // early.
            OnImageSwitch();
            Refresh();
            return true;
        case kRefreshAll:
            RefreshValueDisplays();
            OnValuesChanged(0, true, true);
            return true;
        case kAboutAction:
            // The base class deals with the command itself; the viewer is repainted afterwards.
            CProductFilterMob::HandleAction(sender, arg, commandId);
            RefreshPreview();
            return true;
        case kVariantsAction:
            RunVariantsDialog();
            return true;
        case kSaveAction:
            SaveSettings();
            return true;
        case kAddPreviewAction:
            if (previewManager) {
                previewManager->AddPreview(nullptr);
                // Moves to the last visible tab after one has been added, then brings the controls
                // into line with it.
                previewManager->SelectPreview(previewManager->LastVisibleIndex());
                UpdateControls(true);
            }
            return true;
        case kPreviousAction:
        case kNextAction:
            // Scrolling makes sense only where there is a list of open images, so in the plug-in
            // the command is accepted without effect.
            if (imageStrip != nullptr && Standalone() != nullptr) {
                if (commandId == kPreviousAction)
                    imageStrip->ScrollPageUp();
                else
                    imageStrip->ScrollPageDown();
                UpdateImageNavigation();
            }
            return true;
        case kRemovePreviewAction:
            if (previewManager) {
                previewManager->ClosePreview();
                UpdateControls(true);
            }
            return true;
        default:
            return CProductFilterMob::HandleAction(sender, arg, commandId);
    }
}

void CKelvadiFilter::OnImageSwitch() {
    CStandalonePluginApplication* standalone = Standalone();
    if (standalone == nullptr || imageStrip == nullptr)
        return;
    const int32_t index = imageStrip->GetSelectedIndex();
    // Picking the current image again keeps the running preview and the zoom.
    if (index == standalone->GetCurrentIndex())
        return;
    // Pending work belongs to the old image and has to be dropped before the switch.
    StopPreviewWork();
    if (!standalone->SwitchImage(index, true))
        return;
    UpdatePreviewImages(true);
    // Runs the rules again, because the new image may be single-channel where the old one was not,
    // or the other way round.
    OnValuesChanged(0, true, true);
}

// Offers variants of the look and turns the chosen ones into preview tabs. Leaving the dialog
// without accepting changes no tab.
void CKelvadiFilter::RunVariantsDialog() {
    CPhotoApplication* application = GetPhotoApplication();
    if (application == nullptr)
        return;
    CRandomizeDialog dialog(application);
    // The dialog borrows the window's queue. The history is a member of this window, so it lasts
    // from one opening of the dialog to the next.
    dialog.SetFilterQueue(&queue);
    dialog.SetHistory(&variantHistory);
    if (!dialog.DoModal(this, CRandomizeDialog::kTitle, true) || !previewManager)
        return;
    // The chosen variants become the preview tabs, in their order.
    const std::vector<CValueList>& chosen = dialog.GetChosenValues();
    // Variant i goes to preview i: with three chosen, previews 0 to 2 are written and this loop
    // leaves later ones alone.
    for (size_t i = 0; i < chosen.size(); ++i) {
        CValueDataList list;
        CopyValueDataFromValues(list.entries, chosen[i].entries);
        previewManager->SetPreviewValues(static_cast<int32_t>(i), &list);
    }
    if (chosen.empty())
        return;
    // Has to come after the loop, since the current preview may be one of those just given new
    // values.
    previewManager->RestoreCurrentPreview();
    OnValuesChanged(0, false, true);
}

// ---- the rules ------------------------------------------------------------------------

int32_t CKelvadiFilter::GetSelectedTab() {
    // Without a tab bar the answer is 0, the same as the first tab.
    return tabBar != nullptr ? tabBar->GetSelectedIndex() : 0;
}

bool CKelvadiFilter::IsTabShown(Tab tab) {
    return GetSelectedTab() == tab;
}

// Brings all controls into line with the values. Derived values come first because the later steps
// read and show them. Several rules touch only the visible tab, so this must run again after a tab
// change.
void CKelvadiFilter::UpdateControls(bool withRefresh) {
    CValueList* values = Values();
    if (!ready || values == nullptr)
        return;
    // Remembered so that OnHistoryChanged can tell that another tab has come up since the last
    // run.
    shownTab = GetSelectedTab();
    CPhotoApplication* application = GetPhotoApplication();
    // 1. The derived values.
    TrackCustomTone(*values, custom.tone);
    if (toningBox != nullptr)
        ComputeToningCurves(toningBox, *values);
    ApplyAutoResolution(application);
    // 2. The preview tabs.
    if (previewManager)
        previewManager->UpdateButtons();
    // 3. Which of the Grain Size blocks shows.
    if (IsTabShown(kGrainTab))
        ApplyGrainBlocks();
    // 4, 5 and 6. The "Custom" items of the toners and the lens filter.
    const std::pair<const TonerKeys*, CFilterDropDown*> toners[] = {
        {&kShadowsToner, shadowsToner}, {&kHighlightsToner, highlightsToner}};
    // Must stay in the same order as toners, because the loop uses one index for both.
    ToningPair* pairs[] = {&custom.shadows, &custom.highlights};
    for (int32_t i = 0; i < 2; ++i) {
        // The drop-down is redisplayed only when TrackToner returns true, which avoids needless
        // redrawing on other changes.
        if (TrackToner(*values, *toners[i].first, *pairs[i]) && toners[i].second != nullptr) {
            toners[i].second->RefreshValueDisplays();
            toners[i].second->Redraw(false, false);
        }
    }
    TrackLensFilter(*values, custom.lensHue);
    // 7. Automatic resolution: the film format instead of the two sliders.
    const bool automatic = Read(*values, FourCC("kdAr")) == 1;
    EnableControl(resolutionSlider, !automatic);
    EnableControl(blurSlider, !automatic);
    EnableControl(filmFormat, automatic);
    // 8. A single-channel image has no colours to tone or mix.
    CImageDataProvider* provider =
        application != nullptr ? application->GetDataProvider() : nullptr;
    // Without image data the depth is 0, which is not in the list, so the picture is treated as a
    // colour one.
    const int32_t bits = provider != nullptr ? provider->GetBitsPerPixel() : 0;
    const bool singleChannel =
        std::find(std::begin(kSingleChannelBits), std::end(kSingleChannelBits), bits) !=
        std::end(kSingleChannelBits);
    // 9, 10 and 11.
    ApplyToningRules(singleChannel);
    if (IsTabShown(kToneTab) && curveTypeDropDown != nullptr)
        curveTypeDropDown->RefreshValueDisplays();
    ApplyColourRules(singleChannel);
    // 12. The tone curve, rebuilt only when its values changed.
    TrackCustomTone(*values, custom.tone);
    if (curveBox != nullptr) {
        if (function != nullptr)
            curveBox->Histogram() = function->GetHistogram();
        // The curve is built straight into the box's own storage, and the box is redrawn here only
        // if the cache reports a change. The histogram above is set on each run without a redraw
        // of its own.
        if (toneCache.BuildToneCurve(*values, &curveBox->Curve()))
            curveBox->Redraw(false, false);
    }
    // 13 and 14.
    RefreshValueDisplays();
    // OnValuesChanged and OnInitDialog pass false and carry on with their own next step; callers
    // such as Refresh pass true to get the redraw here.
    if (withRefresh)
        RefreshDisplay();
    if (undoRedo != nullptr)
        undoRedo->UpdateButtonStates();
    if (presetDropDown != nullptr)
        presetDropDown->Rebuild();
    // 15.
    ShowNavigation(false);
}

// At most one of the two blocks is visible: style 1 with the section open shows the sliders, style
// 0 with it open shows the automatic block, and a closed section hides both. The open state is
// recorded so that OnResize reacts only to a later change.
void CKelvadiFilter::ApplyGrainBlocks() {
    const CValueList& values = *Values();
    CFilterParamGroup* size = sections[kGrainSizeSection];
    const bool expanded = size != nullptr && size->IsExpanded();
    grainSizeExpanded = expanded;
    const int32_t style = Read(values, FourCC("kdGs"));  // 0 "Film Grain", 1 "Digital Noise"
    const std::pair<CGenericContainer*, bool> blocks[] = {
        {grainSizeBlock, style == 1 && expanded}, {autoResolutionBlock, style == 0 && expanded}};
    for (const auto& [block, shown] : blocks)
        ShowControl(block, shown);
}

void CKelvadiFilter::ApplyToningRules(bool singleChannel) {
    if (!IsTabShown(kToningTab))
        return;
    const bool sameToner = Read(*Values(), FourCC("kdSt")) == 1;
    if (singleChannel) {
        EnableControl(sections[kSplitToningSection], false);
        EnableControl(sections[kShadowsToningSection], false);
        EnableControl(sections[kHighlightsToningSection], false);
        ShowControl(sections[kHighlightsToningSection], false);
    } else {
        // Shown again when the window moved on from a single-channel picture to a colour one.
        ShowControl(sections[kHighlightsToningSection], true);
        // With one toner for both ranges the separate highlights controls have no say, so they
        // stay visible but disabled.
        EnableControl(sections[kHighlightsToningSection], !sameToner);
    }
    if (toningBox != nullptr)
        toningBox->RefreshValueDisplays();
}

// There are three cases. A single-channel picture makes both flags false, even when "kdFs" is 1; a
// colour picture with "kdFs" at 1 is black and white; any other is colour. Controls on hidden tabs
// are left alone until UpdateControls runs with their tab shown.
void CKelvadiFilter::ApplyColourRules(bool singleChannel) {
    const bool blackWhite = !singleChannel && Read(*Values(), FourCC("kdFs")) == 1;
    const bool colour = !singleChannel && !blackWhite;
    if (IsTabShown(kColorTab)) {
        for (Section s : {kHueSection, kSaturationSection, kBrightnessSection, kMasterSection})
            EnableControl(sections[s], colour);
    }
    if (IsTabShown(kToneTab))
        EnableControl(sections[kToneBalanceSection], colour);
    if (IsTabShown(kGrainTab)) {
        for (CFilterSlider* slider : colourGrainSliders)
            EnableControl(slider, colour);
    }
    if (!IsTabShown(kBlackWhiteTab))
        return;
    // Enabled again for a colour picture after a single-channel one.
    EnableControl(blackWhiteSwitch, !singleChannel);
    for (Section s : {kColorBalanceSection, kColorResponseSection, kFilterSection})
        EnableControl(sections[s], blackWhite);
    // The lens controls lie inside the Filter section, which has just been disabled, so there is
    // nothing more to set.
    if (!blackWhite)
        return;
    if (lensFilterBox != nullptr)
        lensFilterBox->RefreshValueDisplays();
    // These four follow the lens switch "kdFa". The switch itself is not among them, so it can be
    // turned on again.
    const bool lens = Read(*Values(), FourCC("kdFa")) == 1;
    for (CGenericControl* control : {static_cast<CGenericControl*>(lensFilterDropDown),
                                     static_cast<CGenericControl*>(lensFilterBox),
                                     static_cast<CGenericControl*>(lensHueSlider),
                                     static_cast<CGenericControl*>(filterDensitySlider)})
        EnableControl(control, lens);
}

void CKelvadiFilter::OnGroupToggled(CFilterParamGroup* group) {
    // With no particular group the column just makes room and the rules run.
    if (group == nullptr) {
        AutoCollapseGroups();
        UpdateControls(true);
        return;
    }
    // The toggled group and the groups that hold it stay open while the column makes room.
    std::vector<std::pair<CFilterParamGroup*, bool>> pinned;
    // Walks from the group up through its parents and pins each parameter group on the way, so
    // that AutoCollapseGroups does not close the one just opened. Containers of other kinds are
    // passed over.
    for (CGenericControl* c = group; c != nullptr; c = c->GetParent()) {
        if (auto* g = dynamic_cast<CFilterParamGroup*>(c)) {
            pinned.emplace_back(g, g->IsPinned());
            g->SetPinned(true);
        }
    }
    const bool remembered = group->IsPinned() && !pinned.empty() ? pinned.front().second : false;
    AutoCollapseGroups();
    for (auto& [g, flag] : pinned)
        g->SetPinned(remembered);
    UpdateControls(true);
}

// ---- values and the preview -----------------------------------------------------------

void CKelvadiFilter::OnValuesChanged(int32_t level, bool immediate, bool restart) {
    // The rules come before the base class so that it works with finished derived values. Before
    // the window is ready only the base class is told.
    if (ready)
        UpdateControls(false);
    CProductFilterMob::OnValuesChanged(level, immediate, restart);
}

void CKelvadiFilter::NotifyValuesChanged() {
    OnValuesChanged(0, true, true);
    CProductFilterMob::NotifyValuesChanged();
}

void CKelvadiFilter::OnHistoryChanged(bool changed) {
    CProductFilterMob::OnHistoryChanged(changed);
    // Updates only when the visible tab differs from the one the rules last ran for, since that
    // tab's controls may be out of date.
    if (ready && GetSelectedTab() != shownTab)
        UpdateControls(true);
}

// The list passed in is not used; the preview takes its values from the session.
void CKelvadiFilter::OnParametersChanged(const CValueDataList&) {
    UpdatePreview();
}

void CKelvadiFilter::RefreshHistoryList() {
    if (undoRedo == nullptr)
        return;
    ++historyRebuilds;
    undoRedo->BuildHistoryList();
    undoRedo->Redraw(true, false);
    undoRedo->UpdateButtonStates();
}

CImageViewerEx* CKelvadiFilter::PreviewViewer() {
    return previewPanel != nullptr ? previewPanel->GetNativeViewer() : nullptr;
}

void CKelvadiFilter::RestoreFocus() {
    CImageViewerEx* viewer = PreviewViewer();
    // The focus is taken only if the viewer already has a window to receive it.
    if (viewer != nullptr && viewer->HasWindow())
        viewer->TakeFocus();
}

// Paints the viewer again with what it already has; UpdatePreview is the one that sends new
// values.
void CKelvadiFilter::RefreshPreview() {
    if (CImageViewerEx* viewer = PreviewViewer())
        viewer->Redraw(false, false);
}

void CKelvadiFilter::RedrawPreviewArea() {
    // Redraws the whole window and not just the preview.
    Redraw(true, true);
}

void CKelvadiFilter::UpdatePreview() {
    CValueList* values = Values();
    // The panel has no filtered provider until it has been given its images, so there is nothing
    // to send values to before that.
    if (previewPanel == nullptr || values == nullptr ||
        previewPanel->GetFilteredProvider() == nullptr)
        return;
    // Progress goes back to 0 only if the panel took the values; otherwise the picture and its
    // progress are left as they are.
    if (!previewPanel->SetFilterValues(*values))
        return;
    if (CImageViewerEx* viewer = PreviewViewer()) {
        viewer->SetProgress(0);
        viewer->Redraw(false, false);
    }
}

void CKelvadiFilter::UpdatePreviewImages(bool reset) {
    qv::filter::xImage* source = function != nullptr ? function->GetImage() : nullptr;
    if (source == nullptr || previewPanel == nullptr)
        return;
    // When the function reports its final state, the source image serves as the target too;
    // otherwise a separate preview target is used. The function is known to exist here, because
    // source came from it.
    previewPanel->Init(source, function->IsFinal() ? source : function->GetPreviewTargetImage());
    if (reset)
        ApplyPreviewZoomPreference();
}

void CKelvadiFilter::ApplyPreviewZoomPreference() {
    if (previewPanel == nullptr)
        return;
    CValueList* preferences = GetApplication() ? GetApplication()->GetPreferences() : nullptr;
    const CValue* at100 =
        preferences != nullptr ? preferences->Find(kOpenAt100Preference) : nullptr;
    // The argument is false only if the preference is stored as 1. Missing preferences or a
    // missing key count as not set.
    previewPanel->ShowInitialZoom(at100 == nullptr || at100->GetValue(at100->currentLevel) != 1);
}

void CKelvadiFilter::ApplyValueList(const CValueDataList& list) {
    CValueList* values = Values();
    if (values == nullptr)
        return;
    // Goes through the session's values and not through the list: keys only the list has are
    // ignored, and values the list lacks stay as they are. No control or preview is updated here,
    // so the caller has to see to that.
    for (CValue& value : values->entries) {
        if (const CValueData* entry = list.Find(value.key))
            value.values[kDefaultLevel] = entry->GetValue(entry->currentLevel);
    }
}

// Returns a copy, so changing it leaves the session alone. An unknown key gives a
// default-constructed value.
CValue CKelvadiFilter::GetSessionValue(uint32_t key) {
    const CValue* value = FindSessionValue(key);
    return value != nullptr ? *value : CValue();
}

// Copies the session's "pdOu" and "pdOp" into each visible preview, so that moving between
// previews keeps the output choice. If either key is missing, neither is copied.
void CKelvadiFilter::ShareOutputOptions() {
    CValueList* values = Values();
    if (!previewManager || values == nullptr || !Has(*values, FourCC("pdOu")) ||
        !Has(*values, FourCC("pdOp")))
        return;
    for (const uint32_t key : {FourCC("pdOu"), FourCC("pdOp")}) {
        const int32_t shared = Read(*values, key);
        for (int32_t i = 0; i < previewManager->VisibleCount(); ++i) {
            PreviewRecord* record = previewManager->GetVisiblePreview(i);
            if (record == nullptr)
                continue;
            // The previous values are written as well, so going back to them does not bring an
            // older output choice with it.
            for (CValueDataList* list : {&record->values, &record->previousValues}) {
                if (CValueData* entry = list->Find(key)) {
                    // Both the current level and the default level get the number, so either one
                    // gives the same answer when read.
                    entry->values[entry->currentLevel] = shared;
                    entry->values[kDefaultLevel] = shared;
                }
            }
        }
    }
}

void CKelvadiFilter::OnSelectPreview(int32_t index) {
    if (!previewManager)
        return;
    // Has to run before the switch, while the session still holds the options chosen in the
    // preview being left.
    ShareOutputOptions();
    previewManager->SelectPreview(index);
    OnValuesChanged(0, false, true);
}

// Stores the mode even before the bar exists, and passes it on when there is one.
void CKelvadiFilter::SetPreviewMode(int32_t mode) {
    previewMode = mode;
    if (viewControls)
        viewControls->SetSplitMode(mode);
}

int32_t CKelvadiFilter::GetPreviewMode() {
    // Asks the bar and not previewMode, and answers 0 as long as there is no bar.
    return viewControls ? viewControls->GetSplitMode() : 0;
}

void CKelvadiFilter::ApplyPreviewMode(int32_t mode) {
    SetPreviewMode(mode);
}

bool CKelvadiFilter::IsActionEnabled(int32_t code) {
    // Zooming in is disabled once the zoom reaches kMaxZoom, and zooming out once it reaches
    // kMinZoom. Both are disabled without a zoom controller, and other codes count as enabled.
    if (code == kZoomInAction)
        return zoomController != nullptr && zoomController->GetZoom() < kMaxZoom;
    if (code == kZoomOutAction)
        return zoomController != nullptr && zoomController->GetZoom() > kMinZoom;
    return true;
}

CGenericContainer* CKelvadiFilter::GetSettingsPanel() {
    return settings;
}

CGenericControl* CKelvadiFilter::GetResolutionSlider() {
    return resolutionSlider;
}

CGenericControl* CKelvadiFilter::GetBlurSlider() {
    return blurSlider;
}

// ---- the open images ------------------------------------------------------------------

void CKelvadiFilter::ShowNavigation(bool refresh) {
    CStandalonePluginApplication* standalone = Standalone();
    if (standalone == nullptr || imageStrip == nullptr)
        return;
    const int32_t count = standalone->GetEntryCount();
    const bool firstInView = imageStrip->IsButtonVisible(0);
    // With no images this asks about index -1, but the count test below keeps both buttons hidden
    // in that case.
    const bool lastInView = imageStrip->IsButtonVisible(count - 1);
    // Used after scrolling, where the strip has to be redrawn as well; UpdateControls passes false
    // and only sets which buttons show.
    if (refresh) {
        RefreshNavigation(previous, next, count, firstInView, lastInView);
        imageStrip->RefreshDisplay();
        return;
    }
    // A button shows only if there is something to scroll to. With 20 images and numbers 0 to 5 in
    // view, Previous is hidden and Next is shown.
    if (previous != nullptr)
        previous->Show(count >= 1 && !firstInView);
    if (next != nullptr)
        next->Show(count >= 1 && !lastInView);
}

void CKelvadiFilter::UpdateImageNavigation() {
    ShowNavigation(true);
}

}  // namespace kelvadi
