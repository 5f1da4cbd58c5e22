#pragma once
// One job of a thread controller, queued or finished. A started job's entry owns the job's
// completion event, which its worker thread sets when the job returns; the UI thread learns
// of completion only through that event.

#include <cstdint>
#include <memory>

#include "platform/sync/SyncEvent.h"

namespace qv::util {

class CThreadController;
class CThreadObject;

class CThreadEntry {
public:
    CThreadEntry(CThreadController* controller, CThreadObject* object, bool jobFlag)
        : controller(controller), object(object), jobFlag(jobFlag) {}
    // A copy takes everything but the completion event, which stays with the entry whose
    // thread sets it.
    CThreadEntry(const CThreadEntry& other);
    CThreadEntry& operator=(const CThreadEntry&) = delete;
    virtual ~CThreadEntry() = default;

    // Whether the job has finished: looks at the event without waiting. Once done, the event
    // is closed.
    virtual bool IsDone() { return WaitDone(0); }
    // IsDone, waiting up to `milliseconds` for the event first.
    bool WaitDone(int32_t milliseconds);
    // Back to not started: no event, not done.
    virtual void Reset();

    virtual CThreadController* GetController() const { return controller; }
    virtual void SetController(CThreadController* c) { controller = c; }
    virtual CThreadObject* GetObject() const { return object; }
    virtual void SetObject(CThreadObject* o) { object = o; }
    virtual qv::platform::SyncEvent* GetEventHandle() const { return eventHandle.get(); }
    // Where the entry keeps its event, for a starter that puts the new event in place.
    virtual std::unique_ptr<qv::platform::SyncEvent>* GetEventHandleAddress() {
        return &eventHandle;
    }
    virtual void SetEventHandle(std::unique_ptr<qv::platform::SyncEvent> event) {
        eventHandle = std::move(event);
    }
    virtual bool GetDone() const { return done; }
    virtual void SetDone(bool flag) { done = flag; }
    // An abandoned job's result is no longer wanted: it is dropped when the job finishes.
    virtual bool IsAbandoned() const { return abandoned; }
    virtual void SetAbandoned(bool flag) { abandoned = flag; }
    // Handed to the job; a finished job with this flag is not kept among the finished.
    virtual bool GetJobFlag() const { return jobFlag; }
    virtual void SetJobFlag(bool flag) { jobFlag = flag; }

private:
    CThreadController* controller;
    CThreadObject* object;
    std::unique_ptr<qv::platform::SyncEvent> eventHandle;
    bool done = false;
    bool abandoned = false;
    bool jobFlag;
};

}  // namespace qv::util
