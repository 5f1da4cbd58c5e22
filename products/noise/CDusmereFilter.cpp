/*
 * Builds and runs the main window of a noise reduction filter: preset rows and value sliders on
 * the left, the image preview with header and zoom bar in the middle, the image navigator on the
 * right. CreateControls makes the controls once, and OnResize then places them by hand on each
 * layout. Sliders and presets work on the session's values, and after a change the code works out
 * again which built-in preset those values match, since the preset buttons share that result
 * through one field. Preview calls go to the viewer, which may be null, so callers test it first.
 * Rendering and the filter function are stopped before the current image is switched.
 */
#include "products/noise/CDusmereFilter.h"

#include <algorithm>

#include "app/presets/CPreset.h"
#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CManagePresetsButton.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "app/shell/FilterContextMenus.h"
#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "platform/ui/NativeWindow.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/CImageViewerZoom.h"
#include "products/noise/CVLFunction.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CSelectionButton.h"
#include "ui/controls/CStaticBox.h"

namespace dusmere {

namespace {

// The level at which session values are both compared with presets and overwritten by
// ApplyValueList. The two uses must stay on the same level, or an applied list would not show up
// in the preset comparison.
constexpr int32_t kDefaultLevel = -1;
constexpr int32_t kFullZoom = 100;
constexpr int32_t kMargin = 10;
constexpr int32_t kHeaderHeight = 48;
constexpr int32_t kZoomBarHeight = 50;
constexpr int32_t kPresetRowHeight = 32;
constexpr int32_t kPresetDropDownRowHeight = 46;
constexpr int32_t kPresetDropDownWidth = 215;
constexpr int32_t kPresetDropDownIndent = 20;
constexpr int32_t kPresetLabelWidth = 40;
constexpr int32_t kPresetListWidth = 300;
constexpr int32_t kPresetRowButton = 32;
constexpr int32_t kSaveSettingsImage = 10018;
constexpr int32_t kManagePresetsImage = 10020;
constexpr int32_t kPresetGap = 3;
constexpr int32_t kNavigationButton = 38;
constexpr int32_t kHistoryWidth = 100;
constexpr int32_t kHistoryHeight = 34;
constexpr int32_t kHistoryMargin = 5;
constexpr int32_t kLogoWidth = 180;
constexpr int32_t kLogoHeight = 26;
constexpr int32_t kLogoImage = 10001;
constexpr int32_t kAboutImage = 10003;
constexpr int32_t kAboutColumn = 48;
// Width kept free on each side of the logo, for the history control on the left and the buttons on
// the right. LayoutHeader centres the logo in what remains.
constexpr int32_t kHeaderSideWidth = 250;

struct PresetButtonLook {
    const char16_t* caption;
    uint32_t preset;
    const char16_t* tooltip;
    int32_t width;
};

// UpdateSelectedPreset walks this table in order, so an earlier row wins if two presets match.
// Each preset code must also pass IsBuiltinPresetKey, or its button can never show as current. A
// row too many fails to compile, but a row too few leaves a zeroed entry with a null caption.
const PresetButtonLook kPresetButtonLooks[CDusmereFilter::kPresetButtons] = {
    {u"Default", qv::FourCC("setA"), u"Default settings suitable for most conditions", 75},
    {u"1", qv::FourCC("setB"), u"One ISO Stop noise reduction", 42},
    {u"2", qv::FourCC("setC"), u"Two ISO Stops noise reduction", 42},
    {u"3", qv::FourCC("setD"), u"Three ISO Stops noise reduction", 42},
    {u"Low Light", qv::FourCC("setJ"), u"Optimized for Low light shots", 75},
};

struct Section {
    const char16_t* title;
    std::vector<uint32_t> keys;
    // Style for sliders whose value cannot go below zero; BuildSettings swaps it for another when
    // the value's minimum is negative.
    int32_t sliderStyle;
    const char16_t* menu;
};

// BuildSettings makes one collapsible group per entry and one slider per key, in this order. The
// ten keys here are the same ten as in kComparedKeys. A key added only here would give a slider
// that can be moved while the preset button still shows as current.
const Section kSections[] = {
    {u"Noise Level Adjustment",
     {qv::FourCC("stvB"), qv::FourCC("stvC")},
     0,
     C1239ContextMenuProvider::kName},
    {u"Noise Reduction",
     {qv::FourCC("stvK"), qv::FourCC("stvL"), qv::FourCC("stvM")},
     1,
     C1240ContextMenuProvider::kName},
    {u"Detail Protection",
     {qv::FourCC("st4S"), qv::FourCC("st4T")},
     0,
     C1239ContextMenuProvider::kName},
    {u"Enhancement",
     {qv::FourCC("stvH"), qv::FourCC("stvU"), qv::FourCC("stEp")},
     0,
     C1239ContextMenuProvider::kName},
};

// The values a built-in preset must hold for its button to show as current, in the order
// they are compared.
const uint32_t kComparedKeys[] = {qv::FourCC("stvB"), qv::FourCC("stvC"), qv::FourCC("stvK"),
                                  qv::FourCC("stvL"), qv::FourCC("stvM"), qv::FourCC("stvH"),
                                  qv::FourCC("stvU"), qv::FourCC("st4S"), qv::FourCC("st4T"),
                                  qv::FourCC("stEp")};

// The range test relies on codes that differ only in their last letter sorting in letter order. It
// accepts six codes from setA to setF, plus setJ, which is more than the five that have buttons.
bool IsBuiltinPresetKey(uint32_t key) {
    return (key >= qv::FourCC("setA") && key <= qv::FourCC("setF")) || key == qv::FourCC("setJ");
}

// Returns the first entry with the key, or null. The pointer leads into the list's own storage, so
// it must not be kept once the list changes or goes away.
const CValueData* FindEntry(const CValueDataList& list, int64_t key) {
    const auto found = std::find_if(list.entries.begin(), list.entries.end(),
                                    [key](const CValueData& d) { return d.key == key; });
    return found != list.entries.end() ? &*found : nullptr;
}

}  // namespace

void CDusmereFilter::CDMZoomController::SetZoom(int32_t percent, UiPoint* point) {
    if (CImageViewer* viewer = window->GetViewer())
        viewer->ZoomTo(percent, point, false);
}

void CDusmereFilter::CDMZoomController::ZoomIn(UiPoint* point) {
    if (CImageViewer* viewer = window->GetViewer())
        viewer->ZoomIn(point);
}

void CDusmereFilter::CDMZoomController::ZoomOut(UiPoint* point) {
    if (CImageViewer* viewer = window->GetViewer())
        viewer->ZoomOut(point);
}

int32_t CDusmereFilter::CDMZoomController::GetZoom() {
    CImageViewer* viewer = window->GetViewer();
    // Without a viewer the zoom reads as 100, so callers get a usable percentage and need no null
    // case of their own.
    return viewer != nullptr ? viewer->GetZoom() : kFullZoom;
}

int32_t CDusmereFilter::CDMZoomController::GetFitZoom() {
    CImageViewer* viewer = window->GetViewer();
    return viewer != nullptr ? viewer->GetFitZoom() : kFullZoom;
}

void CDusmereFilter::CDMZoomController::SetSplitMode(int32_t mode) {
    // The window records the mode first and does so even when there is no viewer yet. BuildPreview
    // later hands the recorded mode to the viewer it creates, so a choice made early is kept.
    window->SetPreviewMode(mode);
    if (CImageViewer* viewer = window->GetViewer()) {
        viewer->SetSplitMode(mode);
        viewer->InvalidateWithLinked();
    }
}

int32_t CDusmereFilter::CDMZoomController::GetSplitMode() {
    CImageViewer* viewer = window->GetViewer();
    return viewer != nullptr ? viewer->GetSplitMode() : 0;
}

// One controller object serves as both zoom and split controller. It is owned here through a
// unique_ptr, while the base class only receives the raw pointer.
CDusmereFilter::CDusmereFilter(CPhotoApplication* application, CVLFunction* function)
    : CProductFilterMob(application),
      function(function),
      controller(std::make_unique<CDMZoomController>(this)) {
    SetZoomController(controller.get());
    SetSplitController(controller.get());
    previewMode = 0;
}

// Detaches before anything is freed. The members, the controller among them, are destroyed right
// after this body and before the base class destructor runs, so the base must not still hold the
// controller's address by then. The viewer likewise has to let go of the function.
CDusmereFilter::~CDusmereFilter() {
    if (viewer != nullptr)
        viewer->SetFunction(nullptr);
    SetZoomController(nullptr);
    SetSplitController(nullptr);
}

void CDusmereFilter::CreateControls() {
    SetButtonBar(this);
    BuildSettings();
    BuildPreview();
    BuildNavigator();
    AddOKButton();
    AddCancelButton();
    // Has to follow BuildPreview, because viewer is set there and would still be null earlier.
    SetFocusControl(viewer);
    SetRelayoutOnSize(true);
}

void CDusmereFilter::BuildSettings() {
    settings = AddFilterParamGroup(this, u"Settings");
    BuildPresetDropDownRow();
    auto* row = static_cast<CGenericContainer*>(
        settings->AddChildOrDelete(new CGenericContainer(settings, nullptr)));
    // 32 for the buttons plus a gap of 3 above and below gives 38. LayoutPresetRows counts on this
    // when it starts the buttons 3 below the row's top.
    row->SetHeight(kPresetRowHeight + 2 * kPresetGap);
    presetRow = row;
    for (int32_t i = 0; i < kPresetButtons; ++i) {
        const PresetButtonLook& look = kPresetButtonLooks[i];
        auto* button = static_cast<CFilterPresetButton*>(
            row->AddChildOrDelete(new CFilterPresetButton(row, look.caption, &selectedPreset)));
        button->SetPresetId(static_cast<int32_t>(look.preset));
        button->SetTooltipText(look.tooltip);
        button->SetWidth(look.width);
        button->SetHeight(kPresetRowHeight);
        presetButtons[i] = button;
        controls.push_back(button);
    }
    for (const Section& section : kSections) {
        CFilterParamGroup* group = AddFilterParamGroup(settings, section.title);
        group->SetCollapsible(true);
        sections.push_back(group);
        // sections and sectionsOpen run in parallel: index i in both means the same group.
        // FitOpenedSection compares the stored state with the live one to detect a group that has
        // just been opened.
        sectionsOpen.push_back(group->IsExpanded());
        for (const uint32_t key : section.keys) {
            CValue* value = FindSessionValue(key);
            // A key the session does not know gets no slider; the rest of the section is still
            // built.
            if (value == nullptr)
                continue;
            // Values that can go negative use styles 2 and 3 in place of 0 and 1. In the Noise
            // Reduction section, with style 1, a minimum of -50 gives style 3 and a minimum of 0
            // keeps style 1. In the other sections the same minimums give 2 and 0.
            const int32_t style =
                value->min < 0 ? (section.sliderStyle != 0 ? 3 : 2) : section.sliderStyle;
            auto* slider = static_cast<CFilterSlider*>(group->AddChildOrDelete(
                new CFilterSlider(group, value->label.c_str(), value, style)));
            slider->SetContextMenuProvider(C1239ContextMenuProvider::Instance(section.menu));
            controls.push_back(slider);
        }
    }
}

// Builds the row with the preset list and its two icon buttons. If the session lacks the selection
// value the list is left out, and LayoutPresetRows then starts the row with the save button.
void CDusmereFilter::BuildPresetDropDownRow() {
    presetDropDownRow = static_cast<CGenericContainer*>(
        settings->AddChildOrDelete(new CGenericContainer(settings, nullptr)));
    presetDropDownRow->SetHeight(kPresetDropDownRowHeight);
    if (CValue* selection = FindSessionValue(qv::FourCC("stvS"))) {
        presetDropDown = static_cast<CFilterPresetDropDown*>(presetDropDownRow->AddChildOrDelete(
            new CFilterPresetDropDown(presetDropDownRow, u"PRESET", selection, this)));
        if (presetDropDown != nullptr) {
            presetDropDown->SetLabelWidth(kPresetLabelWidth);
            presetDropDown->SetPopupWidth(kPresetListWidth);
            presetDropDown->SetWidth(kPresetDropDownWidth);
            presetDropDown->SetHeight(kPresetRowButton);
            presetDropDown->SetFontKind(7);
            if (CSelectionButton* button = presetDropDown->GetSelectionButton())
                button->SetDefaultText(u"Custom");
            controls.push_back(presetDropDown);
        }
    }
    saveSettings = presetDropDownRow->AddPushButton(nullptr);
    if (saveSettings != nullptr) {
        saveSettings->SetTooltipText(u"Save Settings");
        saveSettings->SetImage(kSaveSettingsImage);
        saveSettings->SetCommandId(kSaveSettingsCommand);
    }
    managePresets = static_cast<CManagePresetsButton*>(
        presetDropDownRow->AddChildOrDelete(new CManagePresetsButton(presetDropDownRow, nullptr)));
    if (managePresets != nullptr) {
        managePresets->SetTooltipText(u"Manage Presets");
        managePresets->SetImage(kManagePresetsImage);
    }
    // The cast gives both pointers one type, which the braced list needs. Either may be null and
    // is then skipped.
    for (CPushButton* button : {saveSettings, static_cast<CPushButton*>(managePresets)}) {
        if (button == nullptr)
            continue;
        button->SetWidth(kPresetRowButton);
        button->SetHeight(kPresetRowButton);
    }
}

void CDusmereFilter::BuildPreview() {
    right = static_cast<CGenericContainer*>(AddChildOrDelete(new CGenericContainer(this, nullptr)));
    BuildHeader();
    bar = static_cast<CGenericContainer*>(
        right->AddChildOrDelete(new CGenericContainer(right, nullptr)));
    // The bar must exist by now, since the zoom control is created as its child. The viewer and
    // zoom pointers are taken from the returned group rather than from the new expressions, and
    // both are tested before use.
    const ViewerGroup group = BuildViewerGroup(right, new CImageViewer(right, nullptr), bar,
                                               new CImageViewerZoom(bar, nullptr));
    viewer = static_cast<CImageViewer*>(group.viewer);
    zoom = static_cast<CImageViewerZoom*>(group.zoom);
    if (viewer == nullptr)
        return;
    if (zoom != nullptr) {
        // The link runs both ways: the zoom control acts on the viewer, and the viewer knows which
        // control shows its zoom.
        zoom->SetViewer(viewer);
        viewer->SetZoomControl(zoom);
    }
    viewer->SetContextMenuProvider(
        C1259ContextMenuProvider::Instance(C1259ContextMenuProvider::kName));
    viewer->SetTileDrawer(GetApplication() ? GetApplication()->GetImageDataProvider() : nullptr);
    viewer->SetSplitMode(splitMode);
    viewer->SetFunction(function);
}

void CDusmereFilter::BuildNavigator() {
    previous = AddPushButton(nullptr);
    previous->SetTooltipText(u"Previous");
    previous->SetImage(11024);
    previous->SetCommandId(kPreviousCommand);
    navigator =
        static_cast<CImgBtnContainer*>(AddChildOrDelete(new CImgBtnContainer(this, nullptr)));
    next = AddPushButton(nullptr);
    next->SetTooltipText(u"Next");
    next->SetImage(11025);
    next->SetCommandId(kNextCommand);
    for (CPushButton* button : {previous, next}) {
        button->SetWidth(kNavigationButton);
        button->SetHeight(kNavigationButton);
    }
    // Only the standalone application has a list of images to step through. Under any other host
    // the cast yields null and the navigator stays without count, index or loader.
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (navigator != nullptr && standalone != nullptr) {
        navigator->SetImageCount(standalone->GetEntryCount());
        navigator->SetSelectedIndex(standalone->GetCurrentIndex());
        navigator->SetLoader(standalone);
    }
}

void CDusmereFilter::BuildHeader() {
    undoRedo = static_cast<CUndoRedoDropDown*>(
        right->AddChildOrDelete(new CUndoRedoDropDown(right, nullptr, this)));
    if (undoRedo != nullptr) {
        undoRedo->SetWidth(kHistoryWidth);
        undoRedo->SetHeight(kHistoryHeight);
    }
    logo = right->AddStaticBox(nullptr);
    if (logo != nullptr) {
        logo->SetImageId(kLogoImage);
        logo->SetWidth(kLogoWidth);
        logo->SetHeight(kLogoHeight);
        logo->SetTooltipText(
            u"Dusmere 6: noise reduction for your photographs\n"
            u"Qorvane, makers of photographic filters");
    }
    about = right->AddPushButton(nullptr);
    if (about != nullptr) {
        about->SetTooltipText(u"About");
        about->SetImage(kAboutImage);
        about->SetCommandId(kAboutCommand);
        about->SetWidth(kNavigationButton);
        about->SetHeight(kNavigationButton);
    }
}

// Places the header controls between two x positions given in window coordinates. The parameter
// named right is an edge and hides the container member of the same name.
void CDusmereFilter::LayoutHeader(int32_t left, int32_t right) {
    const auto place = [](CGenericControl* control, int32_t x) {
        // Centres the control vertically in the 48 high header: a control 34 high starts at 7, one
        // of 38 at 5.
        const int32_t top = (kHeaderHeight - control->GetHeight()) / 2;
        control->SetRect({x, top, x + control->GetWidth(), top + control->GetHeight()});
    };
    if (undoRedo != nullptr)
        place(undoRedo, left + kHistoryMargin);
    if (logo != nullptr) {
        const int32_t middleLeft = left + kHeaderSideWidth;
        // With edges 400 and 1200 the free middle runs from 650 to 950 and the logo starts at 650
        // + (300 - 180) / 2 = 710. In a narrow window the max collapses the middle to zero width,
        // and the logo is then centred on its left edge instead of on a reversed range.
        const int32_t middleRight = std::max(middleLeft, right - kHeaderSideWidth);
        place(logo, middleLeft + (middleRight - middleLeft - kLogoWidth) / 2);
    }
    if (about != nullptr)
        place(about, right - kAboutColumn + (kAboutColumn - kNavigationButton) / 2);
    // The button bar stops 48 short of the right edge, which leaves that column to the About
    // button.
    const UiRect buttons{left, 4, right - kAboutColumn, kHeaderHeight - 4};
    LayoutButtonBar(&buttons, false);
}

// Computes all rectangles from the window size. Child rectangles use the same coordinates as those
// of their parents, which is why the viewer repeats the left edge of its container. Can be entered
// again while sections are being collapsed; the fitting flag makes FitOpenedSection return at once
// in that case.
void CDusmereFilter::OnResize(int32_t width, int32_t height) {
    if ((width <= 0 || height <= 0) && GetDialogWindow() != nullptr) {
        // A section that opens or closes asks for a layout at the window's own rectangle,
        // which is empty: the client size stands in, as when the window is sized.
        const qv::platform::WindowRect client =
            qv::platform::GetWindowClientRect(GetDialogWindow());
        width = client.Width();
        height = client.Height();
    }
    const int32_t rightLeft = kMargin + kSettingsWidth + kMargin;
    // Keeps the preview at least 100 wide, even if that pushes it under the navigator in a very
    // narrow window.
    const int32_t rightRight = std::max(rightLeft + 100, width - kNavigatorWidth);
    // The panel is as tall as its contents but ends at least 10 above the window's bottom. At
    // height 700, contents of 500 end at 510, while contents of 900 are cut at 690.
    if (settings != nullptr)
        settings->SetRect({kMargin, kMargin, kMargin + kSettingsWidth,
                           std::min(height - kMargin, kMargin + settings->GetLayoutHeight())});
    // Comes after the settings panel is placed, because it reads the rectangles of the two preset
    // rows and nothing here sets them directly.
    LayoutPresetRows();
    if (right != nullptr)
        right->SetRect({rightLeft, kHeaderHeight, rightRight, height});
    if (viewer != nullptr)
        viewer->SetRect({rightLeft, kHeaderHeight, rightRight, height - kZoomBarHeight});
    if (bar != nullptr) {
        const UiRect strip{rightLeft, height - kZoomBarHeight, rightRight, height};
        bar->SetRect(strip);
        // Packs the bar's other children from the right edge leftwards, 2 apart, with the first
        // child rightmost. The zoom control is skipped in the loop and afterwards gets all the
        // width left of x, so it must be placed last.
        int32_t x = strip.right;
        for (CGenericControl* child = bar->GetChild(0); child != nullptr;
             child = child->GetNextSibling()) {
            if (child == zoom)
                continue;
            x -= child->GetWidth() + 2;
            const int32_t top = strip.top + (strip.Height() - child->GetHeight()) / 2;
            child->SetRect({x, top, x + child->GetWidth(), top + child->GetHeight()});
        }
        if (zoom != nullptr)
            zoom->SetRect({strip.left, strip.top + 5, x, strip.top + 45});
    }
    const int32_t navigatorLeft = width - kNavigatorWidth + (kNavigatorWidth - 38) / 2;
    if (previous != nullptr)
        previous->SetRect({navigatorLeft, 5, navigatorLeft + 38, 43});
    if (next != nullptr)
        next->SetRect({navigatorLeft, height - 43, navigatorLeft + 38, height - 5});
    if (navigator != nullptr)
        navigator->SetRect({width - kNavigatorWidth + 2, kHeaderHeight, width - 2,
                            std::max(kHeaderHeight, height - kHeaderHeight)});
    LayoutHeader(rightLeft, rightRight);
    // Runs last, when the new layout is in place, since opening a section may call for others to
    // be closed.
    FitOpenedSection();
}

// Finds a section that was closed at the last look and is open now, then lets
// OnControlValueChanged make room for it. Only the first such section is handled, but the stored
// state is brought up to date for every section, so the same opening is not reported twice.
void CDusmereFilter::FitOpenedSection() {
    if (fitting)
        return;
    CFilterParamGroup* opened = nullptr;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i]->IsExpanded() && !sectionsOpen[i] && opened == nullptr)
            opened = sections[i];
        sectionsOpen[i] = sections[i]->IsExpanded();
    }
    if (opened != nullptr)
        OnControlValueChanged(opened);
}

