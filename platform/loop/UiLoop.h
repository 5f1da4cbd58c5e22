#pragma once
// The UI thread's event loop: work posted to it from any thread, window-less timers whose
// ticks arrive through the loop, nested pumping for modal waits, and the test for the UI
// thread. The UI thread is the one that made the application object: a headless one made
// here, or the window layer's, made before any of these are used. The loop delivers posted
// work and timer ticks inside nested pumps too, so a modal wait keeps them running.
//
// Threads: PostToUiThread, KillUiTimer and IsUiThread may be called from any thread;
// StartUiTimer and PumpEvents belong to the UI thread and do nothing elsewhere.

#include <cstdint>
#include <functional>

namespace qv::platform {

// When no application object exists yet, makes a headless one that lives until the program
// ends; the calling thread becomes the UI thread. True when the calling thread is the UI
// thread afterwards (false when another thread made the application object). The loop's
// timers are then the process's timer service (UseUiLoopTimers).
bool EnsureHeadlessApplication();

// Registers the loop's timers as the process's timer service (platform/services), which the
// headless core's timers run on. EnsureHeadlessApplication and the window layer's
// application call it.
void UseUiLoopTimers();

// True on the thread that runs the UI loop; false everywhere when there is no loop.
bool IsUiThread();

// Queues work to run on the UI thread, after the events already waiting, in posting order.
// Work posted on the UI thread itself runs later too, never inside this call. False (and
// the work is dropped) when there is no loop or no work.
bool PostToUiThread(std::function<void()> work);

// Runs one batch of waiting events (posted work, timer ticks, window messages) on the UI
// thread, first waiting for one to arrive when none is waiting.
void PumpEvents();

// The one procedure that receives the ticks of a timer, with the timer's id.
using TimerProc = void (*)(int32_t id);

// Starts a repeating timer that belongs to no window and ticks every `milliseconds` (0
// counts as 1; at least that long between ticks). Returns its id, never 0, or 0 when the
// timer is refused: a negative interval, no procedure, not on the UI thread.
int32_t StartUiTimer(int32_t milliseconds, TimerProc proc);

// Stops a timer. On the UI thread, once this returns no tick of the id reaches its procedure,
// not even one that was already due; called on another thread, a tick being handed to the
// procedure at that moment may still arrive. False when no running timer has that id.
bool KillUiTimer(int32_t id);

}  // namespace qv::platform
