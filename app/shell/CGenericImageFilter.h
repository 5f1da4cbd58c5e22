#pragma once
// The per-application filter object as the framework sees it: a state word for its owner
// and the queries the framework makes of it. CImageVLFilterMob is the one every product's
// function object creates.

#include <cstdint>

class CGenericDialog;

class CGenericImageFilter {
public:
    // A state word the owner keeps here; 0 at start.
    virtual int32_t GetState() { return state; }
    virtual void SetState(int32_t value) { state = value; }
    virtual ~CGenericImageFilter() = default;
    // Whether a filter run is under way.
    virtual bool IsRunning() = 0;
    // A filter window of the product, or null.
    virtual CGenericDialog* GetFilterWindowObject() = 0;
    // Whether a run waits to be started.
    virtual bool IsPending() = 0;
    // The object a run works on, or null.
    virtual void* GetWorkObject() = 0;

protected:
    int32_t state = 0;
};