// Pins each parameter group that encloses the control, the control itself included, while the
// collapse passes run, then gives every group back its earlier pin state. Groups that were already
// pinned thus stay pinned.
void CDusmereFilter::OnControlValueChanged(CGenericControl* control) {
    std::vector<std::pair<CFilterParamGroup*, bool>> pins;
    for (CGenericControl* c = control; c != nullptr; c = c->GetParent()) {
        if (auto* group = dynamic_cast<CFilterParamGroup*>(c)) {
            pins.emplace_back(group, group->IsPinned());
            group->SetPinned(true);
        }
    }
    // Collapsing can trigger a layout, which leads back here through OnResize and
    // FitOpenedSection. The flag breaks that circle.
    fitting = true;
    // Each check closes at most one section.
    for (size_t i = 0; i < sections.size(); ++i)
        AutoCollapseGroups();
    fitting = false;
    for (const auto& [group, pinned] : pins)
        group->SetPinned(pinned);
    // FitOpenedSection leaves the stored states alone while fitting is set, so the sections closed
    // by the passes are recorded here. Otherwise reopening one of them later would not be noticed.
    for (size_t i = 0; i < sections.size(); ++i)
        sectionsOpen[i] = sections[i]->IsExpanded();
}

// Passing zeros makes OnResize fetch the real client size from the dialog window.
void CDusmereFilter::Relayout() {
    OnResize(0, 0);
    Redraw(true, false);
}

