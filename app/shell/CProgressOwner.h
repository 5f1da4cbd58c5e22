#pragma once
// What an image data provider asks of the batch run it reports to: whether the run was
// cancelled, and to take the current image's progress in percent. Called on a filter's worker
// thread: implementations guard their state themselves.

#include <cstdint>

class CProgressOwner {
public:
    virtual ~CProgressOwner() = default;
    virtual bool IsCancelled() = 0;
    virtual void SetProgress(int32_t percent) = 0;
};
