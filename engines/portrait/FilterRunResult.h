#pragma once
// What a portrait run returns, and how it reports progress. A failed or cancelled run
// returns every field zero; callers test the pixel pointer.

#include <cstdint>
#include <functional>

struct FilterRunResult {
    uint8_t* pixels = nullptr;  // host address of the target's first pixel
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    bool deepOutput = false;

    bool operator==(const FilterRunResult&) const = default;
};

// Progress of a run: (percent reached, percent at the end of the next step).
using ProgressCallback = std::function<void(int32_t reached, int32_t nextStepEnd)>;
