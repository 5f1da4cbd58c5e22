#pragma once
// The data-sharing question as the application asks it: the declarative message dialog of
// 450 x 200 units captioned "Data Collection", run modally over the parent.

#include <cstdint>
#include <string>

class CControlApplication;
class CGenericDialog;

namespace ux2 {

struct ConsentAnswer {
    bool share = false;  // "Yes" (OK); "No", the close box and Escape are false
    int32_t ask = 1;     // the "Ask about sharing data." box at the end: 1 checked, 0 cleared
};

// ask is the box's state when the dialog opens (1 checked, 0 cleared).
ConsentAnswer AskDataSharing(CGenericDialog* parent, CControlApplication* application,
                             int32_t ask = 1, const std::u16string& privacyPolicyUrl = {});

}  // namespace ux2
