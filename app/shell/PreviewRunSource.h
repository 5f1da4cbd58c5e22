#pragma once
// What a preview viewer asks of the function object whose preview runs it shows: start a run
// when the values changed, tell when the run started last has ended, hand over its result,
// and forget the viewer when it goes. The function object's worker writes the viewer's
// progress state (PreviewProgress); every call here comes from the UI thread.

#include <cstdint>

#include "app/shell/PreviewProgress.h"

namespace qv::filter {
class xImage;
}

class PreviewRunSource {
public:
    virtual ~PreviewRunSource() = default;
    // Remembers the viewer's progress state and starts a run when the session's values
    // changed since the last one; true when a run was asked for.
    virtual bool UpdatePreview(PreviewProgress* viewer) = 0;
    // The size the viewer shows the result at (0 x 0: the source's own), before it asks for
    // a run: a function object may run previews on a copy reduced to it, whose result then
    // has that size. Ignored by default.
    virtual void SetPreviewShownSize(uint64_t /*width*/, uint64_t /*height*/) {}
    // The run asked for last has ended with a result.
    virtual bool IsPreviewDone() = 0;
    // The last run's result and the optional second image shown with it; null while there
    // is none.
    virtual const qv::filter::xImage* GetPreviewResult() = 0;
    virtual const qv::filter::xImage* GetPreviewSecondImage() = 0;
    // The viewer goes: no run reports to it after this returns.
    virtual void DetachViewer(PreviewProgress* gone) = 0;
};
