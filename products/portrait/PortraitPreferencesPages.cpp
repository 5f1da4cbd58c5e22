/*
 * Fills the preferences dialog with its four pages, each built by one method that adds a page,
 * then groups, then rows bound to preference keys. BuildPages fixes the page order and refreshes
 * the values once at the end. Pages and groups can come back null, so each group is filled inside
 * its own test and a page is tested before blank space is added to it. The brightness slider and
 * the background label are kept in members as they are created.
 */
#include "products/portrait/PortraitPreferencesPages.h"

#include "app/presets/LayoutVariant.h"
#include "foundation/FourCC.h"
#include "ui/controls/CFilterParamGroup.h"
#include "ui/controls/CTabBar.h"

namespace {

constexpr int64_t kLatitudeKey = qv::FourCC("prMl");
constexpr int64_t kAutoSwitchKey = qv::FourCC("prSe");
constexpr int64_t kAutoExpandKey = qv::FourCC("prMe");
constexpr int64_t kMatchMaskKey = qv::FourCC("prMm");
constexpr int64_t kThreadsKey = qv::FourCC("prTc");

constexpr int32_t kPercentStyle = 1;
constexpr int32_t kRowLabelWidth = 350;
constexpr int32_t kRowLabelHeight = 32;
constexpr int32_t kGroupEnd = 5;

// The width for layout variant 0, or the wider one for variants 1 and 2.
int32_t ByVariant(int32_t narrow, int32_t wide) {
    // Any variant other than 0 takes the wide figure.
    return GetLayoutVariant() == 0 ? narrow : wide;
}

// Passed to AddCheckRow as the maker of the row's check box, so that the row gets the reversed
// kind.
CPrefCheckButton* MakeReversed(CGenericContainer* row, CValue* value) {
    return new CPrefRevCheckButton(row, value);
}

}  // namespace

bool CPrefRevCheckButton::IsChecked() {
    // With a checked value of 1, a stored 0 shows as ticked and a stored 1 as clear.
    return GetValue() != GetCheckedValue();
}

void CPortraitPreferencesDialog::BuildPages(CGenericContainer* container) {
    // When BeginPages fails, no page is added; the later use of tabs without a test depends on
    // this.
    if (!BeginPages(container))
        return;
    BuildMaskingPage();
    BuildInterfacePage();
    BuildPerformancePage();
    tabs->SetPageHeight(kPageHeight);
    BuildFileSettingsPage();
    // Comes last so that the controls of all four pages exist when the values are announced.
    OnValuesChanged(0, true, true);
}

void CPortraitPreferencesDialog::BuildMaskingPage() {
    CFilterParamGroup* page = AddPage(u"Masking");
    if (CFilterParamGroup* defaults = AddGroup(page, u"Mask Defaults")) {
        AddSlider(defaults, kLatitudeKey, ByVariant(100, 160));
        AddCheckRow(defaults, kAutoSwitchKey, u"Auto-switch to \"Expand Mask Color\"",
                    kRowLabelWidth, kRowLabelHeight);
        // The reversed box means the stored value runs against the caption: ticking "Always Show
        // Mask Preview" stores 0, clearing it stores 1.
        AddCheckRow(defaults, kAutoExpandKey, u"Always Show Mask Preview", kRowLabelWidth,
                    kRowLabelHeight, 0, MakeReversed);
        defaults->AddBlankControl(kGroupEnd);
    }
}

void CPortraitPreferencesDialog::BuildInterfacePage() {
    CFilterParamGroup* page = AddPage(u"Interface");
    if (CFilterParamGroup* theme = AddGroup(page, u"Color Theme")) {
        AddDropDown(theme, kThemeKey, u"Select Theme", ByVariant(100, 120));
        brightnessSlider = AddSlider(theme, kBrightnessKey, 100, kPercentStyle);
        theme->AddBlankControl(kGroupEnd);
    }
    if (page != nullptr) {
        page->AddBlankControl(3);
        page->AddBlankControl(3);
    }
    if (CFilterParamGroup* background = AddGroup(page, u"Image Background Color")) {
        AddSlider(background, kBackgroundKey, ByVariant(100, 115), kPercentStyle);
        // The label starts empty and can be null, so its margin is set only after a test.
        backgroundLabel = AddText(background, u"", 100, 15);
        if (backgroundLabel != nullptr)
            backgroundLabel->SetMarginLeft(120);
        AddCheckRow(background, kMatchMaskKey, u"Match Background with Mask Color", kRowLabelWidth,
                    kRowLabelHeight);
        background->AddBlankControl(kGroupEnd);
    }
}

void CPortraitPreferencesDialog::BuildPerformancePage() {
    CFilterParamGroup* page = AddPage(u"Performance");
    if (CFilterParamGroup* threads = AddGroup(page, u"Multiprocessor Support")) {
        AddDropDown(threads, kThreadsKey, u"Number of Threads", 120);
        threads->AddBlankControl(kGroupEnd);
    }
    if (page != nullptr) {
        page->AddBlankControl(10);
        AddText(page,
                u"Changes to \"Performance\" parameters will take effect next time you start the "
                u"filter.",
                400, 60);
        page->AddBlankControl(10);
    }
}

void CPortraitPreferencesDialog::BuildFileSettingsPage() {
    CFilterParamGroup* page = AddPage(u"File Settings");
    if (CFilterParamGroup* batch = AddGroup(page, u"Batch Settings")) {
        batch->AddBlankControl(10);
        // An unframed group inside the batch group holds the check row, so the nested group draws
        // no second frame.
        if (CFilterParamGroup* inner = AddFilterParamGroup(batch, u"")) {
            inner->SetFramed(false);
            inner->SetHAlign(0);
            AddCheckRow(inner, kLastParamsKey, u"Use Parameters From Last Session As Default",
                        kRowLabelWidth, kRowLabelHeight, 3);
        }
    }
    if (page != nullptr)
        page->AddBlankControl(3);
    // The JPEG and Tiff groups are each attempted even if an earlier group could not be made.
    if (CFilterParamGroup* jpeg = AddGroup(page, u"JPEG Settings"))
        AddQualitySlider(jpeg, kJpegKey);
    if (page != nullptr)
        page->AddBlankControl(3);
    if (CFilterParamGroup* tiff = AddGroup(page, u"Tiff Settings"))
        AddDropDown(tiff, kTiffKey, u"Compression", 80);
}