void CDusmereFilter::LayoutPresetRows() {
    if (presetDropDownRow != nullptr) {
        const UiRect row = presetDropDownRow->GetRect();
        const auto place = [&row](CGenericControl* control, int32_t x) {
            const int32_t top = row.top + (row.Height() - control->GetHeight()) / 2;
            control->SetRect({x, top, x + control->GetWidth(), top + control->GetHeight()});
            return x + control->GetWidth();
        };
        // The indent gives way first when the row is too narrow for all three side by side.
        const int32_t room =
            row.Width() - kPresetDropDownWidth - 2 * (kPresetRowButton + kPresetGap) - kPresetGap;
        int32_t x = row.left + std::clamp(room, 0, kPresetDropDownIndent);
        if (presetDropDown != nullptr)
            x = place(presetDropDown, x) + kPresetGap;
        if (saveSettings != nullptr)
            x = place(saveSettings, x) + kPresetGap;
        // The manage button sits at the right end of the row, but never further left than the end
        // of the save button, so the two do not overlap in a narrow row.
        if (managePresets != nullptr)
            place(managePresets, std::max(x, row.right - kPresetGap - managePresets->GetWidth()));
    }
    if (presetRow == nullptr)
        return;
    const UiRect row = presetRow->GetRect();
    int32_t x = row.left;
    for (CFilterPresetButton* button : presetButtons) {
        if (button == nullptr)
            continue;
        const int32_t top = row.top + kPresetGap;
        button->SetRect({x, top, x + button->GetWidth(), top + kPresetRowHeight});
        x += button->GetWidth();
    }
}

