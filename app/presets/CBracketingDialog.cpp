/*
 * Lets the user choose a parameter, a preview count, a step and whether to replace the open
 * previews, and stores the choices as preferences. BuildContent loads the preferences into four
 * members and binds the controls to those members by address. OnValuesChanged derives the step
 * list from the selected parameter's kind; OnWindowCreated calls it once after the layout, because
 * BuildContent leaves that list empty. CanOK writes the members back. Until then the preferences
 * are untouched.
 */
#include "app/presets/CBracketingDialog.h"

#include <string>

#include "app/presets/CPreferences.h"
#include "foundation/RdfText.h"
#include "platform/ui/VirtualKeys.h"
#include "ui/controls/CFilterCheckbox.h"
#include "ui/controls/CFilterDropDown.h"
#include "ui/controls/CStaticBox.h"
#include "ui/declarative/CTextLabel.h"

namespace {

// Parameters offered for bracketing: filter parameters saved in presets and marked for
// bracketing.
constexpr int32_t kFilterParameterScope = 2;
constexpr uint32_t kPresetCategory = 0x1;
constexpr uint32_t kBracketingCategory = 0x80;
// For a parameter of this kind the count and the step are disabled.
constexpr int32_t kItemListKind = 4;

constexpr int32_t kInfoImage = 202;
constexpr int32_t kInfoImageSize = 42;
constexpr int32_t kInfoTextWidth = 280;
constexpr int32_t kInfoTextHeight = 80;
constexpr int32_t kMargin = 20;
// The rows of drop-downs and the check box below the information.
constexpr int32_t kFirstRowTop = 120;
constexpr int32_t kRowPitch = 35;
constexpr int32_t kLabelWidth = 130;
constexpr int32_t kShortDropDownWidth = 250;
constexpr int32_t kCheckboxWidth = 300;

constexpr const char16_t* kInfoText =
    u"Bracketing will create a series of \"Preview\" tabs with specified \"Bracketing Step\" "
    u"for the selected \"Parameter\". When you select \"Replace open previews\", all currently "
    u"open previews will be replaced with new ones.";

// The drop-downs of this dialog hold ints whose choices are their items (keys, counts,
// steps), not a range: the keys and the wheel move from item to item, skipping separators
// and disabled items, so they never leave a value that is not offered.
class CItemDropDown : public CFilterDropDown {
public:
    // The variable is bound by address and must outlive the control; this dialog passes its own
    // members.
    CItemDropDown(CGenericContainer* parent, const char16_t* caption, int32_t* variable,
                  const char16_t* tooltip)
        : CFilterDropDown(parent, caption, variable) {
        SetTooltipText(tooltip);
        SetLabelWidth(kLabelWidth);
    }

    // Home and End start at the outermost item and search inwards, so a separator or disabled item
    // at either end is passed over. The four keys count as handled even when the selection can't
    // move.
    bool OnKeyDown(int32_t key) override {
        namespace keys = qv::platform;
        const int32_t current = Box()->GetCurrentIndex();
        if (key == keys::kKeyHome)
            MoveToItem(0, 1);
        else if (key == keys::kKeyEnd)
            MoveToItem(GetItemCount() - 1, -1);
        else if (key == keys::kKeyUp)
            MoveToItem(current - 1, -1);
        else if (key == keys::kKeyDown)
            MoveToItem(current + 1, 1);
        else
            return false;
        return true;
    }

    // A negative notch count moves down the list and a positive one up, by one choosable item
    // however many notches arrive. Zero only sends the notification.
    void OnMouseWheel(UiPoint, int32_t notches) override {
        const int32_t current = Box()->GetCurrentIndex();
        if (notches == 0)
            NotifyValueChanged();
        else
            MoveToItem(notches < 0 ? current + 1 : current - 1, notches < 0 ? 1 : -1);
    }

private:
    // Selects the first choosable item from index on in the direction (nothing past the
    // ends), then notifies.
    void MoveToItem(int32_t index, int32_t direction) {
        CValueDropDownBox* box = Box();
        // With the items A, separator, B and A selected, Down starts at index 1, skips the
        // separator and selects index 2. Up from index 0 starts at -1, so the loop doesn't run and
        // the value stays.
        for (; index >= 0 && index < box->ItemCount(); index += direction) {
            const int32_t value = box->GetItemValue(index);
            if (value != CValueDropDownBox::kSeparatorValue && !box->IsItemDisabled(value)) {
                SetValue(value);
                break;
            }
        }
        // Sent whether or not an item was found, so a listener can be called with an unchanged
        // value.
        NotifyValueChanged();
    }
};

// A preference at its current level; fallback when the preferences lack it.
int32_t Preference(const CPreferences* preferences, int64_t key, int32_t fallback) {
    // The key is looked up first so that a missing preference gives the caller's fallback.
    if (preferences == nullptr || preferences->Find(key) == nullptr)
        return fallback;
    return preferences->GetValue(key);
}

// All three conditions must hold: the scope, and membership of both categories.
bool IsBracketable(const CValue& value) {
    return value.scope == kFilterParameterScope &&
           IsInCategory(value.categoryFlags, kPresetCategory) &&
           IsInCategory(value.categoryFlags, kBracketingCategory);
}

}  // namespace

