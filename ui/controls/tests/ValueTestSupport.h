#pragma once
// Fixtures of the value-bound control tests: a dialog that counts the value changes it is
// told of and answers its undo state, and parameter values with labels.

#include <string>
#include <vector>

#include "foundation/CValue.h"
#include "foundation/FourCC.h"
#include "ui/controls/tests/DialogTestSupport.h"

namespace qv::controls::test {

class ValueDialog : public TestDialog {
public:
    explicit ValueDialog(Log* log) : TestDialog(log) {}
    void OnValuesChanged(int32_t level, bool secondary, bool third) override {
        ++changes;
        lastSecondary = secondary;
    }
    void SelectPreview(int32_t index) override { previews.push_back(index); }
    bool CanUndo() override { return canUndo; }
    bool CanRedo() override { return canRedo; }

    int changes = 0;
    bool lastSecondary = false;
    std::vector<int32_t> previews;
    bool canUndo = true;
    bool canRedo = true;
};

// A parameter value with its labels: key 'Gran', the given limits, default and step.
inline CValue LabelledValue(int32_t min, int32_t max, int32_t value, int32_t step = 1,
                            int32_t kind = 0) {
    CValue v(qv::FourCC("Gran"), u"Grain amount", u"Grain", u"Grain strength", min, max, value,
             step, 100, kind, 2, -1, -1, nullptr, false);
    return v;
}

}  // namespace qv::controls::test