void CDusmereFilter::OnInitDialog() {
    CProductFilterMob::OnInitDialog();
    // The image is handed over before the zoom is chosen, the same order as in LoadPreviewImage.
    if (viewer != nullptr && function != nullptr && function->GetImage() != nullptr)
        viewer->SetSourceImage(function->GetImage());
    ApplyInitialZoom();
    UpdateControls(false);
}

void CDusmereFilter::ApplyInitialZoom() {
    if (viewer == nullptr)
        return;
    CValueList* preferences = GetApplication() ? GetApplication()->GetPreferences() : nullptr;
    // Only a stored value of exactly 1 selects the 100 percent view. No preferences, or any other
    // value, means the image is fitted to the viewer.
    if (preferences != nullptr && preferences->GetValue(kCentreAt100Preference) == 1)
        viewer->CenterAt100();
    else
        viewer->ZoomTo(viewer->GetFitZoom(), nullptr, true);
    viewer->SetImagesShown(true);
    viewer->InvalidateWithLinked();
}

// Handles the window's own commands and leaves the rest to the base class. A return of true means
// the command is used up, even if it had no effect.
bool CDusmereFilter::HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) {
    switch (commandId) {
        case 102:
        case 103:
        case 2101:
        case 2102:
        case 2103:
            RestoreFocus();
            UpdateControls(true);
            RedrawPreviewArea();
            return true;
        case 104:
        case 105:
            // Undo or Redo is called only if the matching check allows it, and focus returns to
            // the viewer only if the step succeeded.
            if (commandId == 104 ? CanUndo() && Undo() : CanRedo() && Redo())
                RestoreFocus();
            return true;
        case kSelectImageCommand:
            SwitchToChosenImage();
            return true;
        case kRereadValuesCommand:
            RefreshValueDisplays();
            OnValuesChanged(0, true, true);
            return true;
        case kSaveSettingsCommand:
            SaveSettings();
            return true;
        case kPreviousCommand:
        case kNextCommand:
            StepImage(commandId == kPreviousCommand ? -1 : 1);
            return true;
        default:
            return CProductFilterMob::HandleAction(sender, arg, commandId);
    }
}

