#pragma once
// The program's interrupt signals (SIGINT, as Ctrl+C in a terminal sends it, and SIGTERM)
// as a request to stop the work cleanly: while an InterruptScope lives, the first such signal
// only sets the request, which the work polls (IsInterruptRequested) to end at its next step;
// a second one ends the program at once, as it would without the scope. One scope at a time,
// on the program's main thread.

namespace qv::platform {

class InterruptScope {
public:
    // Clears the request and catches the signals.
    InterruptScope();
    // Gives the signals back their earlier handling.
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// Whether an interrupt signal came since the scope began. Any thread.
bool IsInterruptRequested();

}  // namespace qv::platform
