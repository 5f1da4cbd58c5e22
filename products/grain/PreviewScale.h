#pragma once
// The images the main preview filters on (a reduced copy of the working image below 100 %),
// and the values sent with them. The reduced image is the same frame scanned at fewer pixels
// per inch: the resolution and the blur sent with the values shrink with it, so the grain
// keeps its size on the picture (with automatic resolution the engine derives both from the
// reduced size itself). UI thread only.

#include "foundation/CValueList.h"
#include "ui/viewer/ReducedPreview.h"

namespace kelvadi {

class PreviewScale : public ReducedPreview {
public:
    // A copy of the values with the resolution ('kdRs') and the blur ('kdBl') scaled for
    // the images filtered on.
    void ScaleValues(const CValueList& values, CValueList& scaled) const;
};

}  // namespace kelvadi