// Tells whether the session's values equal those of a built-in preset. All ten compared keys must
// be present on both sides and hold equal values; a single missing or different one makes the
// answer false.
bool CDusmereFilter::IsPresetCurrent(uint32_t presetKey) {
    if (!IsBuiltinPresetKey(presetKey))
        return false;
    CPhotoApplication* application = GetPhotoApplication();
    const CPreset* preset = application ? application->FindPreset(presetKey) : nullptr;
    if (preset == nullptr)
        return false;
    for (const uint32_t key : kComparedKeys) {
        const CValueData* entry = FindEntry(*preset, key);
        const CValue* value = FindSessionValue(key);
        // The preset is read at the level its entry marks as current, the session at the default
        // level.
        if (entry == nullptr || value == nullptr ||
            entry->GetValue(entry->currentLevel) != value->GetValue(kDefaultLevel))
            return false;
    }
    return true;
}

void CDusmereFilter::UpdateSelectedPreset() {
    // Zero stands for no match, so no button shows as current once the user has moved a slider
    // away from every preset.
    selectedPreset = 0;
    for (const PresetButtonLook& look : kPresetButtonLooks) {
        if (IsPresetCurrent(look.preset)) {
            selectedPreset = static_cast<int32_t>(look.preset);
            return;
        }
    }
}

