#pragma once
// An observer of a thread controller, asked before a job starts and told when one finishes.
// Called on the UI thread, from within the controller's operations.

namespace qv::util {

class CThreadController;
class CThreadObject;

class CThreadHandler {
public:
    // The controller has stopped all work.
    virtual void OnStopped(CThreadController* controller) = 0;
    // Whether the job may start now; false stops all work.
    virtual bool MayStart(CThreadController* controller, CThreadObject* object) = 0;
    // A job has finished; false stops all work.
    virtual bool OnFinished(CThreadController* controller, CThreadObject* object) = 0;
    virtual ~CThreadHandler() = default;
};

}  // namespace qv::util
