/*
 * Sends reads and writes to the bound CValue when there is one, otherwise to the plain int; with
 * neither, it answers 0 and ignores writes. The limits come from the same CValue or from the
 * holder's own pair, and the caption scales them by the value's step.
 */
#include "ui/controls/CValueHolder.h"

#include "foundation/CValue.h"
#include "ui/controls/ValueText.h"

CValueHolder::CValueHolder(int32_t* variable, int32_t kind)
    : boundInt(variable), kind(kind == -1 ? 0 : kind) {}

CValueHolder::CValueHolder(CValue* value, int32_t kind)
    : source(value), kind(kind == -1 && value ? value->kind : kind) {}

int32_t CValueHolder::GetValue() {
    if (!source)
        return boundInt ? *boundInt : 0;
    return source->GetValue(level == -1 ? source->currentLevel : level);
}

void CValueHolder::SetValue(int32_t value) {
    if (!source) {
        if (boundInt)
            *boundInt = value;
        return;
    }
    if (level == -1)
        source->SetValue(value);
    else
        source->values[level] = value;
}

int32_t CValueHolder::GetMax() {
    return source ? source->max : GetOwnMax();
}

int32_t CValueHolder::GetMin() {
    return source ? source->min : GetOwnMin();
}

void CValueHolder::GetCaption(std::u16string& out) {
    out.clear();
    if (!source)
        return;
    const int32_t step = source->step;
    // Kinds 1 and 3 are tested before the maximum, so a percentage from 0 to 1 with step 100 still
    // gets its range, 0 to 100.
    if (kind == 1 || kind == 3)
        out = RangeCaption(source->shortLabel, GetMin() * step, GetMax() * step, true);
    else if (GetMax() == 1)
        out = source->shortLabel;
    else
        out = RangeCaption(source->shortLabel, GetMin() * step, GetMax() * step, false);
}