// The selected preset is worked out first because the buttons redrawn below read it. With
// immediate false the listed controls are not redrawn here, but history, preset list and
// navigation are refreshed either way.
void CDusmereFilter::UpdateControls(bool immediate) {
    UpdateSelectedPreset();
    if (immediate) {
        for (CGenericControl* control : controls)
            control->Redraw(false, false);
    }
    RefreshHistoryList();
    if (presetDropDown != nullptr)
        presetDropDown->Rebuild();
    RefreshNavigationButtons();
}

void CDusmereFilter::RefreshNavigationButtons() {
    if (previous == nullptr || next == nullptr)
        return;
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    const int32_t count = standalone != nullptr ? standalone->GetEntryCount() : 0;
    const int32_t current = standalone != nullptr ? standalone->GetCurrentIndex() : 0;
    // The last two arguments say whether the current image is the first and the last. With 5
    // images and index 4, only the last is true; with one image, or none outside the standalone
    // application, both are.
    RefreshNavigation(previous, next, count, current == 0, current >= count - 1);
}

void CDusmereFilter::OnBeforeImageSwitch() {
    if (viewer != nullptr)
        viewer->CancelRendering();
    if (function != nullptr)
        function->StopFilter();
}

void CDusmereFilter::LoadPreviewImage(bool reset) {
    if (viewer == nullptr || function == nullptr || function->GetImage() == nullptr)
        return;
    CPhotoApplication* application = GetPhotoApplication();
    viewer->SetTileDrawer(application ? application->GetImageDataProvider() : nullptr);
    viewer->SetSourceImage(function->GetImage());
    if (reset)
        ApplyInitialZoom();
}

