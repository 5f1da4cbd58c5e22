#include "plugin/FinalRun.h"

#include <system_error>

#include "app/shell/CVLApplicationMeta.h"

namespace qv::plugin {

FinalRun::FinalRun(CVLApplicationMeta& function, uint32_t height, bool follow)
    : function(function), follow(follow) {
    finished.Reset(height);
    if (follow) {
        function.SetFinishedRows(&finished);
    }
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        Run();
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

bool FinalRun::Finish() {
    if (!ended) {
        ended = true;
        if (thread.joinable()) {
            thread.join();
        }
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
