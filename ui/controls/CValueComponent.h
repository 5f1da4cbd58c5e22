#pragma once
// A component bound to a value holder: it keeps no value of its own but reads and writes
// the holder's (the scroll bar, the slider bar, the value list box and edit box).

#include <cstdint>

#include "ui/controls/CControlComponent.h"
#include "ui/controls/CValueHolder.h"

class CValueComponent : public CControlComponent {
public:
    // holder may be null and set later; it is not owned.
    CValueComponent(CGenericControl* owner, CValueHolder* holder)
        : CControlComponent(owner), holder(holder) {}

    virtual CValueHolder* GetValueHolder() { return holder; }
    virtual void SetValueHolder(CValueHolder* value) { holder = value; }
    // The holder's value; 0 without a holder.
    virtual int32_t GetValue() { return holder ? holder->GetValue() : 0; }
    virtual void SetValue(int32_t value) {
        if (holder)
            holder->SetValue(value);
    }

protected:
    // The holder's limits; 0 without a holder.
    int32_t HolderMin() { return holder ? holder->GetMin() : 0; }
    int32_t HolderMax() { return holder ? holder->GetMax() : 0; }

    CValueHolder* holder;
};