void CDusmereFilter::SwitchToChosenImage() {
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (standalone != nullptr && navigator != nullptr &&
        navigator->GetSelectedIndex() != standalone->GetCurrentIndex()) {
        // Rendering and filter work on the old image must stop before the application replaces it.
        OnBeforeImageSwitch();
        if (standalone->SwitchImage(navigator->GetSelectedIndex(), true)) {
            LoadPreviewImage(true);
            OnValuesChanged(0, true, true);
        }
        // A switch that failed leaves the current image chosen.
        navigator->SetSelectedIndex(standalone->GetCurrentIndex());
        navigator->RefreshDisplay();
    }
    // Also runs when nothing was switched. Command 102 returns focus to the viewer, updates the
    // controls and redraws the preview.
    HandleAction(nullptr, 0, 102);
}

void CDusmereFilter::StepImage(int32_t step) {
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (standalone != nullptr && navigator != nullptr) {
        const int32_t index = standalone->GetCurrentIndex() + step;
        // Steps past either end are ignored: with 5 images at index 4, a step of 1 gives 5 and
        // changes nothing. The buttons are refreshed regardless.
        if (index >= 0 && index < standalone->GetEntryCount()) {
            navigator->SetSelectedIndex(index);
            SwitchToChosenImage();
        }
    }
    RefreshNavigationButtons();
}

