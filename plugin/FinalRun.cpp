#include "plugin/FinalRun.h"

#include <system_error>

#include "app/shell/CVLApplicationMeta.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace qv::plugin {

FinalRun::FinalRun(CVLApplicationMeta& function, const qv::filter::xImage* source, bool follow)
    : function(function), source(source), follow(follow) {
    const auto height = source ? static_cast<uint32_t>(source->GetHeight()) : 0;
    sourceRows.Reset(height);
    finished.Reset(height);
    // The stripes go back quickly: the whole result soonest matters more than its first rows.
    finished.SetEarlyRowsWanted(false);
    function.SetSourceRows(&sourceRows);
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

bool FinalRun::ResultIsSource() const {
    const qv::filter::xImage* result = function.GetImage();
    if (!source || !result || !result->GetBuffer() || !source->GetBuffer()) {
        return false;
    }
    const auto& ours = source->GetBuffer()->GetChunks();
    const auto& theirs = result->GetBuffer()->GetChunks();
    return ours.size() == theirs.size() && !ours.empty() && ours[0].data == theirs[0].data &&
           ours.back().data == theirs.back().data;
}

void FinalRun::Run() {
    try {
        answer = function.API_RunFilter(true) && (!follow || ResultIsSource());
    } catch (...) {
        thrown = std::current_exception();
        answer = false;
    }
    finished.Conclude(answer);
    if (answer && follow) {
        try {
            function.ReleaseFinalRun();
        } catch (...) {
            // What is not freed here goes with the function object.
        }
    }
}

void FinalRun::ConcludeSource(bool read) {
    if (sourceConcluded) {
        return;
    }
    sourceConcluded = true;
    sourceRows.Conclude(read);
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
