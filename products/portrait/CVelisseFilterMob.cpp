/*
 * Builds the portrait filter window and keeps its layout fitted. CreateControls runs
 * DeclareDialog, which lays three areas into one overlay group: the settings column with its four
 * sections, the central area with the viewer, and the image strip. The sliders come from tables of
 * value keys looked up in the session; those that are built are collected in `controls` for lookup
 * and their keys in `keySet`. The sections are built before the central area because the viewer is
 * handed the mask view made in the masking section, and the working image is loaded once both
 * exist. Later sizes and section toggles come in through OnResize, which sets the layout and then
 * closes sections that no longer fit.
 */
#include "products/portrait/CVelisseFilterMob.h"

#include "app/shell/CFilterPresetDropDown.h"
#include "app/shell/CImgBtnContainer.h"
#include "app/shell/CManagePresetsButton.h"
#include "app/shell/CPhotoApplication.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/CUndoRedoDropDown.h"
#include "app/shell/FilterContextMenus.h"
#include "foundation/FourCC.h"
#include "products/noise/CFilterPresetButton.h"
#include "products/noise/CImageViewer.h"
#include "products/noise/CImageViewerZoom.h"
#include "products/portrait/CFilterGradientSlider.h"
#include "products/portrait/CImageMaskView.h"
#include "products/portrait/CImageVLView.h"
#include "products/portrait/CSkinColorSampleBox.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/PortraitWindowControls.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CFilterSlider.h"
#include "ui/controls/CPushButton.h"
#include "ui/controls/CSelectionButton.h"
#include "ui/controls/CStaticBox.h"

