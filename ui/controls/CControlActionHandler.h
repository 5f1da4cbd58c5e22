#pragma once
// The interface through which user actions (a click, a menu command, a value change) travel
// up the control tree. Controls implement it, and so do other objects attached to a control
// as its action handler.

#include <cstdint>

class CGenericControl;

class CControlActionHandler {
public:
    virtual ~CControlActionHandler() = default;
    // sender is the control the action started at; arg is an opaque value the sender chose
    // (the context menu passes the click point); true when the action was taken.
    virtual bool HandleAction(CGenericControl* sender, intptr_t arg, int32_t commandId) = 0;
};