CBracketingDialog::CBracketingDialog(CControlApplication* application, CPreferences* preferences,
                                     CValueList* sessionValues)
    : CGenericDialog(application), preferences(preferences), sessionValues(sessionValues) {}

void CBracketingDialog::OnWindowCreated() {
    CGenericDialog::OnWindowCreated();
    SetSizeAndPlace(kWidth, kHeight, true);
    if (infoImage != nullptr)
        infoImage->SetRect({kMargin, kMargin, kMargin + kInfoImageSize, kMargin + kInfoImageSize});
    // The text starts 15 units right of the image, at 20 + 42 + 15 = 77, and ends at 357.
    const int32_t textLeft = kMargin + kInfoImageSize + 15;
    if (infoLabel != nullptr)
        infoLabel->SetRect(
            {textLeft, kMargin, textLeft + kInfoTextWidth, kMargin + kInfoTextHeight});
    // The parameter drop-down spans the dialog inside its margins; its names can be long.
    const UiRect rows[] = {{kMargin, 0, kWidth - kMargin, 0},
                           {kMargin, 0, kMargin + kShortDropDownWidth, 0},
                           {kMargin, 0, kMargin + kShortDropDownWidth, 0},
                           {kMargin, 0, kMargin + kCheckboxWidth, 0}};
    // The order must match rows, because one index selects both the control and its left and right
    // edges. The zero tops and bottoms in rows are replaced in the loop.
    CGenericControl* controls[] = {parameterDropDown, countDropDown, stepDropDown, replaceBox};
    for (int32_t i = 0; i < 4; ++i) {
        if (controls[i] == nullptr)
            continue;
        // Each control centred in a row as high as a drop-down.
        const int32_t top = kFirstRowTop + i * kRowPitch +
                            (CFilterDropDown::kLayoutHeight - controls[i]->GetHeight()) / 2;
        // Rows start at 120, 155, 190 and 225. A control 10 units lower than a drop-down is moved
        // down by 5 to centre it.
        controls[i]->SetRect({rows[i].left, top, rows[i].right, top + controls[i]->GetHeight()});
    }
    LayoutButtonBar(nullptr, false);
    // This is the first fill of the step list, and it also sets the enabled state for the initial
    // parameter.
    OnValuesChanged(0, false, true);
}

void CBracketingDialog::CreateControls() {
    SetButtonBar(this);
    // The dialog serves as both containers here; BuildContent takes them separately so that the
    // information can have a parent of its own.
    BuildContent(this, this);
    AddOKButton();
    AddCancelButton();
}

