#pragma once
// The output row that the film-grain window shows when it runs inside a photo editor: where
// the result goes ('pdOu': the current layer or a new one, one button each, only one checked)
// and whether every shown preview is output ('pdOp'). The recorded action keeps the choice;
// the output-all button's state is what the action's record reads.

#include "ui/controls/CGenericContainer.h"

class CImageCheckButton;
class CValueList;

namespace kelvadi {

struct HostOutputButtons {
    CImageCheckButton* sameLayer = nullptr;  // 'pdOu' 0
    CImageCheckButton* newLayer = nullptr;   // 'pdOu' 1
    CImageCheckButton* outputAll = nullptr;  // 'pdOp' on and off
};

// Adds the three buttons to row, in that order, on the values of list (34 x 34, the skin's
// empty box 10004 and the checked box 20004). A button whose parameter list lacks is null.
HostOutputButtons AddHostOutputButtons(CGenericContainer& row, CValueList& list);

}  // namespace kelvadi
