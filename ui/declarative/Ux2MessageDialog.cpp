/*
 * Fills the root column with a text area that stretches and an answer row of fixed height, and
 * ties the check box to the value "A" and the buttons to the dialog's end. The backer and its root
 * group must exist before construct runs.
 */
#include "ui/declarative/Ux2MessageDialog.h"

namespace ux2 {
namespace {

constexpr float kGap = 20.0f;
constexpr float kTextMinHeight = 40.0f;
constexpr float kBoxMinWidth = 28.0f;
constexpr float kBoxLabelMinWidth = 120.0f;
constexpr float kRowHeight = 28.0f;
constexpr float kButtonWidth = 80.0f;

}  // namespace

// The unsized blank and the text line share the spare height equally: in a panel 240 high the two
// lower gaps take 40, leaving 100 for each.
void BuildDataSharingPrompt(float gap, const std::shared_ptr<Panel>& panel,
                            const std::u16string& privacyPolicyUrl) {
    panel->AddBlank();  // takes the spare height above the texts
    const std::shared_ptr<Stack> line = panel->AddStack(Stack::kRow);
    line->AddBlank(gap);
    const std::shared_ptr<Stack> texts = line->AddStack(Stack::kColumn);
    const std::shared_ptr<Label> request = texts->AddLabel(
        u"Please help us improve your experience with our products, services and customer "
        u"support by automatically sending diagnostic and usage data.");
    request->SetFontKind(3);
    request->SetMinHeight(kTextMinHeight);
    texts->AddBlank(gap);
    const std::shared_ptr<Label> policy = texts->AddLabel(
        u"By clicking \"YES\", I agree to the privacy policy.\nFor more "
        u"information please visit " +
        privacyPolicyUrl + u".");
    policy->SetFontKind(7);
    policy->SetMinHeight(kTextMinHeight);
    line->AddBlank(gap);
    panel->AddBlank(gap);
    panel->AddBlank(gap);
}

bool MessageDialog::construct() {
    if (!backer || !backer->root)
        return false;
    auto found = values.find("A");
    if (found == values.end() || !std::holds_alternative<int32_t>(found->second))
        values["A"] = int32_t{1};
    // Points into the map's node, which stays put when other keys are added; erasing "A" or giving
    // it another type would leave the check box with a dead pointer.
    int32_t* ask = std::get_if<int32_t>(&values["A"]);

    const std::shared_ptr<Stack> root = backer->root->stack;
    const std::shared_ptr<Stack> top = root->AddStack(Stack::kColumn);
    // Done before the texts are added, so their labels land in the new container and can be hidden
    // together.
    top->UseOwnContainer();
    BuildDataSharingPrompt(kGap, top, privacyPolicyUrl);
    root->AddBlank(kGap);
    BuildAnswerRow(*root->AddStack(Stack::kRow), ask);
    root->AddBlank(kGap);
    return true;
}

// The minimum widths add up to 428: six gaps, two buttons, 28 and 120. Width beyond that goes
// equally to the check box and its label, so 468 gives them 48 and 140.
void MessageDialog::BuildAnswerRow(Stack& row, int32_t* ask) {
    BackerDialog* dialog = backer.get();
    row.AddBlank(kGap);
    row.AddCheckbox(ask)->SetMinWidth(kBoxMinWidth);
    row.AddBlank(kGap);
    row.AddLabel(u"Ask about sharing data.")
        ->SetMinWidth(kBoxLabelMinWidth)
        .SetMinHeight(kRowHeight)
        .SetMaxHeight(kRowHeight);
    row.AddBlank(kGap);
    row.AddBlank(kGap);
    const std::shared_ptr<Button> yes = row.AddButton(u"Yes");
    yes->SetFixedSize(kButtonWidth, kRowHeight);
    // Captures the plain pointer: a shared pointer to the dialog would form a cycle, since the
    // dialog owns this button through its backer.
    yes->OnClick([dialog] { dialog->EndWithOK(); });
    row.AddBlank(kGap);
    const std::shared_ptr<Button> no = row.AddButton(u"No");
    no->SetFixedSize(kButtonWidth, kRowHeight);
    no->OnClick([dialog] { dialog->EndWithCancel(); });
    row.AddBlank(kGap);
}

}  // namespace ux2