// The members are loaded before the controls are made, since the controls are bound to them. The
// step isn't checked here because its valid values depend on the parameter's kind; OnValuesChanged
// does that.
void CBracketingDialog::BuildContent(CGenericContainer* infoRow, CGenericContainer* content) {
    parameter = Preference(preferences, kParameterKey, 0);
    previewCount = Preference(preferences, kCountKey, 3);
    step = Preference(preferences, kStepKey, 2);
    // Any stored value other than 1 counts as off.
    replace = Preference(preferences, kReplaceKey, 1) == 1 ? 1 : 0;
    // Only the three counts on offer are kept; a stored 4, for example, becomes 3.
    if (previewCount != 3 && previewCount != 5 && previewCount != 7)
        previewCount = 3;

    if (auto* image =
            static_cast<CStaticBox*>(infoRow->AddChildOrDelete(new CStaticBox(infoRow, u"")))) {
        image->SetImageId(kInfoImage);
        infoImage = image;
    }
    infoLabel = infoRow->AddChildOrDelete(new CTextLabel(infoRow, kInfoText));

    parameterDropDown = static_cast<CFilterDropDown*>(content->AddChildOrDelete(
        new CItemDropDown(content, u"Parameter: ", &parameter, u"Select the parameter")));
    // The loop notes whether the stored parameter is still on offer, and the first bracketable key
    // as its replacement. previous is the last entry accepted, so skipped entries don't affect the
    // separators.
    bool listed = false;
    int32_t firstKey = 0;
    const CValue* previous = nullptr;
    if (sessionValues != nullptr) {
        for (const CValue& value : sessionValues->entries) {
            if (!IsBracketable(value))
                continue;
            const auto key = static_cast<int32_t>(value.key);
            if (previous == nullptr)
                firstKey = key;
            else if (value.groupKey != previous->groupKey && parameterDropDown != nullptr)
                parameterDropDown->AddSeparator();
            if (parameterDropDown != nullptr)
                parameterDropDown->AddValueItem(value.label.c_str(), key, true);
            listed = listed || key == parameter;
            previous = &value;
        }
    }
    // With no bracketable entry firstKey is still 0, and the parameter becomes 0.
    if (!listed)
        parameter = firstKey;
    if (parameterDropDown != nullptr)
        parameterDropDown->SetNotifyEnabled(true);  // a new parameter changes the steps

    countDropDown = static_cast<CFilterDropDown*>(
        content->AddChildOrDelete(new CItemDropDown(content, u"Number of Previews: ", &previewCount,
                                                    u"Select the number of generated previews")));
    if (countDropDown != nullptr) {
        for (const int32_t count : {3, 5, 7}) {
            std::u16string text;
            AppendNumber(text, count);
            countDropDown->AddValueItem(text.c_str(), count, true);
        }
    }
    stepDropDown = static_cast<CFilterDropDown*>(content->AddChildOrDelete(
        new CItemDropDown(content, u"Bracketing Step: ", &step, u"Select the bracketing step")));
    replaceBox = static_cast<CFilterCheckbox*>(content->AddChildOrDelete(
        new CFilterCheckbox(content, u"Replace open previews", &replace)));
}

// The arguments are ignored and the state is read from the members, so it can be called at any
// time after BuildContent. If the parameter isn't found, the present steps and enabled states
// stay.
void CBracketingDialog::OnValuesChanged(int32_t, bool, bool) {
    if (stepDropDown == nullptr)
        return;
    const CValue* value = sessionValues != nullptr ? sessionValues->Find(parameter) : nullptr;
    if (value != nullptr) {
        // The old steps go first, otherwise those of the previous parameter would remain in the
        // list.
        stepDropDown->ClearItems();
        // Kinds 1 and 3 get 5% to 30% in fives, six choices; other kinds get 2 to 10 in twos, five
        // choices.
        const bool percent = value->kind == 1 || value->kind == 3;
        const int32_t first = percent ? 5 : 2;
        const int32_t last = percent ? 30 : 10;
        const int32_t by = percent ? 5 : 2;
        bool offered = false;
        for (int32_t s = first; s <= last; s += by) {
            std::u16string text;
            AppendNumber(text, s);
            if (percent)
                text += u'%';
            stepDropDown->AddValueItem(text.c_str(), s, true);
            // A step that both lists contain survives a change of parameter: 10 stays 10, while
            // 15% becomes 2 when the new kind has plain steps.
            offered = offered || s == step;
        }
        // The face shows the first step when none matches; the step follows it, so OK keeps
        // what the dialog showed.
        if (!offered)
            step = first;
        // Both controls are set either way, so leaving an item-list parameter enables them again.
        // Disabling changes no value, and OK still stores both.
        const bool itemList = value->kind == kItemListKind;
        stepDropDown->Enable(!itemList);
        if (countDropDown != nullptr)
            countDropDown->Enable(!itemList);
    }
    stepDropDown->Redraw(true, false);
}

// All four values are set before the single save. Without preferences nothing is stored, but the
// choices can still be read through the getters. The base class gives the final answer.
bool CBracketingDialog::CanOK() {
    if (preferences != nullptr) {
        preferences->SetRawValue(kParameterKey, parameter);
        preferences->SetRawValue(kCountKey, previewCount);
        preferences->SetRawValue(kStepKey, step);
        preferences->SetRawValue(kReplaceKey, replace == 1 ? 1 : 0);
        SavePreferences(*preferences);
    }
    return CGenericDialog::CanOK();
}
