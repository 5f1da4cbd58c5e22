#pragma once
// The declarative message dialog: it asks whether diagnostic and usage data may be sent,
// with two explanatory texts, the check box "Ask about sharing data." and the buttons "Yes"
// (OK) and "No" (Cancel). Its values carry the check box: "A" holds 1 while it is checked
// and 0 when not, before and after the dialog runs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "ui/declarative/Ux2Dialog.h"

namespace ux2 {

// The maker's privacy-policy page named in the consent text (a product setting).
inline constexpr char16_t kDefaultPrivacyPolicyUrl[] = u"https://www.qorvane.com/privacy";

using Value = std::variant<int32_t, int64_t, std::string, std::u16string>;

class ValueProvider {
public:
    std::map<std::string, Value> values;
};

class MessageDialog : public Dialog, public ValueProvider {
public:
    // Builds the content into the root group's column; false (nothing built) without a
    // backer or root group. A missing or non-integer "A" becomes 1 first.
    bool construct() override;

    std::u16string privacyPolicyUrl = kDefaultPrivacyPolicyUrl;

private:
    // The answer row: the check box, its label and the two buttons.
    void BuildAnswerRow(Stack& row, int32_t* ask);
};

// The two explanatory texts, framed by gaps, into the panel.
void BuildDataSharingPrompt(float gap, const std::shared_ptr<Panel>& panel,
                            const std::u16string& privacyPolicyUrl);

}  // namespace ux2
