#pragma once
// How a preview shows the unfiltered and the filtered image: 0 one full view, 1 split
// horizontally, 2 split vertically. The filter window's split commands drive it. UI thread
// only.

#include <cstdint>

class CSplitModeControllerBase {
public:
    static constexpr int32_t kFullWindow = 0;
    static constexpr int32_t kSplitHorizontally = 1;
    static constexpr int32_t kSplitVertically = 2;

    virtual ~CSplitModeControllerBase();
    virtual void SetSplitMode(int32_t mode) = 0;
    virtual int32_t GetSplitMode() = 0;
};
