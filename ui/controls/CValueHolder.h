#pragma once
// The binding of a control to the value it edits: a parameter definition of the live set, a
// plain int variable owned by somebody else, or nothing. The holder reads and writes that
// value, answers its limits and the text that names it, and is told when a control changed
// it. It owns neither the value nor the variable; both must outlive the holder.

#include <cstdint>
#include <string>

class CValue;

class CValueHolder {
public:
    // Bit 0 of the kind: the value is shown as a percentage; bit 1: its range has a negative
    // minimum.
    static constexpr int32_t kKindPercent = 1;
    static constexpr int32_t kKindSigned = 2;

    // No value, no variable, kind 0.
    CValueHolder() = default;
    // Bound to the variable (may be null); kind -1 is taken as 0.
    CValueHolder(int32_t* variable, int32_t kind);
    // Bound to the value (may be null); kind -1 takes the value's own display kind.
    CValueHolder(CValue* value, int32_t kind);
    CValueHolder(const CValueHolder&) = delete;
    CValueHolder& operator=(const CValueHolder&) = delete;

    // Limits used without a bound value.
    virtual int32_t GetOwnMin() { return ownMin; }
    virtual int32_t& OwnMinRef() { return ownMin; }
    virtual void SetOwnMin(int32_t v) { ownMin = v; }
    virtual int32_t GetOwnMax() { return ownMax; }
    virtual int32_t& OwnMaxRef() { return ownMax; }
    virtual void SetOwnMax(int32_t v) { ownMax = v; }
    // The level read and written; -1 means the value's current level.
    virtual int64_t GetValueLevel() { return level; }
    virtual int64_t& ValueLevelRef() { return level; }
    virtual void SetValueLevel(int64_t v) { level = v; }
    virtual ~CValueHolder() = default;
    virtual CValue* GetValueSource() { return source; }
    virtual void SetValueSource(CValue* value) { source = value; }
    // The value at the holder's level, falling back to the default level, then 0. Reading
    // never adds a level entry, so painting has no side effect on the value.
    virtual int32_t GetValue();
    // No range check: callers clamp. With level -1 the value is written at its current
    // level (when one is selected) and at the default level; with a level, at that level.
    virtual void SetValue(int32_t value);
    virtual int32_t GetMax();
    virtual int32_t GetMin();
    virtual void SetKind(int32_t value) { kind = value; }
    virtual int32_t GetKind() { return kind; }
    // Called by a control after each user edit; the holder itself does nothing with it.
    virtual void NotifyValueChanged() {}
    // The value's short label with its range, the tooltip of a control: "Grain (0%...100%)"
    // for percentages (limits times the value's step), the label alone for an on/off value
    // (maximum 1), "Grain (-100...100)" otherwise; empty without a bound value.
    virtual void GetCaption(std::u16string& out);

private:
    CValue* source = nullptr;
    int32_t* boundInt = nullptr;
    int32_t kind = 0;
    int32_t ownMin = 0;
    int32_t ownMax = 0;
    int64_t level = -1;
};
