#pragma once
// A list of bare value records: a preset, the last-used settings, a history snapshot or an
// image's settings. It keeps an untyped owner pointer for its holder and never reads it;
// copies of the list copy it.

#include <cstdint>
#include <string>

#include "foundation/CValueData.h"
#include "foundation/TValueList.h"

class CValueList;

class CValueDataList : public TValueList<CValueData> {
public:
    virtual void* GetOwner() { return owner; }
    virtual void** GetOwnerAddress() { return &owner; }
    virtual void SetOwner(void* newOwner) { owner = newOwner; }
    // Appends the text form of every entry, except those whose first definition exists and
    // lies outside the category mask (mask 0 writes all). Always true.
    virtual bool Write(std::u16string& text, const CValueList* definitions, uint32_t mask);
    // Appends one entry for every definition whose value the text holds, starting from the
    // definition's own values. The list is not emptied first. False when definitions is
    // null or none was found.
    virtual bool Read(const std::u16string& text, const CValueList* definitions);

    void* owner = nullptr;
};
