#include "platform/ipc/InterruptRequest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qv::platform::InterruptScope;
using qv::platform::IsInterruptRequested;

// In a child process, so that the signals' default effect ends the child and not the tests:
// within the scope the first SIGINT or SIGTERM sets the request and the process goes on; the
// second one ends it by that signal. A new scope starts without a request.
TEST(InterruptRequest, FirstSignalAsksSecondEnds) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int step = 1;
            {
                InterruptScope scope;
                if (IsInterruptRequested()) {
                    _exit(step);
                }
                ++step;
                raise(signal);
                if (!IsInterruptRequested()) {
                    _exit(step);
                }
            }
            ++step;
            InterruptScope again;
            if (IsInterruptRequested()) {
                _exit(step);
            }
            raise(signal);
            ++step;
            raise(signal);  // ends the process
            _exit(step);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

// After the scope the signals have their earlier handling again (here: ignored).
TEST(InterruptRequest, TheEarlierHandlingComesBack) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGTERM, SIG_IGN);
        { InterruptScope scope; }
        raise(SIGTERM);
        _exit(IsInterruptRequested() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