namespace velisse {

namespace {

using qv::FourCC;

// Alignments of the flow layout: stretch, start, end, centre, stretch inside the margins.
constexpr int32_t kStretch = 0;
constexpr int32_t kStart = 1;
constexpr int32_t kEnd = 2;
constexpr int32_t kCentre = 3;
constexpr int32_t kStretchInMargins = 4;
// Child layouts of a group: column, row, overlay, row from the right.
constexpr int32_t kColumn = 0;
constexpr int32_t kRow = 1;
constexpr int32_t kOverlay = 2;
constexpr int32_t kRowFromRight = 4;
// Group looks: plain, captioned section.
constexpr int32_t kPlain = 4;
constexpr int32_t kSection = 5;

constexpr int32_t kImageButton = 38;
constexpr int32_t kSwitchFaceStyle = 3;
constexpr int32_t kCaptionFaceStyle = 4;

// The context menu a slider row asks for; MenuProvider turns it into the provider instance of the
// same number.
enum class Menu { k1237, k1239, k1240 };
// Selects the slider class that MakeSlider creates. Kinds other than kPlain get a class of their
// own; kPlain is the common CFilterSlider.
enum class SliderKind { kPlain, kPortraitSize, kHue, kSaturation, kLuminance, kColorOpacity };

// A preset as the window offers it: the text shown and the four-character id that is handed to the
// button or the drop-down item as a signed 32-bit number.
struct PresetButtonLook {
    const char16_t* caption;
    uint32_t id;
};

// The index in this table is also the button's index in smoothingButtons, so the order here
// decides which button each slot holds.
const PresetButtonLook kSmoothingLooks[CVelisseFilterMob::kSmoothingPresets] = {
    {u"NORMAL", FourCC("setB")}, {u"MEDIUM", FourCC("setC")}, {u"STRONG", FourCC("setE")}};

// Offered in this order in the Enhancements drop-down; BuildGroup adds "Custom" after them with id
// 0, which is none of these ids.
const PresetButtonLook kEnhancementLooks[CVelisseFilterMob::kEnhancementPresets] = {
    {u"Glamour", FourCC("setG")},
    {u"Tones", FourCC("setH")},
    {u"High Key", FourCC("setJ")},
    {u"Low Key", FourCC("setL")}};

// The provider a slider's context menu comes from.
CContextMenuProvider* MenuProvider(Menu menu) {
    // k1239 shares its branch with the default, so a value outside the enum gets that provider too
    // and a slider is not left without one.
    switch (menu) {
        case Menu::k1240:
            return C1240ContextMenuProvider::Instance(C1240ContextMenuProvider::kName);
        case Menu::k1237:
            return C1237ContextMenuProvider::Instance(C1237ContextMenuProvider::kName);
        case Menu::k1239:
        default:
            return C1239ContextMenuProvider::Instance(C1239ContextMenuProvider::kName);
    }
}

// An untitled group without frame in the container, laid out in the mode.
CFilterParamGroup* AddPlainGroup(CGenericContainer* container, int32_t layout) {
    // Returns null when the container gives no group. The inner margin and the gap are set to 0,
    // so spacing inside such a group comes only from blank controls and from the children's own
    // margins and sizes.
    CFilterParamGroup* group = AddFilterParamGroup(container, nullptr);
    if (group == nullptr)
        return nullptr;
    group->SetStyle(kPlain);
    group->SetFramed(false);
    group->SetDirection(layout);
    group->SetInnerMargin(0);
    group->SetGap(0);
    return group;
}

// Accepts null, so callers can pass a control whose creation may have failed, such as the zoom
// control or the image strip, without testing it first.
void Place(CGenericControl* control, int32_t hAlign, int32_t vAlign) {
    if (control == nullptr)
        return;
    control->SetHAlign(hAlign);
    control->SetVAlign(vAlign);
}

// Ignores null like Place; the two are used together after most creations. For stretched controls
// the size given here is combined with a stretching alignment, as for the viewer's 500 x 400.
void SizeControl(CGenericControl* control, int32_t width, int32_t height) {
    if (control == nullptr)
        return;
    control->SetWidth(width);
    control->SetHeight(height);
}

// A 38 x 38 image check box on the flag, face style 3, without margin.
CImageCheckbox* AddMatteButton(CGenericContainer* row, int32_t* flag, const char16_t* tooltip,
                               int32_t command) {
    // The check box gets the address of the caller's flag, not its value, so the flag has to live
    // as long as the box; the callers pass members of the window. The row must not be null.
    CImageCheckbox* box = row->AddImageCheckbox(nullptr, flag);
    if (box == nullptr)
        return nullptr;
    box->SetTooltipText(tooltip);
    box->SetCommandId(command);
    box->SetFaceStyle(kSwitchFaceStyle);
    SizeControl(box, kImageButton, kImageButton);
    box->SetInnerMargin(0);
    Place(box, kStart, kCentre);
    return box;
}

}  // namespace

// One slider of a section: its key, its class, its style before the sign is added, its
// menu, and whether its changes publish at once.
struct CVelisseFilterMob::SliderRow {
    // Key of the session value the slider edits; a row whose key finds no value produces no
    // slider.
    uint32_t key;
    SliderKind kind;
    // 0 or 1 in the tables. BuildSliders adds 2 when the value's minimum is negative, so the
    // slider finally gets a style from 0 to 3.
    int32_t style;
    Menu menu;
    // Passed to the slider as its secondary flag. The rows of the masking section have it set;
    // those of the smoothing, fill light and enhancement sections do not.
    bool immediate;
};

namespace {

using Row = CVelisseFilterMob;

// The rows are added from top to bottom, so the table order is the order in the section. A new
// slider needs a row here and a value declared under the same key in the session.
const Row::SliderRow kSmoothingSliders[] = {
    {FourCC("stvN"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stvO"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stvP"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stvB"), SliderKind::kPlain, 0, Menu::k1240, false},
    {FourCC("stnU"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stnS"), SliderKind::kPlain, 1, Menu::k1240, false},
    {FourCC("stnP"), SliderKind::kPortraitSize, 0, Menu::k1240, false},
};

const Row::SliderRow kFillLightSliders[] = {
    {FourCC("stlI"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stlH"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stlR"), SliderKind::kPlain, 0, Menu::k1239, false},
};

// These stand above the Show Mask row and the mask panel in the masking section; the colour
// sliders below them come from their own table.
const Row::SliderRow kMaskSliders[] = {
    {FourCC("vlSx"), SliderKind::kPlain, 0, Menu::k1239, true},
    {FourCC("vlFc"), SliderKind::kPlain, 1, Menu::k1237, true},
    {FourCC("vlFf"), SliderKind::kPlain, 1, Menu::k1237, true},
    {FourCC("vlHr"), SliderKind::kPlain, 1, Menu::k1237, true},
    {FourCC("vlSk"), SliderKind::kPlain, 1, Menu::k1237, true},
    {FourCC("vlSb"), SliderKind::kPlain, 1, Menu::k1237, true},
    {FourCC("vlSo"), SliderKind::kPlain, 1, Menu::k1237, true},
};

// Four rows here have colour classes of their own. Hue and opacity are the two kinds that
// BuildSliders also gives the 'vlSr' value, which itself is edited by the plain slider further
// down this table.
const Row::SliderRow kColourSliders[] = {
    {FourCC("vlCo"), SliderKind::kColorOpacity, 1, Menu::k1239, true},
    {FourCC("vlSh"), SliderKind::kHue, 0, Menu::k1239, true},
    {FourCC("vlSs"), SliderKind::kSaturation, 0, Menu::k1239, true},
    {FourCC("vlSt"), SliderKind::kLuminance, 0, Menu::k1239, true},
    {FourCC("vlSr"), SliderKind::kPlain, 0, Menu::k1239, true},
    {FourCC("vlHw"), SliderKind::kPlain, 1, Menu::k1237, true},
    {FourCC("vlLw"), SliderKind::kPlain, 1, Menu::k1237, true},
};

const Row::SliderRow kEnhancementSliders[] = {
    {FourCC("stUM"), SliderKind::kPlain, 1, Menu::k1239, false},
    {FourCC("stsS"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("stvM"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("kdBl"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("st4V"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("vlHu"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("st4X"), SliderKind::kPlain, 0, Menu::k1239, false},
    {FourCC("st4W"), SliderKind::kPlain, 0, Menu::k1239, false},
};

const char16_t* const kGroupTitles[CVelisseFilterMob::kGroupCount] = {
    u"SMOOTHING", u"Portrait Fill Light", u"Masking", u"Enhancements"};

// The session value from which DeclareDialog sets the three matte flags when the window opens.
constexpr uint32_t kMatteKey = FourCC("vlSa");
constexpr uint32_t kAutoExpandPreference = FourCC("prMe");

}  // namespace

void CVelisseFilterMob::CLayoutController::SetSplitMode(int32_t mode) {
    // The controller keeps no mode of its own: setting and reading both go to the window's preview
    // layout, so the two cannot drift apart.
    window->SetPreviewLayout(mode);
}

int32_t CVelisseFilterMob::CLayoutController::GetSplitMode() {
    return window->GetPreviewLayout();
}

CVelisseFilterMob::CVelisseFilterMob(CPhotoApplication* application, CVLFunction* function)
    : CProductFilterMob(application), function(function), layoutController(this) {
    // The base class is given the address of a member. The destructor has to take it back, because
    // members are destroyed before the base class part.
    SetSplitController(&layoutController);
    previewMode = 0;
}

CVelisseFilterMob::~CVelisseFilterMob() {
    // Cuts the links between objects that end at different times: the viewer lets go of the
    // function object, which this window only points to, and the base class forgets the viewer and
    // the layout controller before the members are gone.
    if (viewer != nullptr)
        viewer->SetFunction(nullptr);
    SetZoomController(nullptr);
    SetSplitController(nullptr);
}

void CVelisseFilterMob::CreateControls() {
    // Has to run first: it creates the viewer that the next two calls pass on. Before it the
    // viewer member does not yet refer to a control.
    DeclareDialog();
    SetZoomController(viewer);
    SetFocusControl(viewer);
    SetRelayoutOnSize(true);
}

void CVelisseFilterMob::DeclareDialog() {
    // The matte is read from the value's current level and spread over three flags, one per mode,
    // because each check box needs an integer of its own. With kMatteWhite the flags become 0, 1,
    // 0 and their sum is 1. A mode that matches none of the three gives the sum 0, and then
    // noMatte is set, so exactly one flag is on afterwards.
    const CValue matte = GetValue(kMatteKey);
    const int32_t mode = matte.GetValue(matte.currentLevel);
    noMatte = mode == kMatteNone ? 1 : 0;
    whiteMatte = mode == kMatteWhite ? 1 : 0;
    blackMatte = mode == kMatteBlack ? 1 : 0;
    if (noMatte + whiteMatte + blackMatte == 0)
        noMatte = 1;

    // An overlay places its children over the same area, so the three parts of the window are kept
    // apart by widths and margins alone: the settings have a fixed width at the left, and the
    // central area leaves room for them and for the strip.
    windowGroup = AddFilterParamGroup(this, nullptr);
    windowGroup->SetStyle(kPlain);
    windowGroup->SetFramed(false);
    windowGroup->SetDirection(kOverlay);
    windowGroup->SetInnerMargin(0);
    Place(windowGroup, kStretchInMargins, kStretchInMargins);

    // The column has a fixed width and stretches only in height. When the open sections need more
    // height than the window has, OnResize closes some of them.
    settings = AddFilterParamGroup(windowGroup, u"Settings");
    settings->SetStyle(kPlain);
    settings->SetFramed(false);
    settings->SetInnerMargin(0);
    settings->SetWidth(kSettingsWidth);
    settings->SetMarginLeft(kSettingsLeftMargin);
    Place(settings, kStart, kStretchInMargins);
    BuildPresetRow();
    settings->AddBlankControl(3);
    for (int32_t group = 0; group < kGroupCount; ++group)
        BuildGroup(static_cast<Group>(group));

    // Must follow the sections: it gives the viewer the mask view, which BuildMaskPanel made.
    // LoadPreviewImage comes after both, since it needs the viewer for the image and the mask view
    // for the thumbnail.
    BuildCentralArea();
    BuildImageStrip();
    LoadPreviewImage(false);

    // With 'prMe' the mask panel opens only while a picker is on; otherwise it stays open
    // with the mask view's image and the colour panel closed.
    if (IsAutoExpandPreview()) {
        SetPanelExpanded(maskPanel, false);
    } else {
        SetPanelExpanded(maskPanel, true);
        SetPanelExpanded(colorPanel, false);
    }
    // The sample box starts hidden, whichever way the panels were set above.
    if (sampleBox != nullptr)
        sampleBox->Show(false);
}

void CVelisseFilterMob::BuildPresetRow() {
    CFilterParamGroup* row = AddPlainGroup(settings, kRow);
    row->SetHeight(46);
    row->AddBlankControl(1);
    // The caption is turned to capitals letter by letter: 'r' becomes 'r' - 'a' + 'A' = 'R', and
    // "Preset" becomes "PRESET". Only the letters a to z are changed, so an accented letter would
    // stay as it is.
    std::u16string caption = u"Preset";
    for (char16_t& c : caption) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    // The drop-down is bound to the session value 'stvS', unlike the smoothing buttons and the
    // enhancement drop-down, which work on members of this window.
    presetDropDown = static_cast<CFilterPresetDropDown*>(row->AddChildOrDelete(
        new CFilterPresetDropDown(row, caption.c_str(), FindValue(FourCC("stvS")), this)));
    if (presetDropDown != nullptr) {
        SizeControl(presetDropDown, 215, 32);
        presetDropDown->SetMarginLeft(20);
        Place(presetDropDown, kStart, kCentre);
        // The captions keep their narrow width: no layout variant widens them here.
        presetDropDown->SetLabelWidth(40);
        SetDropDownButtonsStyle(presetDropDown, kCaptionFaceStyle);
        presetDropDown->SetPopupWidth(300);
        // The text for a state in which no preset of the list is selected.
        if (CSelectionButton* button = presetDropDown->GetSelectionButton())
            button->SetDefaultText(u"Custom");
        controls.push_back(presetDropDown);
    }
    CPushButton* save = row->AddPushButton(nullptr);
    if (save != nullptr) {
        save->SetTooltipText(u"Save Settings");
        SizeControl(save, 32, 32);
        save->SetFaceStyle(kSwitchFaceStyle);
        save->SetImage(10018);
        save->SetCommandId(kSaveSettings);
        Place(save, kStart, kCentre);
    }
    auto* manage = static_cast<CManagePresetsButton*>(
        row->AddChildOrDelete(new CManagePresetsButton(row, nullptr)));
    if (manage != nullptr) {
        manage->SetTooltipText(u"Manage Presets");
        SizeControl(manage, 32, 32);
        manage->SetFaceStyle(kSwitchFaceStyle);
        manage->SetImage(10020);
        Place(manage, kEnd, kCentre);
    }
    // The key is entered whether or not the drop-down could be made, in contrast to slider keys,
    // which are entered only with their slider.
    keySet.insert(FourCC("stvS"));
}

// Makes the row at the right end of a section's caption, which holds its switch and preset
// controls. The row is constructed with the group as its parent but is added to the caption strip,
// not to the section's body, so it is not one of the children that make up the body. The result
// can be null, and BuildGroup tests it before each use.
CFilterParamGroup* CVelisseFilterMob::AddCaptionRow(CFilterParamGroup* group) {
    auto* row = new CFilterParamGroup(group, nullptr);
    row->SetStyle(kPlain);
    row->SetFramed(false);
    row->SetDirection(kRowFromRight);
    row->SetInnerMargin(0);
    Place(row, kEnd, kCentre);
    return static_cast<CFilterParamGroup*>(group->AddToCaptionStrip(row));
}

// Fills one section: first the controls in its caption, then its sliders in table order. The group
// is stored before the null test, so a section that could not be made leaves a null entry, which
// OnResize skips.
void CVelisseFilterMob::BuildGroup(Group which) {
    CFilterParamGroup* group = AddFilterParamGroup(settings, kGroupTitles[which]);
    groups[which] = group;
    if (group == nullptr)
        return;
    group->SetStyle(kSection);
    group->SetCollapsible(true);
    CFilterParamGroup* caption = AddCaptionRow(group);
    // Needs an application with an open session; both are dereferenced without a test, so the
    // window can be built only on a running session.
    CValueList& values = *GetPhotoApplication()->GetSession()->GetValues();
    // Adds the section's on/off check box, bound by key to the session's values. Without a caption
    // row it adds nothing, and the sliders of the section are still built.
    auto addSwitch = [&](uint32_t key) {
        COnOffCheckBox* box =
            caption != nullptr ? AddOnOffCheckBox(caption, nullptr, key, values) : nullptr;
        if (box != nullptr) {
            SizeControl(box, kImageButton, kImageButton);
            box->SetFaceStyle(kSwitchFaceStyle);
            Place(box, kEnd, kCentre);
        }
    };
    switch (which) {
        case kSmoothing:
            // The caption is tested in the loop condition, so a section without a caption row
            // skips the buttons and goes on to its sliders. The buttons share the one
            // smoothingPreset variable and differ by the preset id each is given.
            for (int32_t i = 0; i < kSmoothingPresets && caption != nullptr; ++i) {
                auto* button = static_cast<dusmere::CFilterPresetButton*>(
                    caption->AddChildOrDelete(new dusmere::CFilterPresetButton(
                        caption, kSmoothingLooks[i].caption, &smoothingPreset)));
                if (button == nullptr)
                    continue;
                button->SetPresetId(static_cast<int32_t>(kSmoothingLooks[i].id));
                SizeControl(button, 62, 32);
                button->SetFaceStyle(kCaptionFaceStyle);
                Place(button, kEnd, kCentre);
                smoothingButtons[i] = button;
                controls.push_back(button);
            }
            group->AddBlankControl(3);
            BuildSliders(group, kSmoothingSliders, std::size(kSmoothingSliders));
            break;
        case kFillLight:
            addSwitch(FourCC("stlF"));
            group->AddBlankControl(3);
            BuildSliders(group, kFillLightSliders, std::size(kFillLightSliders));
            break;
        case kMasking:
            if (caption != nullptr) {
                // Bound to 'vlMn', the value that also decides in CVLFunction::ApplyAutoMaskValues
                // whether the mask values come from the sampled ranges or from the start values.
                autoMaskBox = static_cast<CAutoMaskCheckBox*>(caption->AddChildOrDelete(
                    new CAutoMaskCheckBox(caption, u"AutoMask On", FindValue(FourCC("vlMn")))));
            }
            if (autoMaskBox != nullptr) {
                autoMaskBox->SetCheckedValue(CAutoMaskCheckBox::kAuto);
                SizeControl(autoMaskBox, 100, 32);
                autoMaskBox->SetFaceStyle(kCaptionFaceStyle);
                autoMaskBox->SetTooltipText(u"Mask");
                autoMaskBox->SetCommandId(kAutoMask);
                Place(autoMaskBox, kEnd, kCentre);
                // Both branches add the same gap of 5, so the on/off switch that follows is spaced
                // alike with and without the AutoMask box.
                caption->AddBlankControl(5);
            } else if (caption != nullptr) {
                caption->AddBlankControl(5);
            }
            addSwitch(FourCC("vlMk"));
            group->AddBlankControl(3);
            BuildSliders(group, kMaskSliders, std::size(kMaskSliders));
            group->AddBlankControl(3);
            // The masking section is the only one with controls between its sliders: mask sliders,
            // the Show Mask row, the collapsible panel with the mask view, then the colour
            // sliders. The calls have to stay in this order because the section is a column that
            // grows with each added child.
            BuildShowMaskRow(group);
            group->AddBlankControl(3);
            BuildMaskPanel(group);
            group->AddBlankControl(3);
            BuildSliders(group, kColourSliders, std::size(kColourSliders));
            break;
        case kEnhancements:
        default:
            if (caption != nullptr) {
                enhancementDropDown =
                    static_cast<CFilterEnhPresetDropDown*>(caption->AddChildOrDelete(
                        new CFilterEnhPresetDropDown(caption, nullptr, &enhancementPreset)));
            }
            if (enhancementDropDown != nullptr) {
                SizeControl(enhancementDropDown, 90, 32);
                enhancementDropDown->SetFaceStyle(kCaptionFaceStyle);
                // The ids go in as item values, so the number the drop-down writes to
                // enhancementPreset is the preset id itself and no index has to be translated.
                for (const PresetButtonLook& look : kEnhancementLooks)
                    enhancementDropDown->AddValueItem(look.caption, static_cast<int32_t>(look.id),
                                                      true);
                enhancementDropDown->AddValueItem(u"Custom", 0, false);
                Place(enhancementDropDown, kEnd, kCentre);
                caption->AddBlankControl(5);
            }
            addSwitch(FourCC("vlEe"));
            group->AddBlankControl(3);
            BuildSliders(group, kEnhancementSliders, std::size(kEnhancementSliders));
            break;
    }
    // Registered after the switch, so in `controls` these two follow the sliders of their section.
    // 'vlMn' enters the key set only with its box; the enhancement drop-down adds no key, since it
    // works on a member and not on a session value.
    if (which == kMasking && autoMaskBox != nullptr) {
        controls.push_back(autoMaskBox);
        keySet.insert(FourCC("vlMn"));
    }
    if (which == kEnhancements && enhancementDropDown != nullptr)
        controls.push_back(enhancementDropDown);
}

namespace {

// The slider class of a row.
CFilterSlider* MakeSlider(CFilterParamGroup* group, const CVelisseFilterMob::SliderRow& row,
                          CValue* value, int32_t style) {
    // The caption is the label declared with the value, so the text beside a slider is changed
    // where the parameter is declared, not in the tables here. The value must not be null;
    // BuildSliders has skipped such rows before calling.
    const char16_t* caption = value->label.c_str();
    switch (row.kind) {
        case SliderKind::kPortraitSize:
            return new CPortaitSizeSlider(group, caption, value, style);
        case SliderKind::kHue:
            return new CFilterHueSlider(group, caption, value, style);
        case SliderKind::kSaturation:
            return new CFilterSaturationSlider(group, caption, value, style);
        case SliderKind::kLuminance:
            return new CFilterLuminanceSlider(group, caption, value, style);
        case SliderKind::kColorOpacity:
            return new CFilterColorOpacitySlider(group, caption, value, style);
        case SliderKind::kPlain:
        default:
            return new CFilterSlider(group, caption, value, style);
    }
}

}  // namespace

void CVelisseFilterMob::BuildSliders(CFilterParamGroup* group, const SliderRow* rows,
                                     size_t count) {
    // Makes a slider for each row whose value exists and registers it in `controls` and `keySet`.
    // A missing value or a slider that could not be added skips just that row, and the next one
    // takes its place in the column.
    for (size_t i = 0; i < count; ++i) {
        const SliderRow& row = rows[i];
        CValue* value = FindValue(row.key);
        if (value == nullptr)
            continue;
        // A range that reaches below zero selects the signed variant of the style: a row with
        // style 1 and a minimum of -100 gives 3, while style 0 with a minimum of 0 stays 0.
        const int32_t style = value->min < 0 ? row.style + 2 : row.style;
        CFilterSlider* slider = static_cast<CFilterSlider*>(
            group->AddChildOrDelete(MakeSlider(group, row, value, style)));
        if (slider == nullptr)
            continue;
        // A gradient slider depends on more than the value it edits, so it is given the hue,
        // saturation and luminance values as well; plain sliders fail the cast and skip this. One
        // of the three is the slider's own value when the row is the hue, saturation or luminance
        // row.
        if (auto* gradient = dynamic_cast<CFilterGradientSlider*>(slider)) {
            gradient->SetHueValue(FindValue(FourCC("vlSh")));
            gradient->SetSaturationValue(FindValue(FourCC("vlSs")));
            gradient->SetLuminanceValue(FindValue(FourCC("vlSt")));
            if (row.kind == SliderKind::kHue || row.kind == SliderKind::kColorOpacity)
                gradient->SetLatitudeValue(FindValue(FourCC("vlSr")));
        }
        slider->SetContextMenuProvider(MenuProvider(row.menu));
        slider->SetSecondaryFlag(row.immediate);
        // GetSlider searches this list, so a slider that is not entered here cannot be found by
        // its key.
        controls.push_back(slider);
        keySet.insert(row.key);
    }
}

// Builds the row with the two matte buttons and the two colour pickers. Their states live in the
// window's members blackMatte, whiteMatte, pickMode and expandMode; noMatte has no button and
// stands for neither matte being shown.
void CVelisseFilterMob::BuildShowMaskRow(CFilterParamGroup* group) {
    CFilterParamGroup* row = AddPlainGroup(group, kRow);
    if (row == nullptr)
        return;
    Place(row, kStart, kStretchInMargins);
    row->AddBlankControl(0);
    showMaskLabel = row->AddLabel(u"Show Mask");
    if (showMaskLabel != nullptr) {
        showMaskLabel->SetWidth(70);
        Place(showMaskLabel, kStart, kCentre);
    }
    blackMatteButton = AddMatteButton(row, &blackMatte, u"Show Black Matte", kBlackMatteButton);
    whiteMatteButton = AddMatteButton(row, &whiteMatte, u"Show White Matte", kWhiteMatteButton);
    // Called once both matte buttons have been made, since it sets the images of the pair.
    SetMatteImages();
    pickButton = AddPickerButton(row, nullptr, &pickMode);
    expandButton = AddPickerButton(row, nullptr, &expandMode);
    // The table copies the button pointers, so it has to come after both pickers are made; filled
    // earlier it would hold the old pointers. A picker that could not be made is skipped in the
    // loop.
    const struct {
        CImageCheckbox* button;
        const char16_t* tooltip;
        int64_t image;
        int32_t command;
    } pickers[] = {{pickButton, u"Pick Mask Color", 10008, kPickButton},
                   {expandButton, u"Expand Mask Color", 10009, kExpandButton}};
    for (const auto& picker : pickers) {
        if (picker.button == nullptr)
            continue;
        picker.button->SetTooltipText(picker.tooltip);
        picker.button->SetImage(picker.image);
        picker.button->SetCommandId(picker.command);
        picker.button->SetFaceStyle(kSwitchFaceStyle);
        SizeControl(picker.button, kImageButton, kImageButton);
        picker.button->SetInnerMargin(0);
        Place(picker.button, kStart, kCentre);
    }
    row->AddBlankControl(0);
}

// Builds the mask view with the colour panel beside it. The colour panel is a collapsible group
// inside another one, which lets DeclareDialog close the readouts and keep the mask view open, or
// close everything at once.
void CVelisseFilterMob::BuildMaskPanel(CFilterParamGroup* group) {
    maskPanel = AddPlainGroup(group, kRow);
    if (maskPanel == nullptr)
        return;
    maskPanel->SetCollapsible(true);
    // The mask view's place: 150 x 150, centred, 50 above the panel's bottom.
    maskView = static_cast<CImageMaskView*>(
        maskPanel->AddChildOrDelete(new CImageMaskView(maskPanel, nullptr)));
    if (maskView != nullptr) {
        maskView->SetMarginBottom(50);
        Place(maskView, kCentre, kCentre);
    }
    colorPanel = AddPlainGroup(maskPanel, kColumn);
    if (colorPanel == nullptr)
        return;
    colorPanel->SetCollapsible(true);
    colorPanel->SetWidth(120);
    colorPanel->SetMarginLeft(15);
    colorPanel->AddBlankControl(3);
    CFilterParamGroup* sampleRow = AddPlainGroup(colorPanel, kRow);
    if (sampleRow != nullptr) {
        sampleBox = static_cast<CSkinColorSampleBox*>(
            sampleRow->AddChildOrDelete(new CSkinColorSampleBox(sampleRow, nullptr)));
        if (sampleBox != nullptr)
            sampleBox->SetMarginLeft(15);
    }
    colorPanel->AddBlankControl(3);
    // The index in this table is the index in readout: 0 to 2 are hue, saturation and luminance, 3
    // to 5 red, green and blue. Reordering the rows would put numbers beside the wrong captions
    // unless the code that fills the readouts follows.
    const struct {
        const char16_t* caption;
        int32_t width;
    } rows[] = {{u"H:", 85}, {u"S:", 50}, {u"L:", 50}, {u"R:", 25}, {u"G:", 25}, {u"B:", 25}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        // A gap before index 3 separates the first three readouts from the red, green and blue
        // ones. It is added before the line is made, so it is there even if that line fails.
        if (i == 3)
            colorPanel->AddBlankControl(3);
        CFilterParamGroup* line = AddPlainGroup(colorPanel, kRow);
        if (line == nullptr)
            continue;
        line->SetHeight(12);
        if (CFilterLabel* label = line->AddLabel(rows[i].caption))
            label->SetWidth(20);
        readout[i] = line->AddLabel(u"");
        if (readout[i] != nullptr) {
            SizeControl(readout[i], rows[i].width, 12);
            readout[i]->SetFontKind(7);
        }
    }
}

void CVelisseFilterMob::BuildCentralArea() {
    central = AddFilterParamGroup(windowGroup, u" ");
    central->SetStyle(kSection);
    central->SetInnerMargin(0);
    central->SetDirection(kOverlay);
    // These margins keep the area clear of its neighbours in the overlay. The right one is
    // kStripWidth, the same constant that sets the width of the image strip, so changing it moves
    // both together.
    central->SetMarginLeft(kCentralLeftMargin);
    central->SetMarginRight(kStripWidth);
    Place(central, kStretchInMargins, kStretchInMargins);
    if (CFilterParamGroupCaption* strip = central->GetCaptionStrip()) {
        strip->SetStyle(kOverlay);
        // Makes one of the areas in the caption strip, each with its own width and horizontal
        // alignment and the strip's height. Like AddCaptionRow it sets the box up first and then
        // adds it to the strip; the result can be null, so each use tests it.
        auto addContainer = [&](int32_t width, int32_t layout, int32_t hAlign) {
            auto* box = new CFilterParamGroup(central, nullptr);
            box->SetStyle(kPlain);
            box->SetFramed(false);
            box->SetDirection(layout);
            box->SetWidth(width);
            box->SetInnerMargin(0);
            Place(box, hAlign, kStretchInMargins);
            return static_cast<CFilterParamGroup*>(central->AddToCaptionStrip(box));
        };
        if (CFilterParamGroup* left = addContainer(250, kRow, kStart)) {
            left->SetInnerMargin(2);
            undoRedo = static_cast<CUndoRedoDropDown*>(
                left->AddChildOrDelete(new CUndoRedoDropDown(left, nullptr, this)));
            if (undoRedo != nullptr) {
                SizeControl(undoRedo, 100, 34);
                undoRedo->SetInnerMargin(5);
                Place(undoRedo, kStart, kCentre);
            }
        }
        if (CFilterParamGroup* middle = addContainer(165, kRowFromRight, kCentre)) {
            copyright =
                middle->AddStaticBox(u"Velisse 5\nCopyright \u00A9 Qorvane. All rights reserved.");
            if (copyright != nullptr) {
                SizeControl(copyright, 160, 38);
                copyright->SetImageId(10001);
                Place(copyright, kCentre, kCentre);
            }
        }
        buttonRow = addContainer(200, kRowFromRight, kEnd);
        if (buttonRow != nullptr) {
            buttonRow->SetInnerMargin(2);
            // Both this row and the About area are aligned to the right end of the strip. The
            // margin of 48 equals the width of the About area, so the 200 units for OK and Cancel
            // end where that area begins.
            buttonRow->SetMarginRight(48);
            // The container is named before the two buttons are added, so the base class already
            // has this row when they are created.
            SetButtonContainer(buttonRow);
            AddOKButton();
            AddCancelButton();
        }
        if (CFilterParamGroup* right = addContainer(48, kRowFromRight, kEnd)) {
            about = right->AddPushButton(nullptr);
            if (about != nullptr) {
                SizeControl(about, kImageButton, kImageButton);
                about->SetFaceStyle(kSwitchFaceStyle);
                about->SetImage(10003);
                about->SetTooltipText(u"About");
                about->SetCommandId(kAbout);
                Place(about, kCentre, kCentre);
            }
        }
    }

    CFilterParamGroup* preview = AddPlainGroup(central, kOverlay);
    if (preview == nullptr)
        return;
    SizeControl(preview, 500, 500);
    Place(preview, kStretchInMargins, kStretchInMargins);
    CFilterParamGroup* bar = AddPlainGroup(preview, kRowFromRight);
    // The zoom control is made only when the bar that is its parent exists. The results come back
    // through base class pointers and are cast to the classes created here; each can be null, and
    // Place ignores a null layout box or zoom control.
    const ViewerGroup built =
        BuildViewerGroup(preview, new CImageVLView(preview, nullptr, this), bar,
                         bar != nullptr ? new dusmere::CImageViewerZoom(bar, nullptr) : nullptr);
    viewer = static_cast<dusmere::CImageViewer*>(built.viewer);
    zoom = static_cast<dusmere::CImageViewerZoom*>(built.zoom);
    layoutBoxes = built.layouts;
    if (bar != nullptr) {
        bar->SetHeight(46);
        Place(bar, kStretchInMargins, kEnd);
        for (CImageCheckbox* box : layoutBoxes)
            Place(box, kStart, kCentre);
        Place(zoom, kStart, kCentre);
    }
    if (viewer == nullptr)
        return;
    SizeControl(viewer, 500, 400);
    // The bar takes the lowest 46 units of the same overlay, so a bottom margin of 50 leaves a gap
    // of 4 between the viewer and the bar.
    viewer->SetMarginBottom(50);
    Place(viewer, kStretchInMargins, kStretchInMargins);
    if (zoom != nullptr) {
        // The link is made in both directions, so a zoom change on either side can reach the
        // other. Without a zoom control the viewer works alone.
        zoom->SetViewer(viewer);
        viewer->SetZoomControl(zoom);
    }
    viewer->SetContextMenuProvider(
        C1259ContextMenuProvider::Instance(C1259ContextMenuProvider::kName));
    viewer->SetTileDrawer(GetApplication() ? GetPhotoApplication()->GetImageDataProvider()
                                           : nullptr);
    // Applies the layout the window already holds, because the viewer is created after that member
    // has its value.
    viewer->SetSplitMode(previewLayout);
    viewer->SetFunction(function);
    GetPortraitViewer()->SetMaskView(maskView);
}

void CVelisseFilterMob::BuildImageStrip() {
    stripGroup = AddPlainGroup(windowGroup, kOverlay);
    if (stripGroup == nullptr)
        return;
    // The same width that the central area leaves free as its right margin, so the two stand side
    // by side in the overlay.
    stripGroup->SetWidth(kStripWidth);
    Place(stripGroup, kEnd, kStretchInMargins);
    // Makes the Previous or Next button, which differ in tooltip, image, command and vertical end.
    // Returns null when the button could not be added.
    auto addNavigation = [&](const char16_t* tooltip, int64_t image, int32_t command,
                             int32_t vAlign) {
        CPushButton* button = stripGroup->AddPushButton(nullptr);
        if (button == nullptr)
            return button;
        button->SetTooltipText(tooltip);
        button->SetImage(image);
        button->SetCommandId(command);
        button->SetFaceStyle(kSwitchFaceStyle);
        SizeControl(button, kImageButton, kImageButton);
        Place(button, kCentre, vAlign);
        return button;
    };
    previous = addNavigation(u"Previous", 11024, kPrevious, kStart);
    CFilterParamGroup* holder = AddPlainGroup(stripGroup, kOverlay);
    if (holder != nullptr) {
        // The strip's buttons are 38 high and sit at the top and bottom ends; margins of 48 keep
        // the image buttons 10 units away from each.
        holder->SetMarginTop(48);
        holder->SetMarginBottom(48);
        Place(holder, kStretchInMargins, kStretchInMargins);
        imageStrip = static_cast<CImgBtnContainer*>(
            holder->AddChildOrDelete(new CImgBtnContainer(holder, nullptr)));
        Place(imageStrip, kStretch, kStretch);
    }
    next = addNavigation(u"Next", 11025, kNext, kEnd);
    // Only the standalone application has a list of images to step through. In any other host the
    // cast gives null and the strip stays without a loader or images.
    auto* standalone = dynamic_cast<CStandalonePluginApplication*>(GetPhotoApplication());
    if (imageStrip != nullptr && standalone != nullptr) {
        imageStrip->SetLoader(standalone);
        imageStrip->SetImageCount(standalone->GetEntryCount());
        imageStrip->SetSelectedIndex(standalone->GetCurrentIndex());
        // Last, so that the layout is computed from the image count and the selected index set
        // just before.
        imageStrip->UpdateLayout();
    }
}

void CVelisseFilterMob::AddOKButton() {
    // The base class creates okButton; everything after it only changes the look. The face style
    // is set after StyleDialogButton, so the value given here is the one that stays.
    CGenericDialog::AddOKButton();
    StyleDialogButton(static_cast<CPushButton*>(okButton));
    if (okButton != nullptr) {
        static_cast<CPushButton*>(okButton)->SetFaceStyle(kCaptionFaceStyle);
        okButton->SetFontKind(6);
        Place(okButton, kStart, kCentre);
    }
}

void CVelisseFilterMob::AddCancelButton() {
    // Works as AddOKButton does, on cancelButton; keep the two alike, since they stand side by
    // side in one row.
    CGenericDialog::AddCancelButton();
    StyleDialogButton(static_cast<CPushButton*>(cancelButton));
    if (cancelButton != nullptr) {
        static_cast<CPushButton*>(cancelButton)->SetFaceStyle(kCaptionFaceStyle);
        cancelButton->SetFontKind(6);
        Place(cancelButton, kStart, kCentre);
    }
}

// Sets the layout to the client area and then fits the settings column. The two size arguments are
// ignored, which is why Relayout can call it with zeros.
void CVelisseFilterMob::OnResize(int32_t, int32_t) {
    // The client rectangle in logical units: a section that opens or closes asks for a new
    // layout with the dialog's control rectangle, which is not the client area.
    UiRect client;
    GetClientRect(client);
    if (windowGroup == nullptr)
        return;
    windowGroup->SetRect(client);
    // Once the window has its size the column is fitted to it; a section the user just
    // opened stays open and others close. A collapse lays the window out again through here,
    // where it is left alone.
    if (!opened || fitting)
        return;
    // Closing a section below lays the window out again and enters this method a second time. The
    // flag makes that inner call stop after SetRect, so the fit does not start again inside
    // itself.
    fitting = true;
    // A section counts as just opened when it is expanded now and was not at the end of the last
    // fit. If the user opens Masking while Smoothing is open, only Masking meets this, and it is
    // the one protected. After a plain change of window size no section does, and null is passed
    // on.
    CFilterParamGroup* justOpened = nullptr;
    for (int32_t i = 0; i < kGroupCount; ++i) {
        if (groups[i] != nullptr && groups[i]->IsExpanded() && !wasExpanded[i] && !justOpened)
            justOpened = groups[i];
    }
    OnGroupToggled(justOpened);
    // Recorded after the fit, so a section that was closed by it is remembered as closed. Recorded
    // earlier, it would still count as open, and reopening it would not be recognised as the
    // user's choice.
    for (int32_t i = 0; i < kGroupCount; ++i)
        wasExpanded[i] = groups[i] != nullptr && groups[i]->IsExpanded();
    fitting = false;
}

// One pass per section is therefore enough even if all of them had to close; passes beyond what is
// needed find nothing more to do.
void CVelisseFilterMob::FitSettingsColumn() {
    // Each check closes at most one section.
    for (int32_t i = 0; i < kGroupCount; ++i)
        AutoCollapseGroups();
}

void CVelisseFilterMob::Relayout() {
    // The pending mark is held only around the resize, so the group lays itself out again although
    // its rectangle may be unchanged. The redraw follows in either case, also before the window
    // group exists.
    if (windowGroup != nullptr) {
        windowGroup->SetLayoutPending(true);
        OnResize(0, 0);
        windowGroup->SetLayoutPending(false);
    }
    Redraw(true, false);
}

// Searches the registered controls in the order they were added and returns the first slider bound
// to the key. Drop-downs, buttons and check boxes are in the same list and are passed over by the
// cast. Null means that the key has no slider, for instance because its value was not declared, so
// callers have to test the result.
CFilterSlider* CVelisseFilterMob::GetSlider(uint32_t key) {
    for (CGenericControl* control : controls) {
        auto* slider = dynamic_cast<CFilterSlider*>(control);
        if (slider != nullptr && slider->GetValueSource() != nullptr &&
            slider->GetValueSource()->key == key)
            return slider;
    }
    return nullptr;
}

CGenericContainer* CVelisseFilterMob::GetSettingsPanel() {
    return settings;
}

// The right column is the central area with the viewer, not the image strip at the window's edge.
CGenericContainer* CVelisseFilterMob::GetRightColumn() {
    return central;
}

CGenericControl* CVelisseFilterMob::GetPreviewViewer() {
    return viewer;
}

// Shows the function object's working image. It does nothing until there is a viewer and a
// prepared image, so it may be called early. CVLFunction owns the image and replaces it in
// Prepare, so after a new Prepare this has to be called again.
void CVelisseFilterMob::LoadPreviewImage(bool reset) {
    if (viewer == nullptr || function == nullptr || function->GetImage() == nullptr)
        return;
    viewer->SetSourceImage(function->GetImage());
    // Must follow SetSourceImage, because the thumbnail is taken from the viewer's pyramid of that
    // image.
    UpdateThumbnail();
    if (reset)
        FitPreview();
}

// Gives the mask view a small copy of the picture, scaled down from the viewer's before pyramid.
// Without a mask view or a pyramid with at least one level it leaves the mask view as it is.
void CVelisseFilterMob::UpdateThumbnail() {
    ui::image::CImagePyramid* pyramid = viewer != nullptr ? viewer->GetBeforePyramid() : nullptr;
    if (maskView == nullptr || pyramid == nullptr || pyramid->GetLevelCount() == 0)
        return;
    // The longer side of the view without its border on both ends: a view of 150 x 150 with a
    // border of 2 gives 150 - 4 = 146.
    const int32_t side =
        std::max(maskView->GetWidth(), maskView->GetHeight()) - 2 * maskView->GetBorder();
    // The smallest level that still covers the side, so the scale-down reads few pixels.
    ui::image::CImage* from = pyramid->GetLevel(0);
    // Walks from the full size towards smaller levels and stops at the first whose longer side is
    // below the target. With longer sides of 1200, 600, 300, 150 and 75 and a target of 146, the
    // level of 150 is taken. Level 0 is used even when it is smaller than the target itself.
    for (int32_t i = 1; i < pyramid->GetLevelCount(); ++i) {
        ui::image::CImage* level = pyramid->GetLevel(i);
        if (level == nullptr || std::max(level->width, level->height) < side)
            break;
        from = level;
    }
    if (from == nullptr)
        return;
    const std::unique_ptr<ui::image::CImage> thumbnail = CImageMaskView::MakeThumbnail(*from, side);
    maskView->SetImages(thumbnail.get());
}

CImageVLView* CVelisseFilterMob::GetPortraitViewer() {
    // Gives the viewer as the portrait class, for calls that the common viewer does not have, such
    // as SetMaskView. Null before the central area is built.
    return dynamic_cast<CImageVLView*>(viewer);
}

void CVelisseFilterMob::HideAuxiliaryControls() {
    // The window creates no auxiliary control.
}

}  // namespace velisse
