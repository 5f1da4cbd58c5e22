/*
 * Runs the consent dialog to its end; the box's state goes in and comes back through the dialog's
 * value A.
 */
#include "ui/declarative/DataSharingConsent.h"

#include "ui/declarative/Ux2MessageDialog.h"

namespace ux2 {

ConsentAnswer AskDataSharing(CGenericDialog* parent, CControlApplication* application, int32_t ask,
                             const std::u16string& privacyPolicyUrl) {
    MessageDialog dialog;
    dialog.CreateBacker(450, 200, application);
    dialog.values["A"] = ask;
    if (!privacyPolicyUrl.empty())
        dialog.privacyPolicyUrl = privacyPolicyUrl;
    ConsentAnswer answer;
    answer.share = dialog.ShowModal(parent, u"Data Collection", 0);
    // Read after the dialog has closed, whatever share is; a value that is no integer counts as
    // cleared.
    const int32_t* box = std::get_if<int32_t>(&dialog.values["A"]);
    answer.ask = box != nullptr && *box != 0 ? 1 : 0;
    return answer;
}

}  // namespace ux2
