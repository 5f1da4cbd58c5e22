#pragma once
// The preview side of the film-grain filter window: the window's filter queue, which owns
// the one engine object of all its previews, and the main preview's two image providers,
// the unfiltered image and the filtered one fed by the queue. The window hands it the
// function object's images whenever they change and the session's values after every
// change; a change of the values queues one preview job on the film-grain engine. The
// queue outlives the providers, and the filtered provider's job is cancelled before it
// goes. UI thread only.

#include "foundation/CValueList.h"
#include "ui/viewer/FilterImageProvider.h"
#include "ui/viewer/FilterQueue.h"
#include "ui/viewer/PyramidImageProvider.h"

namespace kelvadi {

class CVLFunction;

class KelvadiPreview {
public:
    KelvadiPreview();
    ~KelvadiPreview();
    KelvadiPreview(const KelvadiPreview&) = delete;
    KelvadiPreview& operator=(const KelvadiPreview&) = delete;

    // The function object's working image is the source; the target is the source itself
    // once the function object runs its final render, else its preview target. The
    // unfiltered provider makes its image at once; the filtered one waits for values.
    // False, changing nothing, without a working image.
    bool UpdatePreviewImages(CVLFunction& function);
    // Both providers get the images, the unfiltered one first.
    void SetImages(qv::filter::xImage* source, qv::filter::xImage* target);
    // Queues one preview job when the values differ from the ones sent last (a key new to
    // the list included); true when it did.
    bool UpdatePreview(const CValueList& values);
    // Cancels the filtered provider's job.
    void CancelFilter();

    FilterQueue& GetQueue() { return queue; }
    PyramidImageProvider& GetUnfilteredProvider() { return unfiltered; }
    FilterImageProvider& GetFilteredProvider() { return filtered; }

private:
    FilterQueue queue;
    PyramidImageProvider unfiltered;
    FilterImageProvider filtered{&queue};
};

}  // namespace kelvadi
