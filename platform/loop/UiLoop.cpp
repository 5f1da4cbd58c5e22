#include "platform/loop/UiLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace qv::platform {

namespace {

// Receives the ticks of every window-less timer. It lives on the UI thread as a child of the
// application object, so it goes when the application goes.
class TimerHost final : public QObject {
public:
    using QObject::QObject;

protected:
    void timerEvent(QTimerEvent* event) override;
};

// What other threads share with the UI thread. Posted work waits in our own queue, guarded
// by our own mutex, so the hand-over between threads never depends on Qt's internal locking;
// Qt only carries the wake-up.
struct LoopState {
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    std::map<int32_t, TimerProc> timers;  // running timers and their procedures
    QPointer<TimerHost> host;             // UI thread only
};

// Made once and never destroyed: a timer owned by a static object is killed while the
// process exits (Qt's X11 connection calls exit when the server goes away), after any
// static made before that object would have gone.
LoopState& State() {
    static LoopState* const state = new LoopState;
    return *state;
}

QCoreApplication* Application() {
    return QCoreApplication::instance();
}

TimerHost* Host() {
    auto& host = State().host;
    if (!host)
        host = new TimerHost(Application());
    return host;
}

void TimerHost::timerEvent(QTimerEvent* event) {
    const int32_t id = event->timerId();
    TimerProc proc = nullptr;
    {
        std::lock_guard lock(State().mutex);
        auto found = State().timers.find(id);
        if (found != State().timers.end())
            proc = found->second;
    }
    if (proc)
        proc(id);
}

// Runs the oldest posted work; every post queues one item and one wake-up, so the queue
// never runs dry before its wake-ups do.
void RunOnePosted() {
    std::function<void()> work;
    {
        std::lock_guard lock(State().mutex);
        if (State().posted.empty())
            return;
        work = std::move(State().posted.front());
        State().posted.pop_front();
    }
    work();
}

void StopHostTimer(int32_t id) {
    if (State().host)
        State().host->killTimer(id);
}

}  // namespace

bool EnsureHeadlessApplication() {
    State();  // made first, so it outlives the application made below
    if (!Application()) {
        static int argc = 1;
        static char name[] = "qorvane";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }
    if (!IsUiThread())
        return false;
    UseUiLoopTimers();
    return true;
}

bool IsUiThread() {
    const QCoreApplication* application = Application();
    return application && QThread::currentThread() == application->thread();
}

bool PostToUiThread(std::function<void()> work) {
    QCoreApplication* application = Application();
    if (!application || !work)
        return false;
    std::lock_guard lock(State().mutex);
    State().posted.push_back(std::move(work));
    // Posted under our lock: the UI thread takes the lock before it runs the work, which
    // orders everything the poster did before this call ahead of the work.
    QMetaObject::invokeMethod(application, &RunOnePosted, Qt::QueuedConnection);
    return true;
}

void PumpEvents() {
    if (IsUiThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

int32_t StartUiTimer(int32_t milliseconds, TimerProc proc) {
    if (milliseconds < 0 || !proc || !IsUiThread())
        return 0;
    // A zero interval would make Qt tick on every pass of the loop and spin the processor.
    const int32_t id = Host()->startTimer(std::max(milliseconds, 1), Qt::PreciseTimer);
    if (id == 0)
        return 0;
    std::lock_guard lock(State().mutex);
    State().timers[id] = proc;
    return id;
}

bool KillUiTimer(int32_t id) {
    {
        std::lock_guard lock(State().mutex);
        if (State().timers.erase(id) == 0)
            return false;
    }
    // Ticks of an id no longer in the table are dropped, so the Qt timer may stop later; Qt
    // only lets the UI thread stop it, and until then its id is not handed out again.
    if (IsUiThread())
        StopHostTimer(id);
    else
        PostToUiThread([id] { StopHostTimer(id); });
    return true;
}

}  // namespace qv::platform