void CDusmereFilter::NotifyValuesChanged() {
    // Done before the change is passed on, so that whatever redraws in response already finds the
    // right preset in selectedPreset.
    UpdateSelectedPreset();
    OnValuesChanged(0, true, true);
    CProductFilterMob::NotifyValuesChanged();
}

void CDusmereFilter::OnParametersChanged(const CValueDataList&) {
    // A preset changes many values at once: every control shows the session's values again,
    // the preset buttons and the drop-down the preset they make.
    UpdateSelectedPreset();
    for (CGenericControl* control : controls)
        control->Redraw(false, false);
    if (presetDropDown != nullptr)
        presetDropDown->Rebuild();
    if (viewer != nullptr)
        viewer->InvalidateWithLinked();
}

void CDusmereFilter::RestoreFocus() {
    if (viewer != nullptr && viewer->HasWindow())
        viewer->TakeFocus();
}

// Stops the viewer's rendering first and the filter function second, as OnBeforeImageSwitch does.
// It reports success even if there was nothing to stop.
bool CDusmereFilter::StopEngine() {
    if (viewer != nullptr)
        viewer->CancelRendering();
    if (function != nullptr)
        function->StopFilter();
    return true;
}

void CDusmereFilter::RefreshPreview() {
    if (viewer != nullptr)
        viewer->Redraw(false, false);
}

void CDusmereFilter::RedrawPreviewArea() {
    if (viewer != nullptr)
        viewer->Redraw(true, false);
}

void CDusmereFilter::UpdatePreview() {
    if (viewer != nullptr)
        viewer->StartPendingPreviewRun();
}

// Copies each entry's current value into the session's default level. Keys unknown to the session
// are skipped, and for duplicate keys the last entry wins. No control is redrawn here, so callers
// must see to that.
void CDusmereFilter::ApplyValueList(const CValueDataList& list) {
    for (const CValueData& entry : list.entries) {
        if (CValue* value = FindSessionValue(static_cast<uint32_t>(entry.key)))
            value->values[kDefaultLevel] = entry.GetValue(entry.currentLevel);
    }
}

void CDusmereFilter::ApplyPreviewZoomPreference() {
    ApplyInitialZoom();
}

// Zooming is refused only at the limits themselves: zoom in at the maximum or above, zoom out at
// the minimum or below. Every other command counts as enabled, as does everything while there is
// no viewer.
bool CDusmereFilter::IsActionEnabled(int32_t code) {
    if (viewer == nullptr)
        return true;
    if (code == kZoomInCommand)
        return viewer->GetZoom() < CImageViewer::kMaxZoom;
    if (code == kZoomOutCommand)
        return viewer->GetZoom() > CImageViewer::kMinZoom;
    return true;
}

void CDusmereFilter::ApplyPreviewMode(int32_t mode) {
    // Goes through the controller so that both the recorded mode and the viewer change.
    controller->SetSplitMode(mode);
}

// Only records the mode, in both fields. It leaves the viewer alone, because the controller calls
// it as its first step and then updates the viewer itself.
void CDusmereFilter::SetPreviewMode(int32_t mode) {
    previewMode = mode;
    splitMode = mode;
}

CGenericControl* CDusmereFilter::GetPreviewViewer() {
    return viewer;
}

}  // namespace dusmere
