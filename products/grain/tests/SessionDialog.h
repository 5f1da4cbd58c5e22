#pragma once
// A dialog of the film-grain application's session for the product controls' tests: it
// counts the value changes the controls report and lays nothing out.

#include <cstdint>

#include "ui/controls/CGenericDialog.h"

namespace kdproduct {

class SessionDialog : public CGenericDialog {
public:
    explicit SessionDialog(CControlApplication* application) : CGenericDialog(application) {}
    void CreateControls() override {}
    void OnValuesChanged(int32_t, bool immediate, bool) override {
        ++changes;
        lastImmediate = immediate;
    }
    int changes = 0;
    bool lastImmediate = false;
};

}  // namespace kdproduct
