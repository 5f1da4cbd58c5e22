#include "plugin/FinalRun.h"

#include <system_error>

#include "app/shell/CVLApplicationMeta.h"

namespace qv::plugin {

FinalRun::FinalRun(CVLApplicationMeta& function, uint32_t height, bool follow)
    : function(function), follow(follow) {
    source.Reset(height);
    finished.Reset(height);
    function.SetSourceRows(&source);
    if (follow) {
        function.SetFinishedRows(&finished);
    }
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        runHere = true;  // after the source, which the run would wait for here
    }
}

FinalRun::~FinalRun() {
    try {
        Finish();
    } catch (...) {
        // Thrown on the way out of a failure that is already being answered.
    }
}

void FinalRun::Run() {
    try {
        answer = function.API_RunFilter(true);
    } catch (...) {
        thrown = std::current_exception();
        answer = false;
    }
    finished.Conclude(answer);
}

void FinalRun::ConcludeSource(bool read) {
    if (sourceConcluded) {
        return;
    }
    sourceConcluded = true;
    source.Conclude(read);
    if (runHere) {
        runHere = false;
        Run();
    }
}

bool FinalRun::Finish() {
    if (!ended) {
        ConcludeSource(false);
        ended = true;
        if (thread.joinable()) {
            thread.join();
        }
        function.SetSourceRows(nullptr);
        if (follow) {
            function.SetFinishedRows(nullptr);
        }
        if (thrown) {
            std::rethrow_exception(thrown);
        }
    }
    return answer;
}

}  // namespace qv::plugin
