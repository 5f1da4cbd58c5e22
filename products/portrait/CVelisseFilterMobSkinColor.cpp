// The portrait window's skin-colour picking: a click on the preview picks or expands the skin
// range into the session values (or into the viewer's snapshot), and the colour panel reads
// out the colour under the picker.

#include <array>

#include "app/shell/CPhotoApplication.h"
#include "foundation/CValueList.h"
#include "foundation/FourCC.h"
#include "products/portrait/CSkinColorSampleBox.h"
#include "products/portrait/CVelisseFilterMob.h"
#include "ui/controls/CFilterLabel.h"
#include "ui/controls/CFilterParamGroup.h"

namespace velisse {

namespace {

using qv::FourCC;

constexpr int64_t kDefaultLevel = -1;
constexpr uint32_t kDefaultLatitudePreference = FourCC("prMl");

// Entry i belongs to kSkinRangeKeys[i]; the loops below pair the two by index, so a change of
// order in one list must be made in the other.
int32_t SkinRangeValues::*const kRangeFields[] = {
    &SkinRangeValues::hue, &SkinRangeValues::saturation, &SkinRangeValues::luminance,
    &SkinRangeValues::latitude};

// The value at level -1 and, when the record has another current level, there too.
void WriteBoth(CValueData& record, int32_t value) {
    record.values[kDefaultLevel] = value;
    if (record.currentLevel != kDefaultLevel)
        record.values[record.currentLevel] = value;
}

}  // namespace

CGenericControl* CVelisseFilterMob::GetSampleBox() {
    return sampleBox;
}

// Turns a clicked colour into a new skin range and stores it in the target list, or in the session
// values when target is null. Mode 2 expands the existing range and any other mode picks afresh. A
// colour that is not skin changes nothing.
void CVelisseFilterMob::ApplyPickedColor(ColorWord colour, int32_t mode, CValueDataList* target) {
    if (!::IsSkinColor(colour))
        return;
    std::array<CValue*, 4> definitions{};
    std::array<CValueData*, 4> records{};
    for (size_t i = 0; i < std::size(kSkinRangeKeys); ++i) {
        definitions[i] = FindValue(kSkinRangeKeys[i]);
        records[i] = target != nullptr ? target->Find(kSkinRangeKeys[i]) : definitions[i];
        // All four keys are checked before anything is written, so a missing record cannot leave
        // the range half updated.
        if (definitions[i] == nullptr || records[i] == nullptr)
            return;
    }
    SkinRangeValues current;
    for (size_t i = 0; i < std::size(kSkinRangeKeys); ++i)
        current.*kRangeFields[i] = records[i]->GetValue(kDefaultLevel);
    CControlApplication* application = GetApplication();
    CValueList* preferences = application != nullptr ? application->GetPreferences() : nullptr;
    const CValue* latitude =
        preferences != nullptr ? preferences->Find(kDefaultLatitudePreference) : nullptr;
    // The definitions come from the window's own values even when the records belong to a
    // snapshot. Without the latitude preference, 0 is passed.
    const std::optional<SkinRangeValues> picked =
        PickSkinRange(colour, mode == 2, current,
                      {*definitions[0], *definitions[1], *definitions[2], *definitions[3]},
                      latitude != nullptr ? latitude->GetValue(latitude->currentLevel) : 0);
    if (!picked)
        return;
    for (size_t i = 0; i < std::size(kSkinRangeKeys); ++i)
        WriteBoth(*records[i], (*picked).*kRangeFields[i]);
}

void CVelisseFilterMob::UpdateColorReadout(std::optional<ColorWord> colour) {
    if (sampleBox == nullptr || readout[0] == nullptr)
        return;
    // Handled before the picker check, so the readout is emptied even when no picker is active.
    if (!colour) {
        sampleBox->SetColor(0, 0, 0);
        sampleBox->SetEmpty(true);
        for (CFilterLabel* label : readout) {
            if (label != nullptr)
                label->SetText(u"");
        }
        sampleBox->Redraw(true, false);
        return;
    }
    // With no picker active the colour is not shown; the panels are only put back to their resting
    // state, which depends on the auto-expand preference.
    if (!IsPickerActive()) {
        if (!IsAutoExpandPreview()) {
            SetPanelExpanded(maskPanel, true);
            SetPanelExpanded(colorPanel, false);
        } else {
            SetPanelExpanded(maskPanel, false);
        }
        return;
    }
    const CValue* hue = FindValue(kSkinRangeKeys[0]);
    const CValue* saturation = FindValue(kSkinRangeKeys[1]);
    const CValue* luminance = FindValue(kSkinRangeKeys[2]);
    const CValue* latitude = FindValue(kSkinRangeKeys[3]);
    if (hue == nullptr || saturation == nullptr || luminance == nullptr || latitude == nullptr)
        return;
    const SkinColorReadout shown =
        MakeSkinColorReadout(*colour, {*hue, *saturation, *luminance, *latitude});
    // A colour outside skin marks the box as empty, yet the texts and the box colour are still set
    // below.
    sampleBox->SetEmpty(shown.notSkin);
    const std::u16string* texts[] = {&shown.hue, &shown.saturation, &shown.luminance,
                                     &shown.red, &shown.green,      &shown.blue};
    // The labels follow the order of texts, which has six entries, so readout must not hold more
    // than six.
    for (size_t i = 0; i < readout.size(); ++i) {
        if (readout[i] != nullptr)
            readout[i]->SetText(texts[i]->c_str());
    }
    sampleBox->SetColor(shown.bytes.hue, shown.bytes.saturation, shown.bytes.luminance);
    sampleBox->Redraw(true, false);
}

}  // namespace velisse
